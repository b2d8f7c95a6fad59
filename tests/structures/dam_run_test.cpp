// A reservoir passing water over a spillway and through a gate to a river
// below its dam, run whole (tests/structures/fixtures/dam):
// - waterbody 1, the reservoir: branch 1, segments 2..5 of 500 m, 8 layers of
//   2 m over 100 m (layer 2's top at 112 m, the surface at 113 m), the small
//   reservoir's inflow of 2 to 3 m^3/s at its head and an outlet of 0.5 m^3/s
//   at the dam;
// - waterbody 2, the river: branch 2, segments 8..11 of 500 m, 100 m wide at
//   the top, 8 layers of 1 m over 90 m (layer 3's top at 95 m, the surface at
//   95.5 m), 0.5 m^3/s in at its head and 2 m^3/s out at its end;
// - spillway 1, "    DOWN" at the dam (segment 5), crest 112.5 m, free
//   Q = 3 X^1.5, onto the head of the river (segment 8): one more outlet of
//   the reservoir whose water joins the river's inflow;
// - gate 1, lateral at segment 4, sill 111 m, free orifice Q = 0.6 X^0.5 B,
//   into segment 10 between 95 and 93 m, the opening B from "gate.npt": 0.5 m
//   from day 100, 1 m from 100.5, shut from 101, 0.25 m from 101.5;
// - pipe 1, lateral at segment 3, 0.5 m wide, its intake invert 112.97 m, 3 cm
//   below the surface, falling 0.97 m over 200 m out of the model: its
//   shallow water runs dry along it and its depths are smoothed.
// Days 100 to 102 in steps of at most an hour; temperature only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/example_models.hpp"
#include "run/loop_grid.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"

namespace {

using kv::ModelState;

void write_dam_model(const kvtest::ModelDir& dir) {
  const auto from = std::filesystem::path(KV_FIXTURES_DIR) / ".." / ".." / "structures" / "fixtures" / "dam";
  for (const auto& e : std::filesystem::directory_iterator(from))
    std::filesystem::copy(e.path(), dir.path() / e.path().filename());
}

// The flow of spillway 1 over its crest, 3 x (113 - 112.5)^1.5, and of gate 1
// under an opening B, 0.6 x (113 - 111)^0.5 x B, at the starting levels.
constexpr double kSpillwayStart = 1.0606601717798212;
double gate_at_start(double opening) { return 0.6 * std::sqrt(2.0) * opening; }

// The gate opening in force on day d: the last record at or before it.
double opening_on(double day) {
  if (day >= 101.5) return 0.25;
  if (day >= 101.0) return 0.0;
  if (day >= 100.5) return 1.0;
  return 0.5;
}

// The program itself: a normal end with water over the spillway, through the
// gate and the pipe, the withdrawal outputs of the gate's segment 4 and the
// dam's segment 5 (outlet and spillway) showing it, and the pipe's smoothed
// depths in "culvert.wrn" from its first step on.
TEST(DamRun, TheProgramRunsToANormalEndWithWaterPassingAndItsDryPipeWarns) {
  kvtest::ModelDir dir("dam_program");
  write_dam_model(dir);
  const kvtest::ProgramResult r = dir.run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Normal termination"), std::string::npos) << r.out;
  EXPECT_FALSE(dir.exists("kv.err"));

  ASSERT_TRUE(dir.exists("culvert.wrn"));
  const std::vector<std::string> warnings = kvtest::split_lines(dir.read("culvert.wrn"));
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.front(),
            "water levels for culvert   1 on Julian Day    100.000 are <= 0 - predictions have been smoothed");

  for (const char* file : {"qwo_4.opt", "qwo_5.opt"}) {
    SCOPED_TRACE(file);
    const std::vector<std::string> lines = kvtest::split_lines(dir.read(file));
    ASSERT_EQ(lines.size(), 6u);  // three header lines, days 100.042, 101 and 102
    for (std::size_t n = 3; n < lines.size(); ++n) EXPECT_GT(std::atof(lines[n].substr(8).c_str()), 0.0) << lines[n];
  }
}

// The sum of CELL_SOURCE_FLOW over the cells of segments first..last.
double source_flow(const ModelState& s, int first, int last) {
  double sum = 0.0;
  for (int i = first; i <= last; ++i)
    for (int k = 1; k <= s.LAYER_COUNT; ++k) sum += s.CELL_SOURCE_FLOW(k, i);
  return sum;
}

// The first attempt of the first step, by the real start-up and stage: each
// device's flow worked out by hand, its entries carrying it, and the water
// the cells lose and gain that of the entries (and evaporation), to
// round-off, none of it outside the two branches.
TEST(DamRun, TheFirstStepsEntriesCarryTheDeviceFlowsAndTheCellsTheEntries) {
  kvtest::ModelDir dir("dam_first_step");
  write_dam_model(dir);
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  const ModelState& s = run->state;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_FALSE(kv::time_loop_head(*run));
    kv::hydraulic_devices(*run);
  }
  ASSERT_EQ(s.KT(1), 2);
  ASSERT_EQ(s.KT(2), 3);
  EXPECT_NEAR(s.SPILLWAY_FLOW_RATE(1), kSpillwayStart, 1e-13);
  EXPECT_NEAR(s.GATE_FLOW_RATE(1), gate_at_start(0.5), 1e-13);
  EXPECT_GT(s.PIPE_FLOW_RATE(1), 0.0);

  // The spillway: the dam's second outlet; its water feeds the river's head.
  EXPECT_EQ(s.BRANCH_STEP_INDEX(1), 2);
  EXPECT_EQ(s.QSTR(2, 1), s.SPILLWAY_FLOW_RATE(1));
  EXPECT_NEAR(s.QOUT(1), 0.5 + s.SPILLWAY_FLOW_RATE(1), 1e-13);
  EXPECT_NEAR(s.BRANCH_STEP_VALUE_A(2), s.SPILLWAY_FLOW_RATE(1), 1e-13);
  // The pipe, then the gate, take outflow entries; the gate's water enters
  // segment 10 between 95 and 93 m, layers 3..5.
  ASSERT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 2);
  EXPECT_EQ(s.IWD(1), 3);
  EXPECT_EQ(s.QWD(1), s.PIPE_FLOW_RATE(1));
  EXPECT_EQ(s.IWD(2), 4);
  EXPECT_EQ(s.QWD(2), s.GATE_FLOW_RATE(1));
  ASSERT_EQ(s.TRIBUTARY_ENTRY_COUNT, 1);
  EXPECT_EQ(s.TRIBUTARY_SEGMENT(1), 10);
  EXPECT_EQ(s.QTR(1), s.GATE_FLOW_RATE(1));
  EXPECT_EQ(s.INFLOW_ENTRY_TOP_LAYER(1), 3);
  EXPECT_EQ(s.KTWB(1), 5);

  EXPECT_NEAR(source_flow(s, 2, 5), -s.QWD(1) - s.QWD(2) - s.EVAPORATION_WORK_A(1), 1e-13);
  EXPECT_NEAR(source_flow(s, 8, 11), s.QTR(1) - s.EVAPORATION_WORK_A(2), 1e-13);
  for (const int boundary : {1, 6, 7, 12}) EXPECT_EQ(source_flow(s, boundary, boundary), 0.0) << boundary;
}

// The volume of the water of branch jb above the fixed cells: the surface
// cells' areas times their lengths (only the surface cells change).
double surface_volume(const ModelState& s, int jb) {
  double v = 0.0;
  for (int i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) v += s.SEGMENT_WORK_D(i) * s.SEGMENT_LENGTH(i);
  return v;
}

// The whole run through the program's own time loop: in every step each waterbody's
// volume changes by its inflow less its outflow, device withdrawals and
// evaporation, plus the devices' inflow entries, over the step, to
// round-off; the reservoir's water reaches the river over the spillway (as
// the river's inflow) and through the gate (as its inflow entry). The gate's
// opening is the record in force, so its flow moves with the levels within
// a record (by less than 1 % a step) and jumps only at a record's date.
TEST(DamRun, EachWaterbodyClosesItsWaterBalanceAndTheGateFollowsItsRecords) {
  kvtest::ModelDir dir("dam_balance");
  write_dam_model(dir);
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  const ModelState& s = run->state;

  struct Step {
    double start;  // day
    double opening, gate, spillway;
  };
  std::vector<Step> steps;
  double volume[3] = {};
  double time = 0.0;
  double largest_imbalance[3] = {};
  double spilled = 0.0;
  double gated = 0.0;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    volume[1] = surface_volume(s, 1);
    volume[2] = surface_volume(s, 2);
    time = s.MODEL_TIME_SECONDS;
    kvtest::run_to_the_end(*run, [&](const ModelState& st) {
      const double dt = st.MODEL_TIME_SECONDS - time;
      const double gate = st.GATE_FLOW_RATE(1);
      const int entries = gate != 0.0 ? 2 : 1;
      ASSERT_EQ(st.WITHDRAWAL_ENTRY_COUNT, entries);
      ASSERT_EQ(st.TRIBUTARY_ENTRY_COUNT, entries - 1);
      EXPECT_EQ(st.QWD(1), st.PIPE_FLOW_RATE(1));
      if (gate != 0.0) {
        EXPECT_EQ(st.QWD(2), gate);
        EXPECT_EQ(st.QTR(1), gate);
      }
      EXPECT_EQ(st.QSTR(2, 1), st.SPILLWAY_FLOW_RATE(1));
      const double gate_in = entries == 2 ? st.QTR(1) : 0.0;
      const double gate_out = entries == 2 ? st.QWD(2) : 0.0;
      const double change[3] = {
          0.0, (st.QIN(1) - st.QOUT(1) - st.QWD(1) - gate_out - st.EVAPORATION_WORK_A(1)) * dt,
          (st.QIN(2) + gate_in - st.QOUT(2) - st.EVAPORATION_WORK_A(2)) * dt};
      for (int jb = 1; jb <= 2; ++jb) {
        const double v = surface_volume(st, jb);
        largest_imbalance[jb] = std::max(largest_imbalance[jb], std::fabs(v - volume[jb] - change[jb]));
        volume[jb] = v;
      }
      spilled += st.SPILLWAY_FLOW_RATE(1) * dt;
      gated += gate * dt;
      steps.push_back({time / 86400.0, st.GATE_OPENING(1), gate, st.SPILLWAY_FLOW_RATE(1)});
      time = st.MODEL_TIME_SECONDS;
    });
    run->units.flush_all();
  }
  EXPECT_FALSE(dir.exists("kv.err"));
  EXPECT_EQ(s.NV, 0);
  ASSERT_GE(steps.size(), 48u);
  // Round-off of volumes near 10^5 m^3 a step.
  EXPECT_LT(largest_imbalance[1], 1e-6);
  EXPECT_LT(largest_imbalance[2], 1e-6);
  EXPECT_GT(spilled, 0.5 * kSpillwayStart * 2.0 * 86400.0);
  EXPECT_GT(gated, 0.0);

  EXPECT_NEAR(steps.front().spillway, kSpillwayStart, 1e-13);
  EXPECT_NEAR(steps.front().gate, gate_at_start(0.5), 1e-13);
  for (std::size_t n = 0; n < steps.size(); ++n) {
    const Step& st = steps[n];
    SCOPED_TRACE("step from day " + std::to_string(st.start));
    ASSERT_EQ(st.opening, opening_on(st.start));
    if (st.opening == 0.0) {
      EXPECT_EQ(st.gate, 0.0);
      continue;
    }
    if (n == 0) continue;
    const Step& before = steps[n - 1];
    if (before.opening == st.opening) {
      EXPECT_LT(std::fabs(st.gate - before.gate), 0.01 * before.gate);
    } else if (before.opening != 0.0) {
      EXPECT_NEAR(st.gate / before.gate, st.opening / before.opening, 0.02);
    }
  }
}

}  // namespace
