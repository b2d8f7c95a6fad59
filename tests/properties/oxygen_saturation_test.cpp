// Oxygen saturation of fresh and salt water against the standard solubility
// table (air-saturated water at 101.325 kPa), and the barometric factor
// against the standard atmosphere.
#include <gtest/gtest.h>

#include "properties/oxygen_saturation.hpp"

namespace {

TEST(OxygenSaturation, FreshWaterAtSeaLevelMatchesTheStandardTable) {
  struct Row {
    double t;
    double table;  // g/m^3
  };
  // exp(7.7117 - 1.31403 ln(t + 45.93)): 14.6253 at 0, 9.0953 at 20, 7.5549 at 30.
  for (const Row& r : {Row{0.0, 14.62}, Row{20.0, 9.09}, Row{30.0, 7.56}})
    EXPECT_NEAR(kv::oxygen_saturation(r.t, 1.0), r.table, 0.01) << r.t << " deg C";
}

// The table by chlorinity at 20 deg C (salinity = 1.80655 x chlorinity):
// 8.174 g/m^3 at chlorinity 10 and 7.346 at 20. Without the salt flag the
// salinity does not count.
TEST(OxygenSaturation, SaltWaterMatchesTheStandardTable) {
  struct Row {
    double chlorinity;
    double table;  // g/m^3
  };
  for (const Row& r : {Row{10.0, 8.174}, Row{20.0, 7.346}})
    EXPECT_NEAR(kv::oxygen_saturation(20.0, 1.80655 * r.chlorinity, 1.0, true), r.table, 0.01) << r.chlorinity;
  EXPECT_EQ(kv::oxygen_saturation(20.0, 35.0, 0.8, false), kv::oxygen_saturation(20.0, 0.8));
  // The correction scales the pressure-corrected value: exp(-35 x (0.017674
  // - 10.754 / 293.15 + 2140.7 / 293.15^2)) = 0.8134308.
  EXPECT_NEAR(kv::oxygen_saturation(20.0, 35.0, 0.8, true), 9.0953418 * 0.8 * 0.8134308, 1e-6);
}

TEST(OxygenSaturation, ScalesWithTheBarometricFactorOfTheSurfaceElevation) {
  EXPECT_DOUBLE_EQ(kv::altitude_pressure_factor(0.0), 1.0);
  // Standard atmosphere at 1000 m: 89.875 kPa / 101.325 kPa = 0.88700.
  const double factor = kv::altitude_pressure_factor(1000.0);
  EXPECT_NEAR(factor, 0.88700, 1.0e-3);
  // (1 - 0.02257336343115124)^5.25 = 0.8870373.
  EXPECT_NEAR(factor, 0.8870373, 1.0e-7);
  EXPECT_NEAR(kv::oxygen_saturation(20.0, factor), 9.0953418 * 0.8870373, 1.0e-6);
}

}  // namespace
