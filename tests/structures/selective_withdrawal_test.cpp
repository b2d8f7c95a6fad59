// Selective withdrawal worked out by hand on the flow grid (flow_grid.hpp):
// the zone of a lateral withdrawal at segment 3 and of an outlet structure at
// the downstream face of segment 4, the last of branch 1. Layer k tops at
// 100 - k m (layer 2, the surface layer, at 98 m), g = 9.81 m/s^2.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/errors.hpp"
#include "structures/flow_grid.hpp"
#include "structures/selective_withdrawal.hpp"

namespace {

using kv::ModelState;
using kvtest::FlowGrid;
using kvtest::set_layers;

constexpr int kSegment = 3;  // the withdrawal's segment
constexpr int kLast = 4;     // branch 1's last segment, the structures' face

void withdrawal(ModelState& s, double flow, double elevation, int top, int bottom) {
  kvtest::withdrawal_entry(s, 1, kSegment, 1, flow, elevation, top, bottom);
  s.SURFACE_LAYER = s.KT(1);
  s.SEGMENT_INDEX = kSegment;
}

void structure(ModelState& s, int js, double flow, double elevation, int top, int bottom) {
  kvtest::point_structure(s, js, 1, flow, elevation, top, bottom);
  s.BRANCH_INDEX = 1;
  s.BRANCH_LAST_SEGMENT = kLast;
  s.SURFACE_LAYER = s.KT(1);
}

// Uniform water: the buoyancy frequency is its floor, every zone reaches its
// limit layers (2..4 here) and every weight is the face area: 10 (the surface
// cell's face), 20 and 30 m^2 take 1/6, 1/3 and 1/2 of 6 m^3/s. A column of
// one layer (bottom layer = surface layer) gives that layer all of it.
TEST(SelectiveWithdrawal, UniformWaterSplitsByFaceAreaAndASingleLayerTakesAll) {
  for (const bool one_layer : {false, true}) {
    SCOPED_TRACE(one_layer ? "single layer" : "three layers");
    FlowGrid g("withdrawal_uniform", {.withdrawals = 1});
    ModelState& s = g.state();
    for (const int i : {kSegment, kLast}) {
      s.SEGMENT_WORK_G(i) = 10.0;
      s.CELL_FACE_AREA(3, i) = 20.0;
      s.CELL_FACE_AREA(4, i) = 30.0;
      if (one_layer) s.BOTTOM_LAYER(i) = 2;
    }
    const std::vector<double> want = one_layer ? std::vector<double>{6.0, 0.0, 0.0} : std::vector<double>{1.0, 2.0, 3.0};

    withdrawal(s, 6.0, 96.5, 2, 4);
    kv::structures::lateral_withdrawal_zone(g.run(), 1);
    EXPECT_EQ(s.WITHDRAWAL_TOP_LAYER(1), 2);
    EXPECT_EQ(s.WITHDRAWAL_BOTTOM_LAYER(1), one_layer ? 2 : 4);
    structure(s, 1, 6.0, 96.5, 2, 4);
    kv::structures::structure_withdrawal_zone(g.run(), 1);
    for (int k = 2; k <= 4; ++k) {
      SCOPED_TRACE("layer " + std::to_string(k));
      EXPECT_NEAR(s.QSW(k, 1), want[static_cast<std::size_t>(k - 2)], 1e-12);
      EXPECT_NEAR(s.QOUT_LAYER(k, 1), want[static_cast<std::size_t>(k - 2)], 1e-12);
      EXPECT_NEAR(s.STRUCTURE_LAYER_WEIGHT(k), want[static_cast<std::size_t>(k - 2)], 1e-12);
    }
    EXPECT_EQ(s.QSW(5, 1), 0.0);
    EXPECT_EQ(s.QOUT_LAYER(5, 1), 0.0);
  }
}

// An outlet at 50 m, below the bottom of the lowest layer (layer 5, 95..94
// m), moves to the top of that layer, 95 m, and layer 5 becomes the outlet
// layer. Densities 1000, 1001, 1002, 1003 in layers 2..5 and 0.001 m^3/s:
// the search up from layer 5 stops at once at layer 4 (dz = 96 - 95 = 1 m,
// N = sqrt(9.81 x 1 / 1003) = 0.0989 1/s, f = 2 at the zone's foot:
// d = (0.002 / 0.0989)^0.333333 = 0.27 m <= 1 m), the edge difference is
// |1003 - 1002| = 1, so layer 4 weighs |1 - 1| = 0: all the water comes from
// the bottom layer.
TEST(SelectiveWithdrawal, AnOutletBelowTheBottomDrawsFromTheBottomLayer) {
  FlowGrid g("withdrawal_below", {.withdrawals = 1});
  ModelState& s = g.state();
  for (const int i : {kSegment, kLast}) set_layers(s.DENSITY, i, {1000.0, 1001.0, 1002.0, 1003.0});

  withdrawal(s, 0.001, 50.0, 2, 5);
  kv::structures::lateral_withdrawal_zone(g.run(), 1);
  structure(s, 1, 0.001, 50.0, 2, 5);
  kv::structures::structure_withdrawal_zone(g.run(), 1);
  EXPECT_EQ(s.WITHDRAWAL_TOP_LAYER(1), 4);
  EXPECT_EQ(s.WITHDRAWAL_BOTTOM_LAYER(1), 5);
  for (int k = 2; k <= 4; ++k) {
    EXPECT_EQ(s.QSW(k, 1), 0.0) << k;
    EXPECT_EQ(s.QOUT_LAYER(k, 1), 0.0) << k;
  }
  EXPECT_DOUBLE_EQ(s.QSW(5, 1), 0.001);
  EXPECT_DOUBLE_EQ(s.QOUT_LAYER(5, 1), 0.001);
}

// A point sink at 96.5 m (layer 3) under a density step: layer 2 (98..97 m)
// holds 999 kg/m^3, layers 3 to 5 hold 1000. The outlet sits halfway up the
// zone's height (r = (96.5 - 95) / (98 - 95) = 0.5, f = 1). The search up
// tests layer 2 at dz = 98 - 96.5 = 1.5 m with
//   N = sqrt(9.81 x 1 / (1000 x 1.5)) = 0.080870266 1/s,
// and d = (Q / N)^0.333333 reaches 1.5 m at
//   Q* = N x 1.5^(1 / 0.333333) = 0.080870266 x 3.3750041 = 0.27293748 m^3/s.
// - At 0.99 Q*, d = 1.49498 m <= 1.5 m: the zone stops at layer 2, whose
//   difference |1000 - 999| = 1 is the edge difference: layer 2 weighs
//   |1 - (1/1)^2| = 0, and layers 3 to 5 (all 10 m^2) take a third each.
// - At 1.01 Q*, d = 1.50498 m: the zone reaches the surface, the edge
//   difference is 1 x d / 1.5 = 1.00332, and layer 2 weighs
//   |1 - 1.00332^-2| = 0.0066116 of its area: 0.0066116 / 3.0066116 of the
//   flow, 6.061965e-4 m^3/s, the others 0.091686887 each.
TEST(SelectiveWithdrawal, AZoneReachesPastADensityStepOnlyAboveTheFlowWhereItsHeightMeetsTheStep) {
  const double q_star = 0.2729374813586086;
  struct Case {
    double factor;
    double upper;
    double each_lower;
  };
  const Case cases[] = {{0.99, 0.0, 0.99 * q_star / 3.0}, {1.01, 6.061964566385481e-4, 0.09168688657185206}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    FlowGrid g("withdrawal_step", {.withdrawals = 1});
    ModelState& s = g.state();
    set_layers(s.DENSITY, kSegment, {999.0, 1000.0, 1000.0, 1000.0});
    withdrawal(s, c.factor * q_star, 96.5, 2, 5);
    kv::structures::lateral_withdrawal_zone(g.run(), 1);
    EXPECT_EQ(s.WITHDRAWAL_TOP_LAYER(1), 2);
    EXPECT_NEAR(s.QSW(2, 1), c.upper, 1e-12);
    for (int k = 3; k <= 5; ++k) EXPECT_NEAR(s.QSW(k, 1), c.each_lower, 1e-12) << k;
  }
}

// The factor f = 2 within the highest or lowest tenth of the height between
// the zone's lowest possible layer (top at 1 m) and the surface (11 m), the
// flow Q = 0.75 N(1 m) = 0.75 x sqrt(9.81 / 1000) = 0.074284083 m^3/s.
// - Highest tenth: layer 2 (11..10.5 m) of 999 kg/m^3 over 1000 below, the
//   outlet in layer 3. At 10 m (r = 9 / 10 = 0.9 exactly, f = 1) the search
//   up stops at layer 2 (d = 0.75^0.333333 = 0.9086 <= 1 m), which weighs 0.
//   At 10.0625 m (r = 0.90625, f = 2; dz = 0.9375 m,
//   d = (1.5 sqrt(0.9375))^0.333333 = 1.1325 m > dz, where f = 1 would give
//   0.8988 m and stop) the zone reaches the surface with the edge difference
//   1.1325 / 0.9375 = 1.2080: layer 2 weighs 1 - 1.2080^-2 = 0.314683.
// - Lowest tenth: layer 4 (1..0.9 m) of 1001 under 1000 above, the outlet in
//   layer 3 (2.5..1 m). At 2 m (r = 0.1 exactly, f = 1) the search down
//   stops at layer 4 (d = 0.9086 <= 1 m) short of its bottom: layer 4 weighs
//   0. At 1.9375 m (r = 0.09375, f = 2, d = 1.1325 m) the zone passes the
//   bottom 0.9 m of layer 4: edge difference 1.1325 / 1.0375 = 1.09153 and
//   weight 1 - 1.09153^-2 = 0.160685.
TEST(SelectiveWithdrawal, TheBoundaryFactorDoublesTheFlowOnlyInsideTheOuterTenths) {
  struct Case {
    const char* name;
    std::vector<double> tops;  // layers 2.. (and the one below the last)
    std::vector<double> density;
    double elevation;
    int edge;              // the layer past the density step
    double edge_weight;    // its weight per unit face area
  };
  const Case cases[] = {
      {"highest tenth, r = 0.9", {11.0, 10.5, 9.5, 5.0, 1.0, 0.0}, {999, 1000, 1000, 1000, 1000}, 10.0, 2, 0.0},
      {"highest tenth, r above 0.9", {11.0, 10.5, 9.5, 5.0, 1.0, 0.0}, {999, 1000, 1000, 1000, 1000}, 10.0625, 2,
       0.314683172101451},
      {"lowest tenth, r = 0.1", {11.0, 2.5, 1.0, 0.9}, {1000, 1000, 1001}, 2.0, 4, 0.0},
      {"lowest tenth, r below 0.1", {11.0, 2.5, 1.0, 0.9}, {1000, 1000, 1001}, 1.9375, 4, 0.1606848662412259},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int layers = static_cast<int>(c.tops.size()) + 1;  // with layer 1
    FlowGrid g("withdrawal_factor", {.layers = layers, .withdrawals = 1});
    ModelState& s = g.state();
    for (std::size_t n = 0; n < c.tops.size(); ++n) s.LAYER_ELEVATION(static_cast<int>(n) + 2, kSegment) = c.tops[n];
    set_layers(s.DENSITY, kSegment, c.density);
    withdrawal(s, 0.75 * std::sqrt(9.81 / 1000.0), c.elevation, 2, layers - 1);
    kv::structures::lateral_withdrawal_zone(g.run(), 1);
    const int kb = layers - 1;
    EXPECT_EQ(s.WITHDRAWAL_TOP_LAYER(1), 2);
    EXPECT_EQ(s.WITHDRAWAL_BOTTOM_LAYER(1), kb);
    // The unnormalised weights: the face area (10 m^2) times the layer weight.
    for (int k = 2; k <= kb; ++k)
      EXPECT_NEAR(s.WITHDRAWAL_LAYER_WEIGHT(k), k == c.edge ? 10.0 * c.edge_weight : 10.0, 1e-9) << k;
  }
}

// A zone weighs nothing only when its outlet layer has no face area. Layers
// 2 to 5, the outlet in layer 3 (96.5 m) at 1000 kg/m^3 between 999 above and
// 1001 below, a flow small enough to stop both searches at once
// (0.99 Q* of the step case above: d = 1.495 m <= 1.5 m both ways): the edge
// difference is 1, layers 2 and 5 weigh 0, and the faces of layers 3 and 4
// are 0. The flow then goes by face area over the zone's layers with one:
// 10 m^2 (the surface cell) and 30 m^2, a quarter and three quarters. Without
// any face area the outlet stops the run and is named.
TEST(SelectiveWithdrawal, AWeightlessZoneSpreadsByFaceAreaOrStopsWhenItHasNone) {
  const double q = 0.99 * 0.2729374813586086;
  for (const bool any_face : {true, false}) {
    for (const bool lateral : {true, false}) {
      SCOPED_TRACE(std::string(lateral ? "withdrawal" : "structure") + (any_face ? "" : " without a face"));
      FlowGrid g("withdrawal_weightless", {.withdrawals = 1});
      ModelState& s = g.state();
      const int i = lateral ? kSegment : kLast;
      set_layers(s.DENSITY, i, {999.0, 1000.0, 1000.0, 1001.0});
      set_layers(s.CELL_FACE_AREA, i, {0.0, 0.0, 0.0, any_face ? 30.0 : 0.0});
      s.SEGMENT_WORK_G(i) = any_face ? 10.0 : 0.0;
      if (lateral) {
        withdrawal(s, q, 96.5, 2, 5);
      } else {
        structure(s, 1, q, 96.5, 2, 5);
      }
      auto zone = [&] {
        if (lateral)
          kv::structures::lateral_withdrawal_zone(g.run(), 1);
        else
          kv::structures::structure_withdrawal_zone(g.run(), 1);
      };
      if (!any_face) {
        EXPECT_THROW(zone(), kv::ModelStop);
        EXPECT_EQ(g.errors(), std::string(lateral ? "Withdrawal 1" : "Branch 1, outlet structure 1") + " at segment " +
                                  std::to_string(i) +
                                  ": no layer of its withdrawal zone, layers 2 to 5, has a flow area, so its flow "
                                  "of 0.270 m^3/s has nowhere to leave\n");
        continue;
      }
      zone();
      const auto& flows = lateral ? s.QSW : s.QOUT_LAYER;
      EXPECT_NEAR(flows(2, 1), 0.25 * q, 1e-12);
      EXPECT_EQ(flows(3, 1), 0.0);
      EXPECT_EQ(flows(4, 1), 0.0);
      EXPECT_NEAR(flows(5, 1), 0.75 * q, 1e-12);
    }
  }
}

// After the last structure slot of a branch (BRANCH_STRUCTURE_MAX, 2 here)
// the outflow face has no velocity in the layers without outflow; an earlier
// slot leaves the velocities alone.
TEST(SelectiveWithdrawal, TheLastStructureSlotStillsTheLayersWithoutOutflow) {
  FlowGrid g("withdrawal_velocities", {.structures = 2});
  ModelState& s = g.state();
  for (int k = 1; k <= 6; ++k) s.HORIZONTAL_VELOCITY(k, kLast) = 0.5;
  structure(s, 1, 2.0, 96.5, 3, 4);
  kv::structures::structure_withdrawal_zone(g.run(), 1);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(s.HORIZONTAL_VELOCITY(k, kLast), 0.5) << k;
  structure(s, 2, 1.0, 96.5, 3, 4);
  kv::structures::structure_withdrawal_zone(g.run(), 2);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(s.HORIZONTAL_VELOCITY(k, kLast), k == 3 || k == 4 ? 0.5 : 0.0) << k;
  EXPECT_NEAR(s.QOUT_LAYER(3, 1) + s.QOUT_LAYER(4, 1), 3.0, 1e-12);
}

}  // namespace
