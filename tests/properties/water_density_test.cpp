// The equation of state: pure water, suspended solids, the fresh-water
// dissolved-solids term and the salinity terms, each chosen by the water type
// of the current waterbody. Expected values are worked out by hand from the
// polynomials (and the published check values, to five decimals).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "properties/water_density.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/small_run.hpp"

namespace {

// Three waterbodies: 1 fresh water, 2 salt water, 3 neither term.
std::unique_ptr<kv::Run> three_water_types() {
  auto run = kvtest::sized_run({.waterbodies = 3, .branches = 3, .segments = 9, .layers = 4, .date_list = 0});
  kv::ModelState& s = run->state;
  s.FRESH_WATER(1) = true;
  s.SALT_WATER(2) = true;
  return run;
}

struct DensityCase {
  const char* what;
  int waterbody;
  bool suspended_in_density;
  double t, dissolved, suspended;
  double expected;
};

TEST(WaterDensity, HandWorkedTable) {
  auto run = three_water_types();
  kv::ModelState& s = run->state;
  const DensityCase cases[] = {
      {"pure water at 0 deg C", 3, false, 0.0, 0.0, 0.0, 999.842594},
      {"pure water at 4 deg C", 3, false, 4.0, 0.0, 0.0, 999.974958175956},
      {"pure water at 20 deg C", 3, false, 20.0, 0.0, 0.0, 998.2063193823999},
      {"pure water ignores dissolved solids", 3, false, 20.0, 500.0, 0.0, 998.2063193823999},
      {"sea water 25 deg C, salinity 35", 2, false, 25.0, 35.0, 0.0, 1023.3430584772268},
      {"salt water with salinity 0 is pure water", 2, false, 20.0, 0.0, 0.0, 998.2063193823999},
      {"fresh water 20 deg C, 500 g/m^3 dissolved", 1, false, 20.0, 500.0, 0.0, 998.5886493823999},
      {"fresh water, negative solids of an inflow", 1, false, 10.0, -100.0, 0.0, 999.6232425032},
      {"suspended solids 100 counted", 3, true, 20.0, 0.0, 100.0, 998.2683193823999},
      {"suspended solids 100 not counted", 3, false, 20.0, 0.0, 100.0, 998.2063193823999},
      {"salt and suspended solids", 2, true, 4.0, 10.0, 50.0, 1007.9783916915688},
      // The power 1.5 of a negative salinity counts as 0; the other terms stand.
      {"negative salinity", 2, false, 10.0, -1.0, 0.0, 998.9120976382001},
  };
  for (const DensityCase& c : cases) {
    s.WATERBODY_INDEX = c.waterbody;
    s.SUSPENDED_SOLIDS_IN_DENSITY = c.suspended_in_density;
    const double rho = kv::water_density(s, c.t, c.dissolved, c.suspended);
    EXPECT_TRUE(std::isfinite(rho)) << c.what;
    EXPECT_NEAR(rho, c.expected, 1e-9) << c.what;
  }
}

TEST(WaterDensity, PublishedCheckValuesToFiveDecimals) {
  auto run = three_water_types();
  kv::ModelState& s = run->state;
  s.WATERBODY_INDEX = 3;
  EXPECT_NEAR(kv::water_density(s, 0.0, 0.0, 0.0), 999.842594, 1e-9);
  EXPECT_NEAR(kv::water_density(s, 4.0, 0.0, 0.0), 999.97496, 5e-6);
  EXPECT_NEAR(kv::water_density(s, 20.0, 0.0, 0.0), 998.20632, 5e-6);
  s.WATERBODY_INDEX = 2;
  EXPECT_NEAR(kv::water_density(s, 25.0, 35.0, 0.0), 1023.34306, 5e-6);
  s.WATERBODY_INDEX = 1;
  EXPECT_NEAR(kv::water_density(s, 20.0, 500.0, 0.0), 998.58865, 5e-6);
  s.SUSPENDED_SOLIDS_IN_DENSITY = true;
  s.WATERBODY_INDEX = 3;
  EXPECT_NEAR(kv::water_density(s, 20.0, 0.0, 100.0) - kv::water_density(s, 20.0, 0.0, 0.0), 0.062, 1e-9);
}

TEST(WaterDensity, SameWaterDiffersByWaterbodyAndChangesNoState) {
  auto run = three_water_types();
  kv::ModelState& s = run->state;
  s.WATERBODY_INDEX = 1;
  const double fresh = kv::water_density(s, 15.0, 30.0, 0.0);
  s.WATERBODY_INDEX = 2;
  const double salt = kv::water_density(s, 15.0, 30.0, 0.0);
  EXPECT_GT(salt - fresh, 20.0);  // 30 read as salinity adds about 23 kg/m^3
  EXPECT_EQ(s.WATERBODY_INDEX, 2);
  EXPECT_TRUE(s.FRESH_WATER(1));
  EXPECT_TRUE(s.SALT_WATER(2));
}

}  // namespace
