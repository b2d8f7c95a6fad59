// The air just above the water: saturation vapour pressure against the
// standard tables over water and over ice, the 2 m wind of the logarithmic
// profile, and the virtual-temperature difference with its forced floor.
#include <gtest/gtest.h>

#include <cmath>

#include "properties/surface_air.hpp"

namespace {

TEST(SaturationVapourPressure, StandardTableOverWaterAndIce) {
  struct Case {
    double t, mmhg, tolerance;
  };
  // Smithsonian tables, mmHg: over water at 10, 20 and 30 deg C, 4.579 at 0;
  // over ice at -5 and -10 deg C.
  const Case table[] = {{20.0, 17.54, 0.1}, {10.0, 9.209, 0.01}, {30.0, 31.82, 0.1},
                        {0.0, 4.58, 0.001}, {-5.0, 3.013, 0.01}, {-10.0, 1.950, 0.01}};
  for (const Case& c : table) EXPECT_NEAR(kv::saturation_vapour_pressure(c.t), c.mmhg, c.tolerance) << c.t;
  // The water and ice forms meet at 0 deg C: just above it the water form is
  // continuous with the value at 0.
  EXPECT_NEAR(kv::saturation_vapour_pressure(0.001), kv::saturation_vapour_pressure(0.0), 1e-3);
  EXPECT_NEAR(kv::saturation_vapour_pressure(-0.001), kv::saturation_vapour_pressure(0.0), 1e-3);
}

TEST(WindAtTwoMetres, LogarithmicProfileOverThreeMillimetreRoughness) {
  EXPECT_NEAR(kv::wind_at_two_metres(5.0, 2.0), 5.0, 1e-14);
  // From 10 m: ln(2 / 0.003) / ln(10 / 0.003) = 6.50229 / 8.11173 = 0.801591.
  EXPECT_NEAR(kv::wind_at_two_metres(5.0, 10.0), 5.0 * 0.8015912397574168, 1e-14);
  // Just above the lowest height the input allows the profile still rises with height.
  EXPECT_GT(kv::wind_at_two_metres(1.0, 0.0101), kv::wind_at_two_metres(1.0, 2.0));
  EXPECT_TRUE(std::isfinite(kv::wind_at_two_metres(1.0, 0.0101)));
}

TEST(VirtualTemperatureDifference, MoistWarmSurfaceAirIsLighterWithAForcedFloor) {
  // 293 / (1 - 0.000497368 x 17.534166) - 288 / (1 - 0.000497368 x 9.208346) = 6.252624.
  EXPECT_NEAR(kv::virtual_temperature_difference(20.0, 17.534166, 15.0, 9.208346, 0.0), 6.252624, 1e-5);
  // Stable air (surface colder) has no free convection: the floor 0.0084 u^3.
  EXPECT_NEAR(kv::virtual_temperature_difference(5.0, 6.54, 15.0, 9.21, 2.0), 0.0084 * 8.0, 1e-15);
  EXPECT_EQ(kv::virtual_temperature_difference(5.0, 6.54, 15.0, 9.21, 0.0), 0.0);
}

}  // namespace
