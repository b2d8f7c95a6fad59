// The time loop on the example reservoir (examples/reservoir), with the
// stages that move water, heat and constituents still empty, so that the
// water stays at rest and no cell limits the step:
// - the real program from the start day to the end day, its step observed at
//   every step through the time-series file (written at every step when its
//   interval is shorter than any step) and at two chosen days through the
//   snapshot; the expected steps are worked out by hand below;
// - a run whose end day is not after its start day takes exactly one step;
// - the real start-up stages and the real time loop in this process, with a
//   surface layer made negative before the first step: the step is repeated
//   from the re-entry point (not from the loop head) at a tenth of its length
//   until the minimum, and then ends in the unstable-surface stop.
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

TEST(ReservoirRun, StepsFromTheStartDayToTheEndDayUnderTheStepRules) {
  kvtest::ModelDir dir("reservoir_steps");
  dir.copy_example("reservoir");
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

class ReservoirEndDay : public ::testing::TestWithParam<EndDayCase> {};

TEST_P(ReservoirEndDay, TheRunEndsAfterTheStepThatReachesTheEndDay) {
  const EndDayCase& c = GetParam();
  kvtest::ModelDir dir(std::string("reservoir_end_") + c.name);
  dir.copy_example("reservoir");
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
}

INSTANTIATE_TEST_SUITE_P(EndDays, ReservoirEndDay,
                         ::testing::Values(
                             // 600 s is 0.1667 hours.
                             EndDayCase{"end_is_start", "   100.0", 1, "0 days 0.17"},
                             EndDayCase{"end_before_start", "    99.0", 1, "0 days 0.17"},
                             EndDayCase{"half_a_day", "   100.5", 72, "0 days 12.00"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- the real loop in this process --------------------------------------

// The example's grid: the top of layer K lies at 100 + 1.5 x (20 - K) m, the
// surface at 124.8 m in layer 4 (top 124 m, Z = -0.8 m), the bottom layers of
// segments 1 to 24 as the widths of the bathymetry file end, the boundary
// segments taking those of their neighbours.
const int kBottomLayer[24] = {10, 10, 10, 11, 11, 12, 12, 13, 13, 13, 14, 14,
                              15, 15, 16, 16, 16, 17, 17, 18, 18, 19, 19, 19};
// The top of each bottom layer and the depth of the surface above it.
const char* bottom_text(int kb) {
  static const char* const tops[] = {"115.000", "113.500", "112.000", "110.500", "109.000",
                                     "107.500", "106.000", "104.500", "103.000", "101.500"};
  return tops[kb - 10];
}
const char* difference_text(int kb) {
  static const char* const differences[] = {"9.800",  "11.300", "12.800", "14.300", "15.800",
                                            "17.300", "18.800", "20.300", "21.800", "23.300"};
  return differences[kb - 10];
}

TEST(ReservoirLoop, ARepeatedStepReentersTheBodyAndEndsInTheUnstableSurfaceStop) {
  kvtest::ModelDir dir("reservoir_loop_unstable");
  dir.copy_example("reservoir");
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_EQ(s.KT(1), 4);
    ASSERT_EQ(s.CUS(1), 2);
    ASSERT_DOUBLE_EQ(s.DLT, 600.0);
    // A surface layer that the water-surface solution would have left
    // negative: the repetitions do not restore it.
    s.SURFACE_LAYER_THICKNESS(12) = -0.5;
    EXPECT_THROW(kv::time_loop(*run), kv::ModelStop);
    run->units.flush_all();
  }

  // 600 s, 60 s and 6 s rejected; 0.6 s is below the minimum and raised to
  // 1 s, at which the negative layer stops the run.
  EXPECT_EQ(s.NV, 3);
  EXPECT_EQ(s.NIT, 0);
  EXPECT_DOUBLE_EQ(s.JDAY, 100.0);
  EXPECT_DOUBLE_EQ(s.DLT, 1.0);
  EXPECT_DOUBLE_EQ(s.DLT_UNCUT, 1.0);
  // The head ran once: the step it passed on is still the first one, and the
  // inputs were advanced once (their next date is day 101).
  EXPECT_DOUBLE_EQ(s.DLT_AT_STEP_START, 600.0);
  EXPECT_DOUBLE_EQ(s.NEXT_INPUT_DAY, 101.0);
  EXPECT_DOUBLE_EQ(s.LIMITING_CELL_COUNT(4, 12), 3.0);
  EXPECT_TRUE(s.WARNING_WRITTEN);

  const std::string at_segment = "Computational warning at Julian day = 100.000 at segment 12";
  auto deviation = [](const std::string& step) {
    return "timestep = " + step + " water surface deviation [Z] = -0.800 m  layer thickness = -0.500 m";
  };
  EXPECT_EQ(split_lines(dir.read("kv.wrn")),
            (Lines{at_segment, deviation("600.000"), "Negative surface layer thickness in segment 12",
                   "  time step reduced 90% to 60.000 s on day 100.000 at iteration 0", at_segment, deviation("60.000"),
                   "Negative surface layer thickness in segment 12",
                   "  time step reduced 90% to 6.000 s on day 100.000 at iteration 0", at_segment, deviation("6.000"),
                   "Negative surface layer thickness in segment 12",
                   "  time step reduced 90% to 0.600 s on day 100.000 at iteration 0",
                   "Computational warning at Julian day = 100.000", " timestep = 0.600 sec", at_segment,
                   deviation("1.000")}));

  Lines record = {"Unstable water surface elevation on day 100.000",
                  ", negative surface layer thickness using minimum timestep at iteration 0",
                  "Segment, Water surface elevation, m  Bottom elevation, m  Elevation difference, m"};
  for (int i = 1; i <= 24; ++i) {
    const int kb = kBottomLayer[i - 1];
    record.push_back(std::string(5, ' ') + right(std::to_string(i), 3) + std::string(12, ' ') + " 124.800" +
                     std::string(18, ' ') + right(bottom_text(kb), 8) + std::string(14, ' ') +
                     right(difference_text(kb), 8));
  }
  EXPECT_EQ(dir.read("kv.err"), [&] {
    std::string text;
    for (const std::string& line : record) text += line + "\n";
    return text;
  }());
  // The stop writes no statistics.
  EXPECT_EQ(dir.read("snapshot.opt").find("Normal termination"), std::string::npos);
}

}  // namespace
