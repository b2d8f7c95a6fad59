// The benchmark's generated models: the generator (bench/generate_model)
// writes a model directory, and korvandela must read every file of it and run
// it to a normal end, so that the generator's formats stay those the readers
// take. Nothing here is timed.
//
// The start count of active cells that the benchmark divides by is worked by
// hand for the smallest model: one waterbody, one branch of 4 segments, 14
// layers of 1 m. The surface lies in layer 3 (KT = 3); the lowest layer that
// can hold water is 13; the head column reaches max(4, (13 - 3) / 5) = 4
// layers below KT, to layer 7, and segment n (1..4) reaches
// 7 + round(6 (n/4)^0.6): 0.25^0.6 = 0.435 -> 2.61 -> 3, 0.5^0.6 = 0.660 ->
// 3.96 -> 4, 0.75^0.6 = 0.841 -> 5.05 -> 5, 1 -> 6; bottom layers 10, 11, 12
// and 13, so (10-3+1) + (11-3+1) + (12-3+1) + (13-3+1) = 8 + 9 + 10 + 11 = 38.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "run/loop_grid.hpp"
#include "support/model_dir.hpp"

#ifdef KV_GENERATOR_PATH

namespace {

using kvtest::ModelDir;
using kvtest::split_lines;

// "name = value" lines of the generator's summary.
std::map<std::string, std::string> summary(const ModelDir& dir) {
  std::map<std::string, std::string> items;
  for (const std::string& line : split_lines(dir.read("bench_model.txt"))) {
    const std::size_t eq = line.find(" = ");
    if (eq != std::string::npos) items[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return items;
}

// The whole number after the "=" of the run-statistics line that begins
// with the name ("  Total iterations   = 2291"), or -1.
long statistic(const std::string& snapshot, const std::string& name) {
  for (const std::string& line : split_lines(snapshot)) {
    const std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(at, name.size(), name) != 0) continue;
    const std::size_t eq = line.find('=', at + name.size());
    if (eq != std::string::npos) return std::stol(line.substr(eq + 1));
  }
  return -1;
}

int generate(const ModelDir& dir, const std::string& options) {
  const std::string cmd = "'" + std::string(KV_GENERATOR_PATH) + "' --out '" + dir.path().string() + "' " + options +
                          " >'" + dir.path().string() + "/.generator' 2>&1";
  return std::system(cmd.c_str());
}

// Generates the model, runs it, and checks the normal end and that the run
// statistics of every snapshot file count the generator's start cells.
void expect_normal_run(const std::string& tag, const std::string& options, int waterbodies, long days) {
  SCOPED_TRACE(tag + ": " + options);
  ModelDir dir("bench_" + tag);
  ASSERT_EQ(generate(dir, options), 0) << dir.read(".generator");
  const auto items = summary(dir);
  ASSERT_EQ(items.count("active_cells_at_start"), 1u);
  const long start_cells = std::stol(items.at("active_cells_at_start"));

  const kvtest::ProgramResult r = dir.run();
  EXPECT_EQ(r.status, 0) << r.err << dir.read("kv.err");
  EXPECT_NE(r.out.find("Normal termination"), std::string::npos) << r.out;
  EXPECT_FALSE(dir.exists("kv.err"));

  long most = 0, fewest = 0;
  for (int jw = 1; jw <= waterbodies; ++jw) {
    const std::string snapshot = dir.read("snapshot_" + std::to_string(jw) + ".opt");
    EXPECT_EQ(statistic(snapshot, "Simulation time"), days) << "waterbody " << jw;
    most = statistic(snapshot, "Maximum active cells");
    fewest = statistic(snapshot, "Minimum active cells");
    EXPECT_GT(statistic(snapshot, "Total iterations"), 0);
  }
  // The cells of the whole model, whichever snapshot states them: the start
  // count lies between the fewest and the most active cells of the run.
  EXPECT_LE(fewest, start_cells);
  EXPECT_GE(most, start_cells);
}

TEST(GeneratedModel, SmallestModelCountsItsCellsAsWorkedByHand) {
  ModelDir dir("bench_smallest");
  ASSERT_EQ(generate(dir, "--waterbodies 1 --branches 1 --segments 4 --layers 14 --days 2"), 0)
      << dir.read(".generator");
  EXPECT_EQ(summary(dir).at("active_cells_at_start"), "38");
  expect_normal_run("smallest", "--waterbodies 1 --branches 1 --segments 4 --layers 14 --days 2", 1, 2);
}

TEST(GeneratedModel, EveryKindOfModelRunsToANormalEnd) {
  struct Case {
    const char* tag;
    const char* options;
    int waterbodies;
    long days;
  };
  const Case cases[] = {
      // Two reservoirs of a main branch and two side arms each.
      {"arms", "--waterbodies 2 --branches 3 --segments 8 --layers 16 --days 3", 2, 3},
      // Full water quality (every group, the sediment, every derived
      // constituent and kinetic flux) with every device and three outlets.
      {"quality_devices",
       "--preset wq-small --waterbodies 2 --branches 2 --segments 6 --layers 15 --days 2 --devices all --outlets 3", 2,
       2},
      // Two of each group and the presets' step limits left as they are.
      {"groups", "--preset wq-small --segments 5 --layers 14 --days 1 --start-day 180 --groups 2,2,2,2,2", 1, 1},
  };
  for (const Case& c : cases) expect_normal_run(c.tag, c.options, c.waterbodies, c.days);
}

}  // namespace

#endif  // KV_GENERATOR_PATH
