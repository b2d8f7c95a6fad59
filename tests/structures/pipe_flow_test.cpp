// Pipes and culverts on prepared states: the no-flow tests, still water, the
// sub-steps of the first and later steps, a steady full pipe against the
// discrete balance of the scheme worked out by hand, the mirror of a reversed
// head, a free outlet at critical depth, the smoothing of non-positive depths
// with its line in "culvert.wrn", and a repeated first step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "io/files.hpp"
#include "run/loop_grid.hpp"
#include "run/stages.hpp"
#include "structures/device_grid.hpp"
#include "structures/pipe_family.hpp"
#include "structures/structures.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"

namespace {

using kvtest::DeviceGrid;

struct PipeCard {
  double up_invert = 0.0, dn_invert = 0.0;
  double diameter = 2.0, length = 100.0, manning = 0.013, minor_loss = 0.5;
};

// Pipe jp from segment 3 (branch 1) to segment 8 (branch 2), or out of the
// model, taking water at the centre of segment 3; the zero start values.
void set_pipe(kv::ModelState& s, int jp, const PipeCard& p, bool outfall = false) {
  s.PIPE_UP_SEGMENT(jp) = 3;
  s.PIPE_DN_SEGMENT(jp) = outfall ? 0 : 8;
  s.PIPE_UP_BRANCH(jp) = 1;
  s.PIPE_DN_BRANCH(jp) = outfall ? 0 : 2;
  s.PIPE_UP_WATERBODY(jp) = 1;
  s.PIPE_DN_WATERBODY(jp) = outfall ? 0 : 1;
  s.PIPE_LATERAL(jp) = true;
  s.PIPE_UP_INVERT(jp) = p.up_invert;
  s.PIPE_DN_INVERT(jp) = p.dn_invert;
  s.PIPE_DIAMETER(jp) = p.diameter;
  s.PIPE_LENGTH(jp) = p.length;
  s.PIPE_MANNING_N(jp) = p.manning;
  s.PIPE_MINOR_LOSS(jp) = p.minor_loss;
  s.PIPE_PREVIOUS_FLOW(jp) = 0.0;
}

// The pipe the sub-step computes, as the driver copies it from the card.
void make_current(kv::Run& run, const PipeCard& p) {
  kv::structures::PipeFamily& f = kv::structures::pipe_family(run);
  f.current_diameter = p.diameter;
  f.current_length = p.length;
  f.current_manning_n = p.manning;
  f.current_minor_loss = p.minor_loss;
  f.current_up_invert = p.up_invert;
  f.current_dn_invert = p.dn_invert;
}

// A one-pipe grid in a scratch directory (where "culvert.wrn" would go).
struct OnePipe {
  kvtest::ModelDir dir;
  kvtest::InDirectory here;
  DeviceGrid grid;
  OnePipe(const std::string& tag, const PipeCard& p, double up_level, double dn_level, bool outfall = false)
      : dir(tag), here(dir.path()), grid({.pipes = 1}) {
    set_pipe(state(), 1, p, outfall);
    grid.surface(3, up_level);
    grid.surface(8, dn_level);
    state().DLT = 60.0;
  }
  kv::ModelState& state() { return grid.state(); }
  // Steps first..last (NIT) of the pipe.
  void steps(int first, int last) {
    for (int nit = first; nit <= last; ++nit) kv::pipe_flow(grid.run(), nit, 100.0);
  }
};

TEST(PipeFlow, NoFlowTestsGiveExactlyZero) {
  struct Case {
    const char* what;
    PipeCard card;
    double up, dn;
    bool flows;
  };
  const Case cases[] = {
      {"both levels below the inverts", {.up_invert = 1.0, .dn_invert = 1.0}, 0.5, 0.5, false},
      // Higher invert 1.0: 1.0009 is not more than 0.001 above it.
      {"both levels within 1 mm of the higher invert", {.up_invert = 1.0, .dn_invert = 0.5}, 1.0009, 1.0009, false},
      {"no diameter", {.diameter = 0.0}, 1.5, 1.0, false},
      {"0.0199 m at the higher end", {}, 0.0199, 0.005, false},
      {"0.02 m at the higher end flows", {}, 0.02, 0.005, true},
  };
  for (const Case& c : cases) {
    OnePipe p("pipe_noflow", c.card, c.up, c.dn);
    kv::ModelState& s = p.state();
    s.PIPE_FLOW_RATE(1) = 7.0;
    p.steps(0, 0);
    if (c.flows) {
      EXPECT_NE(s.PIPE_FLOW_RATE(1), 0.0) << c.what;
      EXPECT_FALSE(s.PIPE_NO_FLOW(1)) << c.what;
      continue;
    }
    EXPECT_EQ(s.PIPE_FLOW_RATE(1), 0.0) << c.what;
    EXPECT_EQ(s.PIPE_PREVIOUS_FLOW(1), 0.0) << c.what;
    EXPECT_TRUE(s.PIPE_NO_FLOW(1)) << c.what;
    EXPECT_TRUE(s.PIPE_FIRST_CALL(1)) << c.what;  // no sub-step ran
  }
}

// Level water over a level pipe, half full at 0.6 m in a 1 m pipe: the
// velocities stay 0 and the depths flat to round-off through the solve.
TEST(PipeFlow, StillWaterStaysStill) {
  OnePipe p("pipe_still", {.diameter = 1.0}, 0.6, 0.6);
  kv::ModelState& s = p.state();
  for (int nit = 0; nit < 5; ++nit) {
    p.steps(nit, nit);
    EXPECT_NEAR(s.PIPE_FLOW_RATE(1), 0.0, 1e-12) << nit;
    for (int k = 1; k <= 7; k += 2) EXPECT_NEAR(s.PIPE_NODE_VALUE_4(k, 1), 0.0, 1e-12) << k;
    for (int k = 2; k <= 6; k += 2) EXPECT_NEAR(s.PIPE_NODE_VALUE_3(k, 1), 0.6, 1e-12) << k;
  }
  EXPECT_FALSE(p.dir.exists("culvert.wrn"));
}

// The run's first step (NIT 0) is ten sub-steps of a tenth of the step: the
// same as ten calls of the sub-step by hand, whose flows the step averages.
TEST(PipeFlow, TheFirstStepIsTenSubStepsOfATenth) {
  OnePipe driven("pipe_first", {}, 3.0, 2.9);
  OnePipe by_hand("pipe_first_hand", {}, 3.0, 2.9);
  driven.steps(0, 0);

  kv::ModelState& s = by_hand.state();
  make_current(by_hand.grid.run(), {});
  double volume = 0.0;
  for (int n = 0; n < 10; ++n) {
    double flow = 0.0;
    kv::structures::pipe_substep(by_hand.grid.run(), 3.0, 2.9, flow, 1, 6.0, 100.0);
    volume += 6.0 * flow;
  }
  EXPECT_EQ(driven.state().PIPE_FLOW_RATE(1), volume / 60.0);
  EXPECT_EQ(driven.state().PIPE_PREVIOUS_FLOW(1), volume / 60.0);
  EXPECT_DOUBLE_EQ(driven.state().PIPE_VALUE_A(1), 6.0);
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(driven.state().PIPE_NODE_VALUE_3(k, 1), s.PIPE_NODE_VALUE_3(k, 1)) << k;
    EXPECT_EQ(driven.state().PIPE_NODE_VALUE_4(k, 1), s.PIPE_NODE_VALUE_4(k, 1)) << k;
    EXPECT_EQ(driven.state().PIPE_NODE_VALUE_8(k, 1), s.PIPE_NODE_VALUE_8(k, 1)) << k;
  }
}

// A level pipe full at both ends (2 m diameter, 100 m, n = 0.013, K = 0.5),
// run to steady flow. At steady state V, V* and the last V agree, and the
// 0.55 and 0.45 parts of each momentum row add up; the four rows (velocity
// nodes 1, 3, 5, 7, dx = L/3 apart) summed over the pipe give, with the
// pressure differences telescoping from the upstream boundary depth Y1 = H1
// to the downstream one Y2 = H2, and the upwind advection entering at node 1
// from V = 0 outside:
//   g (H1 - H2) / dx = V^2 / dx + 4 n^2 g V^2 / R^(4/3) + 4 K V^2 / (2 L)
//   H1 - H2 = V^2 (1/g + (4 L / 3) n^2 / R^(4/3) + (2/3) K / g)
// with R = (pi/4 D^2) / (pi D) = 0.5 m. For H1 - H2 = 0.1 m:
//   1/9.81 + 133.333 x 1.69e-4 / 0.39685 + 0.333 / 9.81 = 0.192696,
//   V = (0.1 / 0.192696)^0.5 = 0.720383 m/s, Q = pi x 0.720383 = 2.263150 m^3/s.
// (The velocities differ by 0.02 % along the pipe, as the slot at the crown
// stores a little water where the pressure is higher.)
TEST(PipeFlow, ASteadyFullPipeFollowsTheDiscreteBalance) {
  OnePipe low("pipe_steady", {}, 3.0, 2.9);
  low.steps(0, 100);
  const double q = low.state().PIPE_FLOW_RATE(1);
  EXPECT_NEAR(q, 2.263150, 2.263150 * 1e-4);
  // Steady: another step changes nothing but round-off.
  low.steps(101, 101);
  EXPECT_NEAR(low.state().PIPE_FLOW_RATE(1), q, 1e-12);
  // The Courant sub-step 0.8 x 33.3 / 0.7204 = 37.0 s is more than half the
  // 60 s step: two halves of 30 s.
  EXPECT_DOUBLE_EQ(low.state().PIPE_VALUE_A(1), 30.0);

  // Four times the head difference doubles the flow (losses go as V^2).
  OnePipe high("pipe_steady_4", {}, 3.0, 2.6);
  high.steps(0, 100);
  EXPECT_NEAR(high.state().PIPE_FLOW_RATE(1) / q, 2.0, 2.0e-3);
}

// Swapping the two levels of a level pipe mirrors the flow: the same
// magnitude, from the downstream segment to the upstream one.
TEST(PipeFlow, ReversedLevelsGiveTheMirroredFlow) {
  OnePipe forward("pipe_forward", {}, 3.0, 2.8);
  OnePipe backward("pipe_backward", {}, 2.8, 3.0);
  for (int nit = 0; nit < 4; ++nit) {
    forward.steps(nit, nit);
    backward.steps(nit, nit);
    const double q = forward.state().PIPE_FLOW_RATE(1);
    EXPECT_GT(q, 0.0);
    EXPECT_NEAR(backward.state().PIPE_FLOW_RATE(1), -q, 1e-12 * q) << nit;
  }
}

// A free outlet runs at critical depth: once the tailwater is below the
// outlet's critical depth its height no longer matters, so a pipe falling
// out of the model (tailwater -1 m) and one into a segment with 0.01 m over
// the downstream invert pass the same flow, bit for bit.
TEST(PipeFlow, AFreeOutletRunsAtCriticalDepth) {
  const PipeCard card{.up_invert = 0.5, .dn_invert = 0.0, .diameter = 1.0, .length = 50.0};
  OnePipe outfall("pipe_outfall", card, 1.2, 0.0, true);
  OnePipe shallow("pipe_shallow", card, 1.2, 0.01);
  for (int nit = 0; nit < 10; ++nit) {
    outfall.steps(nit, nit);
    shallow.steps(nit, nit);
    EXPECT_GT(outfall.state().PIPE_FLOW_RATE(1), 0.0);
    EXPECT_EQ(outfall.state().PIPE_FLOW_RATE(1), shallow.state().PIPE_FLOW_RATE(1)) << nit;
  }
}

// A later step takes Courant sub-steps from the last largest velocity; a
// largest velocity that gives no positive sub-step (0, negative, not a
// number) takes the whole step in one sub-step instead of never ending it.
TEST(PipeFlow, ASubStepThatIsNotAPositiveNumberTakesTheRestOfTheStep) {
  for (const double largest : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    OnePipe p("pipe_nostep", {}, 3.0, 2.9);
    kv::ModelState& s = p.state();
    p.steps(0, 0);
    s.PIPE_MAX_VELOCITY(1) = largest;
    p.steps(1, 1);
    EXPECT_DOUBLE_EQ(s.PIPE_VALUE_A(1), 60.0) << largest;
    EXPECT_TRUE(std::isfinite(s.PIPE_FLOW_RATE(1))) << largest;
  }
}

// Depths driven below 0 (a nearly dry pipe emptied by 0, 2, 4, 6 m/s along
// it over 20 s) are replaced by the straight profile between the boundary
// depths 0.05 and 0.01 m at nodes 0 and 8: 0.05 - 0.005 k = 0.04, 0.03, 0.02,
// and each such sub-step writes one line to "culvert.wrn", which is opened
// once.
TEST(PipeFlow, NonPositiveDepthsAreSmoothedAndReported) {
  kvtest::ModelDir dir("pipe_smooth");
  kvtest::InDirectory here(dir.path());
  DeviceGrid g({.pipes = 2});
  kv::ModelState& s = g.state();
  make_current(g.run(), {.diameter = 1.0, .length = 30.0});
  double flow = 0.0;
  // The pipe's first sub-step, in calm water, asks for the file to be opened.
  kv::structures::pipe_substep(g.run(), 0.5, 0.5, flow, 2, 20.0, 123.0);
  EXPECT_FALSE(dir.exists("culvert.wrn"));

  for (int n = 0; n < 2; ++n) {
    for (int k = 1; k <= 7; ++k) {
      s.PIPE_NODE_VALUE_3(k, 2) = 0.05;
      s.PIPE_NODE_VALUE_4(k, 2) = s.PIPE_NODE_VALUE_8(k, 2) = k - 1.0;
    }
    s.PIPE_VALUE_A(2) = 20.0;
    kv::structures::pipe_substep(g.run(), 0.05, 0.01, flow, 2, 20.0, 123.5);
    EXPECT_NEAR(s.PIPE_NODE_VALUE_3(2, 2), 0.04, 1e-15);
    EXPECT_NEAR(s.PIPE_NODE_VALUE_3(4, 2), 0.03, 1e-15);
    EXPECT_NEAR(s.PIPE_NODE_VALUE_3(6, 2), 0.02, 1e-15);
    EXPECT_TRUE(std::isfinite(flow));
  }
  g.run().units.flush_all();
  const std::string line = "water levels for culvert   2 on Julian Day    123.500 are <= 0 - predictions have been smoothed\n";
  EXPECT_EQ(dir.read("culvert.wrn"), line + line);
  int opens = 0;
  for (const auto& [unit, name] : g.run().units.open_log()) opens += unit == kv::io::PIPE_WARNING_FILE_UNIT;
  EXPECT_EQ(opens, 1);
}

// A first pipe step rejected by the time-step control (a cell limits the
// step to 0.9 x 60 = 54 s): the retried step starts the pipe afresh, as a
// first step of 54 s would, with no NaN from restored zero tables.
TEST(PipeFlow, ARejectedFirstStepIsRetriedAsAFirstStep) {
  // The pipe joins segments 2 and 4 of the step-control grid (surface 100 m
  // at segment 2, 99.8 m at segment 4), inverts at 95 m: full at both ends.
  const auto set_up = [](kvtest::LoopGrid& g) {
    kv::ModelState& s = g.state();
    s.PIPES_PRESENT = true;
    s.NIT = 0;
    s.PIPE_UP_SEGMENT(1) = 2;
    s.PIPE_DN_SEGMENT(1) = 4;
    s.PIPE_UP_BRANCH(1) = s.PIPE_DN_BRANCH(1) = 1;
    s.PIPE_UP_WATERBODY(1) = s.PIPE_DN_WATERBODY(1) = 1;
    s.PIPE_LATERAL(1) = true;
    s.PIPE_UP_INVERT(1) = s.PIPE_DN_INVERT(1) = 95.0;
    s.PIPE_DIAMETER(1) = 2.0;
    s.PIPE_LENGTH(1) = 100.0;
    s.PIPE_MANNING_N(1) = 0.013;
    s.PIPE_MINOR_LOSS(1) = 0.5;
    s.PIPE_PREVIOUS_FLOW(1) = 0.0;
    s.Z(4) = s.SEGMENT_RESTART_REAL_C(4) = 0.2;
  };
  const auto pipe_stage = [](kvtest::LoopGrid& g) {
    kv::save_pipe_step_start(g.state());
    kv::pipe_flow(g.run(), g.state().NIT, g.state().JDAY);
  };

  kvtest::LoopGrid retried("pipe_retry", {.pipes = 1});
  set_up(retried);
  pipe_stage(retried);
  retried.state().HORIZONTAL_VELOCITY(2, 3) = 4.0;
  ASSERT_FALSE(kv::timestep_control(retried.run()));
  ASSERT_NEAR(retried.state().DLT, 54.0, 1e-9);
  pipe_stage(retried);

  kvtest::LoopGrid fresh("pipe_fresh", {.pipes = 1});
  set_up(fresh);
  fresh.state().DLT = retried.state().DLT;
  pipe_stage(fresh);

  const kv::ModelState& r = retried.state();
  const kv::ModelState& f = fresh.state();
  EXPECT_TRUE(std::isfinite(r.PIPE_FLOW_RATE(1)));
  EXPECT_GT(r.PIPE_FLOW_RATE(1), 0.0);
  EXPECT_EQ(r.PIPE_FLOW_RATE(1), f.PIPE_FLOW_RATE(1));
  EXPECT_EQ(r.PIPE_MAX_VELOCITY(1), f.PIPE_MAX_VELOCITY(1));
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(r.PIPE_NODE_VALUE_3(k, 1), f.PIPE_NODE_VALUE_3(k, 1)) << k;
    EXPECT_EQ(r.PIPE_NODE_VALUE_4(k, 1), f.PIPE_NODE_VALUE_4(k, 1)) << k;
  }
}

}  // namespace
