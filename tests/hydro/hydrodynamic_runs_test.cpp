// Whole runs of the hydrodynamics in this process: the real start-up and the
// real step body with the hydrodynamic routines wired in (wired_loop.hpp), on
// models that need no boundary flow.
// - Still water: the example reservoir at one temperature with its inflow,
//   outflow, wind, evaporation and surface exchange off stays at rest for
//   the whole run and
//   takes the 2291 steps worked out by hand for water at rest
//   (tests/run/example_run_test.cpp).
// - A seiche in a level, frictionless rectangular basin of L = 10 km and
//   H = 10 m started with a 1 cm tilt: it swings with the period of the
//   basin's first mode, 2L / sqrt(gH) = 2019 s, within 1 %, its amplitude
//   never growing from one period to the next, its water volume kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hydro/basin_model.hpp"
#include "hydro/wired_loop.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/example_models.hpp"

namespace {

using kvtest::kStillInputs;

TEST(HydrodynamicRuns, StillWaterReservoirStaysAtRest) {
  kvtest::ModelDir dir("hydro_still_reservoir");
  dir.copy_example("reservoir");
  dir.edit("kv_con.npt", kStillInputs);
  // One temperature everywhere: a stratified reservoir does not stay at rest
  // once its temperature is transported, the diffusion over columns of
  // different depths making the densities of a layer differ along it.
  dir.edit("kv_con.npt", {{"WB1         -1.0     0.0   FRESH", "WB1         10.0     0.0   FRESH"}});
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  std::vector<double> z0;
  double largest_u = 0.0;
  double largest_w = 0.0;
  double largest_dz = 0.0;
  double largest_viscosity = 0.0;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    z0.assign(s.Z.begin(), s.Z.end());
    kvtest::wired_time_loop(*run, [&](const kv::ModelState& st) {
      for (kv::integer i = st.CUS(1) - 1; i <= st.BR_DOWNSTREAM_SEGMENT(1) + 1; ++i) {
        largest_dz = std::max(largest_dz, std::fabs(st.Z(i) - z0[static_cast<std::size_t>(i - 1)]));
        for (kv::integer k = st.KT(1); k <= st.BOTTOM_LAYER(i); ++k) {
          largest_u = std::max(largest_u, std::fabs(st.HORIZONTAL_VELOCITY(k, i)));
          largest_w = std::max(largest_w, std::fabs(st.VERTICAL_VELOCITY(k, i)));
          largest_viscosity = std::max(largest_viscosity, st.VERTICAL_VISCOSITY(k, i));
        }
      }
    });
    run->units.flush_all();
  }
  // The columns differ in width and depth but not in their layers' densities:
  // no force acts on any face but the round-off of the surface solution on
  // elevations of 125 m, over 2291 steps (columns that are alike stay exactly
  // at rest: tests/hydro/water_surface_solution_test.cpp), and that of the
  // transported temperature: a column that round-off leaves unstable by a
  // bit takes the convective diffusivity of 1000 m^2/s, whose stiff vertical
  // solve leaves up to some 1e-9 deg C between the cells of a layer; the
  // density differences of that drive horizontal velocities of 1e-8 m/s.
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
constexpr int kSegments = 24;
constexpr int kLayers = 13;
constexpr double kLength = 454.5454;
constexpr double kWidth = 100.0;

std::string seiche_bathymetry() {
  const double basin = 22.0 * kLength;
  auto elws = [basin](int i) {
    const int j = std::clamp(i, 2, kSegments - 1);  // the boundary segments take their neighbours'
    const double x = (j - 1.5) * kLength;            // centre of segment j from the upstream wall
    return 110.0 + 0.005 * (1.0 - 2.0 * x / basin);
  };
  std::vector<double> heights(kLayers, 1.0);
  heights[2] = 1.5;
  return kvtest::bathymetry_text({.segments = kSegments,
                                  .length = kLength,
                                  .surface = elws,
                                  .friction = 0.0,
                                  .heights = heights,
                                  .width = [](int k, int i) {
                                    return i != 1 && i != kSegments && k >= 2 && k <= kLayers - 1 ? kWidth : 0.0;
                                  }});
}

void write_seiche_model(const kvtest::ModelDir& dir) {
  dir.copy_example("reservoir");
  dir.write("bathymetry.npt", seiche_bathymetry());
  std::vector<std::pair<std::string, std::string>> edits = kStillInputs;
  const std::vector<std::pair<std::string, std::string>> basin = {
      {"               1       1      24      20", "               1       1      24      13"},
      {"           100.0   190.0    2021", "           100.0   100.1    2021"},
      {"           600.0  3600.0", "            10.0    10.0"},
      {"WB1         -1.0     0.0   FRESH", "WB1         10.0     0.0   FRESH"},
      {"WB1          1.0     1.0     0.3    10.0    0.01     1.0    MANN",
       "WB1          0.0     0.0     0.3    10.0    0.01     1.0   CHEZY"},
      {"BR1           19\n", "BR1           12\n"},
      {"RANGES         0       2      19       0       2      19", "RANGES         0       2      12       0       2      12"},
  };
  edits.insert(edits.end(), basin.begin(), basin.end());
  dir.edit("kv_con.npt", edits);
}

TEST(HydrodynamicRuns, SeicheSwingsWithTheFirstModePeriod) {
  kvtest::ModelDir dir("hydro_seiche");
  write_seiche_model(dir);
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
    kvtest::wired_time_loop(*run, [&](const kv::ModelState& st) {
      largest_step = std::max(largest_step, st.DLT_UNCUT);
      largest_volume_change = std::max(largest_volume_change, std::fabs(volume(st) - volume0));
      samples.push_back({st.MODEL_TIME_SECONDS - 100.0 * 86400.0, st.LAYER_ELEVATION(4, 2) - st.Z(2) - mean});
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
  const double expected = 2.0 * 22.0 * kLength / std::sqrt(9.81 * 10.0);  // 2019.27 s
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

}  // namespace
