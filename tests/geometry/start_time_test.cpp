// Branch orientation, the start time and the start of the output schedules:
// a fresh run sets the clock and moves every per-waterbody and whole-model
// date before the start day up to it (not the withdrawal-output dates); a
// continued run keeps what the restart file restored; both get the list tails
// and the values that follow from the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "run/stages.hpp"
#include "io/errors.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace {

using kv::Index;
using kv::ModelState;

constexpr double kEndDay = 400.0;  // so the list tails read 401
constexpr double kTail = 401.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Two waterbodies, four branches, date lists of 4 entries; time-step lists
// with two entries (3600 s at fraction 0.9, 1800 s at fraction 0.5). Every
// output switch is left blank (off).
std::unique_ptr<kv::Run> make_run(bool restart_in, int waterbodies = 2) {
  auto run = kvtest::sized_run(
      {.waterbodies = waterbodies, .branches = 4, .segments = 12, .layers = 5, .date_list = 4});
  ModelState& s = run->state;
  s.RESTART_IN = restart_in;
  s.START_TIME_DAYS = 90.0;
  s.END_TIME_DAYS = kEndDay;
  s.DLT_DATE_COUNT = 2;
  s.TIMESTEP_LIST_DATES(1) = 0.0;
  s.TIMESTEP_LIST_DATES(2) = 200.0;
  s.TIMESTEP_LIST_MAXIMA(1) = 3600.0;
  s.TIMESTEP_LIST_MAXIMA(2) = 1800.0;
  s.TIMESTEP_LIST_FRACTIONS(1) = 0.9;
  s.TIMESTEP_LIST_FRACTIONS(2) = 0.5;
  return run;
}

// The seven per-waterbody date lists with their counts, indices and next days.
struct Schedule {
  const char* name;
  kv::Array<kv::real, 2> ModelState::*dates;
  kv::Array<kv::integer, 1> ModelState::*count;
  kv::Array<kv::integer, 1> ModelState::*index;
  kv::Array<kv::real, 1> ModelState::*next;
};
const Schedule kSchedules[] = {
    {"snapshot", &ModelState::SNAPSHOT_DATES, &ModelState::SNAPSHOT_DATE_COUNT, &ModelState::SNAPSHOT_DATE_INDEX,
     &ModelState::SNAPSHOT_NEXT_DATE},
    {"profile", &ModelState::PROFILE_DATES, &ModelState::PROFILE_DATE_COUNT, &ModelState::PROFILE_DATE_INDEX,
     &ModelState::PROFILE_NEXT_DATE},
    {"spreadsheet", &ModelState::SPREADSHEET_DATES, &ModelState::SPREADSHEET_DATE_COUNT,
     &ModelState::SPREADSHEET_DATE_INDEX, &ModelState::SPREADSHEET_NEXT_DATE},
    {"contour", &ModelState::CONTOUR_DATES, &ModelState::CONTOUR_DATE_COUNT, &ModelState::CONTOUR_DATE_INDEX,
     &ModelState::CONTOUR_NEXT_DATE},
    {"vector", &ModelState::PLOT_DATES, &ModelState::VECTOR_DATE_COUNT, &ModelState::VECTOR_DATE_INDEX,
     &ModelState::VECTOR_NEXT_DATE},
    {"screen", &ModelState::SCREEN_OUTPUT_DATES, &ModelState::SCREEN_DATE_COUNT, &ModelState::SCREEN_DATE_INDEX,
     &ModelState::SCREEN_NEXT_DATE},
    {"grid", &ModelState::GRID_TEXT_DATES, &ModelState::GRID_TEXT_DATE_COUNT, &ModelState::GRID_TEXT_DATE_INDEX,
     &ModelState::GRID_TEXT_NEXT_DATE},
};

void set_column(ModelState& s, const Schedule& o, Index jw, const std::vector<double>& list, int count) {
  for (Index j = 1; j <= 4; ++j) (s.*o.dates)(j, jw) = list[static_cast<std::size_t>(j - 1)];
  (s.*o.count)(jw) = count;
}

// Equal, NaN matching NaN.
void expect_same(double actual, double expected, const std::string& what) {
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
  else
    EXPECT_DOUBLE_EQ(actual, expected) << what;
}

// ---------------------------------------------------------------------------
// Branch orientation, on fresh and continued runs alike.

TEST(StartTime, BranchAngleSineAndCosineFromTheSlope) {
  struct Slope {
    double slope, angle, sine, cosine;  // atan, slope / sqrt(1 + slope^2), 1 / sqrt(1 + slope^2)
  };
  const Slope slopes[] = {
      {0.0, 0.0, 0.0, 1.0},
      {0.001, 0.000999999666666867, 0.000999999500000375, 0.999999500000375},
      {-0.5, -0.463647609000806, -0.447213595499958, 0.894427190999916},
      {1.0, 0.785398163397448, 0.707106781186548, 0.707106781186548},
  };
  for (bool restart_in : {false, true}) {
    SCOPED_TRACE(restart_in ? "continued run" : "fresh run");
    auto run = make_run(restart_in);
    ModelState& s = run->state;
    s.DLT_DATE_INDEX = 1;
    for (Index jb = 1; jb <= 4; ++jb) s.BRANCH_SLOPE(jb) = slopes[jb - 1].slope;
    kv::start_time_setup(*run);
    for (Index jb = 1; jb <= 4; ++jb) {
      SCOPED_TRACE("slope " + std::to_string(slopes[jb - 1].slope));
      EXPECT_NEAR(s.BRANCH_ANGLE(jb), slopes[jb - 1].angle, 1e-14);
      EXPECT_NEAR(s.BRANCH_SIN_ANGLE(jb), slopes[jb - 1].sine, 1e-14);
      EXPECT_NEAR(s.BRANCH_COS_ANGLE(jb), slopes[jb - 1].cosine, 1e-14);
    }
    EXPECT_EQ(s.BRANCH_SIN_ANGLE(1), 0.0);
    EXPECT_EQ(s.BRANCH_COS_ANGLE(1), 1.0);
  }
}

// ---------------------------------------------------------------------------
// The clock of a fresh run.

TEST(StartTime, FreshRunClockStepAndCountersFromTheStartDay) {
  struct ClockCase {
    double start;
    int day, next_whole_day;
    double seconds;  // start x 86400
  };
  const ClockCase cases[] = {
      {90.5, 90, 91, 7819200.0},
      {1.0, 1, 2, 86400.0},
      {-0.5, 0, 1, -43200.0},  // truncated toward zero, not down
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE("start day " + std::to_string(c.start));
    auto run = make_run(false);
    ModelState& s = run->state;
    s.START_TIME_DAYS = c.start;
    // Values a fresh run must replace.
    s.NIT = 7;
    s.NV = 3;
    s.DLT_DATE_INDEX = 2;
    s.TIME_SERIES_DATE_INDEX = 5;
    s.WITHDRAWAL_OUTPUT_DATE_INDEX = 5;
    s.RESTART_DATE_INDEX = 5;
    for (const Schedule& o : kSchedules) (s.*o.index).fill(5);
    kv::start_time_setup(*run);

    EXPECT_DOUBLE_EQ(s.JDAY, c.start);
    EXPECT_EQ(s.DAY_NUMBER, c.day);
    EXPECT_EQ(s.NEXT_WHOLE_DAY, c.next_whole_day);
    EXPECT_DOUBLE_EQ(s.MODEL_TIME_SECONDS, c.seconds);
    EXPECT_DOUBLE_EQ(s.NEXT_INPUT_DAY, c.start);
    EXPECT_DOUBLE_EQ(s.DLT, 3600.0);
    EXPECT_DOUBLE_EQ(s.DLT_UNCUT, 3600.0);
    EXPECT_DOUBLE_EQ(s.MINDLT, 3600.0);
    EXPECT_DOUBLE_EQ(s.DLT_LIMIT, 4000.0);  // 3600 / 0.9
    EXPECT_EQ(s.NIT, 0);
    EXPECT_EQ(s.NV, 0);
    EXPECT_EQ(s.DLT_DATE_INDEX, 1);
    EXPECT_EQ(s.TIME_SERIES_DATE_INDEX, 1);
    EXPECT_EQ(s.WITHDRAWAL_OUTPUT_DATE_INDEX, 1);
    EXPECT_EQ(s.RESTART_DATE_INDEX, 1);
    for (const Schedule& o : kSchedules)
      for (Index jw = 1; jw <= 2; ++jw) EXPECT_EQ((s.*o.index)(jw), 1) << o.name << ", waterbody " << jw;
  }
}

// The accumulation time of the kinetic-flux output, by which the first grid
// output divides the fluxes summed since the start, starts at 0 (not at the
// start day in seconds); a continued run keeps the restored value.
TEST(StartTime, WaterbodySavedValueStartsAtZeroOnAFreshRun) {
  auto fresh = make_run(false);
  fresh->state.START_TIME_DAYS = 90.5;
  fresh->state.WATERBODY_SAVED_VALUE(1) = 123.0;
  fresh->state.WATERBODY_SAVED_VALUE(2) = 7819200.0;
  kv::start_time_setup(*fresh);
  EXPECT_EQ(fresh->state.WATERBODY_SAVED_VALUE(1), 0.0);
  EXPECT_EQ(fresh->state.WATERBODY_SAVED_VALUE(2), 0.0);

  auto continued = make_run(true);
  continued->state.DLT_DATE_INDEX = 1;
  continued->state.WATERBODY_SAVED_VALUE(1) = 5400.0;
  continued->state.WATERBODY_SAVED_VALUE(2) = 900.0;
  kv::start_time_setup(*continued);
  EXPECT_EQ(continued->state.WATERBODY_SAVED_VALUE(1), 5400.0);
  EXPECT_EQ(continued->state.WATERBODY_SAVED_VALUE(2), 900.0);
}

// ---------------------------------------------------------------------------
// The per-waterbody output schedules of a fresh run.

struct ListCase {
  const char* name;
  double start;
  std::vector<double> list;  // entries 1-4 as the control input leaves them
  int count;
  std::vector<double> after;  // entries 1-4 after the stage (tails included)
  double next;
};

// Each case is given to all seven lists of waterbody 1 at once; waterbody 2
// keeps a list after the start day of every case, which nothing may change.
TEST(StartTime, DatesBeforeTheStartDayAreMovedUpToIt) {
  const ListCase cases[] = {
      {"dates before the start moved up", 100, {90, 95, 120, 0}, 3, {100, 100, 120, kTail}, 100},
      {"a date equal to the start stays", 100, {100, 130, 0, 0}, 2, {100, 130, kTail, kTail}, 100},
      {"dates after the start unchanged, order kept", 100, {150, 120, 0, 0}, 2, {150, 120, kTail, kTail}, 150},
      {"no dates: entry 1 is moved up to the start", 100, {0, 0, 0, 0}, 0, {kTail, kTail, kTail, kTail}, 100},
      {"no dates, start day 0", 0, {0, 0, 0, 0}, 0, {kTail, kTail, kTail, kTail}, 0},
      {"no dates, start day below 0", -3, {0, 0, 0, 0}, 0, {kTail, kTail, kTail, kTail}, 0},
      {"a date that is no number stays", 100, {kNaN, 90, 0, 0}, 2, {kNaN, 100, kTail, kTail}, kNaN},
      {"a full list has no tail", 100, {110, 99.5, 130, 140}, 4, {110, 100, 130, 140}, 110},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = make_run(false);
    ModelState& s = run->state;
    s.START_TIME_DAYS = c.start;
    for (const Schedule& o : kSchedules) {
      set_column(s, o, 1, c.list, c.count);
      set_column(s, o, 2, {500, 600, 0, 0}, 2);
    }
    kv::start_time_setup(*run);
    for (const Schedule& o : kSchedules) {
      SCOPED_TRACE(o.name);
      for (Index j = 1; j <= 4; ++j) {
        expect_same((s.*o.dates)(j, 1), c.after[static_cast<std::size_t>(j - 1)], "entry " + std::to_string(j));
        EXPECT_DOUBLE_EQ((s.*o.dates)(j, 2), (j <= 2 ? 400.0 + 100.0 * static_cast<double>(j) : kTail));
      }
      expect_same((s.*o.next)(1), c.next, "next day");
      EXPECT_DOUBLE_EQ((s.*o.next)(2), 500.0);
    }
  }
}

// Each output takes its next day from its own list; the vector output's list
// is PLOT_DATES. The counts differ, so each list gets its own tail.
TEST(StartTime, EachOutputTakesItsNextDayFromItsOwnList) {
  auto run = make_run(false);
  ModelState& s = run->state;
  s.START_TIME_DAYS = 100.0;
  int n = 0;
  for (const Schedule& o : kSchedules) {
    ++n;
    // List n: 100 + n, then 50 (moved up), then 300 + n; count n % 4.
    set_column(s, o, 1, {100.0 + n, 50.0, 300.0 + n, 0.0}, n % 4);
    set_column(s, o, 2, {10.0 * n, 0, 0, 0}, 1);
  }
  kv::start_time_setup(*run);
  n = 0;
  for (const Schedule& o : kSchedules) {
    ++n;
    SCOPED_TRACE(o.name);
    const int count = n % 4;
    const double raised[] = {100.0 + n, 100.0, 300.0 + n, 100.0};
    for (Index j = 1; j <= 4; ++j)
      EXPECT_DOUBLE_EQ((s.*o.dates)(j, 1), j <= count ? raised[j - 1] : kTail) << "entry " << j;
    EXPECT_DOUBLE_EQ((s.*o.next)(1), 100.0 + n);
    EXPECT_DOUBLE_EQ((s.*o.next)(2), 100.0);  // 10 n lies before the start
  }
}

// ---------------------------------------------------------------------------
// The whole-model schedules and the list tails.

TEST(StartTime, WholeModelSchedulesOfAFreshRun) {
  auto run = make_run(false);
  ModelState& s = run->state;
  s.START_TIME_DAYS = 90.0;
  const double ts[] = {50, 100, 150, 0};
  const double restart[] = {80, 0, 0, 0};
  const double withdrawal[] = {50, 120, 0, 0};
  for (Index j = 1; j <= 4; ++j) {
    s.TIME_SERIES_DATES(j) = ts[j - 1];
    s.RESTART_DATES(j) = restart[j - 1];
    s.WITHDRAWAL_OUTPUT_DATES(j) = withdrawal[j - 1];
  }
  s.TIME_SERIES_DATE_COUNT = 3;
  s.RESTART_DATE_COUNT = 1;
  s.WITHDRAWAL_OUTPUT_DATE_COUNT = 2;
  s.DLT_DATE_COUNT = 1;
  kv::start_time_setup(*run);

  const double ts_after[] = {90, 100, 150, kTail};
  const double restart_after[] = {90, kTail, kTail, kTail};
  const double withdrawal_after[] = {50, 120, kTail, kTail};  // not moved up
  const double step_dates_after[] = {0, kTail, kTail, kTail};  // not moved up either
  for (Index j = 1; j <= 4; ++j) {
    SCOPED_TRACE("entry " + std::to_string(j));
    EXPECT_DOUBLE_EQ(s.TIME_SERIES_DATES(j), ts_after[j - 1]);
    EXPECT_DOUBLE_EQ(s.RESTART_DATES(j), restart_after[j - 1]);
    EXPECT_DOUBLE_EQ(s.WITHDRAWAL_OUTPUT_DATES(j), withdrawal_after[j - 1]);
    EXPECT_DOUBLE_EQ(s.TIMESTEP_LIST_DATES(j), step_dates_after[j - 1]);
  }
  EXPECT_DOUBLE_EQ(s.NEXT_TIME_SERIES_DAY, 90.0);
  EXPECT_DOUBLE_EQ(s.NEXT_RESTART_DAY, 90.0);
  // Before the start day: the withdrawal outputs are due at every step until
  // their next day catches up.
  EXPECT_DOUBLE_EQ(s.NEXT_WITHDRAWAL_OUTPUT_DAY, 50.0);
}

// ---------------------------------------------------------------------------
// A continued run.

TEST(StartTime, ContinuedRunKeepsTheRestoredClockAndSchedules) {
  auto run = make_run(true);
  ModelState& s = run->state;
  s.START_TIME_DAYS = 90.0;
  // As the restart file leaves them.
  s.JDAY = 95.25;
  s.DAY_NUMBER = 95;
  s.MODEL_TIME_SECONDS = 95.25 * 86400.0;
  s.DLT = 600.0;
  s.DLT_UNCUT = 700.0;
  s.MINDLT = 300.0;
  s.NIT = 812;
  s.NV = 4;
  s.DLT_DATE_INDEX = 2;
  s.TIME_SERIES_DATE_INDEX = 2;
  s.RESTART_DATE_INDEX = 3;
  s.NEXT_TIME_SERIES_DAY = 96.0;
  s.NEXT_RESTART_DAY = 97.0;
  s.WITHDRAWAL_OUTPUT_DATE_INDEX = 3;
  s.NEXT_WITHDRAWAL_OUTPUT_DAY = 77.0;
  s.TIME_SERIES_DATES(1) = 50.0;
  s.TIME_SERIES_DATE_COUNT = 1;
  for (const Schedule& o : kSchedules) {
    set_column(s, o, 1, {60, 95, 99, 0}, 3);
    set_column(s, o, 2, {10, 0, 0, 0}, 1);
    (s.*o.index)(1) = 2;
    (s.*o.next)(1) = 95.0;
    (s.*o.next)(2) = 10.0;
  }
  kv::start_time_setup(*run);

  EXPECT_DOUBLE_EQ(s.JDAY, 95.25);
  EXPECT_EQ(s.DAY_NUMBER, 95);
  EXPECT_DOUBLE_EQ(s.MODEL_TIME_SECONDS, 95.25 * 86400.0);
  EXPECT_DOUBLE_EQ(s.DLT, 600.0);
  EXPECT_DOUBLE_EQ(s.DLT_UNCUT, 700.0);
  EXPECT_DOUBLE_EQ(s.MINDLT, 300.0);
  EXPECT_EQ(s.NIT, 812);
  EXPECT_EQ(s.NV, 4);
  EXPECT_EQ(s.DLT_DATE_INDEX, 2);
  EXPECT_EQ(s.TIME_SERIES_DATE_INDEX, 2);
  EXPECT_EQ(s.RESTART_DATE_INDEX, 3);
  EXPECT_DOUBLE_EQ(s.NEXT_TIME_SERIES_DAY, 96.0);
  EXPECT_DOUBLE_EQ(s.NEXT_RESTART_DAY, 97.0);
  EXPECT_EQ(s.WITHDRAWAL_OUTPUT_DATE_INDEX, 3);
  EXPECT_DOUBLE_EQ(s.NEXT_WITHDRAWAL_OUTPUT_DAY, 77.0);
  // Lists as read (no moving up), tails filled.
  EXPECT_DOUBLE_EQ(s.TIME_SERIES_DATES(1), 50.0);
  EXPECT_DOUBLE_EQ(s.TIME_SERIES_DATES(2), kTail);
  EXPECT_DOUBLE_EQ(s.TIMESTEP_LIST_DATES(3), kTail);
  for (const Schedule& o : kSchedules) {
    SCOPED_TRACE(o.name);
    EXPECT_DOUBLE_EQ((s.*o.dates)(1, 1), 60.0);
    EXPECT_DOUBLE_EQ((s.*o.dates)(4, 1), kTail);
    EXPECT_DOUBLE_EQ((s.*o.dates)(1, 2), 10.0);
    EXPECT_DOUBLE_EQ((s.*o.dates)(2, 2), kTail);
    EXPECT_EQ((s.*o.index)(1), 2);
    EXPECT_DOUBLE_EQ((s.*o.next)(1), 95.0);
    EXPECT_DOUBLE_EQ((s.*o.next)(2), 10.0);
  }
  // From the restored clock.
  EXPECT_DOUBLE_EQ(s.NEXT_INPUT_DAY, 95.25);
  EXPECT_EQ(s.NEXT_WHOLE_DAY, 96);
  EXPECT_DOUBLE_EQ(s.DLT_LIMIT, 3600.0);  // entry 2: 1800 / 0.5
}

TEST(StartTime, NoWaterbodiesLeavesOnlyTheWholeModelValues) {
  auto run = make_run(false, 0);
  ModelState& s = run->state;
  s.START_TIME_DAYS = 12.0;
  s.TIME_SERIES_DATES(1) = 3.0;
  s.TIME_SERIES_DATE_COUNT = 1;
  kv::start_time_setup(*run);
  EXPECT_DOUBLE_EQ(s.JDAY, 12.0);
  EXPECT_DOUBLE_EQ(s.NEXT_TIME_SERIES_DAY, 12.0);
  EXPECT_DOUBLE_EQ(s.TIME_SERIES_DATES(2), kTail);
}

// The stage ends by placing the hydraulic devices, once, on every start: a
// spillway standing at the last segment of branch 2 belongs to branch 2 and
// waterbody 1 and makes one more outlet structure possible there.
TEST(StartTime, TheStageEndsByPlacingTheDevicesOnce) {
  for (bool restart_in : {false, true}) {
    SCOPED_TRACE(restart_in ? "continued run" : "fresh run");
    auto run = kvtest::sized_run({.waterbodies = 2,
                                   .branches = 4,
                                   .segments = 16,
                                   .layers = 5,
                                   .structures = 2,
                                   .spillways = 1,
                                   .date_list = 2});
    ModelState& s = run->state;
    s.RESTART_IN = restart_in;
    s.DLT_DATE_INDEX = 1;
    s.TIMESTEP_LIST_MAXIMA(1) = 60.0;
    s.TIMESTEP_LIST_FRACTIONS(1) = 1.0;
    const int up[] = {2, 6, 10, 14};
    const int down[] = {3, 7, 11, 15};
    for (Index jb = 1; jb <= 4; ++jb) {
      s.BR_UPSTREAM_SEGMENT(jb) = up[jb - 1];
      s.BR_DOWNSTREAM_SEGMENT(jb) = down[jb - 1];
    }
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = 2;
    s.WB_FIRST_BRANCH(2) = 3;
    s.WB_LAST_BRANCH(2) = 4;
    s.SPILLWAYS_PRESENT = true;
    s.SPILLWAY_LATERAL(1) = false;
    s.SPILLWAY_UP_SEGMENT(1) = 7;
    s.SPILLWAY_DN_SEGMENT(1) = 0;
    kv::start_time_setup(*run);
    EXPECT_EQ(s.SPILLWAY_UP_BRANCH(1), 2);
    EXPECT_EQ(s.SPILLWAY_UP_WATERBODY(1), 1);
    EXPECT_EQ(s.BRANCH_STRUCTURE_MAX, 3);
  }
}

// ---------------------------------------------------------------------------
// Values the clock cannot take stop the run through "kv.err".

TEST(StartTime, ClockValuesOutsideTheListsOrTheClockStopTheRun) {
  struct StopCase {
    const char* name;
    std::function<void(ModelState&)> edit;
    const char* record;
  };
  const StopCase cases[] = {
      {"restored entry in force 0",
       [](ModelState& s) {
         s.RESTART_IN = true;
         s.DLT_DATE_INDEX = 0;
       },
       "The time-step list entry in force, 0, is not one of the list entries 1 to 4\n"},
      {"restored entry in force past the lists",
       [](ModelState& s) {
         s.RESTART_IN = true;
         s.DLT_DATE_INDEX = 5;
       },
       "The time-step list entry in force, 5, is not one of the list entries 1 to 4\n"},
      {"start day with no whole day number", [](ModelState& s) { s.START_TIME_DAYS = 3.0e9; },
       "The start day 3000000000.000 of the time-control card is no day the model clock holds\n"},
      {"start day far below", [](ModelState& s) { s.START_TIME_DAYS = -2.5e9; },
       "The start day -2500000000.000 of the time-control card is no day the model clock holds\n"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    kvtest::ModelDir dir("starttime");
    auto run = make_run(false);
    c.edit(run->state);
    bool stopped = false;
    {
      kvtest::InDirectory cd(dir.path());
      try {
        kv::start_time_setup(*run);
      } catch (const kv::ModelStop&) {
        stopped = true;
      }
      run->units.close_all();
    }
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(dir.exists("kv.err"));
    EXPECT_EQ(dir.read("kv.err"), c.record);
  }
}

}  // namespace
