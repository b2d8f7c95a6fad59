// The forcing of a branch on the prepared branch (segments 2..5 of 1000 m
// between boundary segments 1 and 6, layers of 1 m, KT = 2, the surface
// 1.5 m thick, every orientation 0): the wind at 10 m, its drag, fetch and
// stress, the wave decay, and the junction terms of joined branches. The
// expected values are worked out by hand beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "hydro/prepared_branch.hpp"

namespace {

using kvtest::BranchShape;
using kvtest::PreparedBranch;

void set_wind(kv::ModelState& s, double speed, double height, double direction) {
  s.WIND_SPEED(1) = speed;
  s.WIND_MEASUREMENT_HEIGHT(1) = height;
  s.PHI(1) = direction;
}

// Drag by wind speed (measured at 10 m, so the 10 m wind is the measured one),
// and the stress 0.00125 x drag x W^2 along a segment the wind blows down.
TEST(WindForcing, DragCoefficientByWindSpeed) {
  struct Case {
    const char* name;
    double speed;
    double shelter;
    double drag;
  };
  const Case cases[] = {
      {"calm", 0.0, 1.0, 0.0},
      {"sheltered", 8.0, 0.0, 0.0},
      {"just below 1 m/s", 0.999, 1.0, 0.0},
      {"1 m/s starts the square-root law", 1.0, 1.0, 0.0005},
      {"just below 15 m/s", 14.99, 1.0, 0.001935846068260594},  // 0.0005 sqrt(14.99)
      {"15 m/s takes the fixed value", 15.0, 1.0, 0.0026},
      {"above 15 m/s", 30.0, 1.0, 0.0026},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedBranch b;
    kv::ModelState& s = b.state();
    set_wind(s, c.speed, 10.0, 0.0);
    s.WIND_SHELTER.fill(c.shelter);
    kv::pressure_wind_friction(b.run());
    const double w = c.speed * c.shelter;
    for (int i = 1; i <= 6; ++i) {
      EXPECT_DOUBLE_EQ(s.WIND_SPEED_10M(i), w) << i;
      EXPECT_DOUBLE_EQ(s.WIND_DRAG_COEFFICIENT(i), c.drag) << i;
    }
    EXPECT_NEAR(s.WIND_STRESS_ALONG(3), 0.00125 * c.drag * w * w, 1e-18);
    EXPECT_DOUBLE_EQ(s.WIND_STRESS_ACROSS(3), 0.0);
  }
}

// A calm wind has no wave period: the decay factor is exp(-30) in every cell
// down to the face's bottom, and no stress.
TEST(WindForcing, CalmWindDecaysEveryWaveAtOnce) {
  PreparedBranch b;
  kv::ModelState& s = b.state();
  set_wind(s, 0.0, 10.0, 0.0);
  kv::pressure_wind_friction(b.run());
  for (int i = 2; i <= 4; ++i) {
    for (int k = 2; k <= 5; ++k) EXPECT_DOUBLE_EQ(s.WAVE_DECAY_FACTOR(k, i), 9.357622968840175e-14) << k << "," << i;
    EXPECT_DOUBLE_EQ(s.WIND_STRESS_ALONG(i), 0.0);
    EXPECT_DOUBLE_EQ(s.WIND_STRESS_ACROSS(i), 0.0);
  }
}

// The logarithmic profile carries 5 m/s measured at 2 m to
// 5 ln(10 / 0.01) / ln(2 / 0.01) = 6.518819845141405 m/s at 10 m.
TEST(WindForcing, MeasurementHeightProfile) {
  PreparedBranch b;
  kv::ModelState& s = b.state();
  set_wind(s, 5.0, 2.0, 0.0);
  kv::pressure_wind_friction(b.run());
  EXPECT_NEAR(s.WIND_SPEED_10M(3), 6.518819845141405, 1e-13);
}

// The fetch is the distance to the branch end the wind comes from: from the
// upstream end when cos(PHI - orientation) >= 0 (a wind across the segment
// included), to the downstream end otherwise; the boundary segments before
// and after the branch take their own length.
TEST(WindForcing, FetchByWindDirectionAndAtTheBranchEnds) {
  struct Case {
    const char* name;
    double direction;
    double fetch[6];  // segments 1..6
  };
  const Case cases[] = {
      {"down the branch", 0.0, {1000, 1000, 2000, 3000, 4000, 1000}},
      {"across the segments", std::numbers::pi / 2.0, {1000, 1000, 2000, 3000, 4000, 1000}},
      {"up the branch", std::numbers::pi, {1000, 4000, 3000, 2000, 1000, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedBranch b;
    kv::ModelState& s = b.state();
    set_wind(s, 10.0, 10.0, c.direction);
    kv::pressure_wind_friction(b.run());
    for (int i = 1; i <= 6; ++i) EXPECT_DOUBLE_EQ(s.WIND_FETCH(i), c.fetch[i - 1]) << i;
  }
}

// With the fetch correction, t = 0.8 ln(F / 2) - 1.0718 and the wind grows by
// (5t + 4.6052) / (3t + 9.2103): 10 m/s becomes 11.527823603494305 m/s over
// 1000 m and 11.90653023717281 over 2000 m. The drag follows the corrected
// wind: 0.0005 sqrt(11.90653...) = 0.001725292021454108.
TEST(WindForcing, FetchCorrection) {
  PreparedBranch b;
  kv::ModelState& s = b.state();
  set_wind(s, 10.0, 10.0, 0.0);
  s.FETCH_ON(1) = true;
  kv::pressure_wind_friction(b.run());
  EXPECT_NEAR(s.WIND_SPEED_10M(1), 11.527823603494305, 1e-12);  // boundary segment: own length
  EXPECT_NEAR(s.WIND_SPEED_10M(2), 11.527823603494305, 1e-12);
  EXPECT_NEAR(s.WIND_SPEED_10M(3), 11.90653023717281, 1e-12);
  EXPECT_NEAR(s.WIND_DRAG_COEFFICIENT(3), 0.001725292021454108, 1e-15);
}

// Wind of 10 m/s over a fetch of 2000 m (segment 3): wave period
// T = 0.0695 x 10^0.534 x 2000^0.233 = 1.3967696621373193 s, decay exponent
// -8 pi^2 / (g T^2) = -4.125448194762349 per m, applied to the depths of the
// cell bottoms 1.5, 2.5, 3.5 and 4.5 m. Under ice the stress goes, the waves
// stay. Blowing at 0.5 rad to the segment: drag 0.0005 sqrt(10), stress
// 0.00125 x 0.0015811 x 100 = 1.976423537605237e-4, along x cos 0.5, across
// x sin 0.5.
TEST(WindForcing, WaveDecayAndStressOnOpenWaterAndUnderIce) {
  const double decay[] = {0.0020535766635639756, 3.317810170360951e-05, 5.360337659586787e-07,
                          8.660296505649208e-09};
  for (const bool ice : {false, true}) {
    SCOPED_TRACE(ice ? "ice" : "open water");
    PreparedBranch b;
    kv::ModelState& s = b.state();
    set_wind(s, 10.0, 10.0, 0.0);
    if (ice) s.SEGMENT_WORK_O.fill(0.0);
    kv::pressure_wind_friction(b.run());
    for (int k = 2; k <= 5; ++k) EXPECT_NEAR(s.WAVE_DECAY_FACTOR(k, 3), decay[k - 2], 1e-13 * (1.0 + decay[k - 2] * 1e3));
    EXPECT_NEAR(s.WIND_STRESS_ALONG(3), ice ? 0.0 : 1.976423537605237e-4, 1e-18);

    s.PHI(1) = 0.5;
    kv::pressure_wind_friction(b.run());
    EXPECT_NEAR(s.WIND_STRESS_ALONG(3), ice ? 0.0 : 1.7344748315120375e-4, 1e-18);
    EXPECT_NEAR(s.WIND_STRESS_ACROSS(3), ice ? 0.0 : 9.47547919026415e-05, 1e-18);
  }
}

// Two branches of one waterbody: branch 1 (segments 2..5) and branch 2
// (segments 8..9). Branch 2's upstream end is a head at segment 3 of branch 1,
// at 0.3 rad to it; in the previous step 600 m^3 passed its end in each layer.
// Only a layer flowing out of branch 2 (U < 0 at its first segment) enters
// segment 3: momentum cos 0.3 x 0.2 x 600 / (60 s x 1000 m) =
// 0.001910672978251212, inflow sin 0.3 x 600 / 60 = 2.9552020666133956 m^3/s,
// and its shear 0.125 x 0.01 x 1000 x (2.9552 / (1000 m x 1.5 m))^2.
TEST(WindForcing, JunctionInflowOfABranchOfTheSameWaterbody) {
  BranchShape shape;
  shape.second_branch_segments = 2;
  PreparedBranch b(shape);
  kv::ModelState& s = b.state();
  ASSERT_EQ(s.BR_UPSTREAM_SEGMENT(2), 8);
  s.UP_HEAD_SEGMENT(2) = 3;
  s.SEGMENT_ORIENTATION(3) = 0.3;
  s.HORIZONTAL_VELOCITY(2, 8) = -0.2;
  s.HORIZONTAL_VELOCITY(3, 8) = 0.1;
  s.UPSTREAM_LAYER_VOLUME(2, 2) = 600.0;
  s.UPSTREAM_LAYER_VOLUME(3, 2) = 600.0;
  s.INTERFACIAL_FRICTION_FACTOR(1) = 0.01;
  kv::pressure_wind_friction(b.run());

  EXPECT_NEAR(s.CELL_INFLOW_MOMENTUM(2, 3), 0.001910672978251212, 1e-17);
  EXPECT_NEAR(s.CELL_INFLOW(2, 3), 2.9552020666133956, 1e-13);
  EXPECT_DOUBLE_EQ(s.CELL_INFLOW_MOMENTUM(3, 3), 0.0);
  EXPECT_DOUBLE_EQ(s.CELL_INFLOW(3, 3), 0.0);
  EXPECT_NEAR(s.JUNCTION_ANGLE, 0.3, 1e-15);
  const double speed = 2.9552020666133956 / 1500.0;
  EXPECT_NEAR(s.INFLOW_SHEAR_STRESS(2, 3), 0.125 * 0.01 * 1000.0 * speed * speed, 1e-18);
  EXPECT_DOUBLE_EQ(s.INFLOW_SHEAR_STRESS(3, 3), 0.0);
}

// Branch 1's downstream end (segment 5) is a head at branch 2's first segment
// 8, flowing out of branch 1 (U >= 0). When branch 2's upstream end names
// segment 5 as well, the two are joined end to end: that water is branch 2's
// inflow, not a side inflow at segment 8; otherwise it enters segment 8 from
// the side (here at a right angle: sin = 1, no momentum along).
TEST(WindForcing, DownstreamEndJoinedEndToEndIsNoSideInflow) {
  for (const bool end_to_end : {false, true}) {
    SCOPED_TRACE(end_to_end ? "joined end to end" : "side inflow");
    BranchShape shape;
    shape.second_branch_segments = 2;
    PreparedBranch b(shape);
    kv::ModelState& s = b.state();
    s.DN_HEAD_SEGMENT(1) = 8;
    s.UP_HEAD_SEGMENT(2) = end_to_end ? 5 : 0;
    s.SEGMENT_ORIENTATION(8) = std::numbers::pi / 2.0;
    s.HORIZONTAL_VELOCITY(2, 5) = 0.1;
    s.DOWNSTREAM_LAYER_VOLUME(2, 1) = 600.0;
    b.position(2);
    kv::pressure_wind_friction(b.run());
    EXPECT_NEAR(s.CELL_INFLOW(2, 8), end_to_end ? 0.0 : 10.0, 1e-12);
    EXPECT_NEAR(s.CELL_INFLOW_MOMENTUM(2, 8), 0.0, 1e-16);
  }
}

}  // namespace
