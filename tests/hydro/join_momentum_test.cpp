// The junction inflow and momentum of the side joins of join_grid.hpp: branch
// 2's upstream end enters segment 3 of branch 1, branch 1's downstream end
// enters segment 8 of branch 2. The end-layer volumes are set so that each
// layer flow (volume over the 100 s step) is a round number; the expected
// inflows and momentum sources are worked out by hand from the walk.
#include <gtest/gtest.h>

#include <numbers>

#include "hydro/join_grid.hpp"

namespace {

using kvtest::JoinGrid;
using kv::ModelState;

constexpr double kRightAngle = std::numbers::pi / 2.0;

// Coinciding faces (waterbody 2 one layer number lower): each receiving layer
// takes the flow of the joined layer at its elevation. Every term is an
// absolute value, added to what the cell holds; at a right angle the flow is
// all lateral inflow and the momentum vanishes to rounding, along the
// segment (angle 0) it is all momentum.
TEST(JoinMomentum, CoincidingFacesPassLayerForLayer) {
  for (double angle : {kRightAngle, 0.0}) {
    JoinGrid g({.base = {100.0, 99.0}, .bottom = {9, 8}});
    ModelState& s = g.state();
    // Branch 2's upstream face (column 6): flows 1, -2, 3 m^3/s in its
    // layers 6 (the surface, 12 m^2), 7 and 8 (10 m^2).
    const double flows[] = {1.0, -2.0, 3.0};
    const double velocities[] = {0.1, -0.2, 0.3};
    for (int n = 0; n < 3; ++n) {
      s.UPSTREAM_LAYER_VOLUME(6 + n, 2) = 100.0 * flows[n];
      s.HORIZONTAL_VELOCITY(6 + n, 6) = velocities[n];
    }
    s.CELL_INFLOW(7, 3) = 5.0;
    s.CELL_INFLOW_MOMENTUM(7, 3) = 0.5;
    g.junction(3, 1, 2, angle);
    kv::hydro::interpolate_upstream_join_momentum(g.run());
    EXPECT_EQ(s.JOIN_BRANCH_INDEX, 2);

    // Receiving layers 7 (surface, 12 m^2), 8 and 9 (10 m^2), 100 m long: the
    // velocity carried over by the ratio of the areas, 1 here, so the momentum
    // is |u Q| / 100: 0.001, 0.004, 0.009.
    const double inflow[] = {5.0 + 1.0, 2.0, 3.0};
    const double momentum[] = {0.5 + 0.001, 0.004, 0.009};
    for (int n = 0; n < 3; ++n) {
      const int p = 7 + n;
      if (angle == 0.0) {
        EXPECT_DOUBLE_EQ(s.CELL_INFLOW(p, 3), n == 0 ? 5.0 : 0.0) << p;
        EXPECT_NEAR(s.CELL_INFLOW_MOMENTUM(p, 3), momentum[n], 1e-15) << p;
      } else {
        EXPECT_NEAR(s.CELL_INFLOW(p, 3), inflow[n], 1e-12) << p;
        EXPECT_NEAR(s.CELL_INFLOW_MOMENTUM(p, 3), n == 0 ? 0.5 : 0.0, 1e-15) << p;
      }
    }
  }
}

// Joined layers half as thick: each receiving layer takes a pair. The
// bottom pair's second layer is the straddling layer of the walk: it adds
// its flow but not its velocity, so the momentum of layer 9 comes from the
// velocity of layer 8 alone.
TEST(JoinMomentum, HalfThicknessLayersArriveInPairs) {
  for (double angle : {kRightAngle, 0.0}) {
    JoinGrid g({.height = {1.0, 0.5}});
    ModelState& s = g.state();
    // Flows k m^3/s and velocities 0.01 k m/s in layers k = 4 .. 9 of column
    // 6 (the surface cell 7 m^2, 5 m^2 below).
    for (int k = 4; k <= 9; ++k) {
      s.UPSTREAM_LAYER_VOLUME(k, 2) = 100.0 * k;
      s.HORIZONTAL_VELOCITY(k, 6) = 0.01 * k;
    }
    g.junction(3, 1, 2, angle);
    kv::hydro::interpolate_upstream_join_momentum(g.run());
    if (angle == kRightAngle) {
      EXPECT_NEAR(s.CELL_INFLOW(7, 3), 4.0 + 5.0, 1e-12);
      EXPECT_NEAR(s.CELL_INFLOW(8, 3), 6.0 + 7.0, 1e-12);
      EXPECT_NEAR(s.CELL_INFLOW(9, 3), 8.0 + 9.0, 1e-12);
    } else {
      // u over the receiving face: (7 x 0.04 + 5 x 0.05) / 12, then
      // 5 x (0.06 + 0.07) / 10 and 5 x 0.08 / 10.
      EXPECT_NEAR(s.CELL_INFLOW_MOMENTUM(7, 3), 0.53 / 12.0 * 9.0 / 100.0, 1e-15);
      EXPECT_NEAR(s.CELL_INFLOW_MOMENTUM(8, 3), 0.065 * 13.0 / 100.0, 1e-15);
      EXPECT_NEAR(s.CELL_INFLOW_MOMENTUM(9, 3), 0.04 * 17.0 / 100.0, 1e-15);
    }
  }
}

// The downstream end of branch 1 enters segment 8 of branch 2 at a right
// angle: layer 6 of segment 8 takes layer 7 of segment 4, and so on.
TEST(JoinMomentum, DownstreamEndEntersLayerForLayer) {
  JoinGrid g({.base = {100.0, 99.0}, .bottom = {9, 8}});
  ModelState& s = g.state();
  for (int k = 7; k <= 9; ++k) s.DOWNSTREAM_LAYER_VOLUME(k, 1) = 100.0 * k;
  g.junction(8, 2, 1, kRightAngle);
  kv::hydro::interpolate_downstream_join_momentum(g.run());
  for (int p = 6; p <= 8; ++p) EXPECT_NEAR(s.CELL_INFLOW(p, 8), p + 1.0, 1e-12) << p;
}

// The walk's bound, the bottom of the segment after the joined branch's first
// segment (layer 9), lies below that segment's own bottom (moved up to layer
// 7): the walk ends with the faces it formed, whatever the work arrays hold
// beyond them. Layer 8 receives layers 6 and 7, layer 9 nothing.
TEST(JoinMomentum, TheWalkStopsAtTheEndSegmentsBottom) {
  for (double poison : {1.0e9, -1.0e9}) {
    JoinGrid g({.height = {1.0, 0.5}});
    ModelState& s = g.state();
    s.BOTTOM_LAYER(7) = 7;
    g.family().JOIN_FACE_ELEVATION_A.fill(poison);
    g.family().JOIN_FACE_ELEVATION_B.fill(poison);
    for (int k = 4; k <= 9; ++k) s.UPSTREAM_LAYER_VOLUME(k, 2) = 100.0 * k;
    g.junction(3, 1, 2, kRightAngle);
    kv::hydro::interpolate_upstream_join_momentum(g.run());
    EXPECT_NEAR(s.CELL_INFLOW(8, 3), 6.0 + 7.0, 1e-12) << poison;
    EXPECT_EQ(s.CELL_INFLOW(9, 3), 0.0) << poison;
  }
}

// The walk's bound (segment 8's bottom moved up to layer 7) stops it on
// layer 7 (101.5 .. 101 m), which lies wholly within receiving layer 8
// (tops 102.75, 101.75, 100.75 m): that layer gives its flow, 7, never 1.5
// times it. Layer 7 takes layers 4 and 5 and half of 6: 4 + 5 + 3; layer 8
// the other half of 6 and layer 7: 3 + 7.
TEST(JoinMomentum, TheStraddlingLayerGivesNoMoreThanItsFlow) {
  JoinGrid g({.height = {1.0, 0.5}, .base = {99.75, 100.0}});
  ModelState& s = g.state();
  s.BOTTOM_LAYER(8) = 7;
  for (int k = 4; k <= 9; ++k) s.UPSTREAM_LAYER_VOLUME(k, 2) = 100.0 * k;
  g.junction(3, 1, 2, kRightAngle);
  kv::hydro::interpolate_upstream_join_momentum(g.run());
  EXPECT_NEAR(s.CELL_INFLOW(7, 3), 12.0, 1e-12);
  EXPECT_NEAR(s.CELL_INFLOW(8, 3), 10.0, 1e-12);
  EXPECT_EQ(s.CELL_INFLOW(9, 3), 0.0);
}

}  // namespace
