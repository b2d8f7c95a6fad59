// Whole runs of the moving surface in this process: the real start-up and
// time loop, on a closed rectangular basin filled by a constant branch inflow
// or drained by the same flow through the outlet at the dam. The surface crosses three layer boundaries either way,
// each at the threshold of its test; no segment is added or removed, so the
// water balance must close: the volume under the final surface, from the
// bathymetry, less the volume under the first equals the inflow less the
// outflow over the run, and so does the branch's summed spatial balance
// (VOLSBR). The temporal balance and the energy balance need the
// boundary-flow stage, which books the inflow and outflow and their heat.
// A basin with a shallower head, drained on, loses its first segments one by
// one and ends through the insufficient-segments stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hydro/basin_model.hpp"
#include "support/example_models.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "io/errors.hpp"
#include "run/loop_grid.hpp"
#include "support/example_models.hpp"

namespace {

// 22 segments 2..23 of 250 m, 40 m wide, between two boundary segments; 14
// layers of 1 m over a base of 100 m: layers 2..13 hold water (tops 112 down
// to 101 m, bottom 100 m). Manning's n 0.03, 10 deg C, no wind, steps of at
// most 30 s for 0.4 day. The flow is 21 m^3/s: 725760 m^3 over the run, 3.30
// m over the basin's 220000 m^2.
constexpr int kSegments = 24;
constexpr double kLength = 250.0;
constexpr double kWidth = 40.0;
constexpr double kFlow = 21.0;
constexpr double kBottom = 100.0;

// Bottom layer of segment i: 13 unless `shallow_head` raises the first
// segments' bottoms (9, 10, 11 and 12 for segments 2..5).
int bottom_layer(int i, bool shallow_head) { return shallow_head && i <= 5 ? i + 7 : 13; }

void write_basin(const kvtest::ModelDir& dir, double surface, bool inflow, bool shallow_head = false,
                 const std::string& end_day = "   100.4") {
  dir.copy_example("reservoir");
  dir.write("bathymetry.npt",
            kvtest::bathymetry_text({.segments = kSegments,
                                     .length = kLength,
                                     .surface = [surface](int) { return surface; },
                                     .friction = 0.03,
                                     .friction_title = "Bottom friction, Manning's n",
                                     .heights = std::vector<double>(14, 1.0),
                                     .width = [shallow_head](int k, int i) {
                                       const bool wet = k >= 2 && k <= bottom_layer(i, shallow_head);
                                       return i != 1 && i != kSegments && wet ? kWidth : 0.0;
                                     }}));
  // A constant branch inflow, or none.
  const std::string q = inflow ? "    21.0" : "     0.0";
  std::string records;
  for (const char* day : {"   100.0", "   101.0", "   102.0", "   103.0"}) records += day + q + "\n";
  dir.write("inflow.npt", "Test basin: branch inflow, m^3/s\n\n    JDAY     QIN\n" + records);
  // The outlet at the dam draws the same flow through a line sink at the
  // bottom layer, or nothing.
  const std::string out = inflow ? "     0.0" : "    21.0";
  std::string releases;
  for (const char* day : {"   100.0", "   101.0", "   102.0", "   103.0"}) releases += day + out + "\n";
  dir.write("outflow.npt", "Test basin: outlet release, m^3/s\n\n    JDAY    QSTR\n" + releases);
  const std::vector<std::pair<std::string, std::string>> edits = {
      {"INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1           ON      ON      ON      ON",
       "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF      ON      ON     OFF"},
      {"STR ELEV    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR\nBR1        108.0",
       "STR ELEV    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR    ESTR\nBR1        100.5"},
      {"WB1           ON      ON     OFF     OFF      ON     OFF", "WB1           ON      ON     OFF     OFF     OFF     OFF"},
      {"SCR           ON       1", "SCR          OFF       1"},
      {"               1       1      24      20", "               1       1      24      14"},
      {"           100.0   190.0    2021", "           100.0" + end_day + "    2021"},
      {"           600.0  3600.0", "            30.0    30.0"},
      {"WB1         -1.0     0.0   FRESH", "WB1         10.0     0.0   FRESH"},
      {"BR1           19\n", "BR1           13\n"},
      {"RANGES         0       2      19       0       2      19", "RANGES         0       2      12       0       2      12"},
  };
  dir.edit("kv_con.npt", edits);
}

// Volume under the surface of every active column, from the bathymetry.
double volume(const kv::ModelState& s) {
  double v = 0.0;
  for (int i = 2; i <= kSegments - 1; ++i) {
    const double surface = s.LAYER_ELEVATION(s.KT(1), i) - s.Z(i);
    v += kLength * kWidth * (surface - kBottom);
  }
  return v;
}

struct BasinRun {
  std::vector<int> kt;   // the surface layers taken, in turn
  double booked = 0.0;   // inflow less outflow over the run, m^3
  double change = 0.0;   // bathymetry volume under the last surface less under the first, m^3
  double spatial = 0.0;  // the branch's summed spatial balance VOLSBR, m^3
  double worst_outside = -1e9;  // how far the lowest surface after a step lay outside both thresholds, m
  bool dry_or_lost = false;    // a segment added or removed
  std::vector<double> after_change;  // the lowest surface after each change, m below the new top
};

BasinRun run_basin(const std::string& tag, double surface, bool filling) {
  kvtest::ModelDir dir(tag);
  write_basin(dir, surface, filling);
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  BasinRun r;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    EXPECT_EQ(s.QIN(1), filling ? kFlow : 0.0);
    const double v0 = volume(s);
    const double t0 = s.MODEL_TIME_SECONDS;
    r.kt.push_back(s.KT(1));
    kvtest::run_to_the_end(*run, [&](const kv::ModelState& st) {
      const int kt = st.KT(1);
      double lowest = -1000.0;
      for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i) lowest = std::max(lowest, st.Z(i));
      if (kt != r.kt.back()) {
        r.kt.push_back(kt);
        r.after_change.push_back(lowest);
      }
      // No change is left pending: the lowest surface lies between 0.85 of
      // the layer above up and 0.6 of KT down (all layers 1 m).
      r.worst_outside = std::max({r.worst_outside, -0.85 - lowest, lowest - 0.6});
      r.dry_or_lost = r.dry_or_lost || st.CUS(1) != 2;
    });
    r.booked = (filling ? kFlow : -kFlow) * (s.MODEL_TIME_SECONDS - t0);
    r.change = volume(s) - v0;
    r.spatial = s.VOLSBR(1);
    run->units.flush_all();
  }
  EXPECT_FALSE(dir.exists("kv.err"));
  return r;
}

// One step moves the surface by 21 x 30 / 220000 = 0.003 m: a layer changes
// in the step that takes its lowest surface past the threshold, no earlier.
constexpr double kOneStep = 0.005;

// The surface rises from 106.3 m in layer 8 to 109.6 m in layer 5: layers 7,
// 6 and 5 are added as it passes 106.85, 107.85 and 108.85 m, each time
// leaving the lowest surface just under 1 - 0.85 = 0.15 m below the new top.
TEST(MovingSurfaceRuns, FillingBasinAddsLayersAndKeepsItsWater) {
  const BasinRun r = run_basin("fill_basin", 106.3, true);
  EXPECT_EQ(r.kt, (std::vector<int>{8, 7, 6, 5}));
  for (const double z : r.after_change) {
    EXPECT_LT(z, 0.15);
    EXPECT_GT(z, 0.15 - kOneStep);
  }
  EXPECT_LE(r.worst_outside, 0.0);
  EXPECT_FALSE(r.dry_or_lost);
  EXPECT_NEAR(r.booked, 725760.0, 1e-6);
  // Round-off of the surface solution on elevations of 110 m over 1152
  // steps, some 1e-14 m x 220000 m^2 a step.
  EXPECT_NEAR(r.change, r.booked, 1e-6);
  EXPECT_NEAR(r.spatial, r.booked, 1e-6);
}

// The surface falls from 110.3 m in layer 4 to 107.0 m in layer 7: layers 4,
// 5 and 6 are removed as it passes 109.4, 108.4 and 107.4 m, each time
// leaving the lowest surface just over 0.6 - 1 = -0.4 m below the new top.
TEST(MovingSurfaceRuns, DrainingBasinRemovesLayersAndKeepsItsWater) {
  const BasinRun r = run_basin("drain_basin", 110.3, false);
  EXPECT_EQ(r.kt, (std::vector<int>{4, 5, 6, 7}));
  for (const double z : r.after_change) {
    EXPECT_GT(z, -0.4);
    EXPECT_LT(z, -0.4 + kOneStep);
  }
  EXPECT_LE(r.worst_outside, 0.0);
  EXPECT_FALSE(r.dry_or_lost);
  EXPECT_NEAR(r.booked, -725760.0, 1e-6);
  EXPECT_NEAR(r.change, r.booked, 1e-6);
  EXPECT_NEAR(r.spatial, r.booked, 1e-6);
}

}  // namespace

namespace {

// A basin whose first segments are shallower (bottom layers 9..12 for
// segments 2..5), drained without end, two layers needed per segment: the
// upstream end moves down segment by segment as the surface passes each
// one's last two layers, until the layer the last segments need goes too and
// the run stops.
TEST(MovingSurfaceRuns, DrainingBasinLosesItsHeadAndEndsWithTooFewSegments) {
  kvtest::ModelDir dir("drain_to_the_bottom");
  write_basin(dir, 110.3, false, true, "   102.0");
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  std::vector<int> cus;
  std::vector<int> kt_at_move;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_EQ(s.KT(1), 4);
    ASSERT_EQ(s.CUS(1), 2);
    cus.push_back(s.CUS(1));
    EXPECT_THROW(kvtest::run_to_the_end(*run,
                                         [&](const kv::ModelState& st) {
                                           if (st.CUS(1) == cus.back()) return;
                                           cus.push_back(st.CUS(1));
                                           kt_at_move.push_back(st.KT(1));
                                         }),
                 kv::ModelStop);
    run->units.flush_all();
  }
  // Segment i (bottom layer i + 7) goes when KT reaches its bottom layer.
  EXPECT_EQ(cus, (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(kt_at_move, (std::vector<int>{9, 10, 11, 12}));
  // The surface has left layer 12 too: every segment holds one layer. By
  // then the 18 full segments have lost 110.3 - 101.4 m of 10000 m^2 each,
  // segments 2..5 what lay above 105.4, 104.4, 103.4 and 102.4 m when they
  // went (the rest stays with them, out of the grid): 1602000 + 256000 m^3,
  // 88476 s of 21 m^3/s for a level surface. The lowest surface is the dam's,
  // drawn down by the outflow (0.375 m/s over 1.4 m of water under Manning's
  // 0.03: a slope near 1e-4 along 5 km), so the stop comes earlier, by less
  // than the 0.02 day that 0.2 m of the basin's surface takes.
  EXPECT_EQ(s.KT(1), 13);
  const double level_surface_day = 100.0 + 88476.0 / 86400.0;
  EXPECT_LT(s.JDAY, level_surface_day);
  EXPECT_GT(s.JDAY, level_surface_day - 0.02);
  char day[64];
  std::snprintf(day, sizeof day, "Julian day = %.2f water surface layer = 13", s.JDAY);
  EXPECT_EQ(kvtest::split_lines(dir.read("kv.err")),
            (std::vector<std::string>{"Fatal error - insufficient segments in branch 1", day,
                                      "Minimum water surface located at segment 23 with a bottom layer at 13"}));
}

}  // namespace
