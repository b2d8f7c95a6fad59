// The console progress line: its fixed columns, truncated whole seconds and
// overwritten digits; and when the per-waterbody output stage writes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/console.hpp"
#include "io/string_lines.hpp"
#include "output/output_model.hpp"
#include "run/stages.hpp"
#include "output/waterbody_outputs.hpp"

namespace {

using kv::ModelState;

// Puts a collecting sink in place of the console for the life of the object.
class CollectedConsole {
 public:
  CollectedConsole() { kv::io::set_console(&sink_); }
  ~CollectedConsole() { kv::io::set_console(nullptr); }
  CollectedConsole(const CollectedConsole&) = delete;
  CollectedConsole& operator=(const CollectedConsole&) = delete;
  std::vector<std::string>& lines() { return sink_.lines; }

 private:
  kvtest::StringLineOutput sink_;
};

TEST(ScreenProgress, LineLayout) {
  struct Case {
    const char* name;
    double jday, dlt, dltav;
    int nit, nv;
    std::string line;
  };
  const Case cases[] = {
      // Columns 1-7 "JDAY = ", 8-16 the day, 17-23 " DLT = ", the step from
      // 24; " DLTAV = " from 30, the mean step from 39; " NIT = " from 46,
      // the count from 53; " NV = " from 60, the count from 66.
      {"the worked example", 166.5, 3600.7, 1234.56, 5000, 3,
       "JDAY =   166.500 DLT = 3600   DLTAV = 1234    NIT = 5000    NV = 3"},
      {"fractions of a second are dropped, not rounded", 1.0004, 59.9, 59.99, 0, 0,
       "JDAY =     1.000 DLT = 59     DLTAV = 59      NIT = 0       NV = 0"},
      {"a step of 1000000 s or more loses its last digits to DLTAV", 200.0, 1234567.0, 10.0, 12, 1,
       "JDAY =   200.000 DLT = 123456 DLTAV = 10      NIT = 12      NV = 1"},
      {"a mean step of 8 digits loses its last one to NIT", 200.0, 10.0, 12345678.0, 12, 1,
       "JDAY =   200.000 DLT = 10     DLTAV = 1234567 NIT = 12      NV = 1"},
      {"a step count of 8 digits loses its last one to NV", 200.0, 10.0, 10.0, 12345678, 2,
       "JDAY =   200.000 DLT = 10     DLTAV = 10      NIT = 1234567 NV = 2"},
      {"a day from 100000 on prints as asterisks", 100000.0, 10.0, 10.0, 1, 0,
       "JDAY = ********* DLT = 10     DLTAV = 10      NIT = 1       NV = 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = kvtest::make_output_model();
    ModelState& s = run->state;
    s.JDAY = c.jday;
    s.DLT = c.dlt;
    s.DLTAV = c.dltav;
    s.NIT = c.nit;
    s.NV = c.nv;
    CollectedConsole console;
    kv::output::write_screen_progress(s);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0], c.line);
  }
}

TEST(ScreenProgress, WrittenByTheOutputStageAtEachWaterbodysDueSteps) {
  // Waterbody 1: every 0.5 day from day 100; waterbody 2: every day from day
  // 100.5, then every 0.25 day from its listed date 101.5. Steps of 0.25 day.
  auto run = kvtest::make_output_model();
  ModelState& s = run->state;
  s.SCREEN_OUTPUT_ON(1) = s.SCREEN_OUTPUT_ON(2) = true;
  s.SCREEN_OUTPUT_DATES(1, 1) = 100.0;
  s.SCREEN_OUTPUT_DATES(2, 1) = s.SCREEN_OUTPUT_DATES(3, 1) = 401.0;
  s.SCREEN_OUTPUT_FREQUENCY(1, 1) = 0.5;
  s.SCREEN_OUTPUT_DATES(1, 2) = 100.5;
  s.SCREEN_OUTPUT_DATES(2, 2) = 101.5;
  s.SCREEN_OUTPUT_DATES(3, 2) = 401.0;
  s.SCREEN_OUTPUT_FREQUENCY(1, 2) = 1.0;
  s.SCREEN_OUTPUT_FREQUENCY(2, 2) = 0.25;
  s.SCREEN_DATE_INDEX(1) = s.SCREEN_DATE_INDEX(2) = 1;
  s.SCREEN_NEXT_DATE(1) = 100.0;
  s.SCREEN_NEXT_DATE(2) = 100.5;
  s.KT(1) = 2;
  s.KT(2) = 3;
  s.DLT = 21600.0;
  s.DLTAV = 21600.0;

  CollectedConsole console;
  std::vector<std::string> expected;
  std::vector<int> surface_layers;
  const auto line = [](const char* day, int nit) {
    return std::string("JDAY =   ") + day + " DLT = 21600  DLTAV = 21600   NIT = " + std::to_string(nit) +
           "       NV = 0";
  };
  // Due days, waterbody 1: 100.25 (next 100 -> 100.5), 100.5, 101, 101.5,
  // 102; waterbody 2: 100.5 (-> 101.5), 101.5 (listed date -> 101.75),
  // 101.75, 102.
  const char* days[] = {"100.250", "100.500", "100.750", "101.000", "101.250", "101.500", "101.750", "102.000"};
  const int written[][2] = {{1, 0}, {1, 1}, {0, 0}, {1, 0}, {0, 0}, {1, 1}, {0, 1}, {1, 1}};
  for (int n = 1; n <= 8; ++n) {
    s.JDAY = 100.0 + 0.25 * n;
    s.NIT = n;
    s.SURFACE_LAYER = 0;
    kv::waterbody_outputs(*run);
    for (int jw = 1; jw <= 2; ++jw)
      if (written[n - 1][jw - 1] != 0) expected.push_back(line(days[n - 1], n));
    // The surface layer is the last written waterbody's.
    const int layer = written[n - 1][1] != 0 ? 3 : written[n - 1][0] != 0 ? 2 : 0;
    EXPECT_EQ(s.SURFACE_LAYER, layer) << "step " << n;
  }
  EXPECT_EQ(console.lines(), expected);
  EXPECT_DOUBLE_EQ(s.SCREEN_NEXT_DATE(1), 102.5);
  EXPECT_DOUBLE_EQ(s.SCREEN_NEXT_DATE(2), 102.25);
  EXPECT_EQ(s.SCREEN_DATE_INDEX(2), 2);
}

TEST(ScreenProgress, NeverWrittenWhenTheConsoleOutputIsOff) {
  auto run = kvtest::make_output_model();
  ModelState& s = run->state;
  s.SCREEN_OUTPUT_DATES(1, 1) = 100.0;
  s.SCREEN_OUTPUT_FREQUENCY(1, 1) = 0.5;
  s.SCREEN_DATE_INDEX(1) = s.SCREEN_DATE_INDEX(2) = 1;
  s.SCREEN_NEXT_DATE(1) = 100.0;
  CollectedConsole console;
  s.JDAY = 150.0;
  kv::waterbody_outputs(*run);
  EXPECT_TRUE(console.lines().empty());
  EXPECT_DOUBLE_EQ(s.SCREEN_NEXT_DATE(1), 100.0);
}

}  // namespace
