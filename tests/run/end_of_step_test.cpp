// The end of an accepted step on prepared states: the step-start copies and
// the new level becoming the old, the branch-end volumes of internal heads,
// the clipped concentrations, the clock, the choice of the next step and the
// time-step list entry, the calendar, the kinetics switch, and the water,
// energy and mass balances with the water-balance warning.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "run/loop_grid.hpp"
#include "run/stages.hpp"

namespace {

using kv::ModelState;
using kvtest::bytes_of;
using kvtest::fill_integer_pattern;
using kvtest::fill_pattern;
using kvtest::LoopGrid;
using kvtest::LoopGridSizes;
using Lines = std::vector<std::string>;

constexpr double kDay = 86400.0;

// The loop head's part for an uncut step: the step is the last uncut one.
void head_without_cut(ModelState& s) {
  s.DLT_UNCUT = s.DLT;
  s.STEP_DLT_MAXIMUM = s.TIMESTEP_LIST_MAXIMA(s.DLT_DATE_INDEX);
  s.STEP_DLT_FRACTION = s.TIMESTEP_LIST_FRACTIONS(s.DLT_DATE_INDEX);
}

TEST(NextStep, GrowsByTenPercentUntilTheMaximumOfTheEntry) {
  LoopGrid g("eos_growth");
  ModelState& s = g.state();
  s.DLT = 60.0;
  s.MINDLT = 60.0;
  // 60 s, then 66, 72.6, 79.86, ...: 60 x 1.1^n until 3600 s.
  double expected = 60.0;
  int steps = 0;
  while (s.DLT < 3600.0) {
    head_without_cut(s);
    const double before = s.DLT;
    kv::end_of_step_update(g.run());
    expected = std::min(expected * 1.1, 3600.0);
    EXPECT_NEAR(s.DLT, expected, 1e-9 * expected) << "step " << steps;
    EXPECT_LE(s.DLT, 1.1 * before * (1.0 + 1e-15));
    EXPECT_LE(s.DLT, 3600.0);
    EXPECT_DOUBLE_EQ(s.DLT_LIMIT, 4000.0);
    ASSERT_LT(++steps, 100);
  }
  EXPECT_EQ(steps, 43);  // 60 x 1.1^43 is the first above 3600
  head_without_cut(s);
  kv::end_of_step_update(g.run());
  EXPECT_DOUBLE_EQ(s.DLT, 3600.0);
}

struct CandidateCase {
  const char* name;
  double limit;    // DLT_LIMIT found by the time-step control
  double minimum;  // DLT_MIN_ALLOWED
  double uncut;    // DLT_UNCUT of the step
  double dlt;      // expected next step
  double mindlt;   // expected MINDLT (60 before)
  double jdmin;    // expected JDMIN (0 before)
  friend void PrintTo(const CandidateCase& c, std::ostream* os) { *os << c.name; }
};

class Candidate : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(Candidate, IsTheScaledLimitRaisedToTheMinimumThenCappedByGrowth) {
  const CandidateCase& c = GetParam();
  LoopGrid g(std::string("eos_candidate_") + c.name);
  ModelState& s = g.state();
  s.DLT = 60.0;
  s.MINDLT = 60.0;
  s.MODEL_TIME_SECONDS = 10.5 * kDay - 60.0;  // the step ends on day 10.5
  s.DLT_LIMIT = c.limit;
  s.DLT_MIN_ALLOWED = c.minimum;
  s.DLT_UNCUT = c.uncut;
  kv::end_of_step_update(g.run());
  EXPECT_NEAR(s.DLT, c.dlt, 1e-12 * c.dlt);
  EXPECT_DOUBLE_EQ(s.MINDLT, c.mindlt);
  EXPECT_DOUBLE_EQ(s.JDMIN, c.jdmin);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Candidate,
    ::testing::Values(
        // 0.9 x 50 = 45 s, below the growth cap of 66 s and below MINDLT, which
        // takes the uncut step; JDMIN the new day.
        CandidateCase{"limited_by_a_cell", 50.0, 1.0, 60.0, 45.0, 60.0, 10.5},
        // 0.9 x 0.5 = 0.45 s raised to the minimum of 5 s.
        CandidateCase{"raised_to_minimum", 0.5, 5.0, 60.0, 5.0, 60.0, 10.5},
        // The minimum above the growth cap: the cap wins (1.1 x 2 = 2.2 s).
        CandidateCase{"growth_cap_after_minimum", 4000.0, 5.0, 2.0, 2.2, 2.0, 10.5},
        // A candidate at MINDLT or above leaves it.
        CandidateCase{"not_below_mindlt", 4000.0, 1.0, 60.0, 66.0, 60.0, 0.0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Time-step list: entry 2 from day 10.5 (1800 s at fraction 0.5), entry 3 from
// day 10.75 (900 s at fraction 0.25); the step of the case ends on `to_day`.
struct EntryCase {
  const char* name;
  int index_before;
  double from_day, to_day;
  int index_after;
  double dlt, limit;
  friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }
};

class ListEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ListEntry, ChangesOnItsDateAtMostOneEntryPerStep) {
  const EntryCase& c = GetParam();
  LoopGrid g(std::string("eos_entry_") + c.name);
  ModelState& s = g.state();
  s.TIMESTEP_LIST_DATES(2) = 10.5;
  s.TIMESTEP_LIST_MAXIMA(2) = 1800.0;
  s.TIMESTEP_LIST_FRACTIONS(2) = 0.5;
  s.TIMESTEP_LIST_DATES(3) = 10.75;
  s.TIMESTEP_LIST_MAXIMA(3) = 900.0;
  s.TIMESTEP_LIST_FRACTIONS(3) = 0.25;
  s.DLT_DATE_INDEX = c.index_before;
  s.MODEL_TIME_SECONDS = c.from_day * kDay;
  s.DLT = (c.to_day - c.from_day) * kDay;
  head_without_cut(s);
  // The step's fraction is the one fixed at the head for the whole step.
  s.STEP_DLT_FRACTION = 0.9;
  s.DLT_LIMIT = 4000.0;
  kv::end_of_step_update(g.run());
  EXPECT_DOUBLE_EQ(s.JDAY, c.to_day);
  EXPECT_EQ(s.DLT_DATE_INDEX, c.index_after);
  EXPECT_DOUBLE_EQ(s.DLT, c.dlt);
  EXPECT_DOUBLE_EQ(s.DLT_LIMIT, c.limit);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ListEntry,
    ::testing::Values(
        // Before the date: entry 1, 0.9 x 4000 = 3600 under the cap 1.1 x 3600.
        EntryCase{"before_the_date", 1, 10.25, 10.25 + 3600.0 / kDay, 1, 3600.0, 4000.0},
        // Exactly on the date: entry 2 and its maximum.
        EntryCase{"on_the_date", 1, 10.25, 10.5, 2, 1800.0, 3600.0},
        // Past both dates in one step: one entry only.
        EntryCase{"past_two_dates", 1, 10.25, 10.75, 2, 1800.0, 3600.0},
        EntryCase{"next_entry", 2, 10.5, 10.75, 3, 900.0, 3600.0},
        // The lists are full (3 of 3): the entry beyond them is never reached.
        EntryCase{"full_list", 3, 10.75, 11.0, 3, 900.0, 3600.0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A run whose end day is not after its start day takes exactly one step; an
// end day reached exactly by the second step ends the run after it.
struct RunLengthCase {
  const char* name;
  double end_day;
  int steps;
  friend void PrintTo(const RunLengthCase& c, std::ostream* os) { *os << c.name; }
};

class RunLength : public ::testing::TestWithParam<RunLengthCase> {};

TEST_P(RunLength, TheUpdateEndsTheRunOnceTheEndDayIsReached) {
  const RunLengthCase& c = GetParam();
  LoopGrid g(std::string("eos_length_") + c.name);
  ModelState& s = g.state();
  s.JDAY = 10.0;
  s.MODEL_TIME_SECONDS = 10.0 * kDay;
  s.END_TIME_DAYS = c.end_day;
  s.DLT = 3600.0;
  ASSERT_FALSE(s.END_OF_RUN);
  int steps = 0;
  while (!s.END_OF_RUN) {
    head_without_cut(s);
    ASSERT_TRUE(kv::timestep_control(g.run()));
    kv::end_of_step_update(g.run());
    ASSERT_LT(++steps, 10);
  }
  EXPECT_EQ(steps, c.steps);
  EXPECT_EQ(s.NIT, 7 + c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    EndDays, RunLength,
    ::testing::Values(RunLengthCase{"end_is_start", 10.0, 1}, RunLengthCase{"end_before_start", 9.5, 1},
                      RunLengthCase{"end_reached_exactly", (10.0 * kDay + 7200.0) / kDay, 2}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(EndOfStepUpdate, TakesTheStepStartCopiesAndMakesTheNewLevelTheOld) {
  LoopGrid g("eos_copies");
  ModelState& s = g.state();
  fill_pattern(s.Z, 0.2);
  fill_pattern(s.HORIZONTAL_VELOCITY, 0.01);
  fill_pattern(s.VERTICAL_VELOCITY, 0.001);
  fill_pattern(s.T2, 12.0);
  fill_pattern(s.VERTICAL_VISCOSITY, 0.004);
  fill_integer_pattern(s.SEGMENT_SURFACE_LAYER, 2);
  fill_pattern(s.SEGMENT_WORK_C, 20.5);
  fill_pattern(s.SURFACE_LAYER_THICKNESS, 1.3);
  fill_pattern(s.SEGMENT_WORK_D, 29.0);
  fill_pattern(s.SEGMENT_WORK_F, 31.0);
  s.CELL_SOURCE_FLOW.fill(2.0);
  s.TEMPERATURE_SOURCE_SINK.fill(3.0);

  kv::end_of_step_update(g.run());

  EXPECT_EQ(bytes_of(s.SEGMENT_RESTART_REAL_C), bytes_of(s.Z));
  EXPECT_EQ(bytes_of(s.RESTART_CELL_FIELD_1), bytes_of(s.HORIZONTAL_VELOCITY));
  EXPECT_EQ(bytes_of(s.RESTART_CELL_FIELD_2), bytes_of(s.VERTICAL_VELOCITY));
  EXPECT_EQ(bytes_of(s.TEMPERATURE), bytes_of(s.T2));
  EXPECT_EQ(bytes_of(s.RESTART_CELL_FIELD_3), bytes_of(s.VERTICAL_VISCOSITY));
  EXPECT_EQ(bytes_of(s.SEGMENT_RESTART_INT_A), bytes_of(s.SEGMENT_SURFACE_LAYER));
  EXPECT_EQ(bytes_of(s.SEGMENT_RESTART_REAL_B), bytes_of(s.SEGMENT_WORK_C));
  EXPECT_EQ(bytes_of(s.SURFACE_CELL_WORK_A), bytes_of(s.SURFACE_LAYER_THICKNESS));
  EXPECT_EQ(bytes_of(s.SURFACE_CELL_WORK_B), bytes_of(s.SEGMENT_WORK_D));
  EXPECT_EQ(bytes_of(s.SEGMENT_WORK_G), bytes_of(s.SEGMENT_WORK_F));
  EXPECT_EQ(bytes_of(s.SEGMENT_RESTART_REAL_A), bytes_of(s.SEGMENT_WORK_B));
  EXPECT_EQ(bytes_of(s.SEGMENT_WORK_E), bytes_of(s.SURFACE_FACE_THICKNESS));
  for (double q : s.CELL_SOURCE_FLOW) EXPECT_EQ(q, 0.0);
  for (double t : s.TEMPERATURE_SOURCE_SINK) EXPECT_EQ(t, 0.0);
}

TEST(EndOfStepUpdate, ARejectedNextStepRestoresWhatTheUpdateSaved) {
  LoopGrid g("eos_round_trip");
  ModelState& s = g.state();
  fill_pattern(s.Z, 0.2);
  fill_pattern(s.VERTICAL_VISCOSITY, 0.004);
  fill_pattern(s.SEGMENT_WORK_C, 20.5);
  s.HORIZONTAL_VELOCITY(3, 2) = 0.125;
  kv::end_of_step_update(g.run());
  const auto z = bytes_of(s.Z);
  const auto u = bytes_of(s.HORIZONTAL_VELOCITY);
  const auto viscosity = bytes_of(s.VERTICAL_VISCOSITY);
  const auto width = bytes_of(s.SEGMENT_WORK_C);
  const auto distance = bytes_of(s.SEGMENT_WORK_B);
  const auto face = bytes_of(s.SURFACE_FACE_THICKNESS);

  // The next step overshoots (a 60 s cell against a step of 3600 s).
  head_without_cut(s);
  s.DLT = 3600.0;
  fill_pattern(s.Z, -0.4);
  fill_pattern(s.VERTICAL_VISCOSITY, 0.04);
  fill_pattern(s.SEGMENT_WORK_C, 1.0);
  fill_pattern(s.SEGMENT_WORK_B, 5.0);
  fill_pattern(s.SURFACE_FACE_THICKNESS, 6.0);
  s.HORIZONTAL_VELOCITY.fill(0.0);
  s.HORIZONTAL_VELOCITY(2, 3) = 4.0;
  EXPECT_FALSE(kv::timestep_control(g.run()));
  EXPECT_EQ(bytes_of(s.Z), z);
  EXPECT_EQ(bytes_of(s.HORIZONTAL_VELOCITY), u);
  EXPECT_EQ(bytes_of(s.VERTICAL_VISCOSITY), viscosity);
  EXPECT_EQ(bytes_of(s.SEGMENT_WORK_C), width);
  EXPECT_EQ(bytes_of(s.SEGMENT_WORK_B), distance);
  EXPECT_EQ(bytes_of(s.SURFACE_FACE_THICKNESS), face);
}

TEST(EndOfStepUpdate, SurfaceValuesOfTheBranchAndItsBoundarySegments) {
  LoopGrid g("eos_surface");
  ModelState& s = g.state();
  s.BRANCH_COS_ANGLE(1) = 0.8;
  for (int i = 1; i <= 5; ++i) {
    s.Z(i) = 0.25 * i;
    s.SURFACE_LAYER_THICKNESS(i) = 1.0 + 0.5 * i;  // 1.5, 2.0, ..., 3.5
  }
  kv::end_of_step_update(g.run());
  const double elws[] = {99.8, 99.6, 99.4, 99.2, 99.0};  // 100 - 0.8 x 0.25 i
  const double distance[] = {1.75, 2.0, 2.25, 2.5, 2.75};  // (thickness + 2) / 2
  const double face[] = {1.75, 2.25, 2.75, 3.25, 3.5};     // mean with the next; the last its own
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NEAR(s.ELWS(i), elws[i - 1], 1e-12) << i;
    EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_B(i), distance[i - 1]) << i;
    EXPECT_DOUBLE_EQ(s.SEGMENT_RESTART_REAL_A(i), distance[i - 1]) << i;
    EXPECT_DOUBLE_EQ(s.SURFACE_FACE_THICKNESS(i), face[i - 1]) << i;
    EXPECT_DOUBLE_EQ(s.SEGMENT_WORK_E(i), face[i - 1]) << i;
  }
  EXPECT_NEAR(s.ELKT(1), 99.2, 1e-12);  // at segment 4, the downstream segment of branch 1
}

TEST(EndOfStepUpdate, InternalHeadVolumesAndClippedConcentrations) {
  LoopGrid g("eos_heads", LoopGridSizes{.branches = 2});
  ModelState& s = g.state();
  ASSERT_GE(s.CONSTITUENT_COUNT, 3);
  s.ACTIVE_CONSTITUENT_COUNT = 2;
  s.ACTIVE_CONSTITUENT_LIST(1) = 1;
  s.ACTIVE_CONSTITUENT_LIST(2) = 3;
  s.DLT = 50.0;
  s.BOTTOM_LAYER(1) = 3;   // upstream boundary segment of branch 1
  s.BOTTOM_LAYER(10) = 3;  // downstream boundary segment of branch 2
  s.UP_HEAD_INTERNAL(1) = true;
  s.DN_HEAD_INTERNAL(2) = true;
  s.UPSTREAM_LAYER_FLOW.fill(2.0);
  s.UPSTREAM_LAYER_HEAT_FLUX.fill(30.0);
  s.DOWNSTREAM_LAYER_FLOW.fill(-4.0);
  s.DOWNSTREAM_LAYER_HEAT_FLUX.fill(-60.0);
  s.UPSTREAM_LAYER_CONSTITUENT_FLUX.fill(0.5);
  s.DOWNSTREAM_LAYER_CONSTITUENT_FLUX.fill(-0.25);
  for (auto* a : {&s.UPSTREAM_LAYER_VOLUME, &s.UPSTREAM_LAYER_HEAT_VOLUME, &s.DOWNSTREAM_LAYER_VOLUME,
                  &s.DOWNSTREAM_LAYER_HEAT_VOLUME})
    a->fill(-9.0);
  s.UPSTREAM_LAYER_CONSTITUENT_VOLUME.fill(-9.0);
  s.DOWNSTREAM_LAYER_CONSTITUENT_VOLUME.fill(-9.0);
  s.CONSTITUENT_CONC_NEW.fill(-0.5);
  for (int i = 1; i <= 10; ++i) s.CONSTITUENT_CONC_NEW(3, i, 3) = 2.0;
  s.CONSTITUENT_CONC.fill(7.0);
  s.CONSTITUENT_CONC_UNCLIPPED.fill(7.0);
  s.CONSTITUENT_BOUNDARY_SOURCE_SINK.fill(7.0);

  kv::end_of_step_update(g.run());

  for (int k = 1; k <= 5; ++k) {
    const bool up = k >= 2 && k <= 3;  // KT .. KB of segment 1
    SCOPED_TRACE(k);
    // Branch 1 has the upstream head, branch 2 the downstream one.
    EXPECT_DOUBLE_EQ(s.UPSTREAM_LAYER_VOLUME(k, 1), up ? 100.0 : -9.0);
    EXPECT_DOUBLE_EQ(s.UPSTREAM_LAYER_HEAT_VOLUME(k, 1), up ? 1500.0 : -9.0);
    EXPECT_DOUBLE_EQ(s.UPSTREAM_LAYER_VOLUME(k, 2), -9.0);
    EXPECT_DOUBLE_EQ(s.DOWNSTREAM_LAYER_VOLUME(k, 2), up ? -200.0 : -9.0);
    EXPECT_DOUBLE_EQ(s.DOWNSTREAM_LAYER_HEAT_VOLUME(k, 2), up ? -3000.0 : -9.0);
    EXPECT_DOUBLE_EQ(s.DOWNSTREAM_LAYER_VOLUME(k, 1), -9.0);
    for (int c : {1, 3}) {
      EXPECT_DOUBLE_EQ(s.UPSTREAM_LAYER_CONSTITUENT_VOLUME(k, c, 1), up ? 25.0 : -9.0);
      EXPECT_DOUBLE_EQ(s.DOWNSTREAM_LAYER_CONSTITUENT_VOLUME(k, c, 2), up ? -12.5 : -9.0);
    }
    EXPECT_DOUBLE_EQ(s.UPSTREAM_LAYER_CONSTITUENT_VOLUME(k, 2, 1), -9.0);  // not active
  }

  for (int i = 1; i <= 10; ++i) {
    const int kb = (i == 1 || i == 10) ? 3 : 4;
    for (int k = 1; k <= 5; ++k) {
      const bool cell = k >= 2 && k <= kb;
      SCOPED_TRACE(std::to_string(k) + "," + std::to_string(i));
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_CONC_UNCLIPPED(k, i, 1), cell ? -0.5 : 7.0);
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_CONC(k, i, 1), cell ? 0.0 : 7.0);
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, 1), cell ? 0.0 : 7.0);
      const double c3 = k == 3 ? 2.0 : -0.5;
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_CONC_UNCLIPPED(k, i, 3), cell ? c3 : 7.0);
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_CONC(k, i, 3), cell ? std::max(0.0, c3) : 7.0);
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_CONC(k, i, 2), 7.0);  // not active
    }
  }
}

TEST(EndOfStepUpdate, AdvancesTheClockAndTheAverageStep) {
  LoopGrid g("eos_clock");
  ModelState& s = g.state();
  s.START_TIME_DAYS = 10.0;
  s.MODEL_TIME_SECONDS = 10.0 * kDay + 6000.0;
  s.NIT = 4;
  s.DLT = 1200.0;
  s.WATERBODY_SAVED_VALUE(1) = 500.0;
  kv::end_of_step_update(g.run());
  EXPECT_EQ(s.NIT, 5);
  EXPECT_DOUBLE_EQ(s.MODEL_TIME_SECONDS, 871200.0);
  EXPECT_DOUBLE_EQ(s.WATERBODY_SAVED_VALUE(1), 1700.0);
  EXPECT_DOUBLE_EQ(s.JDAY, 871200.0 / kDay);
  EXPECT_DOUBLE_EQ(s.ELTMJD, 871200.0 / kDay - 10.0);
  EXPECT_DOUBLE_EQ(s.DLTAV, 1440.0);  // 7200 s over 5 steps
  EXPECT_FALSE(s.END_OF_RUN);
}

TEST(EndOfStepUpdate, ADayBoundaryAdvancesTheDayNumberAndTheCalendar) {
  LoopGrid g("eos_day");
  ModelState& s = g.state();
  s.YEAR = 2026;
  s.DAY_NUMBER = 10;
  s.NEXT_WHOLE_DAY = 11;
  s.GDAY = 10;  // as the calendar left it
  s.MODEL_TIME_SECONDS = 11.0 * kDay - 600.0;
  s.DLT = 1200.0;  // ends on day 11 + 600 s
  kv::end_of_step_update(g.run());
  EXPECT_EQ(s.DAY_NUMBER, 11);
  EXPECT_EQ(s.NEXT_WHOLE_DAY, 12);
  EXPECT_EQ(s.GDAY, 11);
  EXPECT_EQ(s.GDAY_TEXT.view(), " 11");  // the day of the new JDAY
  EXPECT_EQ(s.MONTH_NAME.view(), "  January");
  // Within the day nothing advances.
  kv::end_of_step_update(g.run());
  EXPECT_EQ(s.DAY_NUMBER, 11);
  EXPECT_EQ(s.NEXT_WHOLE_DAY, 12);
  EXPECT_EQ(s.GDAY_TEXT.view(), " 11");
}

struct WinterCase {
  int day_after;  // DAY_NUMBER after the step's advance
  bool before, after;
};

TEST(EndOfStepUpdate, WinterPeriodTurnsOnlyBeyondItsBounds) {
  const WinterCase cases[] = {{39, true, false}, {40, true, true},    {40, false, false},
                              {300, true, true}, {300, false, false}, {301, false, true}};
  for (const WinterCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.day_after) + (c.before ? " winter" : " not winter"));
    LoopGrid g("eos_winter");
    ModelState& s = g.state();
    s.YEAR = 2026;
    s.DAY_NUMBER = c.day_after - 1;
    s.NEXT_WHOLE_DAY = 11;
    s.MODEL_TIME_SECONDS = 11.0 * kDay - 50.0;
    s.WINTER_PERIOD = c.before;
    kv::end_of_step_update(g.run());
    EXPECT_EQ(s.DAY_NUMBER, c.day_after);
    EXPECT_EQ(s.WINTER_PERIOD, c.after);
  }
}

TEST(EndOfStepUpdate, KineticsRunInTheStepAfterEveryIntervalOfSteps) {
  LoopGrid g("eos_kinetics");
  ModelState& s = g.state();
  s.CONSTITUENTS_ON = true;
  s.CONSTITUENT_UPDATE_INTERVAL = 5;
  s.NIT = 0;
  std::vector<bool> updates;
  for (int n = 1; n <= 11; ++n) {
    kv::end_of_step_update(g.run());
    updates.push_back(s.KINETICS_UPDATE);
  }
  EXPECT_EQ(updates, (std::vector<bool>{false, false, false, false, true, false, false, false, false, true, false}));
  // Without constituents the switch keeps its start-up value.
  s.CONSTITUENTS_ON = false;
  s.KINETICS_UPDATE = true;
  kv::end_of_step_update(g.run());
  EXPECT_TRUE(s.KINETICS_UPDATE);
}

// ---- balances ---------------------------------------------------------------

TEST(BalanceAccumulation, WaterBalanceWarnsOnceAboveAThousandCubicMetres) {
  LoopGrid g("bal_volume");
  ModelState& s = g.state();
  s.VOLUME_BALANCE_ON(1) = true;
  s.FIRST_BALANCE_PENDING = true;
  s.BRANCH_SURFACE_VOLUME_CHANGE(1) = 5000.0;
  s.VOLUME_INFLOW(1) = 3000.0;
  s.VOLUME_OUTFLOW(1) = -500.0;
  kv::balance_accumulation(g.run());
  EXPECT_DOUBLE_EQ(s.VOLSBR(1), 5000.0);
  EXPECT_DOUBLE_EQ(s.VOLTBR(1), 2500.0);
  EXPECT_DOUBLE_EQ(s.VOLSR(1), 5000.0);
  EXPECT_DOUBLE_EQ(s.VOLTR(1), 2500.0);
  EXPECT_DOUBLE_EQ(s.WATERBODY_STEP_VALUE_A(1), 3000.0);
  EXPECT_DOUBLE_EQ(s.WATERBODY_STEP_VALUE_B(1), 500.0);
  EXPECT_DOUBLE_EQ(s.WATERBODY_VOLUME_BALANCE_A(1), -50.0);
  EXPECT_TRUE(s.WARNING_WRITTEN);
  EXPECT_FALSE(s.FIRST_BALANCE_PENDING);
  const Lines warning = {"Computational warning at Julian day = 10.250", "spatial change  = 0.50000000E+04 m^3",
                         "temporal change = 0.25000000E+04 m^3", "volume error    = 0.25000000E+04 m^3"};
  EXPECT_EQ(g.lines("kv.wrn"), warning);

  // The next step sums the change on; the warning is not written again.
  kv::balance_accumulation(g.run());
  EXPECT_DOUBLE_EQ(s.VOLSBR(1), 10000.0);
  EXPECT_DOUBLE_EQ(s.VOLSR(1), 10000.0);  // cleared, then the branch's sum
  EXPECT_DOUBLE_EQ(s.WATERBODY_STEP_VALUE_A(1), 3000.0);
  EXPECT_EQ(g.lines("kv.wrn"), warning);
}

TEST(BalanceAccumulation, NineFlowVolumesMakeTheTemporalSum) {
  LoopGrid g("bal_nine");
  ModelState& s = g.state();
  s.VOLUME_BALANCE_ON(1) = true;
  s.FIRST_BALANCE_PENDING = true;
  // Powers of two, so that a term left out or counted twice shows.
  s.VOLUME_PRECIPITATION(1) = 1.0;
  s.VOLEV(1) = -2.0;
  s.VOLUME_TRIBUTARIES(1) = 4.0;
  s.VOLUME_DISTRIBUTED_TRIBUTARY(1) = 8.0;
  s.VOLUME_WITHDRAWALS(1) = -16.0;
  s.VOLUME_UPSTREAM_HEAD(1) = 32.0;
  s.VOLUME_DOWNSTREAM_HEAD(1) = 64.0;
  s.VOLUME_INFLOW(1) = 128.0;
  s.VOLUME_OUTFLOW(1) = -256.0;
  s.BRANCH_SURFACE_VOLUME_CHANGE(1) = -37.0;  // equal to the flows: no warning
  kv::balance_accumulation(g.run());
  EXPECT_DOUBLE_EQ(s.VOLTBR(1), -37.0);
  EXPECT_DOUBLE_EQ(s.WATERBODY_STEP_VALUE_A(1), 141.0);  // inflow, tributaries, distributed, precipitation
  EXPECT_DOUBLE_EQ(s.WATERBODY_STEP_VALUE_B(1), 274.0);  // less evaporation, withdrawals, outflow
  EXPECT_FALSE(s.WARNING_WRITTEN);
  EXPECT_TRUE(s.FIRST_BALANCE_PENDING);
  EXPECT_TRUE(g.lines("kv.wrn").empty());
}

TEST(BalanceAccumulation, SwitchedOffBalancesAreLeftAlone) {
  LoopGrid g("bal_off");
  ModelState& s = g.state();
  s.FIRST_BALANCE_PENDING = true;
  s.BRANCH_SURFACE_VOLUME_CHANGE(1) = 5000.0;
  s.WATERBODY_VOLUME_BALANCE_A(1) = 12.5;
  s.ETR(1) = 3.0;
  s.MASS_BALANCE_SPATIAL.fill(4.0);
  s.VOLSR(1) = 8.0;
  kv::balance_accumulation(g.run());
  EXPECT_DOUBLE_EQ(s.VOLSBR(1), 0.0);
  EXPECT_DOUBLE_EQ(s.VOLSR(1), 0.0);  // cleared every step
  EXPECT_DOUBLE_EQ(s.WATERBODY_VOLUME_BALANCE_A(1), 12.5);
  EXPECT_DOUBLE_EQ(s.ETR(1), 3.0);
  for (double m : s.MASS_BALANCE_SPATIAL) EXPECT_DOUBLE_EQ(m, 4.0);
  EXPECT_TRUE(g.lines("kv.wrn").empty());
}

TEST(BalanceAccumulation, EnergyBalanceOfTheBranch) {
  LoopGrid g("bal_energy");
  ModelState& s = g.state();
  s.ENERGY_BALANCE_ON(1) = true;
  double term = 1.0;
  for (auto* a : {&s.HEAT_EVAPORATION, &s.HEAT_PRECIPITATION, &s.HEAT_TRIBUTARIES, &s.HEAT_DISTRIBUTED_TRIBUTARY,
                  &s.HEAT_WITHDRAWALS, &s.HEAT_UPSTREAM_HEAD, &s.HEAT_DOWNSTREAM_HEAD, &s.HEAT_INFLOW,
                  &s.HEAT_OUTFLOW, &s.HEAT_SURFACE_EXCHANGE, &s.HEAT_SURFACE_TERM_B, &s.HEAT_ICE,
                  &s.BRANCH_REAL_RESTART_A}) {
    (*a)(1) = term;
    term *= 2.0;
  }
  s.T2.fill(10.0);
  s.ETR(1) = 99.0;
  kv::balance_accumulation(g.run());
  EXPECT_DOUBLE_EQ(s.ETBR(1), 8191.0);
  // Three segments of 120 m x (10 deg x 30 m^2 at the surface + 10 deg x 40 m^2 x 2 below).
  EXPECT_DOUBLE_EQ(s.ESBR(1), 396000.0);
  EXPECT_DOUBLE_EQ(s.ETR(1), 8191.0);
  EXPECT_DOUBLE_EQ(s.ESR(1), 396000.0);
}

// The balance alone sums the masses; in the time loop's order the balance
// leaves them to the end of step, which sums them from the concentrations,
// sources and step before it updates them.
TEST(BalanceAccumulation, MassBalanceOfEveryActiveConstituent) {
  for (const bool in_time_loop : {false, true}) {
    SCOPED_TRACE(in_time_loop ? "balance, then end of step" : "balance alone");
    LoopGrid g("bal_mass");
    ModelState& s = g.state();
    s.MASS_BALANCE_ON(1) = true;
    s.ACTIVE_CONSTITUENT_COUNT = 1;
    s.ACTIVE_CONSTITUENT_LIST(1) = 2;
    s.DLT = 100.0;
    s.CONSTITUENT_CONC_NEW.fill(2.0);
    s.CONSTITUENT_SS.fill(0.001);
    s.CONSTITUENT_BOUNDARY_SOURCE_SINK.fill(0.5);
    s.MASS_BALANCE_SPATIAL.fill(999.0);
    s.MASS_BALANCE_TEMPORAL.fill(100.0);
    s.MASS_SUMS_AT_END_OF_STEP = in_time_loop;
    kv::balance_accumulation(g.run());
    if (in_time_loop) {
      EXPECT_DOUBLE_EQ(s.MASS_BALANCE_SPATIAL(2, 1), 999.0);
      head_without_cut(s);
      kv::end_of_step_update(g.run());
      EXPECT_FALSE(s.MASS_SUMS_AT_END_OF_STEP);
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_BOUNDARY_SOURCE_SINK(2, 3, 2), 0.0);
    }
    // Volumes: 120 x 30 = 3600 m^3 at the surface, 120 x 40 = 4800 m^3 in each
    // of the two cells below, three segments (not the boundary segments).
    EXPECT_DOUBLE_EQ(s.MASS_BALANCE_SPATIAL(2, 1), 3.0 * 2.0 * (3600.0 + 9600.0));
    // (0.001 x V + 0.5) x 100 per cell: 410 + 2 x 530 per segment.
    EXPECT_NEAR(s.MASS_BALANCE_TEMPORAL(2, 1), 100.0 + 3.0 * 1470.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.MASS_BALANCE_SPATIAL(1, 1), 999.0);  // not active
    EXPECT_DOUBLE_EQ(s.MASS_BALANCE_TEMPORAL(1, 1), 100.0);
  }
}

TEST(BalanceAccumulation, ConnectionSegmentFollowsTheReceivingBranch) {
  LoopGrid g("bal_connection", LoopGridSizes{.branches = 3});
  ModelState& s = g.state();
  // Branch 1 ends in a head at segment 8 of branch 2 (segments 7..9), whose
  // first active segment is now 9; branch 3's head at 12 lies at the first
  // active segment 12 of the branch that holds it, not upstream of it; a head
  // in no branch's range (a boundary segment) changes nothing.
  s.CUS(2) = 9;
  s.DN_HEAD_SEGMENT(1) = 8;
  s.DN_CONNECTION_SEGMENT(1) = 8;
  s.DN_HEAD_SEGMENT(3) = 12;
  s.DN_CONNECTION_SEGMENT(3) = 13;
  s.DN_HEAD_SEGMENT(2) = 15;
  s.DN_CONNECTION_SEGMENT(2) = 15;
  kv::balance_accumulation(g.run());
  EXPECT_EQ(s.DN_CONNECTION_SEGMENT(1), 9);
  EXPECT_EQ(s.DN_CONNECTION_SEGMENT(3), 13);
  EXPECT_EQ(s.DN_CONNECTION_SEGMENT(2), 15);
  EXPECT_EQ(s.JOIN_BRANCH_INDEX, 3);  // the last search that found a branch
}

}  // namespace
