// A continued run goes on as if the run that wrote its restart file had never
// stopped: right after its start-up its whole state equals, bit for bit, the
// uninterrupted run's state at the end of the step that wrote the file, and
// after one more step of each they are equal again. Only the items of
// continuation_excused() may differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hydro/basin_model.hpp"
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

// A basin of 22 segments of 250 m (boundary segments 1 and 24), 14 layers of
// 1 m over 100 m (layer k tops at 114 - k m), 40 m wide, its first segments
// shallower (bottom layers 8 to 11 for segments 2 to 5, 13 elsewhere; a
// segment needs two layers), drained or filled at 21 m^3/s in steps of 30 s:
// the surface moves 0.003 m a step, layers are removed or added and the
// upstream end moves down or up as the surface passes the head segments'
// layers.
struct Basin {
  const char* name;
  double surface;  // m at the start
  const char* inflow;
  const char* outflow;
  const char* end_card;
  const char* day;  // the restart day
  const char* slope = "     0.0";
};

void write_basin(const kvtest::ModelDir& dir, const Basin& b) {
  dir.copy_example("reservoir");
  dir.write("bathymetry.npt",
            kvtest::bathymetry_text({.segments = 24,
                                     .length = 250.0,
                                     .surface = [&](int) { return b.surface; },
                                     .friction = 0.03,
                                     .friction_title = "Bottom friction, Manning's n",
                                     .heights = std::vector<double>(14, 1.0),
                                     .width = [](int k, int i) {
                                       const int bottom = i <= 5 ? i + 6 : 13;
                                       return i != 1 && i != 24 && k >= 2 && k <= bottom ? 40.0 : 0.0;
                                     }}));
  std::string in = "Test basin: branch inflow, m^3/s\n\n    JDAY     QIN\n";
  std::string out = "Test basin: outlet release, m^3/s\n\n    JDAY    QSTR\n";
  for (const char* day : {"   100.0", "   101.0"}) {
    in += std::string(day) + b.inflow + "\n";
    out += std::string(day) + b.outflow + "\n";
  }
  dir.write("inflow.npt", in);
  dir.write("outflow.npt", out);
  dir.edit("kv_con.npt",
           {{"INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1           ON      ON      ON      ON",
             "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF      ON      ON     OFF"},
            {"STR ELEV    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR\nBR1        108.0",
             "STR ELEV    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR\nBR1        100.5"},
            {"WB1           ON      ON     OFF     OFF      ON     OFF",
             "WB1           ON      ON     OFF     OFF     OFF     OFF"},
            {"SCR           ON       1", "SCR          OFF       1"},
            {"               1       1      24      20", "               1       1      24      14"},
            {"           600.0  3600.0", "            30.0    30.0"},
            {"WB1         -1.0     0.0   FRESH", "WB1         10.0     0.0   FRESH"},
            {"BR1           19\n", "BR1           13\n"},
            {"RANGES         0       2      19       0       2      19",
             "RANGES         0       2      12       0       2      12"},
            {"BR1            2      23       0       0       0       0       2     0.0",
             std::string("BR1            2      23       0       0       0       0       2") + b.slope}});
}

class ContinuedRunOfABasin : public ::testing::TestWithParam<Basin> {};

TEST_P(ContinuedRunOfABasin, WhoseSurfaceMovesGoesOnWithTheUninterruptedRunsState) {
  kvtest::ModelDir basin("basin_model");
  write_basin(basin, GetParam());
  kvtest::ContinuedRun runs(
      {basin.path().string(), {}, "           100.0   190.0    2021", GetParam().end_card, GetParam().day, "10.0"});
  runs.run_uninterrupted();
  runs.run_stopped();
  runs.run_continued();
  expect_same_states(runs);
}

// Drained from 110.3 m: by the restart day 100.6 the surface layer has gone
// from 4 to 9 and the upstream end from segment 2 to 4. Filled from 104.3 m:
// by 100.3 the surface layer has gone from 10 to 7 and the upstream end from
// segment 5 to 2. The same basin on a bed slope of 0.0001, drained: its
// layer removals also lower the bottom layers of segments 1 and 2 from 8 to 9.
INSTANTIATE_TEST_SUITE_P(Basins, ContinuedRunOfABasin,
                         ::testing::Values(Basin{"draining", 110.3, "     0.0", "    21.0",
                                                 "           100.0  100.62    2021", "100.6"},
                                           Basin{"filling", 104.3, "    21.0", "     0.0",
                                                 "           100.0  100.32    2021", "100.3"},
                                           Basin{"sloped_draining", 110.3, "     0.0", "    21.0",
                                                 "           100.0  100.62    2021", "100.6", "  0.0001"}),
                         [](const ::testing::TestParamInfo<Basin>& i) { return std::string(i.param.name); });

}  // namespace
