// The time-step control on prepared states: the stable step of the cells, the
// acceptance of a step, the rejection that restores the step-start state and
// shortens the step, the negative surface layer that retries at a tenth of
// the step and ends the run at the minimum step, the counting of limiting
// cells and the layer depths of an accepted step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "run/loop_grid.hpp"
#include "run/stages.hpp"
#include "io/errors.hpp"

namespace {

using kv::ModelState;
using kvtest::bytes_of;
using kvtest::fill_integer_pattern;
using kvtest::fill_pattern;
using kvtest::LoopGrid;
using kvtest::LoopGridSizes;
using Lines = std::vector<std::string>;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// One line of the unstable-surface table: the segment in columns 6-8, then
// the three elevations right-justified in columns 21-28, 47-54 and 69-76.
std::string table_row(const std::string& segment3, const std::string& w8, const std::string& b8,
                      const std::string& d8) {
  return blanks(5) + segment3 + blanks(12) + w8 + blanks(18) + b8 + blanks(14) + d8;
}

const char* const kTableHeader =
    "Segment, Water surface elevation, m  Bottom elevation, m  Elevation difference, m";

TEST(TimestepControl, StillWaterIsAcceptedAndKeepsTheLimitOfTheEntry) {
  LoopGrid g("tsc_still");
  ModelState& s = g.state();
  s.DLT = 3600.0;
  s.DLT_UNCUT = 3600.0;
  EXPECT_TRUE(kv::timestep_control(g.run()));
  EXPECT_DOUBLE_EQ(s.DLT, 3600.0);
  EXPECT_DOUBLE_EQ(s.DLT_LIMIT, 4000.0);
  EXPECT_EQ(s.NV, 0);
  EXPECT_EQ(s.NIT, 7);
  EXPECT_EQ(s.KLOC, 1);
  EXPECT_EQ(s.ILOC, 1);
  EXPECT_FALSE(s.WARNING_WRITTEN);
  EXPECT_TRUE(g.lines("kv.wrn").empty());
}

// The stable step of the cells: each case puts one kind of flux or limit into
// the still grid (segment length 120 m, surface cells 30 m^2 in section and
// 1.5 m thick, cells below 40 m^2, bottom widths 20 m) with a step of 10 s,
// which every limit allows.
struct StableCase {
  const char* name;
  std::function<void(ModelState&)> prepare;
  double limit;  // expected DLT_LIMIT
  int kloc, iloc;
  int kmin, imin;  // 0: not set (stable step x 0.9 not below MINDLT = 100)
  friend void PrintTo(const StableCase& c, std::ostream* os) { *os << c.name; }
};

class StableStep : public ::testing::TestWithParam<StableCase> {};

TEST_P(StableStep, FindsTheSmallestStableStepAndItsCell) {
  const StableCase& c = GetParam();
  LoopGrid g(std::string("tsc_stable_") + c.name);
  ModelState& s = g.state();
  s.DLT = 10.0;
  c.prepare(s);
  EXPECT_TRUE(kv::timestep_control(g.run()));
  EXPECT_NEAR(s.DLT_LIMIT, c.limit, 1e-9 * c.limit);
  EXPECT_EQ(s.KLOC, c.kloc);
  EXPECT_EQ(s.ILOC, c.iloc);
  EXPECT_EQ(s.KMIN, c.kmin);
  EXPECT_EQ(s.IMIN, c.imin);
  EXPECT_DOUBLE_EQ(s.DLT, 10.0);
  EXPECT_EQ(s.NV, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, StableStep,
    ::testing::Values(
        // U = 4 m/s through the downstream face of segment 3: F = 0.5 x 4 x 30 / 30 = 2 m/s
        // in the surface cells on both sides, 120 / 2 = 60 s; the first one keeps it.
        StableCase{"surface_face_flow", [](ModelState& s) { s.HORIZONTAL_VELOCITY(2, 3) = 4.0; }, 60.0, 2, 3, 2, 3},
        // The same through the upstream face of the branch's first segment: only
        // segment 2 sees it, through its upstream face.
        StableCase{"upstream_face_flow", [](ModelState& s) { s.HORIZONTAL_VELOCITY(2, 1) = 4.0; }, 60.0, 2, 2, 2, 2},
        // Below the surface the face areas count: 0.5 x 4 x 40 / 40 = 2 m/s in (3,2).
        StableCase{"upstream_face_flow_below", [](ModelState& s) { s.HORIZONTAL_VELOCITY(3, 1) = 4.0; }, 60.0, 3, 2, 3,
                   2},
        // 8 m^3/s of source flow into cell (3,4): F = 0.5 x 8 / 40 = 0.1 m/s, 1200 s.
        StableCase{"source_flow_below", [](ModelState& s) { s.CELL_SOURCE_FLOW(3, 4) = 8.0; }, 1200.0, 3, 4, 0, 0},
        // 6 m^3/s into the surface cell of segment 3: 0.5 x 6 / 30 = 0.1 m/s.
        StableCase{"source_flow_surface", [](ModelState& s) { s.CELL_SOURCE_FLOW(2, 3) = 6.0; }, 1200.0, 2, 3, 0, 0},
        // W = 0.01 m/s through the bottom of the surface cell of segment 2:
        // surface F = 0.5 x 120 x 0.01 x 20 / 30 = 0.4 (300 s); below 0.3 (400 s).
        StableCase{"vertical_flow", [](ModelState& s) { s.VERTICAL_VELOCITY(2, 2) = 0.01; }, 300.0, 2, 2, 0, 0},
        // W = 0.01 m/s between cells (3,2) and (4,2), the lower one of 20 m^2:
        // 0.5 x 120 x 0.01 x 20 / 20 = 0.6 m/s there (200 s), 0.3 above (400 s).
        StableCase{"vertical_flow_below",
                   [](ModelState& s) {
                     s.VERTICAL_VELOCITY(3, 2) = 0.01;
                     s.CELL_AREA(4, 2) = 20.0;
                   },
                   200.0, 4, 2, 0, 0},
        // The surface cell of segment 3 grew from 36 to 30 m^2 (a change of 6 m^2)
        // over the 10 s step: F = 0.5 x 120 x 6 / 10 / 30 = 1.2 m/s, 100 s.
        StableCase{"surface_area_change", [](ModelState& s) { s.SURFACE_CELL_WORK_B(3) = 36.0; }, 100.0, 2, 3, 2, 3},
        // Horizontal diffusion: 2 x max(36, 72) / 120^2 = 0.01 1/s, 100 s in every cell.
        StableCase{"horizontal_diffusion",
                   [](ModelState& s) {
                     s.TIMESTEP_SWITCH_A(1) = true;
                     s.HORIZONTAL_VISCOSITY(1) = 36.0;
                     s.HORIZONTAL_DIFFUSIVITY(1) = 72.0;
                   },
                   100.0, 2, 2, 2, 2},
        // Vertical viscosity 0.04 m^2/s in cell (3,3) of height 2 m: 2 x 0.04 / 4 = 0.02,
        // with the diffusion 0.01: 1 / 0.03 s.
        StableCase{"vertical_viscosity_below",
                   [](ModelState& s) {
                     s.TIMESTEP_SWITCH_A(1) = true;
                     s.HORIZONTAL_VISCOSITY(1) = 36.0;
                     s.HORIZONTAL_DIFFUSIVITY(1) = 72.0;
                     s.VERTICAL_VISCOSITY(3, 3) = 0.04;
                   },
                   1.0 / 0.03, 3, 3, 3, 3},
        // In a surface cell the thickness counts: 2 x 0.045 / 1.5^2 = 0.04, 25 s.
        StableCase{"vertical_viscosity_surface",
                   [](ModelState& s) {
                     s.TIMESTEP_SWITCH_A(1) = true;
                     s.VERTICAL_VISCOSITY(2, 4) = 0.045;
                   },
                   25.0, 2, 4, 2, 4},
        // An implicit vertical viscosity drops its limit; the diffusion stays.
        StableCase{"implicit_viscosity",
                   [](ModelState& s) {
                     s.TIMESTEP_SWITCH_A(1) = true;
                     s.VISCOSITY_IMPLICIT(1) = true;
                     s.HORIZONTAL_VISCOSITY(1) = 36.0;
                     s.HORIZONTAL_DIFFUSIVITY(1) = 72.0;
                     s.VERTICAL_VISCOSITY(3, 3) = 0.04;
                   },
                   100.0, 2, 2, 2, 2},
        // With the diffusion switch off neither diffusion limit counts.
        StableCase{"diffusion_switch_off",
                   [](ModelState& s) {
                     s.HORIZONTAL_VISCOSITY(1) = 36.0;
                     s.VERTICAL_VISCOSITY(3, 3) = 0.04;
                   },
                   4000.0, 1, 1, 0, 0},
        // Internal wave in segment 3: sqrt(2 x 9.81 x 10 x 0.0005) m/s over 120 m.
        StableCase{"internal_wave",
                   [](ModelState& s) {
                     s.TIMESTEP_SWITCH_B(1) = true;
                     s.DENSITY(2, 3) = 1000.0;
                     s.DENSITY(4, 3) = 1002.0;
                     s.LAYER_BOTTOM_DEPTH(4, 3) = 10.0;
                   },
                   120.0 / std::sqrt(0.0981), 2, 3, 0, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The arrays a rejection restores, each with the copy it comes from.
void fill_step_start_copies(ModelState& s) {
  fill_pattern(s.SEGMENT_RESTART_REAL_C, 0.3);
  fill_pattern(s.RESTART_CELL_FIELD_1, 0.001);
  fill_pattern(s.RESTART_CELL_FIELD_2, 0.0002);
  fill_pattern(s.RESTART_CELL_FIELD_3, 0.005);
  fill_integer_pattern(s.SEGMENT_RESTART_INT_A, 2);
  fill_pattern(s.SEGMENT_RESTART_REAL_B, 19.7);
  fill_pattern(s.SEGMENT_RESTART_REAL_A, 1.9);
  fill_pattern(s.SEGMENT_WORK_E, 1.45);
  // The step-start surface-cell face areas, which SEGMENT_WORK_F returns to.
  fill_pattern(s.SEGMENT_WORK_G, 24.5);
}

void expect_restored(const ModelState& s) {
  EXPECT_EQ(bytes_of(s.Z), bytes_of(s.SEGMENT_RESTART_REAL_C));
  EXPECT_EQ(bytes_of(s.HORIZONTAL_VELOCITY), bytes_of(s.RESTART_CELL_FIELD_1));
  EXPECT_EQ(bytes_of(s.VERTICAL_VELOCITY), bytes_of(s.RESTART_CELL_FIELD_2));
  EXPECT_EQ(bytes_of(s.VERTICAL_VISCOSITY), bytes_of(s.RESTART_CELL_FIELD_3));
  EXPECT_EQ(bytes_of(s.SEGMENT_SURFACE_LAYER), bytes_of(s.SEGMENT_RESTART_INT_A));
  EXPECT_EQ(bytes_of(s.SEGMENT_WORK_C), bytes_of(s.SEGMENT_RESTART_REAL_B));
  EXPECT_EQ(bytes_of(s.SEGMENT_WORK_B), bytes_of(s.SEGMENT_RESTART_REAL_A));
  EXPECT_EQ(bytes_of(s.SURFACE_FACE_THICKNESS), bytes_of(s.SEGMENT_WORK_E));
  EXPECT_EQ(bytes_of(s.SEGMENT_WORK_F), bytes_of(s.SEGMENT_WORK_G));
}

// A step of 100 s against a limiting cell of 60 s (fraction 0.9).
class Rejection : public ::testing::TestWithParam<bool> {};

TEST_P(Rejection, RestoresTheStepStartStateBitForBitAndShortensTheStep) {
  const bool pipes = GetParam();
  LoopGrid g(pipes ? "tsc_reject_pipes" : "tsc_reject", LoopGridSizes{.pipes = 2});
  ModelState& s = g.state();
  s.PIPES_PRESENT = pipes;
  fill_step_start_copies(s);
  // The step's own values, other than the copies.
  fill_pattern(s.Z, -0.7);
  fill_integer_pattern(s.SEGMENT_SURFACE_LAYER, 40);
  fill_pattern(s.SEGMENT_WORK_C, 3.3);
  fill_pattern(s.SEGMENT_WORK_B, 7.7);
  fill_pattern(s.SURFACE_FACE_THICKNESS, 9.1);
  s.HORIZONTAL_VELOCITY(2, 3) = 4.0;
  s.CELL_SOURCE_FLOW.fill(0.0);
  s.CELL_SOURCE_FLOW(2, 1) = 1.0e-9;  // a source in a boundary segment, no limit
  s.BOTTOM_FRICTION_TERM.fill(3.0);
  // The pipe state the pipe stage saved at the step start, and the solver's
  // own: node tables, values and per-pipe flags.
  fill_pattern(s.PIPE_NODE_VALUE_1, 1.1);
  fill_pattern(s.PIPE_NODE_VALUE_2, 2.1);
  fill_pattern(s.PIPE_NODE_VALUE_5, 5.1);
  fill_pattern(s.PIPE_NODE_VALUE_6, 6.1);
  fill_pattern(s.PIPE_VALUE_B, 0.21);
  fill_pattern(s.PIPE_VALUE_C, 0.31);
  fill_pattern(s.PIPE_NODE_VALUE_3, -3.0);
  fill_pattern(s.PIPE_NODE_VALUE_4, -4.0);
  fill_pattern(s.PIPE_NODE_VALUE_7, -7.0);
  fill_pattern(s.PIPE_NODE_VALUE_8, -8.0);
  fill_pattern(s.PIPE_VALUE_A, -0.1);
  fill_pattern(s.PIPE_PREVIOUS_FLOW, -0.2);
  fill_pattern(s.PIPE_MAX_VELOCITY_SAVED, 0.41);
  fill_pattern(s.PIPE_MAX_VELOCITY, -0.4);
  s.PIPE_NO_FLOW_SAVED(1) = s.PIPE_FIRST_CALL_SAVED(2) = true;
  s.PIPE_NO_FLOW_SAVED(2) = s.PIPE_FIRST_CALL_SAVED(1) = false;
  s.PIPE_NO_FLOW(1) = s.PIPE_FIRST_CALL(2) = false;
  s.PIPE_NO_FLOW(2) = s.PIPE_FIRST_CALL(1) = true;
  const auto copies_before = std::vector{bytes_of(s.SEGMENT_RESTART_REAL_C), bytes_of(s.RESTART_CELL_FIELD_1),
                                         bytes_of(s.RESTART_CELL_FIELD_2), bytes_of(s.RESTART_CELL_FIELD_3),
                                         bytes_of(s.SEGMENT_RESTART_INT_A), bytes_of(s.SEGMENT_RESTART_REAL_B),
                                         bytes_of(s.SEGMENT_RESTART_REAL_A), bytes_of(s.SEGMENT_WORK_E)};
  const auto thickness_before = bytes_of(s.SURFACE_LAYER_THICKNESS);
  const auto solver_before = std::vector{bytes_of(s.PIPE_NODE_VALUE_3), bytes_of(s.PIPE_NODE_VALUE_4),
                                         bytes_of(s.PIPE_NODE_VALUE_7), bytes_of(s.PIPE_NODE_VALUE_8),
                                         bytes_of(s.PIPE_VALUE_A), bytes_of(s.PIPE_PREVIOUS_FLOW),
                                         bytes_of(s.PIPE_MAX_VELOCITY), bytes_of(s.PIPE_NO_FLOW),
                                         bytes_of(s.PIPE_FIRST_CALL)};

  EXPECT_FALSE(kv::timestep_control(g.run()));

  EXPECT_NEAR(s.DLT, 54.0, 1e-9);  // 0.9 x 60
  EXPECT_DOUBLE_EQ(s.DLT_UNCUT, s.DLT);
  EXPECT_DOUBLE_EQ(s.DLT_LIMIT, 4000.0);  // back to the entry's limit for the repetition
  EXPECT_EQ(s.NV, 1);
  EXPECT_EQ(s.NIT, 7);
  EXPECT_DOUBLE_EQ(s.JDAY, 10.25);
  expect_restored(s);
  const auto copies_after = std::vector{bytes_of(s.SEGMENT_RESTART_REAL_C), bytes_of(s.RESTART_CELL_FIELD_1),
                                        bytes_of(s.RESTART_CELL_FIELD_2), bytes_of(s.RESTART_CELL_FIELD_3),
                                        bytes_of(s.SEGMENT_RESTART_INT_A), bytes_of(s.SEGMENT_RESTART_REAL_B),
                                        bytes_of(s.SEGMENT_RESTART_REAL_A), bytes_of(s.SEGMENT_WORK_E)};
  EXPECT_EQ(copies_after, copies_before);
  EXPECT_EQ(bytes_of(s.SURFACE_LAYER_THICKNESS), thickness_before);  // not in the step-start state
  for (double q : s.CELL_SOURCE_FLOW) EXPECT_EQ(q, 0.0);
  for (double f : s.BOTTOM_FRICTION_TERM) EXPECT_EQ(f, 0.0);
  for (kv::Index i = 1; i <= s.SEGMENT_COUNT; ++i) EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_H(i), 3600.0);  // 30 x 120

  if (pipes) {
    EXPECT_EQ(bytes_of(s.PIPE_NODE_VALUE_3), bytes_of(s.PIPE_NODE_VALUE_1));
    EXPECT_EQ(bytes_of(s.PIPE_NODE_VALUE_4), bytes_of(s.PIPE_NODE_VALUE_2));
    EXPECT_EQ(bytes_of(s.PIPE_NODE_VALUE_8), bytes_of(s.PIPE_NODE_VALUE_5));
    EXPECT_EQ(bytes_of(s.PIPE_NODE_VALUE_7), bytes_of(s.PIPE_NODE_VALUE_6));
    EXPECT_EQ(bytes_of(s.PIPE_VALUE_A), bytes_of(s.PIPE_VALUE_B));
    EXPECT_EQ(bytes_of(s.PIPE_PREVIOUS_FLOW), bytes_of(s.PIPE_VALUE_C));
    EXPECT_EQ(bytes_of(s.PIPE_MAX_VELOCITY), bytes_of(s.PIPE_MAX_VELOCITY_SAVED));
    EXPECT_EQ(bytes_of(s.PIPE_NO_FLOW), bytes_of(s.PIPE_NO_FLOW_SAVED));
    EXPECT_EQ(bytes_of(s.PIPE_FIRST_CALL), bytes_of(s.PIPE_FIRST_CALL_SAVED));
  } else {
    const auto solver_after = std::vector{bytes_of(s.PIPE_NODE_VALUE_3), bytes_of(s.PIPE_NODE_VALUE_4),
                                          bytes_of(s.PIPE_NODE_VALUE_7), bytes_of(s.PIPE_NODE_VALUE_8),
                                          bytes_of(s.PIPE_VALUE_A), bytes_of(s.PIPE_PREVIOUS_FLOW),
                                          bytes_of(s.PIPE_MAX_VELOCITY), bytes_of(s.PIPE_NO_FLOW),
                                          bytes_of(s.PIPE_FIRST_CALL)};
    EXPECT_EQ(solver_after, solver_before);
  }
  // A shortened step above the minimum warns of nothing.
  EXPECT_FALSE(s.WARNING_WRITTEN);
  EXPECT_TRUE(g.lines("kv.wrn").empty());
}

INSTANTIATE_TEST_SUITE_P(Pipes, Rejection, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "with_pipes" : "without_pipes"; });

TEST(TimestepControl, AStepShortenedToTheMinimumIsClampedWithAWarning) {
  LoopGrid g("tsc_clamp");
  ModelState& s = g.state();
  s.HORIZONTAL_VELOCITY(2, 3) = 4.0;  // limit 60 s, 0.9 x 60 = 54 s
  s.DLT_MIN_ALLOWED = 60.0;
  EXPECT_FALSE(kv::timestep_control(g.run()));
  EXPECT_DOUBLE_EQ(s.DLT, 60.0);
  EXPECT_DOUBLE_EQ(s.DLT_UNCUT, 60.0);
  EXPECT_EQ(s.NV, 1);
  EXPECT_TRUE(s.WARNING_WRITTEN);
  EXPECT_EQ(g.lines("kv.wrn"), (Lines{"Computational warning at Julian day = 10.250", " timestep = 54.000 sec"}));
}

TEST(TimestepControl, AStepAtTheMinimumIsAcceptedEvenWhenACellIsUnstable) {
  LoopGrid g("tsc_at_minimum");
  ModelState& s = g.state();
  s.HORIZONTAL_VELOCITY(2, 3) = 4.0;  // limit 60 s
  s.DLT_MIN_ALLOWED = 100.0;
  EXPECT_TRUE(kv::timestep_control(g.run()));
  EXPECT_DOUBLE_EQ(s.DLT, 100.0);
  EXPECT_NEAR(s.DLT_LIMIT, 60.0, 1e-9);
  EXPECT_EQ(s.NV, 0);
  EXPECT_TRUE(g.lines("kv.wrn").empty());
}

// The limiting cell of the step so far is counted once per branch: with two
// branches the cell of branch 1 is counted again after branch 2.
struct CountCase {
  const char* name;
  int count_max_before;
  int count_max_after, klim, ilim;
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class LimitingCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(LimitingCount, CountsTheLimitingCellAfterEveryBranch) {
  const CountCase& c = GetParam();
  LoopGrid g(std::string("tsc_count_") + c.name, LoopGridSizes{.branches = 2});
  ModelState& s = g.state();
  s.TIMESTEP_SWITCH_C(1) = true;
  s.HORIZONTAL_VELOCITY(2, 3) = 4.0;  // limit 60 s at (2,3) in branch 1
  s.DLT = 10.0;
  s.LIMIT_COUNT_MAX = c.count_max_before;
  s.KLIM = 9;
  s.ILIM = 9;
  EXPECT_TRUE(kv::timestep_control(g.run()));
  EXPECT_DOUBLE_EQ(s.LIMITING_CELL_COUNT(2, 3), 2.0);
  EXPECT_EQ(s.LIMIT_COUNT_MAX, c.count_max_after);
  EXPECT_EQ(s.KLIM, c.klim);
  EXPECT_EQ(s.ILIM, c.ilim);
  double total = 0.0;
  for (double n : s.LIMITING_CELL_COUNT) total += n;
  EXPECT_DOUBLE_EQ(total, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Branches, LimitingCount,
                         ::testing::Values(CountCase{"new_most_often", 0, 2, 2, 3},
                                           CountCase{"not_above_the_most", 5, 5, 9, 9}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TimestepControl, AcceptedStepGetsTheLayerDepthsFromTheNewSurface) {
  for (const bool up_head : {false, true}) {
    SCOPED_TRACE(up_head ? "upstream head" : "no upstream head");
    LoopGrid g(up_head ? "tsc_depths_head" : "tsc_depths");
    ModelState& s = g.state();
    s.UP_HEAD(1) = up_head;
    for (kv::Index i = 1; i <= 5; ++i) s.SURFACE_LAYER_THICKNESS(i) = 1.0 + 0.25 * static_cast<double>(i);
    s.LAYER_BOTTOM_DEPTH.fill(-1.0);
    s.LAYER_MID_DEPTH.fill(-1.0);
    EXPECT_TRUE(kv::timestep_control(g.run()));
    for (kv::Index i = 1; i <= 5; ++i) {
      const bool computed = i >= (up_head ? 1 : 2) && i <= 4;
      const double h = s.SURFACE_LAYER_THICKNESS(i);
      EXPECT_DOUBLE_EQ(s.LAYER_BOTTOM_DEPTH(1, i), -1.0);
      EXPECT_DOUBLE_EQ(s.LAYER_BOTTOM_DEPTH(2, i), computed ? h : -1.0) << i;
      EXPECT_DOUBLE_EQ(s.LAYER_MID_DEPTH(2, i), computed ? h / 2.0 : -1.0) << i;
      EXPECT_DOUBLE_EQ(s.LAYER_BOTTOM_DEPTH(3, i), computed ? h + 2.0 : -1.0) << i;
      EXPECT_DOUBLE_EQ(s.LAYER_MID_DEPTH(3, i), computed ? h + 1.0 : -1.0) << i;
      EXPECT_DOUBLE_EQ(s.LAYER_BOTTOM_DEPTH(5, i), computed ? h + 6.0 : -1.0) << i;
      EXPECT_DOUBLE_EQ(s.LAYER_MID_DEPTH(5, i), computed ? h + 5.0 : -1.0) << i;
    }
    EXPECT_EQ(s.WATERBODY_INDEX, 1);
    EXPECT_EQ(s.BRANCH_INDEX, 1);
    EXPECT_EQ(s.SURFACE_LAYER, 2);
    EXPECT_EQ(s.BRANCH_FIRST_SEGMENT, 2);
    EXPECT_EQ(s.BRANCH_LAST_SEGMENT, 4);
  }
}

// ---- negative surface layer ----------------------------------------------

TEST(NegativeSurfaceLayer, AZeroThicknessIsNotNegative) {
  LoopGrid g("tsc_zero");
  ModelState& s = g.state();
  s.SURFACE_LAYER_THICKNESS(3) = 0.0;
  s.DLT = 1.0;  // at the minimum: a negative layer would stop the run
  EXPECT_TRUE(kv::timestep_control(g.run()));
  EXPECT_FALSE(s.WARNING_WRITTEN);
  EXPECT_TRUE(g.lines("kv.wrn").empty());
  EXPECT_FALSE(g.dir().exists("kv.err"));
}

struct NegativeCase {
  const char* name;
  double thickness3, thickness4;
  double dlt;
  Lines warnings;
  double dlt_after;
  friend void PrintTo(const NegativeCase& c, std::ostream* os) { *os << c.name; }
};

class NegativeRetry : public ::testing::TestWithParam<NegativeCase> {};

TEST_P(NegativeRetry, WarnsAndRepeatsTheStepWithATenth) {
  const NegativeCase& c = GetParam();
  LoopGrid g(std::string("tsc_negative_") + c.name);
  ModelState& s = g.state();
  fill_step_start_copies(s);
  s.SURFACE_LAYER_THICKNESS(3) = c.thickness3;
  s.SURFACE_LAYER_THICKNESS(4) = c.thickness4;
  s.Z(3) = 2.001;
  s.DLT = c.dlt;
  // A limiting cell too: the scan for a negative layer comes first and the
  // repetition starts from the entry's limit.
  s.HORIZONTAL_VELOCITY(2, 3) = 4.0;

  EXPECT_FALSE(kv::timestep_control(g.run()));
  EXPECT_EQ(g.lines("kv.wrn"), c.warnings);
  EXPECT_TRUE(s.WARNING_WRITTEN);
  EXPECT_DOUBLE_EQ(s.DLT, c.dlt_after);
  EXPECT_DOUBLE_EQ(s.DLT_UNCUT, c.dlt_after);
  EXPECT_DOUBLE_EQ(s.DLT_LIMIT, 4000.0);
  EXPECT_EQ(s.NV, 1);
  EXPECT_EQ(s.NIT, 7);
  EXPECT_EQ(s.SEGMENT_INDEX, 3);
  EXPECT_DOUBLE_EQ(s.LIMITING_CELL_COUNT(2, 3), 1.0);
  expect_restored(s);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, NegativeRetry,
    ::testing::Values(
        NegativeCase{"one_segment", -0.001, 1.5, 100.0,
                     Lines{"Computational warning at Julian day = 10.250 at segment 3",
                           "timestep = 100.000 water surface deviation [Z] = 2.001 m  layer thickness = -0.001 m",
                           "Negative surface layer thickness in segment 3",
                           "  time step reduced 90% to 10.000 s on day 10.250 at iteration 7"},
                     10.0},
        // Two negative segments: the lower-numbered one is named.
        NegativeCase{"two_segments", -0.001, -0.5, 100.0,
                     Lines{"Computational warning at Julian day = 10.250 at segment 3",
                           "timestep = 100.000 water surface deviation [Z] = 2.001 m  layer thickness = -0.001 m",
                           "Negative surface layer thickness in segment 3",
                           "  time step reduced 90% to 10.000 s on day 10.250 at iteration 7"},
                     10.0},
        // A tenth of 10 s is the minimum of 1 s: clamped, with the step warning.
        NegativeCase{"tenth_reaches_minimum", -0.001, 1.5, 10.0,
                     Lines{"Computational warning at Julian day = 10.250 at segment 3",
                           "timestep = 10.000 water surface deviation [Z] = 2.001 m  layer thickness = -0.001 m",
                           "Negative surface layer thickness in segment 3",
                           "  time step reduced 90% to 1.000 s on day 10.250 at iteration 7",
                           "Computational warning at Julian day = 10.250", " timestep = 1.000 sec"},
                     1.0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The kv.err record of the still grid's branch 1 with Z = 0.25, 0.5, 2.001,
// -0.125 and 0 in segments 1 to 5: surface 100 - Z, bottom 96 (top of layer 4).
const Lines kBranchOneRecord = {
    "Unstable water surface elevation on day 10.250",
    ", negative surface layer thickness using minimum timestep at iteration 7",
    kTableHeader,
    table_row("  1", "  99.750", "  96.000", "   3.750"),
    table_row("  2", "  99.500", "  96.000", "   3.500"),
    table_row("  3", "  97.999", "  96.000", "   1.999"),
    table_row("  4", " 100.125", "  96.000", "   4.125"),
    table_row("  5", " 100.000", "  96.000", "   4.000"),
};

void set_branch_one_surface(ModelState& s) {
  const double z[] = {0.25, 0.5, 2.001, -0.125, 0.0};
  for (int i = 1; i <= 5; ++i) s.Z(i) = z[i - 1];
}

TEST(NegativeSurfaceLayer, RetriesAtATenthUntilTheMinimumThenStopsTheRun) {
  LoopGrid g("tsc_negative_story");
  ModelState& s = g.state();
  g.run().diagnostics.open_files();
  // The repetitions start from this surface again (the surface solution that
  // would change it is not run here).
  set_branch_one_surface(s);
  for (int i = 1; i <= 5; ++i) s.SEGMENT_RESTART_REAL_C(i) = s.Z(i);
  s.SURFACE_LAYER_THICKNESS(3) = -0.001;
  s.DLT = 100.0;

  EXPECT_FALSE(kv::timestep_control(g.run()));
  EXPECT_DOUBLE_EQ(s.DLT, 10.0);
  EXPECT_FALSE(kv::timestep_control(g.run()));
  EXPECT_DOUBLE_EQ(s.DLT, 1.0);
  EXPECT_THROW(kv::timestep_control(g.run()), kv::ModelStop);
  EXPECT_EQ(s.NV, 2);
  EXPECT_DOUBLE_EQ(s.DLT, 1.0);

  const Lines warnings = g.lines("kv.wrn");
  ASSERT_EQ(warnings.size(), 12u);
  EXPECT_EQ(warnings[7], "  time step reduced 90% to 1.000 s on day 10.250 at iteration 7");
  EXPECT_EQ(warnings[9], " timestep = 1.000 sec");
  EXPECT_EQ(warnings[10], "Computational warning at Julian day = 10.250 at segment 3");
  EXPECT_EQ(warnings[11], "timestep = 1.000 water surface deviation [Z] = 2.001 m  layer thickness = -0.001 m");
  EXPECT_EQ(g.lines("kv.err"), kBranchOneRecord);
}

// At the minimum step, or below it, or with a step that is not a number, a
// negative surface layer stops the run after the first warning; nothing is
// restored.
class NegativeAtMinimum : public ::testing::TestWithParam<double> {};

TEST_P(NegativeAtMinimum, StopsThroughTheUnstableSurfaceRecord) {
  LoopGrid g("tsc_negative_minimum");
  ModelState& s = g.state();
  g.run().diagnostics.open_files();
  fill_step_start_copies(s);
  set_branch_one_surface(s);
  s.SURFACE_LAYER_THICKNESS(3) = -0.001;
  s.DLT = GetParam();
  EXPECT_THROW(kv::timestep_control(g.run()), kv::ModelStop);
  // The record is in the file, flushed, when the stop unwinds.
  EXPECT_EQ(g.dir().read("kv.err").rfind("Unstable water surface elevation on day 10.250\n", 0), 0u);
  const Lines err = g.lines("kv.err");
  EXPECT_EQ(err, kBranchOneRecord);
  const Lines warnings = g.lines("kv.wrn");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "Computational warning at Julian day = 10.250 at segment 3");
  EXPECT_EQ(s.NV, 0);
  EXPECT_DOUBLE_EQ(s.Z(3), 2.001);
  EXPECT_DOUBLE_EQ(s.LIMITING_CELL_COUNT(2, 3), 0.0);
  EXPECT_EQ(s.SEGMENT_INDEX, 3);
}

INSTANTIATE_TEST_SUITE_P(Steps, NegativeAtMinimum,
                         ::testing::Values(1.0, 0.5, std::numeric_limits<double>::quiet_NaN()),
                         [](const auto& param_info) {
                           const double d = param_info.param;
                           return std::string(d == 1.0 ? "equal" : d == 0.5 ? "below" : "not_a_number");
                         });

TEST(NegativeSurfaceLayer, OnlyTheFirstBranchInOrderIsReported) {
  // Branch 2 alone: its table covers segments 6 to 10, after branch 1 went
  // through its stable steps.
  {
    LoopGrid g("tsc_negative_branch2", LoopGridSizes{.branches = 2});
    ModelState& s = g.state();
    s.HORIZONTAL_VELOCITY(2, 3) = 4.0;
    s.SURFACE_LAYER_THICKNESS(8) = -0.25;
    s.DLT = 1.0;
    EXPECT_THROW(kv::timestep_control(g.run()), kv::ModelStop);
    EXPECT_NEAR(s.DLT_LIMIT, 60.0, 1e-9);
    EXPECT_EQ(s.BRANCH_INDEX, 2);
    EXPECT_EQ(g.lines("kv.wrn")[0], "Computational warning at Julian day = 10.250 at segment 8");
    const std::string row = blanks(12) + " 100.000" + blanks(18) + "  96.000" + blanks(14) + "   4.000";
    EXPECT_EQ(g.lines("kv.err"), (Lines{"Unstable water surface elevation on day 10.250",
                                        ", negative surface layer thickness using minimum timestep at iteration 7",
                                        kTableHeader, blanks(5) + "  6" + row, blanks(5) + "  7" + row,
                                        blanks(5) + "  8" + row, blanks(5) + "  9" + row, blanks(5) + " 10" + row}));
  }
  // Both branches negative: only branch 1 is reported.
  {
    LoopGrid g("tsc_negative_both", LoopGridSizes{.branches = 2});
    ModelState& s = g.state();
    set_branch_one_surface(s);
    s.SURFACE_LAYER_THICKNESS(3) = -0.001;
    s.SURFACE_LAYER_THICKNESS(8) = -0.25;
    s.DLT = 1.0;
    EXPECT_THROW(kv::timestep_control(g.run()), kv::ModelStop);
    EXPECT_EQ(g.lines("kv.wrn").size(), 2u);
    EXPECT_EQ(g.lines("kv.err"), kBranchOneRecord);
  }
}

}  // namespace
