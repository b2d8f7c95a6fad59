// A continued run goes on as if the run that wrote its restart file had never
// stopped: right after its start-up its whole state equals, bit for bit, the
// uninterrupted run's state at the end of the step that wrote the file, and
// after one more step of each they are equal again. Only the items of
// continuation_excused() may differ.
#include <gtest/gtest.h>

#include <filesystem>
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

// A model of two waterbodies (tests/structures/fixtures/dam): a stratified
// reservoir whose outlet withdraws selectively, with a spillway and a gate to
// the river below it and a pipe out of the model; here with ice on (0.2 m of
// it at the start in both waterbodies) and water quality on (dissolved
// solids, ammonium, nitrate, labile dissolved organic matter and oxygen),
// its rates updated every second step.
kvtest::ContinuedRunModel dam() {
  return {std::filesystem::absolute(std::filesystem::path(KV_FIXTURES_DIR) / ".." / ".." / "structures" / "fixtures" /
                                    "dam")
              .lexically_normal()
              .string(),
          {{"WB1          OFF  SIMPLE", "WB1           ON  SIMPLE"},
           {"WB2          OFF  SIMPLE", "WB2           ON  SIMPLE"},
           {"WB1         -1.0     0.0   FRESH", "WB1         -1.0     0.2   FRESH"},
           {"WB2         12.0     0.0   FRESH", "WB2         12.0     0.2   FRESH"},
           {"CST          OFF     OFF       1", "CST           ON     OFF       2"},
           {"     TDS     OFF", "     TDS      ON"},
           {"     NH4     OFF", "     NH4      ON"},
           {"     NO3     OFF", "     NO3      ON"},
           {"    LDOM     OFF", "    LDOM      ON"},
           {"      DO     OFF", "      DO      ON"}},
          "           100.0   102.0    2021",
          "           100.0   101.0    2021",
          "100.5",
          "10.0"};
}

TEST(ContinuedRun, AReservoirWithDevicesIceAndWaterQualityGoesOnWithTheUninterruptedRunsState) {
  kvtest::ContinuedRun runs(dam());
  runs.run_uninterrupted();
  runs.run_stopped();
  runs.run_continued();
  expect_same_states(runs);
}

}  // namespace
