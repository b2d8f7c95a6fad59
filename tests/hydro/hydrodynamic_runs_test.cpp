// Whole runs of the hydrodynamics: the program's real start-up and time loop
// (run/stages.hpp) stepped in this process, on copies of the example models
// and on small basins written here, with the state looked at after every
// step.
// - Still water: the still-water copy of the example reservoir at one
//   temperature stays at rest for the whole run and takes the 2291 steps
//   worked out by hand for water at rest (tests/run/example_run_test.cpp).
// - On a slope: the example river with no inflow, a level surface and its
//   downstream head at that level stays level and at rest.
// - A seiche in a level, frictionless rectangular basin of L = 10 km and
//   H = 10 m started with a 1 cm tilt: it swings with the period of the
//   basin's first mode, 2L / sqrt(gH) = 2019 s, within 1 %, its amplitude
//   never growing from one period to the next, its water volume kept.
// - A closed level basin fed by a constant inflow: its mean surface rises by
//   Q t over its surface area while the surface stays in one layer, and the
//   volume the bathymetry holds below the surface is the inflow's volume also
//   once the surface has crossed into a wider layer.
// - Through-flow on the example reservoir: every column closes its volume
//   against its face flows in every step, and after the spin-up every face
//   carries the inflow and the surface stands still.
// - The junction terms of a branch joining another are built once per step
//   attempt, however often the step is repeated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/bathymetry_file.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"

namespace {

constexpr double kDay = 86400.0;

using kvtest::Bathymetry;
using kvtest::Edits;

// A time-varying input file of one value held from day 100 on (a record at
// day 100 and one at day 366): flows, temperatures, head elevations.
std::string constant_input(const std::string& title, const std::string& name, double value) {
  char line[64];
  std::snprintf(line, sizeof line, "   100.0%8.4f\n   366.0%8.4f\n", value, value);
  return title + "\n\n    JDAY" + std::string(8 - name.size(), ' ') + name + "\n" + line;
}

Edits with(Edits edits, const Edits& more) {
  edits.insert(edits.end(), more.begin(), more.end());
  return edits;
}

// ---- still water in the example reservoir ----------------------------------

TEST(HydrodynamicRuns, StillWaterReservoirStaysAtRest) {
  kvtest::ModelDir dir("hydro_still_reservoir");
  dir.copy_example("reservoir");
  dir.edit("kv_con.npt", kvtest::still_reservoir_edits());
  // One temperature everywhere: a stratified reservoir does not stay at rest
  // once its temperature is transported, the diffusion over columns of
  // different depths making the densities of a layer differ along it.
  dir.edit("kv_con.npt", {{"WB1         -1.0     0.0   FRESH", "WB1         10.0     0.0   FRESH"}});
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  std::vector<double> z0;
  double largest_u = 0.0;
  double largest_end_u = 0.0;
  double largest_w = 0.0;
  double largest_dz = 0.0;
  double largest_viscosity = 0.0;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    z0.assign(s.Z.begin(), s.Z.end());
    kvtest::run_to_the_end(*run, [&](const kv::ModelState& st) {
      const kv::integer cus = st.CUS(1);
      const kv::integer ds = st.BR_DOWNSTREAM_SEGMENT(1);
      for (kv::integer i = cus - 1; i <= ds + 1; ++i) {
        largest_dz = std::max(largest_dz, std::fabs(st.Z(i) - z0[static_cast<std::size_t>(i - 1)]));
        for (kv::integer k = st.KT(1); k <= st.BOTTOM_LAYER(i); ++k) {
          double& largest = i == cus - 1 || i == ds ? largest_end_u : largest_u;
          largest = std::max(largest, std::fabs(st.HORIZONTAL_VELOCITY(k, i)));
          largest_w = std::max(largest_w, std::fabs(st.VERTICAL_VELOCITY(k, i)));
          largest_viscosity = std::max(largest_viscosity, st.VERTICAL_VISCOSITY(k, i));
        }
      }
    });
    run->units.flush_all();
  }
  // The layers of every column hold the same densities (one temperature), so
  // no pressure gradient acts on any face; the columns differ in width and
  // depth, and the surface solution on elevations of 125 m leaves round-off,
  // over 2291 steps. So does the transported temperature: a column that
  // round-off leaves unstable by a bit takes the convective diffusivity of
  // 1000 m^2/s, whose stiff vertical solve leaves up to some 1e-9 deg C
  // between the cells of a layer, and the density differences of that drive
  // horizontal velocities of 1e-8 m/s. The faces of the two flow ends carry
  // exactly the inflow and outflow, 0.
  EXPECT_EQ(largest_end_u, 0.0);
  EXPECT_LT(largest_u, 1e-7);
  EXPECT_LT(largest_w, 1e-10);
  EXPECT_LT(largest_dz, 1e-10);
  // No shear and no wind: the viscosity at its floor.
  EXPECT_EQ(largest_viscosity, 1.4e-6);
  EXPECT_EQ(s.NIT, 2291);
  EXPECT_EQ(s.NV, 0);
  EXPECT_FALSE(dir.exists("kv.err"));
  EXPECT_FALSE(dir.exists("kv.wrn"));
}

// ---- still water on a slope ---------------------------------------------------
//
// The example river holds no level surface: its main branch falls 5 m along
// its 20 segments and the grid is 6 m high. The copy gets five more layers of
// 0.5 m on top (the bottom of the grid, which the elevation walk starts
// from, stays where it is), 17 layers in all: the top of layer 2 lies 7.5 m
// above the grid bottom, at 57.25 m at the lowest column, the downstream
// boundary segment 22, while the highest bed, the tributary's first segment
// 24, lies at 56 m (55.5 m grid bottom and its bottom layer 15 ending 0.5 m
// above it). A surface level at 57 m then lies in every column, at the top of
// layer 14 at segments 23 and 24, so KT = 14 and the tributary keeps its two
// layers 14 and 15 there.
//
// Every wet cell of the copy is 30 m wide: columns of one rectangular
// section. Across a face the method weighs the surface cell's pressure by the
// mean widths of the two surface cells and its along-bed weight by their
// mean area; where the columns' surface-cell widths C differ, the two differ
// by g sin(alpha) x (C1 - C2)(T1 - T2) / 4 for surface-cell thicknesses T1,
// T2, which on the example's own trapezoidal sections (and at the junction,
// where the tributary's head column takes the main river's widths) drives
// millimetres a second of circulation.
//
// No inflow, no wind, no evaporation, 15 deg C everywhere and beyond the
// downstream end. The head at the downstream end is taken half a segment's
// drop of the bed (0.5 x sin(atan 0.0005) x 500 m = 0.125 m) below the
// elevation in the head file, at the centre of the boundary segment, so the
// file holds 57.125 m to put that column's surface at 57 m too.
constexpr double kLevel = 57.0;

void write_level_river(const kvtest::ModelDir& dir) {
  dir.copy_example("river");
  Bathymetry b = kvtest::read_bathymetry(dir.read("bathymetry.npt"), 32, 12);
  constexpr int kAdded = 5;
  b.heights.insert(b.heights.begin(), kAdded, 0.5);
  for (std::vector<double>& column : b.widths) {
    column.insert(column.begin() + 1, kAdded, column[1]);
    for (double& width : column)
      if (width > 0.0) width = 30.0;
  }
  std::fill(b.surfaces.begin(), b.surfaces.end(), kLevel);
  dir.write("bathymetry.npt", kvtest::bathymetry_text("Level river: the example's grid with five more layers", b));

  dir.write("head_down.npt", constant_input("Level river: head at the downstream end, m", "ELDH", kLevel + 0.125));
  // The head's temperature in layers 2 to 16: 9 values on the first line, 6
  // on the next.
  std::string temperatures = "Level river: temperature beyond the downstream end\n\n    JDAY\n";
  for (const char* day : {"   150.0", "   366.0"}) {
    temperatures += day;
    for (int k = 2; k <= 16; ++k) temperatures += std::string(k == 11 ? "\n        " : "") + "    15.0";
    temperatures += "\n";
  }
  dir.write("head_down_temp.npt", temperatures);
  dir.edit("kv_con.npt",
           {
               {"               1       2      32      12", "               1       2      32      17"},
               {"WB1           ON      ON      ON      ON", "WB1          OFF     OFF      ON     OFF"},
               {"WB1           ON      ON     OFF     OFF      ON     OFF",
                "WB1           ON      ON     OFF     OFF     OFF     OFF"},
               {"SCR           ON       1", "SCR          OFF       1"},
               {"           150.0   180.0    2022", "           150.0   152.0    2022"},
           });
}

TEST(HydrodynamicRuns, LevelRiverOnASlopeStaysLevelAndAtRest) {
  kvtest::ModelDir dir("hydro_level_river");
  write_level_river(dir);
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  double largest_u = 0.0;
  double largest_w = 0.0;
  double largest_tilt = 0.0;
  auto surface = [](const kv::ModelState& st, kv::integer jb, kv::integer i) {
    return st.LAYER_ELEVATION(st.KT(1), i) - st.Z(i) * st.BRANCH_COS_ANGLE(jb);
  };
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_EQ(s.KT(1), 14);
    ASSERT_EQ(s.CUS(1), 2);
    ASSERT_EQ(s.CUS(2), 24);
    kvtest::run_to_the_end(*run, [&](const kv::ModelState& st) {
      for (kv::integer jb = 1; jb <= 2; ++jb) {
        for (kv::integer i = st.CUS(jb) - 1; i <= st.BR_DOWNSTREAM_SEGMENT(jb) + 1; ++i) {
          largest_tilt = std::max(largest_tilt, std::fabs(surface(st, jb, i) - kLevel));
          for (kv::integer k = st.KT(1); k <= st.BOTTOM_LAYER(i); ++k) {
            largest_u = std::max(largest_u, std::fabs(st.HORIZONTAL_VELOCITY(k, i)));
            largest_w = std::max(largest_w, std::fabs(st.VERTICAL_VELOCITY(k, i)));
          }
        }
      }
    });
    run->units.flush_all();
  }
  EXPECT_EQ(s.NV, 0);
  EXPECT_LT(largest_u, 1e-6);
  EXPECT_LT(largest_w, 1e-6);
  EXPECT_LT(largest_tilt, 1e-6);
  EXPECT_FALSE(dir.exists("kv.err"));
}

// ---- rectangular basins ----------------------------------------------------------
//
// A basin of 22 segments (2..23) between two boundary segments, written over
// the example reservoir's control file (24 segments, one branch, its outlet at
// the last segment), with its own bathymetry: segments of `length` m, layers
// of the heights given over a base of 100 m, every column of the widths given
// by layer, the surfaces as given; no friction (a Chezy coefficient of 0), no
// horizontal viscosity, the outlet closed, no wind, no evaporation, no
// surface exchange, 10 deg C everywhere; steps of `step` s from day 100 to
// `end_day`; with `inflow`, a constant inflow at the upstream end at 10 deg C.
struct Basin {
  double length = 500.0;
  std::vector<double> heights;
  std::vector<double> widths;  // by layer, 0 in layers 1 and the last
  std::vector<double> surfaces;  // per segment, 24 values
  double end_day = 100.1;
  const char* step = "            10.0    10.0";
  bool inflow = false;
  double inflow_rate = 0.0;
};

constexpr int kSegments = 24;

void write_basin(const kvtest::ModelDir& dir, const Basin& basin) {
  dir.copy_example("reservoir");
  Bathymetry b;
  b.lengths.assign(kSegments, basin.length);
  b.surfaces = basin.surfaces;
  b.orientations.assign(kSegments, 1.5);
  b.friction.assign(kSegments, 0.0);
  b.heights = basin.heights;
  for (int i = 1; i <= kSegments; ++i)
    b.widths.push_back(i == 1 || i == kSegments ? std::vector<double>(basin.heights.size(), 0.0) : basin.widths);
  dir.write("bathymetry.npt", kvtest::bathymetry_text("Basin: bathymetry of waterbody 1", b));

  const int layers = static_cast<int>(basin.heights.size());
  char grid[64];
  std::snprintf(grid, sizeof grid, "               1       1      24%8d", layers);
  char bottom[32];
  std::snprintf(bottom, sizeof bottom, "BR1%11d\n", layers - 1);
  char ranges[80];
  std::snprintf(ranges, sizeof ranges, "RANGES         0       2%8d       0       2%8d", layers - 1, layers - 1);
  char end[40];
  std::snprintf(end, sizeof end, "           100.0%8.2f    2021", basin.end_day);
  Edits edits = {
      {"               1       1      24      20", grid},
      {"           100.0   190.0    2021", end},
      {"           600.0  3600.0", basin.step},
      {"WB1         -1.0     0.0   FRESH", "WB1         10.0     0.0   FRESH"},
      {"WB1          1.0     1.0     0.3    10.0    0.01     1.0    MANN",
       "WB1          0.0     0.0     0.3    10.0    0.01     1.0   CHEZY"},
      {"BR1           19\n", bottom},
      {"RANGES         0       2      19       0       2      19", ranges},
  };
  if (basin.inflow) {
    // Only the inflow stays on: wind, outlet and surface exchange off.
    edits = with(edits, {{"INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1           ON      ON      ON      ON",
                          "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF      ON     OFF     OFF"},
                         {"WB1           ON      ON     OFF     OFF      ON     OFF",
                          "WB1           ON      ON     OFF     OFF     OFF     OFF"},
                         {"SCR           ON       1", "SCR          OFF       1"}});
    dir.write("inflow.npt", constant_input("Basin: inflow, m^3/s", "QIN", basin.inflow_rate));
    dir.write("inflow_temp.npt", constant_input("Basin: inflow temperature, deg C", "TIN", 10.0));
  } else {
    edits = with(kvtest::still_reservoir_edits(), edits);
  }
  dir.edit("kv_con.npt", edits);
}

// ---- the seiche ------------------------------------------------------------
//
// 22 segments of 454.5454 m (L = 9999.9988 m) between two boundary segments,
// 100 m wide; 13 layers over a base of 100 m: layers 4..12 of 1 m (tops 109
// down to 101 m), layer 3 of 1.5 m (top 110.5 m), layers 1, 2 and 13 of 1 m.
// The surface at 110 m lies in layer 3, 1 m above the top of layer 4 = KT:
// H = 10 m, a surface cell 2 m thick. The tilt falls linearly from +5 mm at
// the upstream end to -5 mm at the downstream end. Chezy coefficient 0 (no
// friction), no horizontal viscosity, no wind, 10 deg C everywhere, steps of
// 10 s for a tenth of a day (4.3 periods).
constexpr double kSeicheLength = 454.5454;

Basin seiche_basin() {
  Basin basin;
  basin.length = kSeicheLength;
  basin.heights.assign(13, 1.0);
  basin.heights[2] = 1.5;
  basin.widths.assign(13, 100.0);
  basin.widths.front() = basin.widths.back() = 0.0;
  const double span = 22.0 * kSeicheLength;
  basin.surfaces.assign(kSegments, 0.0);
  for (int i = 2; i <= kSegments - 1; ++i) {
    const double x = (i - 1.5) * kSeicheLength;  // centre of segment i from the upstream wall
    basin.surfaces[static_cast<std::size_t>(i - 1)] = 110.0 + 0.005 * (1.0 - 2.0 * x / span);
  }
  basin.surfaces.front() = basin.surfaces[1];
  basin.surfaces.back() = basin.surfaces[kSegments - 2];
  return basin;
}

TEST(HydrodynamicRuns, SeicheSwingsWithTheFirstModePeriod) {
  kvtest::ModelDir dir("hydro_seiche");
  write_basin(dir, seiche_basin());
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;

  struct Sample {
    double t;    // s from the start
    double eta;  // surface of the first segment above the basin's mean, m
  };
  std::vector<Sample> samples;
  double mean = 0.0;
  double volume0 = 0.0;
  double largest_volume_change = 0.0;
  double largest_step = 0.0;
  auto volume = [](const kv::ModelState& st) {
    double v = 0.0;
    for (int i = 2; i <= kSegments - 1; ++i) v += st.SEGMENT_WORK_D(i) * st.SEGMENT_LENGTH(i);
    return v;
  };
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_EQ(s.KT(1), 4);
    for (int i = 2; i <= kSegments - 1; ++i) mean += s.LAYER_ELEVATION(4, i) - s.Z(i);
    mean /= 22.0;
    ASSERT_NEAR(mean - 100.0, 10.0, 1e-4);
    volume0 = volume(s);
    samples.push_back({0.0, s.LAYER_ELEVATION(4, 2) - s.Z(2) - mean});
    kvtest::run_to_the_end(*run, [&](const kv::ModelState& st) {
      largest_step = std::max(largest_step, st.DLT_UNCUT);
      largest_volume_change = std::max(largest_volume_change, std::fabs(volume(st) - volume0));
      samples.push_back({st.MODEL_TIME_SECONDS - 100.0 * kDay, st.LAYER_ELEVATION(4, 2) - st.Z(2) - mean});
    });
    run->units.flush_all();
  }
  EXPECT_EQ(s.NV, 0);
  EXPECT_LE(largest_step, 10.0);
  ASSERT_NEAR(samples.front().eta, 0.005 * (1.0 - 1.0 / 22.0), 1e-4);
  // A closed basin keeps its water: round-off of elevations of 110 m over
  // 22 segments of 45454 m^2.
  EXPECT_LT(largest_volume_change, 1e-6);

  // Zero crossings, by straight lines between the steps.
  std::vector<double> crossings;
  for (std::size_t n = 1; n < samples.size(); ++n) {
    const Sample& a = samples[n - 1];
    const Sample& b = samples[n];
    if ((a.eta > 0.0) != (b.eta > 0.0)) crossings.push_back(a.t + (b.t - a.t) * a.eta / (a.eta - b.eta));
  }
  ASSERT_GE(crossings.size(), 7u);
  const double period = (crossings[6] - crossings[0]) / 3.0;
  const double expected = 2.0 * 22.0 * kSeicheLength / std::sqrt(9.81 * 10.0);  // 2019.27 s
  EXPECT_NEAR(period, expected, 0.01 * expected);

  // The largest excursion of each period, from the start: never growing.
  std::vector<double> amplitude(4, 0.0);
  for (const Sample& p : samples) {
    const auto n = static_cast<std::size_t>(p.t / period);
    if (n < amplitude.size()) amplitude[n] = std::max(amplitude[n], std::fabs(p.eta));
  }
  for (std::size_t n = 1; n < amplitude.size(); ++n)
    EXPECT_LE(amplitude[n], amplitude[n - 1]) << "period " << n + 1;
  EXPECT_GT(amplitude[3], 0.5 * amplitude[0]);
}

// ---- a closed basin fed by a constant inflow -----------------------------------
//
// Thirteen layers of 1 m over 100 m (the top of layer K at 113 - K m); every
// column 60 m wide in layers 2 and 3 and 40 m wide in layers 4..12, 500 m
// long. The surface starts at 108.7 m in layer 4, 0.3 m below its top at
// 109 m: the first face below it is layer 5's (108 m), so KT = 5 and Z = -0.7
// m. The inflow, 30 m^3/s at the upstream end, has 22 x 500 m x 40 m =
// 440,000 m^2 of surface to fill in layer 4: 6.82e-5 m/s, 0.3 m in 4400 s;
// then 660,000 m^2 in layer 3. Over 0.15 days (12960 s) 388,800 m^3 enter:
// 132,000 m^3 up to 109 m and 256,800 m^3 in layer 3, 0.389 m: the surface
// stays below the top of layer 3. Steps of 60 s; Chezy friction of 0 (none).
constexpr double kFedInflow = 30.0;

double layer_top(int k) { return 113.0 - k; }

// The water the bathymetry holds below surface e in one column, per metre of
// length: every layer's width times the part of it below e.
double bathymetry_section(double e) {
  double area = 0.0;
  for (int k = 2; k <= 12; ++k) {
    const double width = k <= 3 ? 60.0 : 40.0;
    area += width * std::clamp(e - layer_top(k + 1), 0.0, 1.0);
  }
  return area;
}

TEST(HydrodynamicRuns, FedBasinRisesByTheInflowsVolumeAcrossALayerFace) {
  kvtest::ModelDir dir("hydro_fed_basin");
  Basin basin;
  basin.heights.assign(13, 1.0);
  basin.widths = {0, 60, 60, 40, 40, 40, 40, 40, 40, 40, 40, 40, 0};
  basin.surfaces.assign(kSegments, 108.7);
  basin.end_day = 100.15;
  basin.step = "            60.0    60.0";
  basin.inflow = true;
  basin.inflow_rate = kFedInflow;
  write_basin(dir, basin);

  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  double volume0 = 0.0;
  double mean0 = 0.0;
  int steps_in_layer_4 = 0;
  int steps_in_layer_3 = 0;
  double largest_rise_error = 0.0;
  double largest_volume_error = 0.0;
  auto surface = [](const kv::ModelState& st, int i) { return st.LAYER_ELEVATION(st.KT(1), i) - st.Z(i); };
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_EQ(s.KT(1), 5);
    ASSERT_NEAR(s.Z(2), -0.7, 1e-12);
    for (int i = 2; i <= kSegments - 1; ++i) {
      mean0 += surface(s, i) / 22.0;
      volume0 += bathymetry_section(surface(s, i)) * 500.0;
    }
    kvtest::run_to_the_end(*run, [&](const kv::ModelState& st) {
      const double t = st.MODEL_TIME_SECONDS - 100.0 * kDay;
      double mean = 0.0;
      double volume = 0.0;
      bool all_in_4 = true;
      bool all_in_3 = true;
      for (int i = 2; i <= kSegments - 1; ++i) {
        mean += surface(st, i) / 22.0;
        volume += bathymetry_section(surface(st, i)) * 500.0;
        all_in_4 = all_in_4 && st.SEGMENT_SURFACE_LAYER(i) == 4;
        all_in_3 = all_in_3 && st.SEGMENT_SURFACE_LAYER(i) == 3;
      }
      // Within layer 4 every column has 40 m of surface.
      if (all_in_4) {
        ++steps_in_layer_4;
        largest_rise_error = std::max(largest_rise_error, std::fabs(mean - mean0 - kFedInflow * t / 440000.0));
      }
      if (all_in_3) ++steps_in_layer_3;
      largest_volume_error = std::max(largest_volume_error, std::fabs(volume - volume0 - kFedInflow * t));
    });
    run->units.flush_all();
  }
  // 216 steps of 60 s; about 73 with the surface in layer 4 everywhere and
  // well over 100 in layer 3 after it.
  EXPECT_EQ(s.NIT, 216);
  EXPECT_GT(steps_in_layer_4, 50);
  EXPECT_GT(steps_in_layer_3, 100);
  // Round-off of elevations of 109 m and of volumes of 3.8e6 m^3.
  EXPECT_LT(largest_rise_error, 1e-9);
  EXPECT_LT(largest_volume_error, 1e-6);
  EXPECT_EQ(s.NV, 0);
}

// ---- through-flow on the example reservoir ------------------------------------
//
// The example reservoir with a constant inflow of 20 m^3/s at its head and a
// constant release of 20 m^3/s through its outlet, 10 deg C everywhere and in
// the inflow, no wind, no evaporation, no surface exchange, for 20 days.
constexpr double kThroughFlow = 20.0;

TEST(HydrodynamicRuns, ThroughFlowClosesEveryColumnAndSettlesOnTheInflow) {
  kvtest::ModelDir dir("hydro_through_flow");
  dir.copy_example("reservoir");
  dir.write("inflow.npt", constant_input("Through-flow: inflow, m^3/s", "QIN", kThroughFlow));
  dir.write("inflow_temp.npt", constant_input("Through-flow: inflow temperature, deg C", "TIN", 10.0));
  dir.write("outflow.npt", constant_input("Through-flow: release, m^3/s", "QSTR", kThroughFlow));
  dir.edit("kv_con.npt",
           {{"INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1           ON      ON      ON      ON",
             "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF      ON      ON     OFF"},
            {"WB1           ON      ON     OFF     OFF      ON     OFF",
             "WB1           ON      ON     OFF     OFF     OFF     OFF"},
            {"WB1         -1.0     0.0   FRESH", "WB1         10.0     0.0   FRESH"},
            {"SCR           ON       1", "SCR          OFF       1"},
            {"           100.0   190.0    2021", "           100.0   120.0    2021"}});

  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  std::vector<double> area;  // surface-cell cross-sections at the start of the step
  double t_before = 0.0;
  double largest_closure = 0.0;  // relative to the step's flow volume through the column
  double largest_last_closure = 0.0;
  double largest_face_error = 0.0;
  double largest_surface_rate = 0.0;  // m/s
  int steps = 0;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    area.assign(s.SEGMENT_WORK_D.begin(), s.SEGMENT_WORK_D.end());
    t_before = s.MODEL_TIME_SECONDS;
    kvtest::run_to_the_end(*run, [&](const kv::ModelState& st) {
      ++steps;
      const double dt = st.MODEL_TIME_SECONDS - t_before;
      const kv::integer cus = st.CUS(1);
      const kv::integer ds = st.BR_DOWNSTREAM_SEGMENT(1);
      // Column continuity: the change of each column's volume (only its
      // surface cell changes) is the step times the flow in through its
      // upstream face, less the flow out through its downstream face, plus
      // its lateral sources; the face before the first column carries the
      // inflow and the face after the last the outlet flows.
      for (kv::integer i = cus; i <= ds; ++i) {
        const double change = (st.SEGMENT_WORK_D(i) - area[static_cast<std::size_t>(i - 1)]) * st.SEGMENT_LENGTH(i);
        const double flows = dt * (st.Q(i - 1) - st.Q(i) + st.SEGMENT_SOURCE_FLOW(i));
        const double scale = dt * (std::fabs(st.Q(i - 1)) + std::fabs(st.Q(i))) + std::fabs(change);
        double& largest = i < ds ? largest_closure : largest_last_closure;
        largest = std::max(largest, std::fabs(change - flows) / scale);
      }
      EXPECT_NEAR(st.Q(cus - 1), kThroughFlow, 1e-12);
      EXPECT_NEAR(st.Q(ds), kThroughFlow, 1e-12);
      // After ten days: every face carries the inflow, the surface stands.
      if (st.JDAY >= 110.0) {
        for (kv::integer i = cus - 1; i <= ds; ++i)
          largest_face_error = std::max(largest_face_error, std::fabs(st.Q(i) - kThroughFlow));
        for (kv::integer i = cus; i <= ds; ++i)
          largest_surface_rate = std::max(largest_surface_rate,
                                          std::fabs(st.SEGMENT_WORK_D(i) - area[static_cast<std::size_t>(i - 1)]) /
                                              st.WIDTH(st.SEGMENT_SURFACE_LAYER(i), i) / dt);
      }
      area.assign(st.SEGMENT_WORK_D.begin(), st.SEGMENT_WORK_D.end());
      t_before = st.MODEL_TIME_SECONDS;
    });
    run->units.flush_all();
  }
  ASSERT_GT(steps, 0);
  // The inner columns' faces take their flows from the continuity of the
  // column upstream, so they close to the round-off of the step's flows; the
  // last column's outlet flow is given and it closes with the round-off of
  // the whole surface system, whose implicit terms (g dt^2 times a face's
  // cross-section over the distance between the centres, times Z) reach
  // 1e8 m^3 in steps of an hour.
  EXPECT_LT(largest_closure, 1e-12);
  EXPECT_LT(largest_last_closure, 1e-10);
  EXPECT_LT(largest_face_error, 1e-6 * kThroughFlow);
  // A surface moving less than 0.1 mm a day.
  EXPECT_LT(largest_surface_rate, 1e-9);
  EXPECT_EQ(s.NV, 0);
}

// ---- the terms of a repeated attempt -----------------------------------------
//
// Each example after one step, its boundary-flow stage and both passes run
// three times for the next step, the velocities and surface of the step start
// put back in between as a rejected step puts them back: the third attempt
// builds the same junction inflow and momentum (the river's tributary
// entering segment 12 of the main river with the outflow of the step before)
// and the same outlet flows by layer (the reservoir's outlet) as the second,
// starting again from nothing instead of adding to the attempt before. (The
// first attempt's passes bring the densities, which a rejected step keeps, up
// to the temperatures of the step, and the outlet's withdrawal zone with them.)
class RepeatedAttempt : public ::testing::TestWithParam<const char*> {};

TEST_P(RepeatedAttempt, BuildsTheJunctionTermsAndOutletFlowsOnce) {
  kvtest::ModelDir dir(std::string("hydro_attempts_") + GetParam());
  dir.copy_example(GetParam());
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  auto values = [](const auto& a) { return std::vector<double>(a.begin(), a.end()); };
  std::vector<double> inflow;
  std::vector<double> momentum;
  std::vector<double> outlet;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_TRUE(kv::time_step(*run));
    ASSERT_FALSE(kv::time_loop_head(*run));
    for (int attempt = 1; attempt <= 3; ++attempt) {
      kv::copy_whole(s.RESTART_CELL_FIELD_1, s.HORIZONTAL_VELOCITY);
      kv::copy_whole(s.SEGMENT_RESTART_REAL_C, s.Z);
      kv::hydraulic_devices(*run);
      kv::hydrodynamic_passes(*run);
      if (attempt == 2) {
        inflow = values(s.CELL_INFLOW);
        momentum = values(s.CELL_INFLOW_MOMENTUM);
        outlet = values(s.QOUT_LAYER);
      }
    }
  }
  EXPECT_EQ(values(s.CELL_INFLOW), inflow);
  EXPECT_EQ(values(s.CELL_INFLOW_MOMENTUM), momentum);
  EXPECT_EQ(values(s.QOUT_LAYER), outlet);
  if (std::string(GetParam()) == "river") {
    double entering = 0.0;
    for (kv::integer k = s.KT(1); k <= s.BOTTOM_LAYER(12); ++k) entering += s.CELL_INFLOW(k, 12);
    EXPECT_GT(entering, 0.0);
  } else {
    double released = 0.0;
    for (kv::integer k = 1; k <= s.LAYER_COUNT; ++k) released += s.QOUT_LAYER(k, 1);
    EXPECT_NEAR(released, s.QSTR(1, 1), 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, RepeatedAttempt, ::testing::Values("river", "reservoir"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
