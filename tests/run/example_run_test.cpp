// The time loop on the example reservoir (examples/reservoir):
// - its still-water copy (inflow, outflow, wind, evaporation and surface
//   exchange off, so that the water stays at rest and no cell limits the
//   step), run by the real program from the start day to the end day, its
//   step observed at every step through the time-series file (written at
//   every step when its interval is shorter than any step) and at two chosen
//   days through the snapshot; the expected steps are worked out by hand
//   below;
// - the same copy with its end day at, before and half a day after its start
//   day: a run whose end day is not after its start day takes exactly one
//   step;
// - the example itself, its water moving, stepped by the real loop in this
//   process: every step keeps the step rules;
// - a copy whose outlet empties the dam's segment: every attempt leaves a
//   negative surface layer, the step is repeated from the re-entry point (not
//   from the loop head) at a tenth of its length until the minimum, and the
//   run ends in the unstable-surface stop, in this process and as a real run.
//
// Worked by hand from the example's files: entry 1 of the time-step lists
// (from day 100) is 600 s at fraction 0.5, entry 2 (from day 101) 3600 s at
// fraction 0.9; the minimum step is 1 s; the input files have a record every
// whole day (the wind-shelter file at days 100 and 366, the shade file no
// dates), so the next input date is always the next whole day.
// - Day 100 to 101: 144 steps of 600 s (the limit 600 / 0.5 = 1200 s times the
//   fraction 0.5, and the maximum 600 s); 144 x 600 s = 86400 s lands on day
//   101 exactly, where entry 2 comes into force. Its first step is still
//   600 s (chosen at the end of step 144 from entry 1's limit and fraction).
// - Then 600 x 1.1^n s for n = 0..18 (steps 145..163, 30695.45 s in all),
//   then 3600 s: 15 of them reach day 101 + 84695.45 s, 1704.55 s before day
//   102, so step 179 is cut to 1705.55 s and ends one second past day 102.
// - From there every day holds 24 steps of 3600 s, each day's last one ending
//   one second past the next whole day: 88 days to day 190 + 1 s.
//   2291 = 144 + 19 + 15 + 1 + 88 x 24 steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/stages.hpp"
#include "run/loop_grid.hpp"
#include "io/console.hpp"
#include "io/errors.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"

namespace {

using Lines = std::vector<std::string>;
constexpr double kDay = 86400.0;

using kvtest::split_lines;
using kvtest::start_up;

// The day and step of every data line of a time-series file (the lines after
// the column headings).
struct SeriesLine {
  double jday;
  double dlt;
};

std::vector<SeriesLine> series(const std::string& text) {
  const Lines lines = split_lines(text);
  std::vector<SeriesLine> out;
  bool data = false;
  for (const std::string& line : lines) {
    if (data) {
      out.push_back({std::strtod(line.substr(0, 10).c_str(), nullptr), std::strtod(line.substr(10, 10).c_str(), nullptr)});
    } else if (line.rfind("      JDAY       DLT", 0) == 0) {
      data = true;
    }
  }
  return out;
}

std::string right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The step the end-of-step update chooses after step n (1-based), that is the
// step the time series shows on its n-th line, and the model day after step
// n; both as worked out in the head comment.
double step_after(int n) {
  if (n <= 144) return 600.0;
  if (n <= 162) return 600.0 * std::pow(1.1, n - 144);
  return 3600.0;
}

double day_after(int n) {
  if (n <= 144) return 100.0 + 600.0 * n / kDay;
  // Seconds from day 101: the growing steps 145..163, then steps of 3600 s.
  double seconds = 0.0;
  for (int m = 145; m <= n && m <= 163; ++m) seconds += 600.0 * std::pow(1.1, m - 145);
  if (n <= 178) return 101.0 + (seconds + 3600.0 * std::max(0, n - 163)) / kDay;
  // Step 179 ends on day 102 + 1 s; then 24 steps a day, each day's last one
  // ending one second past the whole day.
  const int after = n - 179;
  const int whole_days = after / 24;
  const int in_day = after % 24;
  return 102.0 + whole_days + (1.0 + 3600.0 * in_day) / kDay;
}

TEST(StillReservoirRun, StepsFromTheStartDayToTheEndDayUnderTheStepRules) {
  kvtest::ModelDir dir("reservoir_steps");
  dir.copy_example("reservoir");
  dir.edit("kv_con.npt", kvtest::still_reservoir_edits());
  // The time series at every step; snapshots when day 101 and day 102 are
  // reached (the first every 5 days from day 101, the second from day 102).
  dir.edit("kv_con.npt", {
                             {"Time series frequencies (days)\nFREQ        0.25\n",
                              "Time series frequencies (days)\nFREQ      0.0001\n"},
                             {"SNP           ON       1       5", "SNP           ON       2       5"},
                             {"Snapshot dates\nDATES      100.0\n", "Snapshot dates\nDATES      101.0   102.0\n"},
                             {"Snapshot frequencies (days)\nFREQ        30.0\n",
                              "Snapshot frequencies (days)\nFREQ         5.0   100.0\n"},
                         });
  const kvtest::ProgramResult r = dir.run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const std::vector<SeriesLine> steps = series(dir.read("tsr_1.opt"));
  ASSERT_EQ(steps.size(), 2291u);
  for (int n = 1; n <= 2291; ++n) {
    const SeriesLine& line = steps[static_cast<std::size_t>(n - 1)];
    SCOPED_TRACE("step " + std::to_string(n));
    // F10.2 and F10.3 fields: half a unit of the last decimal.
    ASSERT_NEAR(line.dlt, step_after(n), 0.005 + 1e-9);
    ASSERT_NEAR(line.jday, day_after(n), 0.0005 + 1e-9);
    // The rules themselves, line by line: at most 10 percent of growth and
    // never above the maximum of the entry in force (600 s before day 101).
    const double maximum = line.jday < 101.0 ? 600.0 : 3600.0;
    EXPECT_LE(line.dlt, maximum);
    if (n > 1) {
      EXPECT_LE(line.dlt, 1.1 * steps[static_cast<std::size_t>(n - 2)].dlt + 0.01);
    }
  }
  // Without the cut at day 102, step 179 would have ended 1894.45 s later.
  EXPECT_NEAR(steps[178].jday, 102.0, 0.0005);
  EXPECT_DOUBLE_EQ(steps.back().jday, 190.0);

  // The step as it left the head: 600 s on reaching day 101; on reaching day
  // 102 the cut step of 1705.55 s (its whole seconds), 1705 and not 1704: the
  // step ends one second past the input date.
  const Lines snapshot = split_lines(dir.read("snapshot.opt"));
  auto find_all = [&](const std::string& start) {
    Lines found;
    for (const std::string& line : snapshot)
      if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
  };
  const std::string dlt_text = "   Timestep             [DLT] =";
  EXPECT_EQ(find_all("   Julian date         [JDAY] ="),
            (Lines{"   Julian date         [JDAY] =" + right("101", 10) + " days  0.00 hours",
                   "   Julian date         [JDAY] =" + right("102", 10) + " days  0.00 hours"}));
  EXPECT_EQ(find_all(dlt_text), (Lines{dlt_text + right("600", 10) + " sec", dlt_text + right("1705", 10) + " sec"}));
  // 172801 s over 179 steps: 965.4 s.
  EXPECT_EQ(find_all("   Number of iterations [NIT] ="),
            (Lines{"   Number of iterations [NIT] =" + right("144", 10), "   Number of iterations [NIT] =" + right("179", 10)}));
  EXPECT_EQ(find_all("   Average timestep   [DLTAV] ="),
            (Lines{"   Average timestep   [DLTAV] =" + right("600", 10) + " sec",
                   "   Average timestep   [DLTAV] =" + right("965", 10) + " sec"}));

  // The run statistics: 90 days and 1 s over 2291 steps, 3394.15 s each.
  EXPECT_EQ(find_all("    Total iterations   = "), Lines{"    Total iterations   = 2291"});
  EXPECT_EQ(find_all("    # of violations    = "), Lines{"    # of violations    = 0"});
  EXPECT_EQ(find_all("    Average timestep   = "), Lines{"    Average timestep   = 3394 sec"});
  EXPECT_EQ(find_all("  Simulation time      = "), Lines{"  Simulation time      = 90 days 0.00 hours"});
  EXPECT_FALSE(dir.exists("kv.err"));
  EXPECT_FALSE(dir.exists("kv.wrn"));
}

// The end day of the example set to the start day, before it, and half a day
// after it (72 steps of 600 s end exactly on it).
struct EndDayCase {
  const char* name;
  const char* end_day;  // the END field, 8 columns
  int steps;
  const char* simulation;  // the simulation-time line's days and hours
  friend void PrintTo(const EndDayCase& c, std::ostream* os) { *os << c.name; }
};

class StillReservoirEndDay : public ::testing::TestWithParam<EndDayCase> {};

TEST_P(StillReservoirEndDay, TheRunEndsAfterTheStepThatReachesTheEndDay) {
  const EndDayCase& c = GetParam();
  kvtest::ModelDir dir(std::string("reservoir_end_") + c.name);
  dir.copy_example("reservoir");
  dir.edit("kv_con.npt", kvtest::still_reservoir_edits());
  dir.edit("kv_con.npt", {{"           100.0   190.0    2021", std::string("           100.0") + c.end_day + "    2021"}});
  const kvtest::ProgramResult r = dir.run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const Lines snapshot = split_lines(dir.read("snapshot.opt"));
  auto find = [&](const std::string& start) {
    for (const std::string& line : snapshot)
      if (line.rfind(start, 0) == 0) return line;
    return std::string("(none)");
  };
  EXPECT_EQ(find("    Total iterations   = "), "    Total iterations   = " + std::to_string(c.steps));
  EXPECT_EQ(find("    Average timestep   = "), "    Average timestep   = 600 sec");
  EXPECT_EQ(find("  Simulation time      = "), std::string("  Simulation time      = ") + c.simulation + " hours");
  // The time series (every 6 hours from day 100) has its line after the
  // first step, and one more after each quarter day reached.
  const std::vector<SeriesLine> lines = series(dir.read("tsr_1.opt"));
  ASSERT_FALSE(lines.empty());
  EXPECT_NEAR(lines.front().jday, 100.0 + 600.0 / kDay, 0.0005);
  EXPECT_DOUBLE_EQ(lines.front().dlt, 600.0);
  EXPECT_EQ(lines.size(), c.steps == 1 ? 1u : 3u);
  EXPECT_NE(r.out.find("\n                           Normal termination\n"), std::string::npos) << r.out;
  EXPECT_FALSE(dir.exists("kv.wrn"));
}

INSTANTIATE_TEST_SUITE_P(EndDays, StillReservoirEndDay,
                         ::testing::Values(
                             // 600 s is 0.1667 hours.
                             EndDayCase{"end_is_start", "   100.0", 1, "0 days 0.17"},
                             EndDayCase{"end_before_start", "    99.0", 1, "0 days 0.17"},
                             EndDayCase{"half_a_day", "   100.5", 72, "0 days 12.00"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- the moving example in this process -----------------------------------

TEST(ReservoirLoop, EveryStepOfTheMovingExampleKeepsTheStepRules) {
  kvtest::ModelDir dir("reservoir_loop_rules");
  dir.copy_example("reservoir");
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  int steps = 0;
  int shortened = 0;
  std::vector<int> whole_days_reached;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    double end_before = s.MODEL_TIME_SECONDS;
    int nv_before = s.NV;
    kvtest::run_to_the_end(*run, [&](const kv::ModelState& st) {
      ++steps;
      SCOPED_TRACE("step " + std::to_string(steps));
      const double taken = st.MODEL_TIME_SECONDS - end_before;
      // The step the head handed on ends at most 1 s past the next input
      // date; the head's own step is never longer than the maximum of the
      // entry in force (600 s before day 101, 3600 s after).
      const double maximum = end_before < 101.0 * kDay ? 600.0 : 3600.0;
      EXPECT_LE(st.DLT_AT_STEP_START, maximum);
      EXPECT_LE(st.MODEL_TIME_SECONDS, st.NEXT_INPUT_DAY * kDay + 1.0 + 1e-6);
      // A step taken shorter than the head's is a repeated one: NV rises by
      // one at least for it, and never for a step taken whole.
      // (The clock in seconds since the year's start keeps 1e-9 s.)
      if (taken < st.DLT_AT_STEP_START - 1e-6) {
        ++shortened;
        EXPECT_GT(st.NV, nv_before);
      } else {
        EXPECT_NEAR(taken, st.DLT_AT_STEP_START, 1e-6);
        EXPECT_EQ(st.NV, nv_before);
      }
      // The next step grows at most 10 % over the last uncut one and never
      // exceeds the maximum of the entry then in force, which changes on its
      // date (day 101).
      EXPECT_LE(st.DLT, 1.1 * st.DLT_UNCUT * (1.0 + 1e-15));
      EXPECT_EQ(st.DLT_DATE_INDEX, st.JDAY >= 101.0 ? 2 : 1);
      EXPECT_LE(st.DLT, st.TIMESTEP_LIST_MAXIMA(st.DLT_DATE_INDEX));
      // A step that passes a whole day ends within one second after it.
      const double day = std::floor(st.MODEL_TIME_SECONDS / kDay);
      if (end_before < day * kDay) {
        EXPECT_LE(st.MODEL_TIME_SECONDS, day * kDay + 1.0 + 1e-6);
        whole_days_reached.push_back(static_cast<int>(day));
      }
      end_before = st.MODEL_TIME_SECONDS;
      nv_before = st.NV;
    });
    run->units.flush_all();
  }
  EXPECT_EQ(s.NIT, steps);
  EXPECT_GE(s.NV, shortened);
  // Every whole day from 101 to 190 is passed by exactly one step.
  std::vector<int> days;
  for (int d = 101; d <= 190; ++d) days.push_back(d);
  EXPECT_EQ(whole_days_reached, days);
  EXPECT_GE(s.JDAY, 190.0);
  EXPECT_FALSE(dir.exists("kv.err"));
  EXPECT_FALSE(dir.exists("kv.wrn")) << dir.read("kv.wrn");
}

// ---- an outlet that empties the dam's segment ------------------------------
//
// The example with its outlet releasing 1e6 m^3/s. The surface cell of the
// dam's segment 23 holds 0.8 m of layer 3 (190 m wide) and the 1.5 m of
// layer 4 (180 m): 422 m^2 over 800 m, 337,600 m^3. Even a step of 1 s (the
// minimum) takes more than that: at 1 s the implicit surface couples the
// neighbours by g dt^2 times a face's cross-section over the distance
// between the centres, tens of square metres against the 152,000 m^2 of the
// dam segment's surface (190 m x 800 m), so the drop stays there,
// 1e6 / 152,000 = 6.6 m, far below the 2.3 m the cell holds.
void write_emptying_model(const kvtest::ModelDir& dir) {
  dir.copy_example("reservoir");
  dir.write("outflow.npt",
            "Emptying reservoir: release through the outlet, m^3/s\n\n    JDAY    QSTR\n   100.0 1.0E+06\n"
            "   366.0 1.0E+06\n");
}

const std::string kAtTheDam = "Computational warning at Julian day = 100.000 at segment 23";
const std::string kUnstableHead = "Unstable water surface elevation on day 100.000";

TEST(ReservoirLoop, ARepeatedStepReentersTheBodyAndEndsInTheUnstableSurfaceStop) {
  kvtest::ModelDir dir("reservoir_loop_unstable");
  write_emptying_model(dir);
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_EQ(s.KT(1), 4);
    ASSERT_DOUBLE_EQ(s.DLT, 600.0);
    EXPECT_THROW(kv::time_loop(*run), kv::ModelStop);
    run->units.flush_all();
  }

  // 600 s, 60 s and 6 s rejected (each leaves a negative surface layer);
  // 0.6 s is below the minimum and raised to 1 s, at which the dam's segment
  // empties again and the run stops.
  EXPECT_EQ(s.NV, 3);
  EXPECT_EQ(s.NIT, 0);
  EXPECT_DOUBLE_EQ(s.JDAY, 100.0);
  EXPECT_DOUBLE_EQ(s.DLT, 1.0);
  EXPECT_DOUBLE_EQ(s.DLT_UNCUT, 1.0);
  // The head ran once: the step it passed on is still the first one, and the
  // inputs were advanced once (their next date is day 101).
  EXPECT_DOUBLE_EQ(s.DLT_AT_STEP_START, 600.0);
  EXPECT_DOUBLE_EQ(s.NEXT_INPUT_DAY, 101.0);
  EXPECT_TRUE(s.WARNING_WRITTEN);
  EXPECT_LT(s.SURFACE_LAYER_THICKNESS(23), 0.0);

  const Lines warnings = split_lines(dir.read("kv.wrn"));
  Lines reductions;
  for (const std::string& line : warnings)
    if (line.rfind("  time step reduced", 0) == 0 || line.rfind(" timestep = ", 0) == 0) reductions.push_back(line);
  EXPECT_EQ(reductions, (Lines{"  time step reduced 90% to 60.000 s on day 100.000 at iteration 0",
                               "  time step reduced 90% to 6.000 s on day 100.000 at iteration 0",
                               "  time step reduced 90% to 0.600 s on day 100.000 at iteration 0",
                               " timestep = 0.600 sec"}));
  // The last attempt, at the minimum: the dam's segment, then the stop.
  ASSERT_GE(warnings.size(), 2u);
  EXPECT_EQ(warnings[warnings.size() - 2], kAtTheDam);
  EXPECT_EQ(warnings.back().rfind("timestep = 1.000 water surface deviation [Z] = ", 0), 0u) << warnings.back();

  const Lines record = split_lines(dir.read("kv.err"));
  ASSERT_EQ(record.size(), 3u + 24u);
  EXPECT_EQ(record[0], kUnstableHead);
  EXPECT_EQ(record[1], ", negative surface layer thickness using minimum timestep at iteration 0");
  // The stop writes no statistics.
  EXPECT_EQ(dir.read("snapshot.opt").find("Normal termination"), std::string::npos);
}

TEST(ReservoirLoop, ARealRunThatEmptiesASegmentEndsThroughTheUnstableSurfaceRecord) {
  kvtest::ModelDir dir("reservoir_run_unstable");
  write_emptying_model(dir);
  const kvtest::ProgramResult r = dir.run();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find(" Abnormal termination - see the file kv.err for more information"), std::string::npos)
      << r.out;
  ASSERT_TRUE(dir.exists("kv.err"));
  ASSERT_TRUE(dir.exists("kv.wrn"));
  EXPECT_EQ(split_lines(dir.read("kv.err")).front(), kUnstableHead);
  const Lines warnings = split_lines(dir.read("kv.wrn"));
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), kAtTheDam), warnings.end());
}

}  // namespace
