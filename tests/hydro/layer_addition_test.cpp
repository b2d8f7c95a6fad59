// Layer and segment addition on prepared branches:
// - the new surface cell takes the values of the cell below it and the water
//   above the old top; volume, heat, dissolved solids and epiphyton of every
//   column are kept to round-off; the vertical velocity under it closes the
//   cell below; at head ends the two top layers' flows sum to the old surface
//   layer's, shared by face area;
// - on a level branch whose upstream end moves, the segments that now hold
//   enough layers join with the old first segment's temperatures,
//   concentrations and velocities layer by layer, the energy and mass
//   balances booking what they bring; under an upstream head the new head
//   column takes the widths of the column it bounds;
// - a sloping branch raises the lowered bottoms back one layer per layer
//   added, noted in "kv.wrn" without counting as a warning;
// - new surface cells get their rate multipliers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hydro/moving_surface_fixture.hpp"
#include "kinetics/kinetics.hpp"

namespace {

using kvtest::BranchShape;
using kvtest::SurfaceBranch;

// The branch of widths varying by layer and segment, heads at both ends
// (moving_surface_fixture.hpp): KT = 4.
TEST(LayerAddition, NewSurfaceCellTakesTheCellBelowAndKeepsEveryColumn) {
  SurfaceBranch g("add_layer", kvtest::varied_widths_branch());
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.KT(1), 4);
  g.recorded_step();
  s.HORIZONTAL_DIFFUSIVITY(1) = 1.0;
  // 0.91 .. 0.96 m above the top of layer 4: past 0.85 of layer 3's 1 m.
  g.set_surface([](int i) { return -0.9 - 0.01 * i; });
  for (int i = 1; i <= 6; ++i) {
    for (int k = 1; k <= 8; ++k) {
      s.T2(k, i) = 10.0 + 0.1 * k + 0.01 * i;
      s.CONSTITUENT_CONC_NEW(k, i, 1) = 5.0 + k + 0.1 * i;
      s.CONSTITUENT_SS(k, i, 1) = 1e-6 * k;
      s.EPIPHYTON_CONC(k, i, 1) = 2.0 + 0.1 * k;
      s.HORIZONTAL_VELOCITY(k, i) = 0.01 * (k - i);
      s.VERTICAL_VELOCITY(k, i) = 1e-5 * (k + i);
    }
  }
  s.CELL_SOURCE_FLOW(4, 3) = 0.6;
  s.UPSTREAM_LAYER_FLOW(4, 1) = 3.0;
  s.UPSTREAM_LAYER_HEAT_FLUX(4, 1) = 30.0;
  s.UPSTREAM_LAYER_CONSTITUENT_FLUX(4, 1, 1) = 15.0;
  s.DOWNSTREAM_LAYER_FLOW(4, 1) = -2.0;
  s.DOWNSTREAM_LAYER_HEAT_FLUX(4, 1) = -20.0;
  s.DOWNSTREAM_LAYER_CONSTITUENT_FLUX(4, 1, 1) = -10.0;
  std::vector<double> area(7), z(7), t4(7), c4(7), u4(7), e4(7);
  for (int i = 1; i <= 6; ++i) {
    area[i] = s.SEGMENT_WORK_D(i);
    z[i] = s.Z(i);
    t4[i] = s.T2(4, i);
    c4[i] = s.CONSTITUENT_CONC_NEW(4, i, 1);
    u4[i] = s.HORIZONTAL_VELOCITY(4, i);
    e4[i] = s.EPIPHYTON_CONC(4, i, 1);
  }

  g.changes();

  ASSERT_EQ(s.KT(1), 3);  // one layer: 0.04 .. 0.09 m below the new top, far from 0.8 m above it
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE("segment " + std::to_string(i));
    const double a4 = s.CELL_AREA(4, i);
    const double d = s.SEGMENT_WORK_D(i);
    EXPECT_DOUBLE_EQ(s.Z(i), z[i] + 1.0);
    const double t = 1.0 - s.Z(i);
    EXPECT_DOUBLE_EQ(s.SURFACE_LAYER_THICKNESS(i), t);
    // The old surface cell is the new one and the full cell below it.
    EXPECT_NEAR(d + a4, area[i], 1e-13 * area[i]);
    EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_H(i), d * 800.0);
    EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_C(i), d / t);
    EXPECT_EQ(s.T2(3, i), t4[i]);
    EXPECT_EQ(s.CONSTITUENT_CONC_NEW(3, i, 1), c4[i]);
    EXPECT_EQ(s.CONSTITUENT_SS(3, i, 1), 1e-6 * 4);
    // Depths below the new surface: t, then 1 m layers.
    EXPECT_DOUBLE_EQ(s.LAYER_BOTTOM_DEPTH(3, i), t);
    EXPECT_DOUBLE_EQ(s.LAYER_MID_DEPTH(3, i), 0.5 * t);
    EXPECT_DOUBLE_EQ(s.LAYER_BOTTOM_DEPTH(4, i), t + 1.0);
    EXPECT_DOUBLE_EQ(s.LAYER_MID_DEPTH(4, i), t + 0.5);
    EXPECT_DOUBLE_EQ(s.LAYER_BOTTOM_DEPTH(6, i), t + 3.0);
    EXPECT_DOUBLE_EQ(s.LAYER_MID_DEPTH(6, i), t + 2.5);
    // The epiphyton of the old surface cell, shared by the two cells by
    // their wetted perimeters at one biomass.
    EXPECT_NEAR(s.EPIPHYTON_CONC(3, i, 1) * d + s.EPIPHYTON_CONC(4, i, 1) * a4, e4[i] * area[i], 1e-12 * e4[i] * area[i]);
    EXPECT_EQ(s.EPIPHYTON_BIOMASS(3, i, 1), s.EPIPHYTON_BIOMASS(4, i, 1));
  }
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(s.HORIZONTAL_VELOCITY(3, i), u4[i]) << i;
    EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_F(i), 0.5 * (s.SEGMENT_WORK_D(i) + s.SEGMENT_WORK_D(i + 1))) << i;
    // The new top layer's faces at the molecular viscosity (head ends: both
    // boundary faces too).
    EXPECT_EQ(s.VERTICAL_VISCOSITY(3, i), 1.4e-6) << i;
    EXPECT_EQ(s.RESTART_CELL_FIELD_3(3, i), 1.4e-6) << i;
  }
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(s.CELL_HORIZONTAL_DIFFUSIVITY(3, i), 1.0) << i;

  // The cell below the new surface cell keeps its volume: what enters it
  // through its upstream face, its top and its share of the old surface
  // cell's source leaves through its downstream face and its bottom.
  for (int i = 2; i <= 5; ++i) {
    const double a4 = s.CELL_AREA(4, i);
    const double into = s.HORIZONTAL_VELOCITY(4, i - 1) * s.CELL_FACE_AREA(4, i - 1) +
                        s.VERTICAL_VELOCITY(3, i) * s.CELL_BOTTOM_WIDTH(3, i) * 800.0 +
                        s.CELL_SOURCE_FLOW(4, i) * a4 / (a4 + s.SEGMENT_WORK_D(i));
    const double out = s.HORIZONTAL_VELOCITY(4, i) * s.CELL_FACE_AREA(4, i) +
                       s.VERTICAL_VELOCITY(4, i) * s.CELL_BOTTOM_WIDTH(4, i) * 800.0;
    EXPECT_NEAR(into, out, 1e-13) << i;
  }

  // Head ends: the old surface layer's flow shared by face area, the new
  // surface layer taking the surface cell's.
  auto expect_split = [&](double top, double below, double old, int face) {
    EXPECT_NEAR(top + below, old, 1e-15 * std::fabs(old));
    const double f = s.SEGMENT_WORK_F(face);
    const double e = s.CELL_FACE_AREA(4, face);
    EXPECT_NEAR(top / (top + below), f / (e + f), 1e-14);
  };
  expect_split(s.UPSTREAM_LAYER_FLOW(3, 1), s.UPSTREAM_LAYER_FLOW(4, 1), 3.0, 1);
  expect_split(s.UPSTREAM_LAYER_HEAT_FLUX(3, 1), s.UPSTREAM_LAYER_HEAT_FLUX(4, 1), 30.0, 1);
  expect_split(s.UPSTREAM_LAYER_CONSTITUENT_FLUX(3, 1, 1), s.UPSTREAM_LAYER_CONSTITUENT_FLUX(4, 1, 1), 15.0, 1);
  expect_split(s.DOWNSTREAM_LAYER_FLOW(3, 1), s.DOWNSTREAM_LAYER_FLOW(4, 1), -2.0, 5);
  expect_split(s.DOWNSTREAM_LAYER_HEAT_FLUX(3, 1), s.DOWNSTREAM_LAYER_HEAT_FLUX(4, 1), -20.0, 5);
  expect_split(s.DOWNSTREAM_LAYER_CONSTITUENT_FLUX(3, 1, 1), s.DOWNSTREAM_LAYER_CONSTITUENT_FLUX(4, 1, 1), -10.0,
               5);

  // Four segments of layers 4..7 (16 cells) gain one cell each.
  EXPECT_EQ(s.ACTIVE_CELL_COUNT, 20);
  EXPECT_EQ(s.MAX_ACTIVE_CELLS, 20);
  EXPECT_EQ(g.lines("snapshot.opt"),
            (std::vector<std::string>{"", " *************   Add layer 3 at Julian day = 3.500    NIT = 12*************"}));
  EXPECT_FALSE(g.dir().exists("kv.wrn"));
}

// The branch with a moving upstream end (moving_surface_fixture.hpp), its
// surface at 105.5 m: KT = 5, segments 2 and 3 too shallow, CUS = 4.
TEST(SegmentAddition, JoinWithTheFirstSegmentsValuesLayerByLayer) {
  SurfaceBranch g("add_segment", kvtest::moving_end_branch(105.5, false));
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.KT(1), 5);
  ASSERT_EQ(s.CUS(1), 4);
  g.recorded_step();
  s.HORIZONTAL_DIFFUSIVITY(1) = 1.0;
  for (int k = 1; k <= 10; ++k) {
    s.T2(k, 4) = 8.0 + 0.5 * k;
    s.CONSTITUENT_CONC_NEW(k, 4, 1) = 3.0 + k;
    s.HORIZONTAL_VELOCITY(k, 4) = 0.02 * k;
    s.HORIZONTAL_VELOCITY(k, 3) = 9.9;  // left from an earlier time: overwritten
    s.VERTICAL_VISCOSITY(k, 4) = 1e-4 * k;
    s.HORIZONTAL_TRANSPORT_FLUX(k, 2) = 7.0;
  }
  s.ICETH(4) = 0.2;
  s.ICE_COVERED(4) = true;
  // Segment 3 is shaded by the model: with the sun below the horizon, wholly.
  s.DYNAMIC_SHADE(3) = true;
  s.SHADE(3) = 0.7;
  s.SUN_ALTITUDE(1) = -5.0;
  g.set_level_surface(-0.9);
  const auto before = g.balance_gaps();
  const double z4 = s.Z(4);

  g.changes();

  // KT = 4: segment 3 holds layers 4..6, three; segment 2 none.
  ASSERT_EQ(s.KT(1), 4);
  EXPECT_EQ(s.CUS(1), 3);
  // The new surface cells of segment 4 took its layer 5: 10.5 deg C, 8 g/m^3,
  // 0.1 m/s; the added segment 3 takes segment 4's column.
  const double t[] = {10.5, 10.5, 11.0};
  const double c[] = {8.0, 8.0, 9.0};
  for (int k = 4; k <= 6; ++k) {
    EXPECT_EQ(s.T2(k, 3), t[k - 4]) << k;
    EXPECT_EQ(s.TEMPERATURE(k, 3), t[k - 4]) << k;
    EXPECT_EQ(s.CONSTITUENT_CONC_NEW(k, 3, 1), c[k - 4]) << k;
    EXPECT_EQ(s.CONSTITUENT_CONC(k, 3, 1), c[k - 4]) << k;
    EXPECT_EQ(s.CELL_HORIZONTAL_DIFFUSIVITY(k, 3), 1.0) << k;
  }
  // Velocities of segment 4's layers 4 and 5; the face to segment 4 at rest
  // from the added segment's bottom layer 6 down to segment 4's, 9.
  EXPECT_EQ(s.HORIZONTAL_VELOCITY(4, 3), 0.1);
  EXPECT_EQ(s.HORIZONTAL_VELOCITY(5, 3), 0.1);
  EXPECT_EQ(s.RESTART_CELL_FIELD_1(5, 3), 0.1);
  for (int k = 6; k <= 9; ++k) {
    EXPECT_EQ(s.HORIZONTAL_VELOCITY(k, 3), 0.0) << k;
    EXPECT_EQ(s.RESTART_CELL_FIELD_1(k, 3), 0.0) << k;
  }
  // The viscosity of its faces 4 (the new top layer's 1.4e-6) and 5.
  EXPECT_EQ(s.VERTICAL_VISCOSITY(4, 3), 1.4e-6);
  EXPECT_EQ(s.VERTICAL_VISCOSITY(5, 3), 1e-4 * 5);
  EXPECT_EQ(s.RESTART_CELL_FIELD_3(5, 3), 1e-4 * 5);
  EXPECT_EQ(s.ICETH(3), 0.2);
  EXPECT_TRUE(s.ICE_COVERED(3));
  EXPECT_EQ(s.SHADE(3), 0.0);
  // The added segment and the new boundary column 2 take segment 4's surface.
  for (int i = 2; i <= 3; ++i) {
    EXPECT_EQ(s.Z(i), z4 + 1.0) << i;
    EXPECT_EQ(s.SEGMENT_SURFACE_LAYER(i), s.SEGMENT_SURFACE_LAYER(4)) << i;
    EXPECT_DOUBLE_EQ(s.SURFACE_LAYER_THICKNESS(i), 0.9) << i;
  }
  // Segment 3's surface cell: 0.9 m of layer 4 at 23 m, from elevations of
  // 106 m; the boundary column's 22 m wide.
  EXPECT_NEAR(s.SEGMENT_WORK_D(3), 0.9 * 23.0, 1e-12);
  EXPECT_NEAR(s.SEGMENT_WORK_D(2), 0.9 * 22.0, 1e-12);
  EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_F(2), 0.5 * (s.SEGMENT_WORK_D(2) + s.SEGMENT_WORK_D(3)));
  EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_F(3), 0.5 * (s.SEGMENT_WORK_D(3) + s.SEGMENT_WORK_D(4)));
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(s.HORIZONTAL_TRANSPORT_FLUX(k, 2), 0.0) << k;
  EXPECT_FALSE(s.SEGMENT_SKIP_FLAG(3));

  // The heat and dissolved solids of the added column enter both balances:
  // neither leaves anything more unexplained.
  const auto after = g.balance_gaps();
  EXPECT_NEAR(after.heat, before.heat, 1e-9 * s.ESBR(1));
  EXPECT_NEAR(after.mass, before.mass, 1e-9 * s.MASS_BALANCE_SPATIAL(1, 1));

  // Segments 4..7 of layers 5..9 (20 cells), then one per segment 3..7.
  EXPECT_EQ(s.ACTIVE_CELL_COUNT, 25);
  EXPECT_EQ(s.MAX_ACTIVE_CELLS, 25);
  EXPECT_EQ(g.lines("snapshot.opt"),
            (std::vector<std::string>{"", " *************   Add layer 4 at Julian day = 3.500    NIT = 12*************", "",
                                      "                  Add segments 3 through 3"}));
}

// Under an upstream head the start-up deepened the head column 3 to CUS's
// bottom, 9, with segment 4's 24 m below its own bottom 6. Once it is added,
// the new head column 2 takes its bottom and, below its own bottom 4, its
// widths: 23 m in layers 5..6, 24 m below.
TEST(SegmentAddition, NewHeadColumnHasTheWidthsOfTheColumnItBounds) {
  SurfaceBranch g("add_segment_head", kvtest::moving_end_branch(105.5, true));
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.CUS(1), 4);
  ASSERT_EQ(s.BOTTOM_LAYER(3), 9);
  g.set_level_surface(-0.9);

  g.changes();

  ASSERT_EQ(s.CUS(1), 3);
  EXPECT_EQ(s.BOTTOM_LAYER(2), 9);
  EXPECT_EQ(s.FACE_BOTTOM_LAYER(2), 9);
  const double width[] = {22.0, 23.0, 23.0, 24.0, 24.0, 24.0};  // layers 4..9
  for (int k = 4; k <= 9; ++k) {
    SCOPED_TRACE("layer " + std::to_string(k));
    EXPECT_EQ(s.WIDTH(k, 2), width[k - 4]);
    EXPECT_EQ(s.CELL_AREA(k, 2), width[k - 4]);
    EXPECT_EQ(s.CELL_VOLUME(k, 2), width[k - 4] * 500.0);
    EXPECT_EQ(s.CELL_FACE_WIDTH(k, 2), 0.5 * (width[k - 4] + s.WIDTH(k, 3)));
    EXPECT_EQ(s.CELL_FACE_AREA(k, 2), 0.5 * (width[k - 4] + s.CELL_AREA(k, 3)));
    EXPECT_EQ(s.CELL_FACE_AREA(k, 1), 0.5 * (s.CELL_AREA(k, 1) + width[k - 4]));
  }
  EXPECT_EQ(s.CELL_BOTTOM_WIDTH(5, 2), 23.0);
  EXPECT_EQ(s.CELL_BOTTOM_WIDTH(6, 2), 23.5);
  // Its surface cell: 0.9 m of layer 4, from elevations of 106 m.
  EXPECT_NEAR(s.SEGMENT_WORK_D(2), 0.9 * 22.0, 1e-12);
  EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_F(2), 0.5 * (s.SEGMENT_WORK_D(2) + s.SEGMENT_WORK_D(3)));
}

// A sloping branch (the flag is all the moving surface reads of the slope):
// segment 3's bottom, 7 from the bathymetry's 6 after a removal, is raised
// once, however many layers are added; the face bottoms on both sides
// follow, the cell left below takes no diffusion.
TEST(SegmentAddition, SlopingBranchRaisesALoweredBottomOnce) {
  BranchShape shape;
  shape.layers = 8;
  shape.surface = 104.5;  // KT = 4
  SurfaceBranch g("raise_bottom", shape);
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.KT(1), 4);
  ASSERT_EQ(s.BOTTOM_LAYER(3), 7);
  s.BRANCH_SLOPE(1) = 0.001;
  s.SEGMENT_AUX_INTEGER(3) = 6;
  s.CELL_HORIZONTAL_DIFFUSIVITY(7, 3) = 1.0;
  s.JDAY = 3.5;
  s.NIT = 12;
  g.run().diagnostics.open_files();
  // 1.9 m above the top of layer 4: two layers in this step.
  g.set_level_surface(-1.9);

  g.changes();

  ASSERT_EQ(s.KT(1), 2);
  EXPECT_EQ(s.BOTTOM_LAYER(3), 6);
  EXPECT_EQ(s.FACE_BOTTOM_LAYER(2), 6);
  EXPECT_EQ(s.FACE_BOTTOM_LAYER(3), 6);
  EXPECT_EQ(s.FACE_BOTTOM_LAYER(4), 7);
  EXPECT_EQ(s.CELL_HORIZONTAL_DIFFUSIVITY(7, 3), 0.0);
  EXPECT_EQ(g.lines("kv.wrn"),
            (std::vector<std::string>{"Raising bottom layer at segment        3 on iteration       12 at Julian day 3.500"}));
  // A note, not a warning: the file goes at a normal end.
  EXPECT_FALSE(s.WARNING_WRITTEN);
  g.run().diagnostics.normal_end();
  EXPECT_FALSE(g.dir().exists("kv.wrn"));
}

// A sloping branch whose downstream boundary column is shallow (an internal
// head at a shallow segment of another branch gives it such a bottom): it
// is no segment of the branch and does not hold segment 3 back.
TEST(SegmentAddition, AShallowDownstreamBoundaryColumnHoldsNoSegmentBack) {
  SurfaceBranch g("add_segment_sloped", kvtest::moving_end_branch(105.5, false));
  kv::ModelState& s = g.state();
  ASSERT_EQ(s.CUS(1), 4);
  s.BRANCH_SLOPE(1) = 0.001;
  s.BOTTOM_LAYER(8) = 5;
  g.set_level_surface(-0.9);

  g.changes();

  ASSERT_EQ(s.KT(1), 4);
  EXPECT_EQ(s.CUS(1), 3);
  EXPECT_EQ(s.BOTTOM_LAYER(8), 5);
}

// With constituents, the new surface cells get their temperature multipliers
// (organic matter: 0.1 at 5 deg C rising to 0.99 at 25 deg C).
TEST(LayerAddition, NewSurfaceCellsGetTheirRateMultipliers) {
  BranchShape shape;
  shape.layers = 8;
  shape.surface = 104.5;
  SurfaceBranch g("add_layer_rates", shape);
  kv::ModelState& s = g.state();
  s.CONSTITUENTS_ON = true;
  s.OM_TEMPERATURE_LOW(1) = 5.0;
  s.OM_TEMPERATURE_HIGH(1) = 25.0;
  s.OM_TEMPERATURE_LOW_FRACTION(1) = 0.1;
  s.OM_TEMPERATURE_HIGH_FRACTION(1) = 0.99;
  for (int i = 1; i <= 6; ++i)
    for (int k = 1; k <= 8; ++k) s.T2(k, i) = 25.0;
  g.set_level_surface(-0.9);

  g.changes();

  ASSERT_EQ(s.KT(1), 3);
  const auto& om = kv::kinetics::family(g.run()).OM_TEMPERATURE_MULTIPLIER;
  for (int i = 2; i <= 5; ++i) EXPECT_NEAR(om(3, i), 0.99, 1e-12) << i;
}

}  // namespace
