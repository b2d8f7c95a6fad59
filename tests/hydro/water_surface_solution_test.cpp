// The water-surface solution on prepared branches: still water keeps its
// level; a surface crossing a layer face keeps its volume where the width
// changes; the warning of a surface above the top of layer 2 comes once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hydro/prepared_branch.hpp"
#include "run/loop_grid.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"

namespace {

using kvtest::BranchShape;
using kvtest::PreparedBranch;

// Water at rest in a level branch of identical columns, with no wind and no
// flows: the surface stays where it is and nothing moves, over many steps.
TEST(WaterSurface, StillWaterStaysAtRest) {
  PreparedBranch b;
  kv::ModelState& s = b.state();
  const double z0 = s.Z(3);
  for (int step = 0; step < 20; ++step) b.both_passes();
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(s.Z(i), z0) << i;
    for (int k = 1; k <= 6; ++k) {
      EXPECT_EQ(s.HORIZONTAL_VELOCITY(k, i), 0.0) << k << "," << i;
      EXPECT_EQ(s.VERTICAL_VELOCITY(k, i), 0.0) << k << "," << i;
    }
  }
  // The viscosity stays at its floor without shear or wind.
  for (int i = 2; i <= 4; ++i) EXPECT_DOUBLE_EQ(s.VERTICAL_VISCOSITY(2, i), 1.4e-6) << i;
}

// The face before an upstream flow end belongs to no row of the system. When
// upstream segments are removed during a run, the new end face was an inner
// face before and its area-over-density and momentum sums stand from then:
// they must not reach the first row, where still water would start to move.
TEST(WaterSurface, FlowEndFaceKeepsNothingFromWhenItWasInner) {
  PreparedBranch b;
  kv::ModelState& s = b.state();
  const double z0 = s.Z(2);
  s.FACE_AREA_OVER_DENSITY(1) = 0.05;
  s.FACE_MOMENTUM_SUM(1) = 7.0;
  b.both_passes();
  EXPECT_NEAR(s.Z(2), z0, 1e-12);
  EXPECT_NEAR(s.HORIZONTAL_VELOCITY(2, 2), 0.0, 1e-15);
  EXPECT_EQ(s.FACE_AREA_OVER_DENSITY(1), 0.0);
  EXPECT_EQ(s.FACE_MOMENTUM_SUM(1), 0.0);
}

// Layer 2 is 40 m wide, every other layer 20 m; seven layers of 1 m over
// 100 m, so layer 2 spans 104..105 m and layer 3 103..104 m. Only the surface
// solution runs, with no coupling between the segments (no face sums), each
// segment taking the volume DLT x the given net inflow: a rise of volume
// 4 m^2 per metre of length from 103.9 m crosses the top of layer 3 at 20 m
// width with 2 m^2 and spreads the other 2 m^2 over 40 m: 0.05 m above it,
// half of what the 20 m would give; the mirror fall from 104.05 m spends 2
// m^2 in layer 2 and the other 2 m^2 in layer 3, twice as deep.
TEST(WaterSurface, SurfaceCrossingALayerFaceKeepsTheVolume) {
  struct Case {
    const char* name;
    double start;        // surface elevation, m
    double inflow;       // net inflow of each segment, m^3/s
    double end;          // expected surface elevation, m
    int surface_layer;   // expected layer of the surface
    double area;         // expected surface-cell area, m^2
  };
  const Case cases[] = {
      // KT = 3 (the set-up starts the waterbody in the layer of the surface):
      // the surface cell is 0.9 m of layer 3, 18 m^2, then 22.
      {"rising into a wider layer", 103.9, 4000.0 / 60.0, 104.05, 2, 22.0},
      // KT = 3: 0.05 m of layer 2 and layer 3: 22 m^2, then 18.
      {"falling into a narrower layer", 104.05, -4000.0 / 60.0, 103.9, 3, 18.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BranchShape shape;
    shape.layers = 7;
    shape.surface = c.start;
    shape.widths = [](int k, int) { return k == 2 ? 40.0 : 20.0; };
    PreparedBranch b(shape);
    kv::ModelState& s = b.state();
    b.position();
    for (int i = 2; i <= 5; ++i) s.WATER_SURFACE_RHS(i) = -c.inflow;
    const double before = s.SURFACE_CELL_WORK_B(3);
    kv::water_surface_solution(b.run());

    const int kt = b.kt();
    EXPECT_NEAR(s.LAYER_ELEVATION(kt, 3) - s.Z(3), c.end, 1e-12);
    EXPECT_EQ(s.SEGMENT_SURFACE_LAYER(3), c.surface_layer);
    EXPECT_NEAR(s.SEGMENT_WORK_D(3), c.area, 1e-12);
    EXPECT_NEAR((s.SEGMENT_WORK_D(3) - before) * s.SEGMENT_LENGTH(3), c.inflow * s.DLT, 1e-9);
    EXPECT_NEAR(s.SEGMENT_WORK_H(3), c.area * 1000.0, 1e-9);
    EXPECT_NEAR(s.SURFACE_LAYER_THICKNESS(3), s.LAYER_HEIGHT(kt, 1) - s.Z(3), 0.0);
    // The flow ends' boundary columns follow their segments.
    EXPECT_DOUBLE_EQ(s.Z(1), s.Z(2));
    EXPECT_DOUBLE_EQ(s.Z(6), s.Z(5));
  }
}

// With KT = 2 the warning of a surface above the top of layer 2 is written
// once a run, for the first segment found; with KT = 3 never.
TEST(WaterSurface, LayerTwoWarningOnce) {
  kvtest::ModelDir dir("hydro_layer2");
  kvtest::InDirectory here(dir.path());
  for (const bool high : {true, false}) {
    SCOPED_TRACE(high ? "KT = 2" : "KT = 3");
    BranchShape shape;
    shape.layers = 7;
    // Layers of 1 m over 100 m: 105.5 m lies 0.5 m up in layer 1 (KT = 2,
    // a surface layer 1.5 m thick), 104.5 m in layer 2 (KT = 3).
    shape.surface = high ? 105.5 : 104.5;
    PreparedBranch b(shape);
    kv::ModelState& s = b.state();
    ASSERT_EQ(b.kt(), high ? 2 : 3);
    s.LAYER2_WARNING_GIVEN = false;
    s.JDAY = 123.25;
    for (int pass = 0; pass < 2; ++pass) {
      b.position();
      kv::water_surface_solution(b.run());
    }
    EXPECT_EQ(s.LAYER2_WARNING_GIVEN, high);
    EXPECT_EQ(s.WARNING_WRITTEN, high);
    b.run().units.flush_all();
    if (high) {
      EXPECT_EQ(dir.read("kv.wrn"), "Water surface is above the top of layer 2 in segment 2 at day 123.250\n");
      std::filesystem::remove(dir.path() / "kv.wrn");
    }
  }
  EXPECT_FALSE(dir.exists("kv.wrn"));
}

}  // namespace
