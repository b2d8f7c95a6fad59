// A whole run of one waterbody whose two branches are joined end to end: the
// program's start-up and time loop stepped in this process on a copy of
// examples/river with a level grid written here. Branch 1 (segments 2-21,
// 200 m long, 40 m wide) ends in an internal head at branch 2's first
// segment; branch 2 (segments 24-31, 200 m long, 30 m wide) starts at branch
// 1's last segment and ends in an outlet. 10 m^3/s enter at the head of
// branch 1 and 8 m^3/s leave through the outlet, so the surface rises step by
// step (2 m^3/s over the 2.08e5 m^2 of water surface, 1e-5 m/s) and the face
// areas of every step's end differ from those of its start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/bathymetry_file.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"

namespace {

using kv::integer;
using kv::ModelState;

constexpr int kSegments = 32;
constexpr int kLayers = 12;          // 0.5 m each over the grid bottom at 50 m
constexpr double kSurface = 52.1;    // start surface, m
constexpr integer kBoundary = 23;    // the column before branch 2's first segment
constexpr integer kJoin = 21;        // branch 1's last segment

std::string level_bathymetry() {
  kvtest::Bathymetry b;
  b.lengths.assign(kSegments, 200.0);
  b.surfaces.assign(kSegments, kSurface);
  b.orientations.assign(kSegments, 1.5);
  b.friction.assign(kSegments, 0.035);
  b.heights.assign(kLayers, 0.5);
  for (int i = 1; i <= kSegments; ++i) {
    const bool boundary = i == 1 || i == 22 || i == 23 || i == kSegments;
    std::vector<double> w(kLayers, boundary ? 0.0 : (i < 22 ? 40.0 : 30.0));
    w[0] = w[kLayers - 1] = 0.0;
    b.widths.push_back(w);
  }
  return kvtest::bathymetry_text("End-to-end branches: level bathymetry, segments 1-32, layers 1-12", b);
}

std::string series(const std::string& title, const std::string& name, double value) {
  char line[64];
  std::string text = title + "\n\n    JDAY" + name + "\n";
  for (const double day : {150.0, 151.0}) {
    std::snprintf(line, sizeof line, "%8.1f%8.1f\n", day, value);
    text += line;
  }
  return text;
}

void write_model(const kvtest::ModelDir& dir) {
  dir.copy_example("river");
  dir.write("bathymetry.npt", level_bathymetry());
  dir.write("inflow_main.npt", series("End-to-end branches: inflow at the head of branch 1, m^3/s", "     QIN", 10.0));
  dir.write("outflow.npt", series("End-to-end branches: release through the outlet of branch 2, m^3/s", "    QSTR", 8.0));
  dir.edit("kv_con.npt",
           {{"           150.0   180.0    2022", "           150.0   150.2    2022"},
            {"NPU\n               0       0", "NPU\n               0       1"},
            {"BR1            2      21       0      -1       0       0       2  0.0005",
             "BR1            2      21       0      24       0       0       2     0.0"},
            {"BR2           24      31       0      12       0       0       2   0.001",
             "BR2           24      31      21       0       0       0       2     0.0"},
            {"BR1           ON     OFF      ON", "BR1           ON     OFF     OFF"},
            {"NSTR\nBR1            0\nBR2            0", "NSTR\nBR1            0\nBR2            1"},
            {"STRIC\nBR1\nBR2", "STRIC\nBR1\nBR2          OFF"},
            {"KTSTR\nBR1\nBR2", "KTSTR\nBR1\nBR2            2"},
            {"KBSTR\nBR1\nBR2", "KBSTR\nBR1\nBR2           11"},
            {"SINKC\nBR1\nBR2", "SINKC\nBR1\nBR2         LINE"},
            {"ESTR\nBR1\nBR2", "ESTR\nBR1\nBR2          51.0"},
            {"WSTR\nBR1\nBR2", "WSTR\nBR1\nBR2          30.0"},
            {"QOT     unused\nQOT     unused", "QOT     unused\nQOT     outflow.npt"},
            {"EDH     head_down.npt", "EDH     unused"},
            {"TDH     head_down_temp.npt", "TDH     unused"}});
}

// The water the cells of the waterbody hold, m^3: the surface cell's area at
// the new level and the full cells below it, times the segment lengths.
double water_in_cells(const ModelState& s) {
  const integer kt = s.KT(1);
  double v = 0.0;
  for (integer jb = 1; jb <= 2; ++jb) {
    for (integer i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
      double area = s.SEGMENT_WORK_D(i);
      for (integer k = kt + 1; k <= s.BOTTOM_LAYER(i); ++k) area += s.CELL_AREA(k, i);
      v += area * s.SEGMENT_LENGTH(i);
    }
  }
  return v;
}

// In every step: the boundary face before branch 2 carries exactly the
// inflow QIN that branch 2's surface and books take, and that is the water
// branch 1 passed through its last face, whose layer flows its books charge;
// so the branches' books close, the exchange between them cancels, and the
// water the cells hold changes by what the inflow, the outlet and the
// evaporation booked, to round-off (4.4e5 m^3 in the cells at the start,
// 2.1 m over 2.08e5 m^2; 576 steps).
TEST(EndToEndBranchesRun, TheJoinedFaceCarriesTheInflowAndTheWaterbodyKeepsItsWater) {
  kvtest::ModelDir dir("end_to_end_branches");
  write_model(dir);
  kvtest::QuietConsole console;
  kv::Run run;
  kvtest::InDirectory here(dir.path());
  kvtest::start_up(run);
  const ModelState& s = run.state;
  ASSERT_TRUE(s.UP_JOIN_END_TO_END(2));
  ASSERT_TRUE(s.DN_HEAD_INTERNAL(1));
  const double start = water_in_cells(s);
  const double start_surface = s.ELWS(24);
  int steps = 0;
  while (kv::time_step(run)) {
    ++steps;
    const integer kt = s.KT(1);
    double face = s.HORIZONTAL_VELOCITY(kt, kBoundary) * s.SEGMENT_WORK_F(kBoundary);
    for (integer k = kt + 1; k <= s.BOTTOM_LAYER(24); ++k)
      face += s.HORIZONTAL_VELOCITY(k, kBoundary) * s.CELL_FACE_AREA(k, kBoundary);
    double passed = 0.0;  // through branch 1's last face
    for (integer k = kt; k <= s.BOTTOM_LAYER(kJoin + 1); ++k) passed += s.DOWNSTREAM_LAYER_FLOW(k, 1);
    ASSERT_NEAR(face, s.QIN(2), 1e-12 * 10.0) << "step " << steps;
    ASSERT_NEAR(passed, s.QIN(2), 1e-12 * 10.0) << "step " << steps;
    const double volume = water_in_cells(s);
    for (integer jb = 1; jb <= 2; ++jb)
      ASSERT_NEAR(s.VOLSBR(jb), s.VOLTBR(jb), 1e-10 * volume) << "branch " << jb << ", step " << steps;
    // What branch 1 booked out through its end, branch 2 booked in.
    ASSERT_NEAR(s.VOLUME_DOWNSTREAM_HEAD(1) + s.VOLUME_INFLOW(2), 0.0, 1e-10 * volume) << "step " << steps;
    const double external = s.VOLUME_INFLOW(1) + s.VOLUME_OUTFLOW(2) + s.VOLEV(1) + s.VOLEV(2);
    ASSERT_NEAR(volume - start, external, 1e-10 * volume) << "step " << steps;
  }
  kv::run_termination(run);
  EXPECT_GT(steps, 500);
  // The surface rose: 2 m^3/s over 2.08e5 m^2 for 17280 s is 0.17 m, less
  // what the evaporation took.
  EXPECT_GT(s.ELWS(24) - start_surface, 0.1);
  EXPECT_FALSE(dir.exists("kv.err")) << dir.read("kv.err");
}

}  // namespace
