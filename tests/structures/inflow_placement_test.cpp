// Inflow placement worked out by hand: one tributary entering segment 3 of
// the flow grid (flow_grid.hpp), whose column holds the surface cell (layer
// 2, top at 98 m) and the cells of layers 3, 4 and 5 (tops 97, 96, 95 m; the
// bottom of layer 5 at 94 m); DLT = 100 s.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "properties/water_density.hpp"
#include "structures/boundary_flows.hpp"
#include "structures/flow_grid.hpp"

namespace {

using kv::ModelState;
using kvtest::FlowGrid;
using kvtest::set_layers;

enum class Rule { column, specified, density };

struct PlacementCase {
  const char* name;
  Rule rule;
  double flow;
  double top_elevation, bottom_elevation;  // of a specified placement
  std::vector<double> density_offsets;     // layers 2..5, from the inflow's density
  int top, bottom;                         // the range found
  std::vector<double> fractions;           // layers 2..5
  friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }
};

class InflowPlacement : public ::testing::TestWithParam<PlacementCase> {};

// The fractions and the range; the placed flow enters exactly the cells of
// the range, and only wet cells of the column: every share reaches the grid.
// The tributary's card segment is 2, upstream of the current upstream
// segment 3: it enters segment 3. Cell areas (for the column and specified
// rules) 5 (the surface cell), 10, 20, 15 m^2; volumes (for the density rule)
// 100 (the surface cell), 200, 300, 400 m^3.
TEST_P(InflowPlacement, FractionsRangeAndPlacedFlow) {
  const PlacementCase& c = GetParam();
  FlowGrid g("inflow_placement", {.tributaries = 1});
  ModelState& s = g.state();
  const int seg = 3;
  s.CUS(1) = seg;
  s.TRIBUTARY_SEGMENT(1) = 2;
  s.INFLOW_ENTRY_BRANCH(1) = 1;
  s.TRIBUTARY_ENTRY_COUNT = 1;
  s.QTR(1) = c.flow;
  s.TTR(1) = 15.0;
  s.INFLOW_PLACED_SPECIFIED(1) = c.rule == Rule::specified;
  s.INFLOW_PLACED_BY_DENSITY(1) = c.rule == Rule::density;
  s.TRIBUTARY_TOP_ELEVATION(1) = c.top_elevation;
  s.TRIBUTARY_BOTTOM_ELEVATION(1) = c.bottom_elevation;
  s.SURFACE_CELL_WORK_B(seg) = 5.0;
  set_layers(s.CELL_AREA, seg, {0.0, 10.0, 20.0, 15.0});
  s.SEGMENT_WORK_H(seg) = 100.0;
  set_layers(s.CELL_VOLUME, seg, {0.0, 200.0, 300.0, 400.0});
  s.WATERBODY_INDEX = 1;
  const double rho = kv::water_density(s, 15.0, 0.0, 0.0);
  for (std::size_t n = 0; n < c.density_offsets.size(); ++n)
    s.DENSITY(static_cast<int>(n) + 2, seg) = rho + c.density_offsets[n];

  kv::structures::surface_and_lateral_flows(g.run());
  EXPECT_EQ(s.INFLOW_ENTRY_TOP_LAYER(1), c.top);
  EXPECT_EQ(s.KTWB(1), c.bottom);
  double placed = 0.0;
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("layer " + std::to_string(k));
    const double want = k >= 2 && k <= 5 ? c.fractions[static_cast<std::size_t>(k - 2)] : 0.0;
    EXPECT_NEAR(s.INFLOW_LAYER_FRACTION(k, 1), want, 1e-15);
    const bool in_range = k >= c.top && k <= c.bottom;
    EXPECT_DOUBLE_EQ(s.CELL_SOURCE_FLOW(k, seg), in_range ? c.flow * s.INFLOW_LAYER_FRACTION(k, 1) : 0.0);
    if (want != 0.0) {
      EXPECT_TRUE(in_range);
    }
    placed += s.CELL_SOURCE_FLOW(k, seg);
    EXPECT_EQ(s.CELL_SOURCE_FLOW(k, 2), 0.0);
  }
  EXPECT_NEAR(placed, c.flow, 1e-14);
}

const std::vector<double> kNoOffsets = {0.0, 0.0, 0.0, 0.0};

INSTANTIATE_TEST_SUITE_P(
    Rules, InflowPlacement,
    ::testing::Values(
        // The cell areas over their sum: 5, 10, 20, 15 over 50.
        PlacementCase{"whole_column", Rule::column, 2.0, 0.0, 0.0, kNoOffsets, 2, 5, {0.1, 0.2, 0.4, 0.3}},
        // 96.5..94.5 m: the first top at or below 96.5 is layer 4's, the first
        // top from layer 5 up at or above 94.5 is layer 5's: 20 and 15 of 35.
        PlacementCase{"between_elevations", Rule::specified, 2.0, 96.5, 94.5, kNoOffsets, 4, 5,
                      {0.0, 0.0, 20.0 / 35.0, 15.0 / 35.0}},
        // Wholly above the surface: the surface cell.
        PlacementCase{"above_the_surface", Rule::specified, 2.0, 120.0, 110.0, kNoOffsets, 2, 2, {1.0, 0.0, 0.0, 0.0}},
        // The top 94.5 m lies below the bottom layer's top (95 m): the bottom cell.
        PlacementCase{"top_below_the_bottom", Rule::specified, 2.0, 94.5, 90.0, kNoOffsets, 5, 5, {0.0, 0.0, 0.0, 1.0}},
        // As dense as cell 3 (layer 4), 2.6 m^3/s: 260 m^3 in the step. Layer
        // 4 takes half its 300 m^3, 150; layer 3 half its 200, 100; the
        // surface cell the last 10 (less than half of its 100).
        PlacementCase{"by_density_upwards",
                      Rule::density,
                      2.6,
                      0.0,
                      0.0,
                      {-0.2, -0.1, 0.0, 0.1},
                      2,
                      4,
                      {10.0 / 260.0, 100.0 / 260.0, 150.0 / 260.0, 0.0}},
        // 4 m^3/s, 400 m^3: 150, 100, then half the surface cell, 50, and the
        // search turns down below the layers reached: layer 5 takes the last
        // 100 (less than half of its 400). The surface cell's share is in the
        // range.
        PlacementCase{"by_density_reaching_down",
                      Rule::density,
                      4.0,
                      0.0,
                      0.0,
                      {-0.2, -0.1, 0.0, 0.1},
                      2,
                      5,
                      {50.0 / 400.0, 100.0 / 400.0, 150.0 / 400.0, 100.0 / 400.0}},
        // Denser than every layer: the bottom cell first, half its 400 m^3,
        // then layer 4 the last 60 of 260.
        PlacementCase{"denser_than_every_layer",
                      Rule::density,
                      2.6,
                      0.0,
                      0.0,
                      {-0.4, -0.3, -0.2, -0.1},
                      4,
                      5,
                      {0.0, 0.0, 60.0 / 260.0, 200.0 / 260.0}}),
    [](const auto& p) { return std::string(p.param.name); });

// Spreading: each entry's placed flow, as a magnitude, over the faces of its
// segment from the surface layer down to the face bottom layer; layer 5 lies
// below segment 3's face bottom (4) and is not spread.
TEST(InflowSpreading, PlacedFlowsEnterTheCellInflowOverTheFaces) {
  FlowGrid g("inflow_spreading", {.tributaries = 2});
  ModelState& s = g.state();
  s.TRIBUTARY_ENTRY_COUNT = 2;
  for (int j = 1; j <= 2; ++j) {
    s.TRIBUTARY_SEGMENT(j) = 3;
    s.INFLOW_ENTRY_BRANCH(j) = 1;
  }
  s.QTR(1) = 2.0;
  s.QTR(2) = -1.0;
  s.FACE_BOTTOM_LAYER(3) = 4;
  kv::structures::surface_and_lateral_flows(g.run());
  kv::structures::spread_inflow_entries(s);
  // Equal cells: a quarter of each entry per layer, 3 x 0.25 together.
  for (int k = 2; k <= 4; ++k) EXPECT_DOUBLE_EQ(s.CELL_INFLOW(k, 3), 0.75) << k;
  EXPECT_EQ(s.CELL_INFLOW(5, 3), 0.0);
  EXPECT_DOUBLE_EQ(s.CELL_SOURCE_FLOW(5, 3), 0.25);
}

}  // namespace
