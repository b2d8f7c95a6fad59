// The program frame around a run that a stage ends with an exception no stage
// is meant to throw: a fatal stop with an "internal error" record in "kv.err"
// naming what was thrown and the stage, the abnormal-termination line, exit
// status 1, and every result file flushed and closed with what it holds.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "io/diagnostics.hpp"
#include "io/console.hpp"
#include "io/string_lines.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"

namespace {

struct Case {
  const char* name;
  void (*body)(kv::Run&);
  const char* record;  // the last line of kv.err
};

// A result file with a line still in its buffer when the stage fails.
void open_result_file(kv::Run& run) { run.units.open_output(47, "tsr_1.opt").write_line("   100.250   3600.00"); }

const Case kCases[] = {
    {"logic_error",
     [](kv::Run& run) {
       open_result_file(run);
       run.stage = "time_series_output";
       throw std::logic_error("no file is open on unit 48");
     },
     "internal error: no file is open on unit 48 (in the stage time_series_output)"},
    {"invalid_argument",
     [](kv::Run& run) {
       run.diagnostics.open_files();
       run.diagnostics.error().write_line("an earlier line of kv.err");
       open_result_file(run);
       run.stage = "snapshot_output";
       throw std::invalid_argument("layout \"(F8.\": a width without decimals");
     },
     "internal error: layout \"(F8.\": a width without decimals (in the stage snapshot_output)"},
    {"no_standard_type",
     [](kv::Run& run) {
       open_result_file(run);
       throw 42;
     },
     "internal error: an exception of no standard type (in the stage start-up)"},
};

class UnexpectedException : public ::testing::TestWithParam<Case> {};

TEST_P(UnexpectedException, EndsAsAFatalStopWithEveryFileClosed) {
  const Case& c = GetParam();
  kvtest::ModelDir dir("unexpected");
  kvtest::InDirectory here(dir.path());
  kvtest::StringLineOutput console;
  kv::io::set_console(&console);
  kv::Run run;
  const int status = kv::run_frame(run, c.body);
  kv::io::set_console(nullptr);

  EXPECT_EQ(status, 1);
  EXPECT_EQ(console.lines, std::vector<std::string>{std::string(kv::io::ABNORMAL_TERMINATION_LINE)});
  const std::string err = dir.read("kv.err");
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.substr(err.rfind('\n', err.size() - 2) + 1), std::string(c.record) + "\n") << err;
  // The result file holds its buffered line, and nothing is left open.
  EXPECT_EQ(dir.read("tsr_1.opt"), "   100.250   3600.00\n");
  EXPECT_FALSE(run.units.is_open(47));
  EXPECT_FALSE(run.units.is_open(kv::io::ERROR_FILE_UNIT));
}

INSTANTIATE_TEST_SUITE_P(Frame, UnexpectedException, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
