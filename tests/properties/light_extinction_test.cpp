// Light extinction of a cell: the water alone without constituents; with
// them particulate organic matter, and, unless the extinction is read from a
// file, inorganic suspended solids and algae too.
#include <gtest/gtest.h>

#include "properties/light_extinction.hpp"
#include "run/run.hpp"
#include "support/small_run.hpp"

namespace {

TEST(CellLightExtinction, WaterThenParticlesSolidsAndAlgae) {
  auto run = kvtest::sized_run({.segments = 3, .layers = 3, .suspended_solids = 2, .algal_groups = 2});
  kv::ModelState& s = run->state;
  s.WATER_LIGHT_EXTINCTION(1) = 0.45;
  s.POM_LIGHT_EXTINCTION(1) = 0.1;
  s.INORGANIC_SS_LIGHT_EXTINCTION(1) = 0.05;
  s.ALGAE_LIGHT_EXTINCTION(1) = 0.2;
  s.ALGAE_LIGHT_EXTINCTION(2) = 0.3;
  s.LPOM(2, 2) = 1.0;
  s.RPOM(2, 2) = 2.0;
  s.SUSPENDED_SOLIDS(2, 2, 1) = 4.0;
  s.SUSPENDED_SOLIDS(2, 2, 2) = 6.0;
  s.ALGAE(2, 2, 1) = 0.5;
  s.ALGAE(2, 2, 2) = 1.0;

  EXPECT_EQ(kv::light_extinction(s, 1, 2, 2), 0.45);  // constituents off
  s.CONSTITUENTS_ON = true;
  // 0.45 + 0.1 x 3 + 0.05 x 10 + (0.2 x 0.5 + 0.3 x 1) = 1.65 /m.
  EXPECT_NEAR(kv::light_extinction(s, 1, 2, 2), 1.65, 1e-15);
  EXPECT_NEAR(kv::light_extinction(s, 1, 3, 2), 0.45, 1e-15);  // a clear cell
  // A read extinction stands for the solids and algae, not the organic particles.
  s.LIGHT_EXTINCTION_FILE_ON(1) = true;
  EXPECT_NEAR(kv::light_extinction(s, 1, 2, 2), 0.75, 1e-15);
}

}  // namespace
