// The example reservoir (examples/reservoir) run for its first step by the
// real start-up and time loop in this process: its snapshot of day 100 prints
// the structure outflow and the branch inflow of that step, as the state holds
// them, with the layer range the inflow's placement gave it. From the
// example's files: the outlet's record of day 100 is
// 20.7 m^3/s (outflow.npt), the branch inflow's 21.1 m^3/s at 6.5 deg C
// (inflow.npt, inflow_temp.npt, nothing fed); the surface layer is 4 and the
// dam's segment 23 reaches layer 19, so its outlet layers are 4..19 and their
// flows sum to the structure's. The inflow is placed by area over the whole
// depth of the first segment (no placement by density): from the surface
// layer 4 to the bottom layer of segment 2, 10.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "run/loop_grid.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"

namespace {

std::string fixed(double value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*.2f", width, value);
  return text;
}

// The lines of `lines` from the first equal to `from` on, `count` of them.
std::vector<std::string> block(const std::vector<std::string>& lines, const std::string& from, std::size_t count) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != from) continue;
    const std::size_t end = std::min(lines.size(), i + count);
    return {lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(end)};
  }
  return {};
}

TEST(ReservoirOutlet, TheFirstSnapshotPrintsTheStepsOutletAndInflowAsTheStateHoldsThem) {
  kvtest::ModelDir dir("reservoir_outlet");
  dir.copy_example("reservoir");
  dir.edit("kv_con.npt", {{"           100.0   190.0    2021", "           100.0   100.0    2021"}});
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  const kv::ModelState& s = run->state;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    kv::time_loop(*run);
  }
  ASSERT_EQ(s.NIT, 1);
  ASSERT_EQ(s.KT(1), 4);
  ASSERT_EQ(s.BOTTOM_LAYER(23), 19);
  EXPECT_DOUBLE_EQ(s.QSTR(1, 1), 20.7);
  EXPECT_EQ(s.BRANCH_STEP_INDEX(1), 1);
  double sum = 0.0;
  for (int k = 4; k <= 19; ++k) sum += s.QOUT_LAYER(k, 1);
  EXPECT_NEAR(sum, 20.7, 1e-12);
  EXPECT_NEAR(s.QOUT(1), 20.7, 1e-12);
  EXPECT_DOUBLE_EQ(s.QIN(1), 21.1);
  EXPECT_DOUBLE_EQ(s.TIN(1), 6.5);

  const std::vector<std::string> lines = kvtest::split_lines(dir.read("snapshot.opt"));
  std::string layers = "       Layer             [KOUT] =";
  std::string flows = "       Outflow (m^3/sec) [QOUT] =";
  std::string more_layers = std::string(33, ' ');
  std::string more_flows = std::string(33, ' ');
  for (int k = 4; k <= 19; ++k) {
    char number[8];
    std::snprintf(number, sizeof number, "%7d", k);
    (k <= 15 ? layers : more_layers) += number;
    (k <= 15 ? flows : more_flows) += fixed(s.QOUT_LAYER(k, 1), 7);
  }
  EXPECT_EQ(block(lines, " Outflows", 9),
            (std::vector<std::string>{" Outflows", "   Structure outflows [QSTR]",
                                      "     Branch 1 = " + fixed(s.QSTR(1, 1), 8), "",
                                      "   Total outflow [QOUT] =" + fixed(s.QOUT(1), 8) + " m^3/s", "     Outlets",
                                      layers, more_layers, flows}));
  EXPECT_EQ(block(lines, flows, 2).back(), more_flows);
  // The upstream inflow of branch 1, its layer range first.
  EXPECT_EQ(s.KQIN(1), 4);
  EXPECT_EQ(s.KQIN_BOTTOM(1), 10);
  const std::vector<std::string> inflow = block(lines, "     Branch 1", 4);
  ASSERT_EQ(inflow.size(), 4u);
  EXPECT_EQ(inflow[1], "       Layer       [KQIN] = 4-10");
  EXPECT_EQ(inflow[2], "       Inflow       [QIN] =" + fixed(s.QIN(1), 8) + " m^3/sec");
  EXPECT_EQ(inflow[3], "       Temperature  [TIN] =" + fixed(s.TIN(1), 8) + " \xF8" "C");
}

}  // namespace
