// Flows and transport sources at the head segments of the side joins of
// join_grid.hpp: branch 2's upstream end takes its water from segment 3 of
// branch 1, branch 1's downstream end gives its water to segment 8 of branch
// 2. The end-layer volumes are set so that each layer flow (volume over the
// 100 s step) is a round number; the expected cell flows and sources are
// worked out by hand from the walk.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "hydro/join_grid.hpp"
#include "kinetics/kinetics.hpp"

namespace {

using kvtest::JoinGrid;
using kvtest::JoinGridShape;
using kv::ModelState;

// Layer flows (m^3/s) of a branch end from the given layer down, stored as
// the volumes of a 100 s step.
void set_flows(const kv::Array<double, 2>& volumes, int branch, int from, const std::vector<double>& flows) {
  for (std::size_t n = 0; n < flows.size(); ++n) volumes(from + static_cast<int>(n), branch) = 100.0 * flows[n];
}

double sum(const std::vector<double>& v) {
  double total = 0.0;
  for (double x : v) total += x;
  return total;
}

void distribute_both(JoinGrid& g) {
  g.position(2);
  kv::hydro::distribute_upstream_join_flow(g.run());
  g.position(1);
  kv::hydro::distribute_downstream_join_flow(g.run());
}

struct FlowCase {
  const char* name;
  JoinGridShape shape;
  std::vector<double> upstream;             // branch 2's layer flows from its KT down
  std::vector<double> upstream_cells;       // JOIN_UPSTREAM_FLOW of segment 3 from KT(1) down
  std::vector<double> downstream;           // branch 1's layer flows from its KT down
  std::vector<double> downstream_cells;     // JOIN_DOWNSTREAM_FLOW of segment 8 from KT(2) down
};

// Cases print by their names.
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class DistributedJoinFlows : public ::testing::TestWithParam<FlowCase> {};

// Each case's head column reaches as deep as the branch column it receives:
// the cell flows sum to the branch-end flow, and each is what the head
// segment's source flow lost (upstream) or gained (downstream).
TEST_P(DistributedJoinFlows, SumToTheBranchEndFlowAndMatchTheSourceFlow) {
  const FlowCase& c = GetParam();
  JoinGrid g(c.shape);
  ModelState& s = g.state();
  set_flows(s.UPSTREAM_LAYER_VOLUME, 2, s.KT(2), c.upstream);
  set_flows(s.DOWNSTREAM_LAYER_VOLUME, 1, s.KT(1), c.downstream);
  s.CELL_SOURCE_FLOW.fill(0.25);  // what the other flows of the step put there
  distribute_both(g);

  const auto& up = g.family().JOIN_UPSTREAM_FLOW;
  const auto& down = g.family().JOIN_DOWNSTREAM_FLOW;
  double up_total = 0.0, down_total = 0.0;
  for (int p = s.KT(1); p <= s.BOTTOM_LAYER(3); ++p) {
    const std::size_t n = static_cast<std::size_t>(p - s.KT(1));
    EXPECT_NEAR(up(p, 2), c.upstream_cells[n], 1e-12) << "upstream cell " << p;
    EXPECT_DOUBLE_EQ(s.CELL_SOURCE_FLOW(p, 3), 0.25 - up(p, 2)) << p;
    up_total += up(p, 2);
  }
  for (int p = s.KT(2); p <= s.BOTTOM_LAYER(8); ++p) {
    const std::size_t n = static_cast<std::size_t>(p - s.KT(2));
    EXPECT_NEAR(down(p, 1), c.downstream_cells[n], 1e-12) << "downstream cell " << p;
    EXPECT_DOUBLE_EQ(s.CELL_SOURCE_FLOW(p, 8), 0.25 + down(p, 1)) << p;
    down_total += down(p, 1);
  }
  EXPECT_NEAR(up_total, sum(c.upstream), 1e-12);
  EXPECT_NEAR(down_total, sum(c.downstream), 1e-12);
  // No other cell's source flow changed.
  for (int i : {2, 4, 7, 9})
    for (int k = 1; k <= JoinGrid::kLayers; ++k) EXPECT_EQ(s.CELL_SOURCE_FLOW(k, i), 0.25) << k << ", " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Joins, DistributedJoinFlows,
    ::testing::Values(
        // Waterbody 2 one layer number lower: layer for layer.
        FlowCase{"coinciding_faces",
                 {.base = {100.0, 99.0}, .bottom = {9, 8}},
                 {1.0, -2.0, 3.0},
                 {1.0, -2.0, 3.0},
                 {4.0, 5.0, -6.0},
                 {4.0, 5.0, -6.0}},
        // Waterbody 2's layers half as thick: upstream each head layer takes
        // a pair of branch layers; downstream each 0.5 m head layer takes half
        // of a branch layer, those within the 1.2 m surface cell 0.7 / 1.2
        // and 0.5 / 1.2 of it.
        FlowCase{"half_thickness",
                 {.height = {1.0, 0.5}},
                 {1.0, 2.0, 3.0, -4.0, 5.0, 6.0},
                 {3.0, -1.0, 11.0},
                 {1.2, 2.0, 3.0},
                 {0.7, 0.5, 1.0, 1.0, 1.5, 1.5}},
        // Waterbody 2's faces half a metre lower (tops 102.5, 101.5, 100.5,
        // 99.5 m; surface cell 103.2 .. 101.5 m): downstream, head layer 7
        // takes the branch's surface layer and half of layer 8, layer 8 the
        // other half and half of layer 9, layer 9 the rest of it. (Upstream
        // the branch reaches half a layer below the head, so only the
        // downstream end is checked here.)
        FlowCase{"offset_faces_downstream",
                 {.base = {100.0, 99.5}},
                 {},
                 {0.0, 0.0, 0.0},
                 {2.0, 4.0, 6.0},
                 {2.0 + 2.0, 2.0 + 3.0, 3.0}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Flow out of the head segment carries the values of the branch's boundary
// column, flow into it those of the branch's end segment (upstream); at the
// downstream end the reverse. The temperature's term goes to the
// temperature's sources, a constituent's to its own.
TEST(JoinSources, FlowTimesTheUpwindValue) {
  JoinGrid g({.base = {100.0, 99.0}, .bottom = {9, 8}});
  ModelState& s = g.state();
  set_flows(s.UPSTREAM_LAYER_VOLUME, 2, 6, {1.0, -2.0, 3.0});
  set_flows(s.DOWNSTREAM_LAYER_VOLUME, 1, 7, {4.0, -5.0, 6.0});
  distribute_both(g);
  for (int k = 1; k <= JoinGrid::kLayers; ++k) {
    s.TEMPERATURE(k, 6) = 10.0 + k;          // boundary column before branch 2
    s.TEMPERATURE(k, 7) = 20.0 + k;          // branch 2's first segment
    s.CONSTITUENT_CONC(k, 4, 3) = 30.0 + k;  // branch 1's last segment
    s.CONSTITUENT_CONC(k, 5, 3) = 40.0 + k;  // boundary column after branch 1
  }
  s.TEMPERATURE_SOURCE_SINK.fill(1.0);

  g.position(2);
  kv::hydro::interpolate_upstream_join_concentration(g.run(), s.TEMPERATURE, s.TEMPERATURE_SOURCE_SINK);
  g.position(1);
  kv::kinetics::downstream_join_concentration(g.run(), 3);

  // Upstream, cells 7..9 of segment 3 with flows 1, -2, 3 out of it:
  // 1 - 16 x 1, 1 - 27 x (-2), 1 - 18 x 3.
  EXPECT_DOUBLE_EQ(s.TEMPERATURE_SOURCE_SINK(7, 3), -15.0);
  EXPECT_DOUBLE_EQ(s.TEMPERATURE_SOURCE_SINK(8, 3), 55.0);
  EXPECT_DOUBLE_EQ(s.TEMPERATURE_SOURCE_SINK(9, 3), -53.0);
  // Downstream, cells 6..8 of segment 8 with flows 4, -5, 6 into it:
  // 37 x 4, 48 x (-5), 39 x 6.
  EXPECT_DOUBLE_EQ(s.CONSTITUENT_BOUNDARY_SOURCE_SINK(6, 8, 3), 148.0);
  EXPECT_DOUBLE_EQ(s.CONSTITUENT_BOUNDARY_SOURCE_SINK(7, 8, 3), -240.0);
  EXPECT_DOUBLE_EQ(s.CONSTITUENT_BOUNDARY_SOURCE_SINK(8, 8, 3), 234.0);
  // Nothing else: the temperature at segment 8, other constituents.
  for (int k = 1; k <= JoinGrid::kLayers; ++k) {
    EXPECT_EQ(s.TEMPERATURE_SOURCE_SINK(k, 8), 1.0) << k;
    EXPECT_EQ(s.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, 3, 3), 0.0) << k;
    EXPECT_EQ(s.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, 8, 2), 0.0) << k;
  }
}

// Branch layers half as thick as the head's: each head cell's flow carries
// the mean of the pair it came from, the surface pair weighted by the
// surface cell (7 m^2) and 0.5 m x 10 m, the others equally:
// (7 x 14 + 5 x 15) / 12, (16 + 17) / 2, (18 + 19) / 2.
TEST(JoinSources, HalfThicknessLayersCarryTheirPairsMean) {
  JoinGrid g({.height = {1.0, 0.5}});
  ModelState& s = g.state();
  set_flows(s.UPSTREAM_LAYER_VOLUME, 2, 4, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
  g.position(2);
  kv::hydro::distribute_upstream_join_flow(g.run());
  for (int k = 1; k <= JoinGrid::kLayers; ++k) s.TEMPERATURE(k, 6) = 10.0 + k;
  kv::hydro::interpolate_upstream_join_concentration(g.run(), s.TEMPERATURE, s.TEMPERATURE_SOURCE_SINK);
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(7, 3), -173.0 / 12.0 * 3.0, 1e-12);
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(8, 3), -16.5 * 7.0, 1e-12);
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(9, 3), -18.5 * 11.0, 1e-12);
}

// Waterbody 2's faces half a metre lower: the downstream source walk (the
// last segment at its upstream face) reaches the bottom layer of segment 4
// in head cell 8 and ends there, while the distribution gave cell 9 half of
// layer 9's flow (3 m^3/s): cell 9 still gets its term, with the value of
// the bottom layer, so no cell gains water without its mass.
//   cell 7: (12 x 70 + 5 x 80) / 17 x 4, cell 8: (5 x 80 + 5 x 90) / 10 x 5,
//   cell 9: 90 x 3.
TEST(JoinSources, EveryCellThatReceivesFlowGetsItsSource) {
  JoinGrid g({.base = {100.0, 99.5}});
  ModelState& s = g.state();
  set_flows(s.DOWNSTREAM_LAYER_VOLUME, 1, 7, {2.0, 4.0, 6.0});
  g.position(1);
  kv::hydro::distribute_downstream_join_flow(g.run());
  for (int k = 1; k <= JoinGrid::kLayers; ++k) s.TEMPERATURE(k, 4) = 10.0 * k;
  kv::hydro::interpolate_downstream_join_concentration(g.run(), s.TEMPERATURE, s.TEMPERATURE_SOURCE_SINK);
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(7, 8), (12.0 * 70.0 + 5.0 * 80.0) / 17.0 * 4.0, 1e-12);
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(8, 8), 85.0 * 5.0, 1e-12);
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(9, 8), 90.0 * 3.0, 1e-12);
}

// Layers of zero width and a surface cell of zero area leave the spanning
// mean without weights: the cell takes the layer the walk stands on.
TEST(JoinSources, AZeroWeightSumTakesTheMatchingLayer) {
  JoinGrid g({.height = {1.0, 0.5}});
  ModelState& s = g.state();
  set_flows(s.UPSTREAM_LAYER_VOLUME, 2, 4, {1.0, 2.0});
  g.position(2);
  kv::hydro::distribute_upstream_join_flow(g.run());
  s.WIDTH(5, 7) = 0.0;
  s.SURFACE_CELL_WORK_B(7) = 0.0;
  for (int k = 1; k <= JoinGrid::kLayers; ++k) s.TEMPERATURE(k, 6) = 10.0 + k;
  kv::hydro::interpolate_upstream_join_concentration(g.run(), s.TEMPERATURE, s.TEMPERATURE_SOURCE_SINK);
  EXPECT_NEAR(s.TEMPERATURE_SOURCE_SINK(7, 3), -16.0 * 3.0, 1e-12);
}

// Two branches of other waterbodies take their water from the same segment:
// each branch's source carries its own flows with its own boundary values.
TEST(JoinSources, TwoBranchEndsAtOneHeadSegmentKeepTheirFlows) {
  JoinGrid g({.base = {100.0, 99.0}, .bottom = {9, 8}, .third_waterbody = true});
  ModelState& s = g.state();
  set_flows(s.UPSTREAM_LAYER_VOLUME, 2, 6, {1.0, 2.0, 3.0});
  set_flows(s.UPSTREAM_LAYER_VOLUME, 3, 6, {10.0, 20.0, 30.0});
  for (int k = 1; k <= JoinGrid::kLayers; ++k) {
    s.TEMPERATURE(k, 6) = 1.0;   // boundary column before branch 2
    s.TEMPERATURE(k, 11) = 2.0;  // boundary column before branch 3
  }
  for (int jb : {2, 3}) {
    g.position(jb);
    kv::hydro::distribute_upstream_join_flow(g.run());
  }
  for (int jb : {2, 3}) {
    g.position(jb);
    kv::hydro::interpolate_upstream_join_concentration(g.run(), s.TEMPERATURE, s.TEMPERATURE_SOURCE_SINK);
  }
  for (int n = 0; n < 3; ++n) {
    const int p = 7 + n;
    const double f2 = n + 1.0;
    const double f3 = 10.0 * (n + 1.0);
    EXPECT_DOUBLE_EQ(s.CELL_SOURCE_FLOW(p, 3), -f2 - f3) << p;
    EXPECT_DOUBLE_EQ(s.TEMPERATURE_SOURCE_SINK(p, 3), -(1.0 * f2) - 2.0 * f3) << p;
  }
}

// The head segment lies in no branch's active range (branch 1 has lost its
// segments 2 and 3): the search takes the branch whose whole range holds it.
// A head in no branch at all (segment 5, branch 1's boundary segment) finds
// none, and nothing is written.
TEST(JoinHeadSearch, FallsBackToTheWholeRangeThenToNothing) {
  {
    JoinGrid g({.base = {100.0, 99.0}, .bottom = {9, 8}});
    ModelState& s = g.state();
    s.CUS(1) = 4;
    set_flows(s.UPSTREAM_LAYER_VOLUME, 2, 6, {1.0, 2.0, 3.0});
    g.position(2);
    kv::hydro::distribute_upstream_join_flow(g.run());
    EXPECT_EQ(s.JOIN_BRANCH_INDEX, 1);
    for (int p = 7; p <= 9; ++p) EXPECT_DOUBLE_EQ(s.CELL_SOURCE_FLOW(p, 3), -(p - 6.0)) << p;
  }
  {
    JoinGrid g({.base = {100.0, 99.0}, .bottom = {9, 8}});
    ModelState& s = g.state();
    s.UP_HEAD_SEGMENT(2) = 5;
    set_flows(s.UPSTREAM_LAYER_VOLUME, 2, 6, {1.0, 2.0, 3.0});
    s.TEMPERATURE.fill(7.0);
    g.position(2);
    kv::hydro::distribute_upstream_join_flow(g.run());
    EXPECT_EQ(s.JOIN_BRANCH_INDEX, 0);
    kv::hydro::interpolate_upstream_join_transport(g.run());
    kv::hydro::interpolate_upstream_join_concentration(g.run(), s.TEMPERATURE, s.TEMPERATURE_SOURCE_SINK);
    for (double q : s.CELL_SOURCE_FLOW) EXPECT_EQ(q, 0.0);
    for (double h : s.TEMPERATURE_SOURCE_SINK) EXPECT_EQ(h, 0.0);
    for (double f : g.family().JOIN_UPSTREAM_FLOW) EXPECT_EQ(f, 0.0);
    for (double t : s.TEMPERATURE) EXPECT_EQ(t, 7.0);
  }
}

}  // namespace
