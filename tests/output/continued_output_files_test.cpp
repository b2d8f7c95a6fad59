// The output files of a continued run, with a fixed clock, both runs to the
// same end day: the run stopped at the restart day left its files, and the
// continued run went on in them. The repositioned files (profile,
// spreadsheet, time series) and the last restart files end as the
// uninterrupted run's, byte for byte; the appended files (snapshot,
// velocity vector, contour) are the uninterrupted run's once the stopped
// run's end-of-run block and the run-stamp title line are set aside; the
// withdrawal files, created again, hold from the restart day on the
// uninterrupted run's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/continued_run.hpp"

namespace {

// The text with every run-stamp title line ("Model run at ..." or "Model
// restarted at ...") put as one mark.
std::string without_run_stamp(const std::string& text) {
  std::string out;
  for (const std::string& line : kvtest::split_lines(text))
    out += (line.find("Model run at") != std::string::npos || line.find("Model restarted at") != std::string::npos
                ? std::string("<run stamp>")
                : line) +
           "\n";
  return out;
}

struct Files {
  std::vector<std::string> repositioned;
  std::vector<std::string> appended;
  std::vector<std::string> withdrawal;
};

void expect_continued_files(const kvtest::ContinuedRunModel& model, const Files& files) {
  kvtest::FixedClock clock;
  kvtest::ContinuedRun runs(model);
  runs.run_uninterrupted();
  runs.run_stopped(files.appended);
  std::vector<std::string> stopped;
  for (const std::string& name : files.appended) stopped.push_back(runs.continued_dir().read(name));
  std::vector<std::string> stopped_withdrawal;
  for (const std::string& name : files.withdrawal) stopped_withdrawal.push_back(runs.continued_dir().read(name));
  runs.run_continued();
  const kvtest::ModelDir& u = runs.uninterrupted_dir();
  const kvtest::ModelDir& c = runs.continued_dir();

  for (const std::string& name : files.repositioned) {
    ASSERT_TRUE(u.exists(name)) << name;
    EXPECT_FALSE(u.read(name).empty()) << name;
    EXPECT_TRUE(u.read(name) == c.read(name)) << name;
  }
  int restart_files = 0;
  for (const auto& e : std::filesystem::directory_iterator(u.path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("rso", 0) != 0) continue;
    ++restart_files;
    EXPECT_TRUE(u.read(name) == c.read(name)) << name;
  }
  EXPECT_GE(restart_files, 1);

  for (std::size_t n = 0; n < files.appended.size(); ++n) {
    const std::string& name = files.appended[n];
    const std::string whole = c.read(name);
    const std::string& before = stopped[n];
    // The continued run only appended to what the stopped run left.
    ASSERT_GT(whole.size(), before.size()) << name;
    ASSERT_TRUE(whole.compare(0, before.size(), before) == 0) << name;
    const std::string without_end_block = before.substr(0, runs.stopped_size(name)) + whole.substr(before.size());
    EXPECT_EQ(without_run_stamp(without_end_block), without_run_stamp(u.read(name))) << name;
  }

  for (std::size_t n = 0; n < files.withdrawal.size(); ++n) {
    const std::string& name = files.withdrawal[n];
    const std::vector<std::string> whole = kvtest::split_lines(u.read(name));
    const std::vector<std::string> continued = kvtest::split_lines(c.read(name));
    const std::vector<std::string> stopped_lines = kvtest::split_lines(stopped_withdrawal[n]);
    // Header lines to the column heads ("JDAY"), then one line per output
    // day: the continued run's lines are the uninterrupted run's after the
    // stopped run's last one.
    const auto heads = std::find_if(continued.begin(), continued.end(),
                                    [](const std::string& l) { return l.find("JDAY") != std::string::npos; });
    ASSERT_NE(heads, continued.end()) << name;
    const std::size_t header = static_cast<std::size_t>(heads - continued.begin()) + 1;
    ASSERT_GT(continued.size(), header) << name;
    ASSERT_EQ(stopped_lines.size() + continued.size() - header, whole.size()) << name;
    EXPECT_TRUE(std::equal(continued.begin(), continued.begin() + static_cast<long>(header), whole.begin())) << name;
    EXPECT_TRUE(std::equal(continued.begin() + static_cast<long>(header), continued.end(),
                           whole.begin() + static_cast<long>(stopped_lines.size())))
        << name;
    EXPECT_TRUE(std::equal(stopped_lines.begin(), stopped_lines.end(), whole.begin())) << name;
  }
}

TEST(ContinuedRunFiles, TheExampleReservoirsFilesEndAsTheUninterruptedRuns) {
  // Outputs every 0.25 days from day 100, the spreadsheet switched on at
  // segment 12, restart files from 100.5 every 0.25 days, to day 101.
  expect_continued_files(
      {"reservoir",
       {{"Snapshot frequencies (days)\nFREQ        30.0", "Snapshot frequencies (days)\nFREQ        0.25"},
        {"Profile frequencies (days)\nFREQ         5.0", "Profile frequencies (days)\nFREQ        0.25"},
        {"Withdrawal output frequencies (days)\nFREQ         1.0", "Withdrawal output frequencies (days)\nFREQ        0.25"},
        {"SPR          OFF       0       0", "SPR           ON       1       1"},
        {"Spreadsheet dates\nDATES", "Spreadsheet dates\nDATES      100.0"},
        {"Spreadsheet frequencies (days)\nFREQ", "Spreadsheet frequencies (days)\nFREQ        0.25"},
        {"Spreadsheet segments\nSEGS", "Spreadsheet segments\nSEGS          12"}},
       "           100.0   190.0    2021",
       "           100.0   101.0    2021",
       "100.5",
       "0.25"},
      {{"profile.opt", "spreadsheet.opt", "tsr_1.opt", "tsr_2.opt"}, {"snapshot.opt"}, {"qwo_23.opt", "two_23.opt"}});
}

TEST(ContinuedRunFiles, TheExampleRiversFilesEndAsTheUninterruptedRuns) {
  // Snapshot, spreadsheet, velocity-vector and contour files every 0.05 days
  // from day 150, time series every 0.025 days, restart files from 150.1
  // every 0.05 days, to day 150.2.
  expect_continued_files(
      {"river",
       {{"Snapshot frequencies (days)\nFREQ        15.0", "Snapshot frequencies (days)\nFREQ        0.05"},
        {"Spreadsheet frequencies (days)\nFREQ         1.0", "Spreadsheet frequencies (days)\nFREQ        0.05"},
        {"Time series frequencies (days)\nFREQ       0.125", "Time series frequencies (days)\nFREQ       0.025"},
        {"VPL          OFF       0", "VPL           ON       1"},
        {"Vector dates\nDATES", "Vector dates\nDATES      150.0"},
        {"Vector frequencies (days)\nFREQ", "Vector frequencies (days)\nFREQ        0.05"},
        {"CPL          OFF       0", "CPL           ON       1"},
        {"Contour dates\nDATES", "Contour dates\nDATES      150.0"},
        {"Contour frequencies (days)\nFREQ", "Contour frequencies (days)\nFREQ        0.05"}},
       "           150.0   180.0    2022",
       "           150.0   150.2    2022",
       "150.1",
       "0.05"},
      {{"spreadsheet.opt", "tsr_1.opt", "tsr_2.opt", "tsr_3.opt"}, {"snapshot.opt", "vector.opt", "contour.opt"}, {}});
}

TEST(ContinuedRunFiles, AReservoirWithDevicesIceAndWaterQualityEndsWithTheUninterruptedRunsFiles) {
  // The first waterbody's snapshot, profile, withdrawal and grid files (the
  // grid as text, with the first kinetic flux summed) every 0.25 days from
  // day 100, restart files every 0.25 days.
  kvtest::ContinuedRunModel model = kvtest::dam_with_ice_and_water_quality(
      {{"Snapshot frequencies (days)\nFREQ         1.0", "Snapshot frequencies (days)\nFREQ        0.25"},
       {"Profile frequencies (days)\nFREQ         0.5", "Profile frequencies (days)\nFREQ        0.25"},
       {"Withdrawal output frequencies (days)\nFREQ         1.0", "Withdrawal output frequencies (days)\nFREQ        0.25"},
       {"Grid      SWITCH  NDATES\nGRD          OFF       0", "Grid      SWITCH  NDATES\nGRD        ASCII       1"},
       {"Grid dates\nDATES", "Grid dates\nDATES      100.0"},
       {"Grid frequencies (days)\nFREQ", "Grid frequencies (days)\nFREQ        0.25"},
       {"FLUX1        OFF     OFF", "FLUX1         ON     OFF"}});
  model.interval = "0.25";
  expect_continued_files(model, {{"profile.opt", "tsr_1.opt"},
                                 {"snapshot.opt", "grid.opt"},
                                 {"qwo_4.opt", "two_4.opt", "cwo_4.opt", "qwo_5.opt", "two_5.opt", "cwo_5.opt"}});
}

// A run continued from an earlier restart file of a run that went on to the
// end: the repositioned files are cut back after the restart day and written
// again as they were, the appended files grow by the continued run's part.
// The restart day 150.1 falls on a step; the spreadsheet and time-series
// outputs of that day fall due one step later (their dates, summed from
// 150.0 by 0.05 and 0.025, lie just after it) and print as 150.100: those
// records are cut and written again, not kept twice.
TEST(ContinuedRunFiles, ContinuedOverAFinishedRunTheRepositionedFilesAreWrittenAgainAsTheyWere) {
  kvtest::FixedClock clock;
  kvtest::ContinuedRun runs({"river",
                             {{"Spreadsheet frequencies (days)\nFREQ         1.0",
                               "Spreadsheet frequencies (days)\nFREQ        0.05"},
                              {"Time series frequencies (days)\nFREQ       0.125",
                               "Time series frequencies (days)\nFREQ       0.025"}},
                             "           150.0   180.0    2022",
                             "           150.0   150.2    2022",
                             "150.1",
                             "10.0"});
  runs.run_uninterrupted();
  const kvtest::ModelDir& u = runs.uninterrupted_dir();
  const std::vector<std::string> names = {"spreadsheet.opt", "tsr_1.opt", "tsr_2.opt", "tsr_3.opt", "snapshot.opt"};
  std::vector<std::string> before;
  for (const std::string& name : names) before.push_back(u.read(name));
  runs.run_continued_over_the_uninterrupted_run();
  for (std::size_t n = 0; n + 1 < names.size(); ++n) EXPECT_TRUE(u.read(names[n]) == before[n]) << names[n];
  const std::string snapshot = u.read("snapshot.opt");
  EXPECT_GT(snapshot.size(), before.back().size());
  EXPECT_TRUE(snapshot.compare(0, before.back().size(), before.back()) == 0);
}

// Time-series files that the earlier run left missing, or with their header
// and no data line, are taken as found: the missing one is headed, the other
// appended to; both then hold the uninterrupted run's header and its lines
// after the restart day (the header written by the continued run with its
// own run stamp).
TEST(ContinuedRunFiles, AMissingOrHeaderOnlyTimeSeriesFileIsTakenAsFound) {
  kvtest::FixedClock clock;
  kvtest::ContinuedRun runs({"reservoir", {}, "           100.0   190.0    2021", "           100.0   101.0    2021",
                             "100.5", "10.0"});
  runs.run_uninterrupted();
  runs.run_stopped();
  const kvtest::ModelDir& c = runs.continued_dir();
  std::filesystem::remove(c.path() / "tsr_1.opt");
  std::vector<std::string> lines = kvtest::split_lines(c.read("tsr_2.opt"));
  // 11 title lines and the column heads.
  std::string header;
  for (std::size_t n = 0; n < 12; ++n) header += lines[n] + "\n";
  c.write("tsr_2.opt", header);
  runs.run_continued();

  for (const char* name : {"tsr_1.opt", "tsr_2.opt"}) {
    const std::vector<std::string> whole = kvtest::split_lines(runs.uninterrupted_dir().read(name));
    // The uninterrupted run's lines: its header, then one line every 0.25
    // days from day 100, the day in the first 10 columns.
    std::vector<std::string> expected(whole.begin(), whole.begin() + 12);
    for (std::size_t n = 12; n < whole.size(); ++n)
      if (std::stod(whole[n].substr(0, 10)) > 100.5) expected.push_back(whole[n]);
    ASSERT_GT(expected.size(), 12u);
    std::string text;
    for (const std::string& l : expected) text += l + "\n";
    EXPECT_EQ(without_run_stamp(c.read(name)), without_run_stamp(text)) << name;
  }
}

}  // namespace
