// The restart file: written, read back by a continued run and written again
// at the same model step, it is the same file byte for byte; a file that
// does not fit the model's dimensions stops the continued run with a record
// in "kv.err" before any of its values is taken.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/continued_run.hpp"

namespace {

// The example reservoir to day 100.8 with restart files from day 100.5 every
// 0.25 days: the uninterrupted run writes rso100.opt at 100.5 and again at
// 100.75 (the same day number, the same name).
kvtest::ContinuedRunModel reservoir() {
  return {"reservoir", {}, "           100.0   190.0    2021", "           100.0   100.8    2021", "100.5", "0.25"};
}

TEST(RestartFile, WrittenReadAndWrittenAgainAtTheSameStepIsTheSameFile) {
  kvtest::FixedClock clock;
  kvtest::ContinuedRun runs(reservoir());
  runs.run_uninterrupted();
  runs.run_stopped();
  ASSERT_EQ(runs.file_name(), "rso100.opt");
  runs.run_continued();
  const std::string first_file = runs.uninterrupted_dir().read("rso100.opt");
  const std::string second_file = runs.continued_dir().read("rso100.opt");
  ASSERT_FALSE(first_file.empty());
  // The continued run read the file of day 100.5 and wrote its own of day
  // 100.75 over it: the same bytes as the uninterrupted run's of 100.75.
  EXPECT_TRUE(first_file == second_file);
}

// The value texts of a file as lines, changed by `change`, written back.
void rewrite(const kvtest::ModelDir& dir, const std::string& name,
             const std::function<void(std::vector<std::string>&)>& change) {
  std::vector<std::string> lines = kvtest::split_lines(dir.read(name));
  change(lines);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  dir.write(name, text);
}

struct BadFile {
  const char* name;
  const char* expected;  // a piece of the "kv.err" record
};

class RestartFileThatDoesNotFit : public ::testing::TestWithParam<BadFile> {};

TEST_P(RestartFileThatDoesNotFit, StopsTheContinuedRunThroughTheErrorFile) {
  kvtest::QuietConsole console;
  kvtest::ContinuedRun runs(reservoir());
  runs.run_stopped();
  runs.prepare_continued();
  const std::string name = runs.file_name();
  const std::string which = GetParam().name;
  if (which == std::string("one value short")) {
    // The last value of the file taken away (records without values, as
    // the pipe record of a model without pipes, stand as empty lines).
    rewrite(runs.continued_dir(), name, [](std::vector<std::string>& lines) {
      while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
      std::string& last = lines.back();
      last.erase(last.find_last_not_of(' ') + 1);
      const std::size_t blank = last.find_last_of(' ');
      last.erase(blank == std::string::npos ? 0 : blank + 1);
    });
  } else {
    // A file written for other dimensions: the example river's (32
    // segments, 12 layers, two branches) read by the reservoir (24
    // segments, 20 layers, one branch).
    kvtest::ContinuedRun river({"river", {}, "           150.0   180.0    2022", "           150.0   150.1    2022", "150.05", "10.0"});
    river.run_stopped();
    runs.continued_dir().write(name, river.continued_dir().read(river.file_name()));
  }
  const kvtest::ProgramResult r = runs.continued_dir().run();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("Abnormal termination"), std::string::npos) << r.out << r.err;
  const std::string err = runs.continued_dir().read("kv.err");
  EXPECT_NE(err.find("The restart file " + name + " does not fit the dimensions of this model"), std::string::npos)
      << err;
  EXPECT_NE(err.find(GetParam().expected), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestartFileThatDoesNotFit,
    ::testing::Values(BadFile{"one value short", "the file ends in record "},
                      // Records 1 to 4 have the same counts for one waterbody;
                      // record 5 of the reservoir holds 10 branch items of one
                      // branch, 14 constituents of one branch and 2 waterbody
                      // items: 26 values; the river's two branches give 50.
                      BadFile{"other dimensions", "record 5 goes on past its 26 values"}),
    [](const ::testing::TestParamInfo<BadFile>& i) {
      std::string n = i.param.name;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

}  // namespace
