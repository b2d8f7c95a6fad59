// Layer and segment subtraction on prepared branches:
// - the removed surface cell merges into the one below: temperature,
//   concentrations, kinetic sources and epiphyton are the cross-section
//   weighted means (heat and mass kept to round-off), the velocity the face
//   area weighted one (the face flow kept); at head ends the removed layer's
//   flows join the new top layer;
// - on a level branch whose upstream end moves, the columns left with too few
//   layers are cleared, the face sums of the water-surface system with them,
//   their heat and mass leaving the balances with the sources of the step
//   still booked; under an upstream head the new head column takes the
//   widths of the column it bounds, never cells without width;
// - a sloping branch lowers the bottoms above the new surface layer, noted in
//   "kv.wrn" without counting as a warning, the single-layer column's heat
//   staying in the grid and out of the starting energy; a boundary column
//   lowered takes face widths from the widths it holds;
// - a branch left with fewer than two segments, or a surface that would
//   enter the grid's bottom boundary layer, ends the run through the
//   insufficient-segments stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hydro/moving_surface_fixture.hpp"
#include "io/errors.hpp"

namespace {

using kvtest::BranchShape;
using kvtest::SurfaceBranch;

// The branch of widths varying by layer and segment, heads at both ends
// (moving_surface_fixture.hpp): KT = 4.
TEST(LayerSubtraction, MergedCellIsTheAreaWeightedMeanOfTheTwo) {
  SurfaceBranch g("subtract_layer", kvtest::varied_widths_branch());
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.KT(1), 4);
  g.recorded_step();
  // 0.71 .. 0.76 m below the top of layer 4: past 0.6 of its 1 m.
  g.set_surface([](int i) { return 0.7 + 0.01 * i; });
  for (int i = 1; i <= 6; ++i) {
    for (int k = 1; k <= 8; ++k) {
      s.T2(k, i) = 20.0 - 1.5 * k + 0.1 * i;
      s.CONSTITUENT_CONC_NEW(k, i, 1) = 5.0 + k + 0.1 * i;
      s.CONSTITUENT_SS(k, i, 1) = 1e-6 * (9 - k);
      s.EPIPHYTON_CONC(k, i, 1) = 2.0 + 0.1 * k;
      s.HORIZONTAL_VELOCITY(k, i) = 0.01 * (k - i) + 0.003;
    }
  }
  s.UPSTREAM_LAYER_FLOW(4, 1) = 3.0;
  s.UPSTREAM_LAYER_FLOW(5, 1) = 1.25;
  s.UPSTREAM_LAYER_HEAT_FLUX(4, 1) = 30.0;
  s.UPSTREAM_LAYER_HEAT_FLUX(5, 1) = 12.5;
  s.UPSTREAM_LAYER_CONSTITUENT_FLUX(4, 1, 1) = 15.0;
  s.UPSTREAM_LAYER_CONSTITUENT_FLUX(5, 1, 1) = 6.25;
  s.DOWNSTREAM_LAYER_FLOW(4, 1) = -2.0;
  s.DOWNSTREAM_LAYER_FLOW(5, 1) = -0.5;
  struct Column {
    double d, f, t4, t5, c4, c5, ss4, ss5, u4, u5, e4, e5;
  };
  std::vector<Column> old(7);
  for (int i = 1; i <= 6; ++i)
    old[i] = {s.SEGMENT_WORK_D(i),
              s.SEGMENT_WORK_F(i),
              s.T2(4, i),
              s.T2(5, i),
              s.CONSTITUENT_CONC_NEW(4, i, 1),
              s.CONSTITUENT_CONC_NEW(5, i, 1),
              s.CONSTITUENT_SS(4, i, 1),
              s.CONSTITUENT_SS(5, i, 1),
              s.HORIZONTAL_VELOCITY(4, i),
              s.HORIZONTAL_VELOCITY(5, i),
              s.EPIPHYTON_CONC(4, i, 1),
              s.EPIPHYTON_CONC(5, i, 1)};
  const double z2 = s.Z(2);

  g.changes();

  ASSERT_EQ(s.KT(1), 5);  // one layer: the surface now 0.24 .. 0.29 m above the new top
  EXPECT_DOUBLE_EQ(s.Z(2), z2 - 1.0);
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE("segment " + std::to_string(i));
    const Column& o = old[i];
    const double a = s.CELL_AREA(5, i);
    const double d = s.SEGMENT_WORK_D(i);
    EXPECT_EQ(d, a + o.d);
    const double t = 1.0 - s.Z(i);
    EXPECT_DOUBLE_EQ(s.SURFACE_LAYER_THICKNESS(i), t);
    EXPECT_EQ(s.SEGMENT_WORK_H(i), d * 800.0);
    EXPECT_EQ(s.SEGMENT_WORK_C(i), d / t);
    // Heat, mass and sources of the two cells in the merged one, its value
    // between theirs.
    auto expect_mean = [&](double merged, double below, double above) {
      EXPECT_NEAR(merged * d, a * below + o.d * above, 1e-14 * (std::fabs(a * below) + std::fabs(o.d * above)));
      EXPECT_GE(merged, std::min(below, above));
      EXPECT_LE(merged, std::max(below, above));
    };
    expect_mean(s.T2(5, i), o.t5, o.t4);
    expect_mean(s.CONSTITUENT_CONC_NEW(5, i, 1), o.c5, o.c4);
    expect_mean(s.CONSTITUENT_SS(5, i, 1), o.ss5, o.ss4);
    expect_mean(s.EPIPHYTON_CONC(5, i, 1), o.e5, o.e4);
    // The epiphyton over the merged cell's wetted perimeter: surface width,
    // less the width of the layer below, plus both sides.
    const double perimeter = s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i) - s.WIDTH(6, i) + 2.0 * t;
    EXPECT_NEAR(s.EPIPHYTON_BIOMASS(5, i, 1) * perimeter, s.EPIPHYTON_CONC(5, i, 1) * d, 1e-12);
    // The face flow of the two layers, with the face areas of before.
    const double e = s.CELL_FACE_AREA(5, i);
    const double flow = o.u5 * e + o.u4 * o.f;
    EXPECT_NEAR(s.HORIZONTAL_VELOCITY(5, i) * (e + o.f), flow, 1e-14 * (std::fabs(o.u5 * e) + std::fabs(o.u4 * o.f)));
    EXPECT_DOUBLE_EQ(s.LAYER_BOTTOM_DEPTH(5, i), t);
    EXPECT_DOUBLE_EQ(s.LAYER_MID_DEPTH(6, i), t + 0.5);
  }
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(s.SEGMENT_WORK_F(i), 0.5 * (s.SEGMENT_WORK_D(i) + s.SEGMENT_WORK_D(i + 1))) << i;
  // Head ends: the removed layer's flow joins the layer below, and stays.
  EXPECT_EQ(s.UPSTREAM_LAYER_FLOW(5, 1), 4.25);
  EXPECT_EQ(s.UPSTREAM_LAYER_FLOW(4, 1), 3.0);
  EXPECT_EQ(s.UPSTREAM_LAYER_HEAT_FLUX(5, 1), 42.5);
  EXPECT_EQ(s.UPSTREAM_LAYER_CONSTITUENT_FLUX(5, 1, 1), 21.25);
  EXPECT_EQ(s.DOWNSTREAM_LAYER_FLOW(5, 1), -2.5);

  // Four segments of layers 4..7 (16 cells) lose one cell each.
  EXPECT_EQ(s.ACTIVE_CELL_COUNT, 12);
  EXPECT_EQ(s.MIN_ACTIVE_CELLS, 12);
  EXPECT_EQ(g.lines("snapshot.opt"),
            (std::vector<std::string>{"", " *************Subtract layer 4 at Julian day = 3.500 NIT = 12"}));
}

// The branch with a moving upstream end (moving_surface_fixture.hpp), its
// surface at 106.5 m: KT = 4, segment 3 holds layers 4..6, CUS = 3.
TEST(SegmentSubtraction, ColumnsLeftWithTooFewLayersAreCleared) {
  SurfaceBranch g("subtract_segment", kvtest::moving_end_branch(106.5, false));
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.KT(1), 4);
  ASSERT_EQ(s.CUS(1), 3);
  g.recorded_step();
  for (int k = 1; k <= 10; ++k) {
    s.T2(k, 3) = 12.0 - 0.5 * k;
    s.CONSTITUENT_CONC_NEW(k, 3, 1) = 4.0;
    s.HORIZONTAL_VELOCITY(k, 3) = 0.05;
    s.VERTICAL_VISCOSITY(k, 3) = 1e-4;
    s.RESTART_CELL_FIELD_1(k, 3) = 0.05;
    s.RESTART_CELL_FIELD_3(k, 3) = 1e-4;
    s.CELL_SOURCE_FLOW(k, 3) = 0.3;
    s.HORIZONTAL_TRANSPORT_FLUX(k, 3) = 2.0;
    s.CELL_HORIZONTAL_DIFFUSIVITY(k, 3) = 1.0;
    s.TEMPERATURE_SOURCE_SINK(k, 3) = 0.7;
    s.CONSTITUENT_CONC(k, 3, 1) = 4.0;
    s.CONSTITUENT_CONC_UNCLIPPED(k, 3, 1) = 4.0;
  }
  s.FACE_AREA_OVER_DENSITY(3) = 0.05;
  s.FACE_MOMENTUM_SUM(3) = 0.4;
  s.ICETH(3) = 0.3;
  s.ICE_COVERED(3) = true;
  g.set_level_surface(0.7);
  const auto before = g.balance_gaps();
  // The boundary terms of the step in the removed cells (layers 5 and 6 once
  // KT is 5): 2 x 0.5 g/s for the step of 60 s, still booked.
  s.CONSTITUENT_BOUNDARY_SOURCE_SINK(5, 3, 1) = 0.5;
  s.CONSTITUENT_BOUNDARY_SOURCE_SINK(6, 3, 1) = 0.5;

  g.changes();

  ASSERT_EQ(s.KT(1), 5);
  EXPECT_EQ(s.CUS(1), 4);
  for (int k = 5; k <= 6; ++k) {
    SCOPED_TRACE("layer " + std::to_string(k));
    EXPECT_EQ(s.T2(k, 3), 0.0);
    EXPECT_EQ(s.HORIZONTAL_VELOCITY(k, 3), 0.0);
    EXPECT_EQ(s.VERTICAL_VISCOSITY(k, 3), 0.0);
    EXPECT_EQ(s.RESTART_CELL_FIELD_1(k, 3), 0.0);
    EXPECT_EQ(s.RESTART_CELL_FIELD_3(k, 3), 0.0);
    EXPECT_EQ(s.CELL_SOURCE_FLOW(k, 3), 0.0);
    EXPECT_EQ(s.CELL_HORIZONTAL_DIFFUSIVITY(k, 3), 0.0);
    EXPECT_EQ(s.TEMPERATURE_SOURCE_SINK(k, 3), 0.0);
    EXPECT_EQ(s.CELL_VOLUME(k, 3), 0.0);
    EXPECT_EQ(s.CONSTITUENT_CONC_NEW(k, 3, 1), 0.0);
    EXPECT_EQ(s.CONSTITUENT_CONC(k, 3, 1), 0.0);
    EXPECT_EQ(s.CONSTITUENT_CONC_UNCLIPPED(k, 3, 1), 0.0);
    EXPECT_EQ(s.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, 3, 1), 0.0);
  }
  // The face before the new first segment: no transport, no momentum or
  // area sums of the water-surface system.
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(s.HORIZONTAL_TRANSPORT_FLUX(k, 3), 0.0) << k;
  EXPECT_EQ(s.FACE_AREA_OVER_DENSITY(3), 0.0);
  EXPECT_EQ(s.FACE_MOMENTUM_SUM(3), 0.0);
  EXPECT_EQ(s.ICETH(3), 0.0);
  EXPECT_FALSE(s.ICE_COVERED(3));
  // Segment 3 is the new upstream boundary column: its surface cell from its
  // surface 0.3 m above the top of layer 5, in layer 4: 0.3 x 23 + 23 m^2.
  EXPECT_NEAR(s.SEGMENT_WORK_D(3), 0.3 * 23.0 + 23.0, 1e-12);
  EXPECT_EQ(s.SEGMENT_WORK_F(3), 0.5 * (s.SEGMENT_WORK_D(3) + s.SEGMENT_WORK_D(4)));

  // The column's heat leaves the balance with it; its mass too, less the
  // 60 g its boundary terms brought in this step.
  const auto after = g.balance_gaps();
  EXPECT_NEAR(after.heat, before.heat, 1e-9 * s.ESBR(1));
  EXPECT_NEAR(after.mass - before.mass, 60.0, 1e-6);

  // Segment 3 of layers 4..6 and segments 4..7 of layers 4..9 (27 cells), less
  // one per segment 4..7.
  EXPECT_EQ(s.ACTIVE_CELL_COUNT, 23);
  EXPECT_EQ(s.MIN_ACTIVE_CELLS, 23);
  EXPECT_EQ(g.lines("snapshot.opt"),
            (std::vector<std::string>{"", " *************Subtract layer 4 at Julian day = 3.500 NIT = 12", "",
                                      "                  Subtract segments 3 through 3"}));
}

// Removed, re-added, removed again: each time the column's heat enters or
// leaves the balance as it is, its volumes rebuilt when it joined again.
TEST(SegmentSubtraction, AColumnRemovedTwiceBooksItsHeatEachTime) {
  SurfaceBranch g("subtract_segment_twice", kvtest::moving_end_branch(106.5, false));
  kv::ModelState& s = g.state();
  for (int i = 1; i <= 8; ++i)
    for (int k = 1; k <= 10; ++k) s.T2(k, i) = 12.0 - 0.5 * k;
  const int cus[] = {4, 3, 4};
  int n = 0;
  for (const double z : {0.7, -0.9, 0.7}) {
    SCOPED_TRACE("change " + std::to_string(n + 1));
    g.set_level_surface(z);
    const auto before = g.balance_gaps();
    g.changes();
    ASSERT_EQ(s.CUS(1), cus[n++]);
    EXPECT_NEAR(g.balance_gaps().heat, before.heat, 1e-9 * s.ESBR(1));
  }
  for (int k = 5; k <= 6; ++k) EXPECT_EQ(s.CELL_VOLUME(k, 3), 0.0) << k;
}

// Under an upstream head the start-up gave the head column 2 segment 3's
// bottom 6 and its 23 m below its own bottom 4. Once segment 3 is removed,
// the head column is segment 3: segment 4's bottom 9, its 24 m below its own
// bottom 6, its volumes back.
TEST(SegmentSubtraction, NewHeadColumnHasTheWidthsOfTheColumnItBounds) {
  SurfaceBranch g("subtract_segment_head", kvtest::moving_end_branch(106.5, true));
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.CUS(1), 3);
  ASSERT_EQ(s.BOTTOM_LAYER(2), 6);
  g.set_level_surface(0.7);

  g.changes();

  ASSERT_EQ(s.KT(1), 5);
  ASSERT_EQ(s.CUS(1), 4);
  EXPECT_EQ(s.BOTTOM_LAYER(3), 9);
  EXPECT_EQ(s.FACE_BOTTOM_LAYER(3), 9);
  for (int k = 5; k <= 9; ++k) {
    SCOPED_TRACE("layer " + std::to_string(k));
    const double width = k <= 6 ? 23.0 : 24.0;
    EXPECT_EQ(s.WIDTH(k, 3), width);
    EXPECT_EQ(s.CELL_AREA(k, 3), width);
    EXPECT_EQ(s.CELL_VOLUME(k, 3), width * 500.0);
    EXPECT_EQ(s.CELL_FACE_WIDTH(k, 3), 0.5 * (width + 24.0));
    EXPECT_EQ(s.CELL_FACE_AREA(k, 3), 0.5 * (width + 24.0));
    EXPECT_EQ(s.CELL_FACE_AREA(k, 2), 0.5 * (s.CELL_AREA(k, 2) + width));
  }
  // Its surface cell, 0.3 m of layer 4 and layer 5, and the face to segment 4.
  EXPECT_NEAR(s.SEGMENT_WORK_D(3), 0.3 * 23.0 + 23.0, 1e-12);
  EXPECT_EQ(s.SEGMENT_WORK_F(3), 0.5 * (s.SEGMENT_WORK_D(3) + s.SEGMENT_WORK_D(4)));
}

// Under an upstream head with CUS = 4 (surface 105.5 m, KT = 5) the head
// column 3 is deepened to bottom 9. Once layer 5 goes, it counts as deep
// enough and segment 2 before it as too shallow: the new first segment would
// be 3, upstream of CUS, a column that holds no state of its own. Nothing is
// removed and CUS stays.
TEST(SegmentSubtraction, AFirstSegmentUpstreamOfCusRemovesNothing) {
  SurfaceBranch g("subtract_segment_upstream", kvtest::moving_end_branch(105.5, true));
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.CUS(1), 4);
  ASSERT_EQ(s.BOTTOM_LAYER(3), 9);
  g.open_snapshot();
  g.set_level_surface(0.7);

  g.changes();

  ASSERT_EQ(s.KT(1), 6);
  EXPECT_EQ(s.CUS(1), 4);
  EXPECT_EQ(g.lines("snapshot.opt").size(), 2u);  // the layer's line alone
}

// A sloping branch (the flag is all the moving surface reads of the slope):
// segment 3 ends at layer 5 (KT, a single layer). When layer 5 goes its
// bottom is lowered to 6 with its water; the upstream boundary column, given
// layer 5 as bottom and a 33 m width below it as a head segment would, is
// lowered too and takes its face widths from that width.
TEST(LayerSubtraction, SlopingBranchLowersBottomsAboveTheNewSurfaceLayer) {
  BranchShape shape;
  shape.layers = 8;
  shape.surface = 103.5;  // KT = 5 (top 103 m)
  shape.widths = [](int k, int i) { return i == 3 && k >= 6 ? 0.0 : 20.0; };
  SurfaceBranch g("lower_bottom", shape);
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.KT(1), 5);
  ASSERT_EQ(s.BOTTOM_LAYER(3), 5);
  ASSERT_TRUE(s.SEGMENT_SKIP_FLAG(3));
  s.BRANCH_SLOPE(1) = 0.001;
  s.BOTTOM_LAYER(1) = 5;
  s.WIDTH(6, 1) = 33.0;
  s.JDAY = 3.5;
  s.NIT = 12;
  s.HORIZONTAL_DIFFUSIVITY(1) = 1.0;
  g.run().diagnostics.open_files();
  for (int i = 1; i <= 6; ++i)
    for (int k = 1; k <= 8; ++k) s.T2(k, i) = 10.0 + 0.5 * k + 0.1 * i;
  // Segment 4 has the lowest surface; segment 3 is lowered.
  g.set_surface([](int i) { return i == 4 ? 0.75 : 0.7; });
  const double start = s.BRANCH_REAL_RESTART_A(1);
  const double t3 = s.T2(5, 3);

  g.changes();

  ASSERT_EQ(s.KT(1), 6);
  EXPECT_EQ(s.CUS(1), 2);
  EXPECT_EQ(s.BOTTOM_LAYER(3), 6);
  EXPECT_EQ(s.FACE_BOTTOM_LAYER(2), 6);
  EXPECT_EQ(s.FACE_BOTTOM_LAYER(3), 6);
  EXPECT_TRUE(s.SEGMENT_SKIP_FLAG(3));
  // The single-layer column's water moves down unmixed, and stays in the
  // grid: the starting energy is not touched.
  EXPECT_EQ(s.T2(6, 3), t3);
  EXPECT_EQ(s.CELL_HORIZONTAL_DIFFUSIVITY(6, 3), 1.0);
  EXPECT_EQ(s.BRANCH_REAL_RESTART_A(1), start);
  // The boundary column: its cell and face in layer 6 from its 33 m.
  EXPECT_EQ(s.BOTTOM_LAYER(1), 6);
  EXPECT_EQ(s.CELL_AREA(6, 1), 33.0);
  EXPECT_EQ(s.CELL_FACE_WIDTH(6, 1), 26.5);
  EXPECT_EQ(s.CELL_FACE_AREA(6, 1), 26.5);
  EXPECT_EQ(s.CELL_BOTTOM_WIDTH(6, 1), 26.5);
  EXPECT_EQ(g.lines("kv.wrn"),
            (std::vector<std::string>{"Lowering segment        1 on iteration       12 at Julian day 3.500",
                                      "Lowering segment        3 on iteration       12 at Julian day 3.500"}));
  EXPECT_FALSE(s.WARNING_WRITTEN);
  g.run().diagnostics.normal_end();
  EXPECT_FALSE(g.dir().exists("kv.wrn"));
}

// Segments 2..4 with bottom layers 5, 6 and 9, two layers needed, KT = 5
// (CUS = 3). Removing layer 5 leaves segment 3 one layer: the first segment
// would be 4, the last, and the run stops with the branch as it was.
TEST(LayerSubtraction, ABranchLeftWithOneSegmentStopsTheRun) {
  BranchShape shape;
  shape.segments = 3;
  shape.layers = 10;
  shape.surface = 105.5;
  shape.min_layers = 2;
  shape.widths = [](int k, int i) { return k <= (i <= 2 ? 5 : i == 3 ? 6 : 9) ? 20.0 : 0.0; };
  SurfaceBranch g("subtract_stop", shape);
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.KT(1), 5);
  ASSERT_EQ(s.CUS(1), 3);
  s.JDAY = 3.5;
  g.set_level_surface(0.7);

  EXPECT_THROW(g.changes(), kv::ModelStop);

  EXPECT_EQ(s.CUS(1), 3);
  EXPECT_EQ(g.lines("kv.err"),
            (std::vector<std::string>{"Fatal error - insufficient segments in branch 1",
                                      "Julian day = 3.50 water surface layer = 6",
                                      "Minimum water surface located at segment 3 with a bottom layer at 6"}));
}

// A level branch whose surface falls through its last water layer 7 (all
// bottom layers 7): the layer would be the grid's bottom boundary layer 8,
// and the run stops before any column is touched.
TEST(LayerSubtraction, NoSurfaceLayerInTheBottomBoundaryLayer) {
  BranchShape shape;
  shape.layers = 8;
  shape.surface = 101.5;  // KT = 7 (top 101 m)
  SurfaceBranch g("subtract_bottom", shape);
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.KT(1), 7);
  s.JDAY = 3.5;
  g.set_level_surface(0.7);
  const double z = s.Z(2);

  EXPECT_THROW(g.changes(), kv::ModelStop);

  EXPECT_EQ(s.Z(2), z);
  EXPECT_EQ(g.lines("kv.err"),
            (std::vector<std::string>{"Fatal error - insufficient segments in branch 1",
                                      "Julian day = 3.50 water surface layer = 8",
                                      "Minimum water surface located at segment 2 with a bottom layer at 7"}));
}

}  // namespace
