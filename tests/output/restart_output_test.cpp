// The restart file's name: "rso", the model day truncated toward zero as
// digits, ".opt", the whole cut to 12 characters; the schedule is moved on
// before the file is written, so the file holds the next restart day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace {

struct NameCase {
  double day;
  const char* name;
  const char* next_day;  // day + 0.5 as the file writes it
};

TEST(RestartOutput, TheFileIsNamedByTheWholeModelDayAndHoldsTheNextRestartDay) {
  for (const NameCase& c : std::vector<NameCase>{{180.5, "rso180.opt", "181"},
                                                 {2.0, "rso2.opt", "2.5"},
                                                 {99999.75, "rso99999.opt", "100000.25"},
                                                 {123456.0, "rso123456.op", "123456.5"}}) {
    SCOPED_TRACE(c.name);
    kvtest::ModelDir dir("restart_name");
    auto run = kvtest::sized_run({});
    kv::ModelState& s = run->state;
    s.RESTART_ON = true;
    s.RESTART_DATES(1) = c.day;
    s.RESTART_FREQUENCY(1) = 0.5;
    s.RESTART_DATE_INDEX = 1;
    s.NEXT_RESTART_DAY = c.day;
    s.JDAY = c.day;
    {
      kvtest::InDirectory here(dir.path());
      kv::restart_output(*run);
    }
    EXPECT_EQ(std::string(s.RESTART_OUTPUT_FILE_NAME.trimmed()), c.name);
    ASSERT_TRUE(dir.exists(c.name));
    // Record 4, the fourth line here (records 1 to 3 of one waterbody fit a
    // line each), holds the snapshot, time-series, profile, contour and
    // vector days (0 here), then the next restart day: day + 0.5.
    const std::vector<std::string> lines = kvtest::split_lines(dir.read(c.name));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3].substr(0, 10 + std::string(c.next_day).size()), std::string("0 0 0 0 0 ") + c.next_day)
        << lines[3];
  }
}

}  // namespace
