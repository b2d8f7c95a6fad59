// The placement of a branch inflow at the upstream flow end of the prepared
// branch, after the new surface: the first segment's column is the surface
// cell (1.5 m x 20 m, 30 m^2, 30000 m^3 over 1000 m) and layers 3, 4 and 5
// (20 m^2, 20000 m^3 each); the upstream face has the same areas. Each
// placement is checked by its fractions, its layer range and the velocities
// of the upstream face, which carry the inflow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hydro/prepared_branch.hpp"
#include "properties/water_density.hpp"

namespace {

using kvtest::BranchShape;
using kvtest::PreparedBranch;

constexpr int kFirst = 2;  // CUS; the upstream face is that of segment 1

void expect_placement(kv::ModelState& s, const std::vector<double>& fractions, int top, int bottom) {
  const double q = s.QIN(1);
  for (int k = 1; k <= 6; ++k) {
    const double f = k >= 2 && k <= 5 ? fractions[static_cast<std::size_t>(k - 2)] : 0.0;
    EXPECT_NEAR(s.BRANCH_INFLOW_LAYER_FRACTION(k, 1), f, 1e-15) << "layer " << k;
  }
  EXPECT_EQ(s.KQIN(1), top);
  EXPECT_EQ(s.KQIN_BOTTOM(1), bottom);
  double flow = 0.0;
  for (int k = 2; k <= 5; ++k) {
    const double area = k == 2 ? s.SEGMENT_WORK_F(kFirst - 1) : s.CELL_FACE_AREA(k, kFirst - 1);
    EXPECT_NEAR(s.HORIZONTAL_VELOCITY(k, kFirst - 1), fractions[static_cast<std::size_t>(k - 2)] * q / area, 1e-15)
        << "layer " << k;
    flow += s.HORIZONTAL_VELOCITY(k, kFirst - 1) * area;
  }
  EXPECT_NEAR(flow, q, 1e-12);
}

// The prepared branch with an inflow, its new surface as it stood (the
// surface-cell values of the new level are those of the set-up).
PreparedBranch with_inflow(double inflow) {
  PreparedBranch b;
  b.state().QIN(1) = inflow;
  return b;
}

// Without density placement the inflow spreads over the whole depth by layer
// area: 30 / 90 into the surface cell, 20 / 90 into each layer below.
TEST(InflowPlacement, OverTheWholeDepthByArea) {
  PreparedBranch b = with_inflow(3.0);
  kv::boundary_update_after_surface(b.run());
  expect_placement(b.state(), {30.0 / 90.0, 20.0 / 90.0, 20.0 / 90.0, 20.0 / 90.0}, 2, 5);
}

// By density: the inflow is as dense as layer 4 (lighter than 2 and 3 above
// are not), so it starts there and fills each layer with at most half its
// volume, upwards to the surface (half of 30000 m^3), then down from below
// the range; what is left once the bottom is passed goes to the surface.
TEST(InflowPlacement, ByDensityUpToTheSurfaceThenDown) {
  struct Case {
    const char* name;
    double volume;  // inflow of the step, m^3
    std::vector<double> fractions;
    int top;
    int bottom;
  };
  const Case cases[] = {
      // 10000 into layer 4, the other 2000 into layer 3.
      {"two layers", 12000.0, {0.0, 2000.0 / 12000.0, 10000.0 / 12000.0, 0.0}, 3, 4},
      // 10000 + 10000 + 15000 up to the surface, then 5000 into layer 5; the
      // turn at the surface happens before the top of the range moves there.
      {"past the surface", 40000.0, {15000.0 / 40000.0, 0.25, 0.25, 5000.0 / 40000.0}, 3, 5},
      // Every layer takes its half (45000) and the rest, 55000, the surface.
      {"more than every layer takes", 100000.0, {0.15 + 0.55, 0.1, 0.1, 0.1}, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedBranch b = with_inflow(c.volume / 60.0);
    kv::ModelState& s = b.state();
    s.BRANCH_INFLOW_BY_DENSITY(1) = true;
    s.FRESH_WATER(1) = true;
    s.TIN(1) = 12.0;
    const double inflow = kv::water_density(s, 12.0, 0.0, 0.0);
    const double column[] = {inflow - 0.2, inflow - 0.1, inflow, inflow + 0.1};
    for (int k = 2; k <= 5; ++k) s.DENSITY(k, kFirst) = column[k - 2];
    kv::boundary_update_after_surface(b.run());
    EXPECT_DOUBLE_EQ(s.INFLOW_DENSITY, inflow);
    expect_placement(s, c.fractions, c.top, c.bottom);
  }
}

// An inflow denser than the whole column enters from the bottom layer up; a
// lighter one starts in the surface layer.
TEST(InflowPlacement, ByDensityDenserOrLighterThanTheColumn) {
  for (const double offset : {-0.5, 0.5}) {
    SCOPED_TRACE(offset < 0 ? "denser" : "lighter");
    PreparedBranch b = with_inflow(100.0 / 60.0);
    kv::ModelState& s = b.state();
    s.BRANCH_INFLOW_BY_DENSITY(1) = true;
    s.TIN(1) = 12.0;
    const double inflow = kv::water_density(s, 12.0, 0.0, 0.0);
    for (int k = 2; k <= 5; ++k) s.DENSITY(k, kFirst) = inflow + offset;
    kv::boundary_update_after_surface(b.run());
    if (offset < 0) {
      expect_placement(s, {0.0, 0.0, 0.0, 1.0}, 5, 5);
    } else {
      expect_placement(s, {1.0, 0.0, 0.0, 0.0}, 2, 2);
    }
  }
}

// A fixed layer range (a branch that exchanges water with its paired branch)
// is limited to the wet layers of the first segment and its fractions there
// add up to 1: layers 3..6 of the card become 3..5, a third each. A range
// that holds no wet layer (here one the surface has fallen below) would leave
// the inflow without a face: it takes the whole depth instead.
TEST(InflowPlacement, FixedRangeLimitedToTheWetLayers) {
  struct Case {
    const char* name;
    int top;
    int bottom;
    std::vector<double> fractions;
    int kqin;
    int kqin_bottom;
  };
  const Case cases[] = {
      {"inside the column", 3, 4, {0.0, 0.5, 0.5, 0.0}, 3, 4},
      {"reaching below the bottom", 3, 6, {0.0, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}, 3, 5},
      {"above the surface layer", 1, 1, {30.0 / 90.0, 20.0 / 90.0, 20.0 / 90.0, 20.0 / 90.0}, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedBranch b = with_inflow(3.0);
    kv::ModelState& s = b.state();
    s.DN_HEAD_FLAG_B(1) = true;
    s.FIXED_INFLOW_TOP_LAYER = c.top;
    s.FIXED_INFLOW_BOTTOM_LAYER = c.bottom;
    kv::boundary_update_after_surface(b.run());
    expect_placement(s, c.fractions, c.kqin, c.kqin_bottom);
  }
}

// Branch 2 (segments 8..9) joined end to end to branch 1 (last segment 5):
// its upstream face carries branch 1's layer flows over unchanged, whatever
// the two faces' areas.
TEST(InflowPlacement, EndToEndJoinCarriesThePartnersLayerFlows) {
  BranchShape shape;
  shape.second_branch_segments = 2;
  shape.widths = [](int k, int i) { return i >= 7 ? 30.0 + k : 20.0; };
  PreparedBranch b(shape);
  kv::ModelState& s = b.state();
  s.UP_JOIN_END_TO_END(2) = true;
  s.UP_JOINED(2) = true;
  s.UP_HEAD_SEGMENT(2) = 5;
  s.UP_END_INDEX(2) = 1;
  const double u[] = {0.3, 0.2, -0.1, 0.05};
  for (int k = 2; k <= 5; ++k) s.HORIZONTAL_VELOCITY(k, 5) = u[k - 2];
  b.position(2);
  kv::boundary_update_after_surface(b.run());
  EXPECT_EQ(s.KQIN(2), 2);
  EXPECT_EQ(s.KQIN_BOTTOM(2), 5);
  for (int k = 2; k <= 5; ++k) {
    const double a5 = k == 2 ? s.SEGMENT_WORK_F(5) : s.CELL_FACE_AREA(k, 5);
    const double a7 = k == 2 ? s.SEGMENT_WORK_F(7) : s.CELL_FACE_AREA(k, 7);
    EXPECT_NE(a5, a7);
    EXPECT_NEAR(s.HORIZONTAL_VELOCITY(k, 7) * a7, u[k - 2] * a5, 1e-14) << k;
  }
}

}  // namespace
