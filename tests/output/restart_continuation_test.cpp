// A continued run goes on as if the run that wrote its restart file had never
// stopped: right after its start-up its whole state equals, bit for bit, the
// uninterrupted run's state at the end of the step that wrote the file, and
// after one more step of each they are equal again. Only the items of
// continuation_excused() may differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/continued_run.hpp"

namespace {

std::string listed(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& i : items) out += "  " + i + "\n";
  return out;
}

void expect_same_states(const kvtest::ContinuedRun& pair) {
  ASSERT_TRUE(pair.at_dump() && pair.after_dump());
  ASSERT_TRUE(pair.continued_start() && pair.continued_next());
  const auto excused = kvtest::continuation_excused();
  EXPECT_EQ(listed(differences(*pair.at_dump(), *pair.continued_start(), excused)), "")
      << "right after the continued run's start-up";
  EXPECT_EQ(listed(differences(*pair.after_dump(), *pair.continued_next(), excused)), "")
      << "after one more step of each";
}

kvtest::ContinuedRunModel reservoir() {
  return {"reservoir", {}, "           100.0   190.0    2021", "           100.0   101.0    2021", "100.5", "10.0"};
}

kvtest::ContinuedRunModel river() {
  return {"river", {}, "           150.0   180.0    2022", "           150.0   150.2    2022", "150.1", "10.0"};
}

TEST(ContinuedRun, TheExampleReservoirGoesOnWithTheUninterruptedRunsState) {
  kvtest::ContinuedRun runs(reservoir());
  runs.run_uninterrupted();
  runs.run_stopped();
  runs.run_continued();
  expect_same_states(runs);
}

TEST(ContinuedRun, TheExampleRiverGoesOnWithTheUninterruptedRunsState) {
  kvtest::ContinuedRun runs(river());
  runs.run_uninterrupted();
  runs.run_stopped();
  runs.run_continued();
  expect_same_states(runs);
}

TEST(ContinuedRun, AReservoirWithDevicesIceAndWaterQualityGoesOnWithTheUninterruptedRunsState) {
  kvtest::ContinuedRun runs(kvtest::dam_with_ice_and_water_quality());
  runs.run_uninterrupted();
  runs.run_stopped();
  runs.run_continued();
  expect_same_states(runs);
}

}  // namespace
