// The output schedule rule: due by the next day or by the next listed date,
// one list entry per due event, the next day moving on by the interval of the
// entry in force from the old next day; off means never; a list entry past
// the end of the list is never reached.
#include "output/schedule.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "output/output_model.hpp"

namespace {

using kv::Index;
using kv::ModelState;
using kv::output::due;
using kv::output::Schedule;

// One call of `due`: the day passed in, the result it must give, and the next day and index it
// must leave behind. A step that is not due also checks that both stay where they were.
struct Step {
  double jday;
  bool due;
  double next;  // next day and index after the test
  int index;
};

// `index` and `next` are the state before the first step. The steps then run in order on that same
// state, so the values a step expects are also where the following step starts.
struct RuleCase {
  const char* name;
  bool on;
  std::vector<double> dates;
  std::vector<double> intervals;
  int index;
  double next;
  std::vector<Step> steps;
};

// The end day of the cases is 400, so list tails read 401.
const RuleCase kRuleCases[] = {
    {"off: never due, nothing moves",
     false,
     {100.0, 401.0, 401.0},
     {0.5, 0.0, 0.0},
     1,
     100.0,
     {{100.0, false, 100.0, 1}, {500.0, false, 100.0, 1}}},
    {"one listed date with interval 0.5: written from the date on every half day, index stays 1",
     true,
     {100.0, 401.0, 401.0},
     {0.5, 0.0, 0.0},
     1,
     100.0,
     {{99.9, false, 100.0, 1},
      {100.1, true, 100.5, 1},
      {100.3, false, 100.5, 1},
      {100.5, true, 101.0, 1},
      {101.2, true, 101.5, 1}}},
    {"catch-up: a 2-day step with a 0.5-day interval writes at every step until the next day catches up",
     true,
     {100.0, 401.0, 401.0},
     {0.5, 0.0, 0.0},
     1,
     100.0,
     {{102.0, true, 100.5, 1},
      {104.0, true, 101.0, 1},
      {104.0, true, 101.5, 1},
      {104.0, true, 102.0, 1},
      {104.0, true, 102.5, 1}}},
    {"a listed date reached exactly restarts the interval from the date, whatever the old next day",
     true,
     {100.0, 120.0, 401.0},
     {1.0, 0.1, 0.0},
     1,
     130.0,
     {{119.9, false, 130.0, 1}, {120.0, true, 120.1, 2}, {120.05, false, 120.1, 2}, {120.1, true, 120.2, 2}}},
    {"a step over several listed dates passes one entry per due event",
     true,
     {100.0, 101.0, 102.0},
     {10.0, 10.0, 1.0},
     1,
     150.0,
     {{102.5, true, 111.0, 2}, {102.5, true, 103.0, 3}, {102.5, false, 103.0, 3}, {103.0, true, 104.0, 3}}},
    {"a full list: the entry past its end is never reached, the interval goes on",
     true,
     {100.0, 101.0, 102.0},
     {1.0, 1.0, 2.0},
     3,
     104.0,
     {{103.9, false, 104.0, 3}, {1.0e9, true, 106.0, 3}}},
    {"an index naming no entry (0 or past the list) is never due",
     true,
     {100.0, 101.0, 102.0},
     {1.0, 1.0, 1.0},
     0,
     100.0,
     {{200.0, false, 100.0, 0}}},
    {"an index past the list is never due",
     true,
     {100.0, 101.0, 102.0},
     {1.0, 1.0, 1.0},
     4,
     100.0,
     {{200.0, false, 100.0, 4}}},
};

// Runs the cases on plain local arrays and variables, without a model state, so the rule is tested
// apart from the binding of the output kinds.
TEST(OutputSchedule, DueTestAndAdvanceFollowTheRule) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.name);
    kv::Array<kv::real, 1> dates;
    kv::Array<kv::real, 1> intervals;
    dates.resize(static_cast<Index>(c.dates.size()));
    intervals.resize(static_cast<Index>(c.intervals.size()));
    // The model's arrays count from 1, the vectors of the case from 0.
    for (std::size_t j = 0; j < c.dates.size(); ++j) dates(static_cast<Index>(j + 1)) = c.dates[j];
    for (std::size_t j = 0; j < c.intervals.size(); ++j) intervals(static_cast<Index>(j + 1)) = c.intervals[j];
    // The schedule refers to these two variables, and `due` moves them through it. They must
    // outlive `schedule`, and the checks below read them directly.
    kv::real next = c.next;
    kv::integer index = c.index;
    const Schedule schedule{c.on, dates, intervals, next, index};
    int n = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE("step " + std::to_string(++n) + " at day " + std::to_string(step.jday));
      // Called once per step, because a call that is due also moves the schedule on. In the
      // catch-up case four calls at day 104 move the next day to 101, 101.5, 102 and 102.5.
      EXPECT_EQ(due(schedule, step.jday), step.due);
      EXPECT_DOUBLE_EQ(next, step.next);
      EXPECT_EQ(index, step.index);
    }
  }
}

// Each output kind's record is bound to its own state items: a due test
// through it moves exactly that output's next day and index.
struct Kind {
  const char* name;
  // Makes the record by the accessor under test; the kinds kept per waterbody are asked for
  // waterbody 2.
  std::function<Schedule(ModelState&)> schedule;
  std::function<void(ModelState&, double date, double interval)> set_list;
  std::function<void(ModelState&)> switch_on;
  // This and `index` read the state item by its own name, not through the record. A record bound
  // to another output's item would then leave this one unmoved and be noticed.
  std::function<double(ModelState&)> next;
  std::function<int(ModelState&)> index;
};

// Fills the list of waterbody 2 with three entries, of which the second carries the values under
// test. The arrays need room for three entries and two waterbodies. The first interval, 5, differs
// from the second intervals used below (0.25 to 2.5), so an interval taken from the wrong entry
// gives another next day.
template <class Dates, class Intervals>
void set_waterbody_list(Dates& dates, Intervals& intervals, double date, double interval) {
  dates(1, 2) = 50.0;
  dates(2, 2) = date;
  // Beyond the latest day tested, 160, so the third entry does not come into force.
  dates(3, 2) = 401.0;
  intervals(1, 2) = 5.0;
  intervals(2, 2) = interval;
  intervals(3, 2) = 0.0;
}

// The same three entries for an output that has one list for the whole model, hence one subscript
// instead of two.
template <class Dates, class Intervals>
void set_model_list(Dates& dates, Intervals& intervals, double date, double interval) {
  dates(1) = 50.0;
  dates(2) = date;
  dates(3) = 401.0;
  intervals(1) = 5.0;
  intervals(2) = interval;
  intervals(3) = 0.0;
}

// The arguments are pasted in as member names of the state, so one line of the table names the
// accessor and, separately, the items it has to be bound to. The lambdas capture nothing and work
// on the state handed to them.
#define KV_WATERBODY_KIND(NAME, ACCESSOR, DATES, INTERVALS, ON, NEXT, INDEX)                       \
  Kind {                                                                                           \
    NAME, [](ModelState& s) { return kv::output::ACCESSOR(s, 2); },                                \
        [](ModelState& s, double d, double f) { set_waterbody_list(s.DATES, s.INTERVALS, d, f); }, \
        [](ModelState& s) { s.ON(2) = true; }, [](ModelState& s) { return s.NEXT(2); },            \
        [](ModelState& s) { return static_cast<int>(s.INDEX(2)); }                                 \
  }
// As above for the outputs of the whole model: the accessor takes no waterbody and the items have
// no waterbody subscript, apart from the lists.
#define KV_MODEL_KIND(NAME, ACCESSOR, DATES, INTERVALS, ON, NEXT, INDEX)                       \
  Kind {                                                                                       \
    NAME, [](ModelState& s) { return kv::output::ACCESSOR(s); },                               \
        [](ModelState& s, double d, double f) { set_model_list(s.DATES, s.INTERVALS, d, f); }, \
        [](ModelState& s) { s.ON = true; }, [](ModelState& s) { return s.NEXT; },              \
        [](ModelState& s) { return static_cast<int>(s.INDEX); }                                \
  }

// Two passes over the same state: the first gives the kinds their lists and a common start, the
// second makes them due one after another and looks at what moved.
TEST(OutputSchedule, EveryOutputKindUsesItsOwnRecord) {
  const Kind kinds[] = {
      KV_WATERBODY_KIND("snapshot", snapshot_schedule, SNAPSHOT_DATES, SNAPSHOT_FREQUENCY, SNAPSHOT_ON,
                        SNAPSHOT_NEXT_DATE, SNAPSHOT_DATE_INDEX),
      KV_WATERBODY_KIND("console", screen_schedule, SCREEN_OUTPUT_DATES, SCREEN_OUTPUT_FREQUENCY, SCREEN_OUTPUT_ON,
                        SCREEN_NEXT_DATE, SCREEN_DATE_INDEX),
      KV_WATERBODY_KIND("profile", profile_schedule, PROFILE_DATES, PROFILE_FREQUENCY, PROFILE_ON, PROFILE_NEXT_DATE,
                        PROFILE_DATE_INDEX),
      KV_WATERBODY_KIND("spreadsheet", spreadsheet_schedule, SPREADSHEET_DATES, SPREADSHEET_FREQUENCY, SPREADSHEET_ON,
                        SPREADSHEET_NEXT_DATE, SPREADSHEET_DATE_INDEX),
      KV_WATERBODY_KIND("vector", vector_schedule, PLOT_DATES, PLOT_FREQUENCY, VECTOR_ON, VECTOR_NEXT_DATE,
                        VECTOR_DATE_INDEX),
      KV_WATERBODY_KIND("contour", contour_schedule, CONTOUR_DATES, CONTOUR_FREQUENCY, CONTOUR_ON, CONTOUR_NEXT_DATE,
                        CONTOUR_DATE_INDEX),
      KV_WATERBODY_KIND("grid", grid_schedule, GRID_TEXT_DATES, GRID_TEXT_FREQUENCY, GRID_TEXT_ON, GRID_TEXT_NEXT_DATE,
                        GRID_TEXT_DATE_INDEX),
      KV_MODEL_KIND("time series", time_series_schedule, TIME_SERIES_DATES, TIME_SERIES_FREQUENCY, TIME_SERIES_ON,
                    NEXT_TIME_SERIES_DAY, TIME_SERIES_DATE_INDEX),
      KV_MODEL_KIND("withdrawal outputs", withdrawal_output_schedule, WITHDRAWAL_OUTPUT_DATES,
                    WITHDRAWAL_OUTPUT_FREQUENCY, WITHDRAWAL_OUTPUT_ON, NEXT_WITHDRAWAL_OUTPUT_DAY,
                    WITHDRAWAL_OUTPUT_DATE_INDEX),
      KV_MODEL_KIND("restart", restart_schedule, RESTART_DATES, RESTART_FREQUENCY, RESTART_ON, NEXT_RESTART_DAY,
                    RESTART_DATE_INDEX),
  };
  // Every kind gets a list whose second date (60 + 10 n) has its own interval
  // (0.25 n), so that the record found by a kind shows which list it read.
  auto run = kvtest::make_output_model();
  ModelState& s = run->state;
  int n = 0;
  for (const Kind& k : kinds) {
    ++n;
    // The first kind gets day 70 with interval 0.25, the tenth day 160 with interval 2.5. The next
    // days that follow, 70.25 to 162.5, are all different.
    k.set_list(s, 60.0 + 10.0 * n, 0.25 * n);
    // Next day far ahead, index 1: only the listed date makes it due.
    k.schedule(s).next = 1000.0;
    // The record is a temporary, but its `next` and `index` refer to the state's items, so the
    // assignments stay in the state after it is gone.
    k.schedule(s).index = 1;
  }
  // Everything is on before the first due test, so an output that stays put below does so because
  // its record was not used, not because it was off.
  for (const Kind& k : kinds) k.switch_on(s);

  n = 0;
  for (const Kind& k : kinds) {
    ++n;
    SCOPED_TRACE(k.name);
    const double date = 60.0 + 10.0 * n;
    // Just before the listed date neither condition holds: the date is not reached and the next
    // day is still 1000. The call must leave the state alone for the checks that follow.
    EXPECT_FALSE(due(k.schedule(s), date - 0.01));
    EXPECT_TRUE(due(k.schedule(s), date));
    // The new next day counts from the listed date, not from the old 1000: for the third kind 90 +
    // 0.75 = 90.75.
    EXPECT_DOUBLE_EQ(k.next(s), date + 0.25 * n);
    EXPECT_EQ(k.index(s), 2);
    // The others have not moved.
    int m = 0;
    for (const Kind& other : kinds) {
      ++m;
      // Kinds up to the current one have had their turn and have moved, so the untouched start
      // values can be expected just of the later ones.
      if (m <= n) continue;
      EXPECT_DOUBLE_EQ(other.next(s), 1000.0) << other.name;
      EXPECT_EQ(other.index(s), 1) << other.name;
    }
  }
}

}  // namespace
