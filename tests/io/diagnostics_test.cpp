/*
 * Drives the warning and error files through the ways a run can end. Lines pass from a Diagnostics
 * object through the units of a UnitRegistry to disk, while a shared flag records whether a
 * warning was written. A normal end deletes the error file and keeps the warning file only if the
 * flag is set; a fatal stop throws ModelStop and leaves both in place. The last case swaps the
 * console for one that keeps its lines in memory.
 */
#include "io/diagnostics.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "io/console.hpp"
#include "io/files_test_util.hpp"

namespace kv::io {
namespace {

using testing::read_file;
using testing::write_file;

namespace fs = std::filesystem;

// Every case runs in a scratch working directory, where the two files live.
class DiagnosticsTest : public ::testing::Test {
 protected:
  // Declaration order matters: the directory must exist before it becomes the working directory,
  // and diagnostics_ is built from units_ and the flag, so it comes after them and is destroyed
  // before them.
  testing::TempDir dir_;
  testing::WorkingDirectory here_{dir_.path()};
  UnitRegistry units_;
  bool warning_written_ = false;
  Diagnostics diagnostics_{units_, warning_written_};
};

TEST_F(DiagnosticsTest, OpenFilesOpensErrorThenWarningFromTheirBeginning) {
  write_file("kv.err", "stale error\n");
  write_file("kv.wrn", "stale warning\n");
  diagnostics_.open_files();
  const std::vector<std::pair<int, std::string>> expected = {{33, "kv.err"}, {32, "kv.wrn"}};
  // The log lists unit and name in the order of opening, so this also checks that the error file
  // comes before the warning file.
  EXPECT_EQ(units_.open_log(), expected);
  units_.flush_all();
  EXPECT_EQ(read_file("kv.err"), "");
  EXPECT_EQ(read_file("kv.wrn"), "");
  EXPECT_FALSE(warning_written_);
}

TEST_F(DiagnosticsTest, WarningSetsTheFlagAndKeepsTheWarningFile) {
  diagnostics_.open_files();
  diagnostics_.warning_line("Computational warning at Julian day = 12.500");
  EXPECT_TRUE(warning_written_);
  diagnostics_.normal_end();
  EXPECT_EQ(read_file("kv.wrn"), "Computational warning at Julian day = 12.500\n");
  EXPECT_FALSE(fs::exists("kv.err"));
  EXPECT_FALSE(units_.is_open(WARNING_FILE_UNIT));
  EXPECT_FALSE(units_.is_open(ERROR_FILE_UNIT));
}

TEST_F(DiagnosticsTest, WarningSinkLinesSetTheFlag) {
  diagnostics_.open_files();
  LineOutput& out = diagnostics_.warnings();
  out.write_line("first");
  out.write_line("second");
  EXPECT_TRUE(warning_written_);
  diagnostics_.normal_end();
  EXPECT_EQ(read_file("kv.wrn"), "first\nsecond\n");
}

// A notice goes to the warning file without setting the flag: alone it does
// not keep the file; beside a warning it stands in order with it.
TEST_F(DiagnosticsTest, NoticesLeaveTheFlagAsItIs) {
  diagnostics_.open_files();
  diagnostics_.notices().write_line("Lowering segment        4 on iteration       12 at Julian day 3.500");
  EXPECT_FALSE(warning_written_);
  diagnostics_.normal_end();
  EXPECT_FALSE(fs::exists("kv.wrn"));
}

TEST_F(DiagnosticsTest, NoticesStandBesideWarnings) {
  // open_files is not called here: the first line written opens the warning file itself.
  diagnostics_.notice_line("notice");
  diagnostics_.warning_line("warning");
  diagnostics_.notice_line("second notice");
  EXPECT_TRUE(warning_written_);
  diagnostics_.normal_end();
  EXPECT_EQ(read_file("kv.wrn"), "notice\nwarning\nsecond notice\n");
}

TEST_F(DiagnosticsTest, RunWithoutWarningsLeavesNeitherFile) {
  diagnostics_.open_files();
  diagnostics_.normal_end();
  EXPECT_FALSE(fs::exists("kv.wrn"));
  EXPECT_FALSE(fs::exists("kv.err"));
}

TEST_F(DiagnosticsTest, ErrorFileIsDeletedAtNormalEndEvenWhenWrittenTo) {
  diagnostics_.open_files();
  diagnostics_.error().write_line("a record that did not stop the run");
  diagnostics_.normal_end();
  EXPECT_FALSE(fs::exists("kv.err"));
}

TEST_F(DiagnosticsTest, ErrorFileOpensOnDemandBeforeOpenFiles) {
  write_file("kv.err", "stale error\n");
  diagnostics_.error().write_line("Fatal error - insufficient segments in branch 2");
  EXPECT_TRUE(units_.is_open(ERROR_FILE_UNIT));
  EXPECT_FALSE(units_.is_open(WARNING_FILE_UNIT));
  try {
    diagnostics_.fatal_stop("insufficient segments");
    FAIL() << "fatal_stop returned";
  } catch (const ModelStop& e) {
    // The exception carries just the text given to fatal_stop. The fuller record in kv.err comes
    // from the earlier write_line, and fatal_stop adds nothing to it.
    EXPECT_EQ(std::string(e.what()), "insufficient segments");
  }
  // The record is on disk at the stop, before any file is closed.
  EXPECT_EQ(read_file("kv.err"), "Fatal error - insufficient segments in branch 2\n");
}

TEST_F(DiagnosticsTest, OpenFilesKeepsAnErrorFileOpenedOnDemand) {
  diagnostics_.error().write_line("early record");
  // Unit 33 is already open at this point. The registry refuses a second open of a unit, and a
  // fresh file would lose the early record, so open_files has to leave it alone and open just the
  // warning file.
  diagnostics_.open_files();
  units_.close_all();
  EXPECT_EQ(read_file("kv.err"), "early record\n");
  EXPECT_EQ(read_file("kv.wrn"), "");
}

TEST_F(DiagnosticsTest, FatalStopKeepsBothFiles) {
  diagnostics_.open_files();
  diagnostics_.error().write_line("Unstable water surface elevation on day 3.250");
  EXPECT_THROW(diagnostics_.fatal_stop("unstable water surface"), ModelStop);
  units_.close_all();  // what the program entry does on its way out
  EXPECT_EQ(read_file("kv.err"), "Unstable water surface elevation on day 3.250\n");
  // No warning was written and the flag is unset, yet the file stays, because the deletion belongs
  // to normal_end, which a stopped run does not reach.
  EXPECT_TRUE(fs::exists("kv.wrn"));
}

TEST(DiagnosticsText, AbnormalTerminationLine) {
  EXPECT_EQ(ABNORMAL_TERMINATION_LINE, " Abnormal termination - see the file kv.err for more information");
  EXPECT_EQ(WARNING_FILE_NAME, "kv.wrn");
  EXPECT_EQ(ERROR_FILE_NAME, "kv.err");
}

// ---- console -------------------------------------------------------------

TEST(Console, ReplaceableAndRestoredToStandardOutput) {
  EXPECT_NE(dynamic_cast<StandardOutput*>(&console()), nullptr);
  testing::KeptLines kept;
  set_console(&kept);
  console().write_line(ABNORMAL_TERMINATION_LINE);
  console().write_line("");
  // kept is a local, so the console must be restored before it goes out of scope. Its lines can
  // still be compared afterwards, and the empty string counts as a line of its own.
  set_console(nullptr);
  EXPECT_EQ(kept.lines, (std::vector<std::string>{std::string(ABNORMAL_TERMINATION_LINE), ""}));
  EXPECT_NE(dynamic_cast<StandardOutput*>(&console()), nullptr);
}

}  // namespace
}  // namespace kv::io
