// The normal end of a run: the run statistics at the end of each snapshot
// file (with a fixed clock), the closing of the output files, the disposal of
// "kv.err" and "kv.wrn", and the console line.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "run/loop_grid.hpp"
#include "run/stages.hpp"
#include "io/clock.hpp"
#include "io/console.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"

namespace {

using kv::ModelState;

// Gives the run a fixed end time, so that the termination text can be compared exactly. With the
// fixture's START_CPU_TIME of 10.5 s, the default reading of 130.5 s makes 120 s, or 2.00 min. The
// members are public so that a test can change a reading after the clock is installed.
class FixedClock final : public kv::io::Clock {
 public:
  double cpu = 130.5;
  kv::io::WallTime time{2026, 3, 7, 14, 5, 9, 250};
  double cpu_seconds() override { return cpu; }
  kv::io::WallTime now() override { return time; }
};

// A console that notes whether "kv.err" was still there when each line came.
class WatchingConsole final : public kv::io::LineOutput {
 public:
  void write_line(std::string_view line) override {
    lines.emplace_back(line);
    // The relative path is looked up in the current directory, so this check depends on the
    // fixture having moved into its scratch directory.
    error_file_present.push_back(std::filesystem::exists("kv.err"));
  }
  // Both vectors grow by one entry per call, so equal indexes belong to the same line.
  std::vector<std::string> lines;
  std::vector<bool> error_file_present;
};

// Two waterbodies on a grid of 12 segments and 10 layers, two time-series
// segments; the diagnostic files open in a scratch directory.
class NormalEnd : public ::testing::Test {
 protected:
  NormalEnd() : dir_("normal_end"), here_(dir_.path()), run_(std::make_unique<kv::Run>()) {
    ModelState& s = run_->state;
    // The counts come before state_allocation, and the array elements further down are written
    // only after it.
    s.WATERBODY_COUNT = 2;
    s.BRANCH_COUNT = 2;
    s.SEGMENT_COUNT = 12;
    s.LAYER_COUNT = 10;
    s.DATE_LIST_EXTENT = 2;
    s.TIME_SERIES_SEGMENT_COUNT = 2;
    s.derive_constituent_axis();
    kv::state_allocation(*run_);
    run_->diagnostics.open_files();

    s.MAX_ACTIVE_CELLS = 80;
    s.MIN_ACTIVE_CELLS = 60;
    s.SEGMENT_LENGTH_MIN = 250.0;
    s.SEGMENT_LENGTH_MAX = 1000.0;
    s.LAYER_HEIGHT_MIN = 1.0;
    s.LAYER_HEIGHT_MAX = 2.5;
    // These values give the expected text: 3 violations in 200 iterations are 1.50 %, the average
    // step of 648.9 s is printed as 648 (cut, not rounded), and 1.5 elapsed days become 1 day and
    // 12.00 hours.
    s.NIT = 200;
    s.NV = 3;
    s.DLTAV = 648.9;
    s.ELTMJD = 1.5;
    s.START_CPU_TIME = 10.5;
    s.SNAPSHOT_FILE_UNIT(1) = 47;
    s.SNAPSHOT_FILE_UNIT(2) = 48;

    // The setters take the addresses of fixture members, so the two objects must outlive their
    // installation.
    kv::io::set_clock(&clock_);
    kv::io::set_console(&console_);
  }
  ~NormalEnd() override {
    // Runs before the members are destroyed; without it the installed pointers would outlive the
    // clock and the console and dangle in later tests.
    kv::io::set_clock(nullptr);
    kv::io::set_console(nullptr);
  }

  ModelState& s() { return run_->state; }

  std::vector<std::string> file_lines(const std::string& name) const { return kvtest::split_lines(dir_.read(name)); }

  // Declaration order matters: members are built from top to bottom and destroyed in reverse, so
  // the directory is entered before the run opens its files and left only after the run is gone.
  kvtest::ModelDir dir_;
  kvtest::InDirectory here_;
  std::unique_ptr<kv::Run> run_;
  FixedClock clock_;
  WatchingConsole console_;
};

TEST_F(NormalEnd, WritesTheRunStatisticsAtTheEndOfTheSnapshotFile) {
  s().SNAPSHOT_ON(1) = true;
  s().SNAPSHOT_ON(2) = true;  // its file is not open: no statistics, no failure
  run_->units.open_output(47, "snp1.opt").write_line("last page of the snapshot");

  kv::run_termination(*run_);

  const std::vector<std::string> expected = {
      "last page of the snapshot",
      "",
      "Normal termination at 14:05:09 on 03/07/2026",
      "",
      "Runtime statistics",
      "  Grid                 = 12 x 10",
      "  Maximum active cells = 80",
      "  Minimum active cells = 60",
      "  Segment lengths, m   = 250.0-1000.0",
      "  Layer heights, m     = 1.0-2.5",
      "  Timestep",
      "    Total iterations   = 200",
      "    # of violations    = 3",
      "    % violations       = 1.50",
      "    Average timestep   = 648 sec",
      "  Simulation time      = 1 days 12.00 hours",
      "  Total cpu runtime    = 2.00 min",
  };
  EXPECT_EQ(file_lines("snp1.opt"), expected);
  // Byte for byte: every line, the blank ones included, ends in one newline.
  std::string text;
  for (const std::string& line : expected) text += line + "\n";
  // Splitting into lines could hide a difference in the line ends, so the raw text is compared as
  // well.
  EXPECT_EQ(dir_.read("snp1.opt"), text);
  EXPECT_FALSE(run_->units.is_open(47));
  // The date and time are stored left-justified and padded with blanks to 12 characters.
  EXPECT_EQ(s().RUN_DATE_VALUES(1).view(), "20260307    ");
  EXPECT_EQ(s().RUN_DATE_VALUES(2).view(), "140509.250  ");
  EXPECT_DOUBLE_EQ(s().END_CPU_TIME, 130.5);
}

TEST_F(NormalEnd, AWaterbodyWithoutSnapshotGetsNoStatistics) {
  s().SNAPSHOT_ON(1) = false;
  run_->units.open_output(47, "snp1.opt").write_line("only line");
  kv::run_termination(*run_);
  // With its switch off the snapshot file is not closed by the termination, so its text is flushed
  // before the file is read.
  run_->units.flush_all();
  EXPECT_EQ(file_lines("snp1.opt"), std::vector<std::string>{"only line"});
  // The clock would have given 130.5: without a snapshot the final CPU time is not stored.
  EXPECT_DOUBLE_EQ(s().END_CPU_TIME, 0.0);
}

struct StatisticsCase {
  const char* name;
  double elapsed_days;
  int nv, nit;
  double average_step;
  double cpu_end;
  const char* violations;
  const char* average;
  const char* simulation;
  const char* cpu;
  friend void PrintTo(const StatisticsCase& c, std::ostream* os) { *os << c.name; }
};

// NormalEnd is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StatisticsLines : public NormalEnd, public ::testing::WithParamInterface<StatisticsCase> {};

TEST_P(StatisticsLines, TimeAndViolationLines) {
  const StatisticsCase& c = GetParam();
  s().SNAPSHOT_ON(1) = true;
  s().ELTMJD = c.elapsed_days;
  s().NV = c.nv;
  s().NIT = c.nit;
  s().DLTAV = c.average_step;
  // The installed clock is this very object, so the new reading is the one the termination sees.
  clock_.cpu = c.cpu_end;
  run_->units.open_output(47, "snp1.opt");
  kv::run_termination(*run_);
  const std::vector<std::string> lines = file_lines("snp1.opt");
  // The file starts empty here, so it holds the 17 lines of the full test less the earlier
  // snapshot line. The check also guards the indexes below.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[12], std::string("    % violations       = ") + c.violations);
  EXPECT_EQ(lines[13], std::string("    Average timestep   = ") + c.average + " sec");
  EXPECT_EQ(lines[14], std::string("  Simulation time      = ") + c.simulation + " hours");
  EXPECT_EQ(lines[15], std::string("  Total cpu runtime    = ") + c.cpu + " min");
}

// The last case worked through: 10.999 days leave 0.999 x 24 = 23.976 hours, printed as 23.98, and
// 610.5 - 10.5 = 600 s are 10.00 min. In the third, 1 violation in 3 iterations gives 33.33 %, and
// an average step of 0.75 s is cut to 0.
INSTANTIATE_TEST_SUITE_P(
    Runs, StatisticsLines,
    ::testing::Values(StatisticsCase{"day_and_a_half", 1.5, 3, 200, 648.9, 130.5, "1.50", "648", "1 days 12.00", "2.00"},
                      StatisticsCase{"quarter_day", 0.25, 0, 1, 21600.0, 100.5, "0.00", "21600", "0 days 6.00", "1.50"},
                      StatisticsCase{"whole_days", 2.0, 1, 3, 0.75, 10.5, "33.33", "0", "2 days 0.00", "0.00"},
                      StatisticsCase{"almost_eleven", 10.999, 50, 50, 19006.3, 610.5, "100.00", "19006",
                                     "10 days 23.98", "10.00"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(NormalEnd, ClosesTheOutputFilesWhoseSwitchesAreOn) {
  auto& units = run_->units;
  s().VECTOR_ON(1) = true;
  s().PROFILE_ON(1) = true;
  s().SPREADSHEET_ON(1) = true;
  s().CONTOUR_ON(1) = true;
  // VECTOR_ON governs the file of PLOT_FILE_UNIT; the other switches share the name of their unit
  // array.
  s().PLOT_FILE_UNIT(1) = 51;
  s().PROFILE_FILE_UNIT(1) = 49;
  s().SPREADSHEET_FILE_UNIT(1) = 55;
  s().CONTOUR_FILE_UNIT(1) = 53;
  s().GRID_TEXT_FILE_UNIT(1) = 57;
  // Waterbody 2 has its profile file open but the switch off.
  s().PROFILE_FILE_UNIT(2) = 50;
  // One switch covers the files of both time-series segments, unlike the switches above, which are
  // set per waterbody.
  s().TIME_SERIES_ON = true;
  s().TIME_SERIES_FILE_UNIT(1) = 61;
  s().TIME_SERIES_FILE_UNIT(2) = 62;
  for (int unit : {51, 49, 55, 53, 57, 50, 61, 62}) units.open_output(unit, "out" + std::to_string(unit) + ".opt");

  kv::run_termination(*run_);

  for (int unit : {51, 49, 55, 53, 61, 62}) EXPECT_FALSE(units.is_open(unit)) << unit;
  // The grid text file and a file whose switch is off are left to the file
  // layer's closing at the end of the program.
  EXPECT_TRUE(units.is_open(57));
  EXPECT_TRUE(units.is_open(50));
}

TEST_F(NormalEnd, TimeSeriesFilesStayOpenWhenTheSwitchIsOff) {
  s().TIME_SERIES_FILE_UNIT(1) = 61;
  run_->units.open_output(61, "ts_1.opt");
  kv::run_termination(*run_);
  EXPECT_TRUE(run_->units.is_open(61));
}

class DiagnosticFiles : public NormalEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(DiagnosticFiles, ErrorFileGoesAndWarningFileStaysOnlyWithAWarning) {
  const bool warned = GetParam();
  if (warned) run_->diagnostics.warning_line("Computational warning at Julian day = 12.500");
  kv::run_termination(*run_);
  // The fixture opened the diagnostic files, so a missing "kv.err" means that the termination
  // removed it.
  EXPECT_FALSE(dir_.exists("kv.err"));
  EXPECT_EQ(dir_.exists("kv.wrn"), warned);
  if (warned) {
    EXPECT_EQ(file_lines("kv.wrn"), std::vector<std::string>{"Computational warning at Julian day = 12.500"});
  }
}

INSTANTIATE_TEST_SUITE_P(Warnings, DiagnosticFiles, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "warning" : "no_warning"; });

TEST_F(NormalEnd, ConsoleLineComesLastAfterABlankLine) {
  kv::run_termination(*run_);
  EXPECT_EQ(console_.lines, (std::vector<std::string>{"", "                           Normal termination"}));
  // Neither line saw "kv.err", so the file is removed before the blank line is written, not merely
  // before the last one.
  EXPECT_EQ(console_.error_file_present, (std::vector<bool>{false, false}));
}

TEST(NormalEndOfTheProgram, TheExampleRunEndsWithTheTerminationLineAndSuccess) {
  kvtest::ModelDir dir("normal_end_program");
  dir.copy_example("reservoir");
  const kvtest::ProgramResult r = dir.run();
  EXPECT_EQ(r.status, 0) << r.err;
  // The first newline ends whatever the run printed before, and the second makes the blank line.
  const std::string last = "\n\n                           Normal termination\n";
  // Without this guard a shorter output would wrap the unsigned difference below, and substr would
  // throw instead of reporting a failed check.
  ASSERT_GE(r.out.size(), last.size());
  EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
  EXPECT_FALSE(dir.exists("kv.err"));
}

}  // namespace
