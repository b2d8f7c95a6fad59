// Whole runs of the temperature: the program's real start-up and time loop
// stepped in this process, on basins written here over the example
// reservoir's control and input files (22 active segments of 250 m, 40 m
// wide, between two boundary segments, the grid base at 100 m) and on the
// example reservoir itself.
// - Exact relaxation: a basin of one layer 2 m deep under the equilibrium
//   method, with constant meteorology and short-wave radiation read (so ET
//   and CSHE stay the same), all sunlight absorbed at the surface, no bed
//   exchange, no ice, no evaporation: every step takes the water
//   CSHE (ET - T) dt / h closer to ET, so T_n = ET + (T_0 - ET)(1 - CSHE dt /
//   h)^n, to round-off, and the energy balance closes.
// - Ice in a real run: the same basin under four freezing days and six warm
//   ones, by the simple method (equilibrium exchange) and by the detailed one
//   (term-by-term exchange): ice forms, melts again, and the energy balance,
//   which books the heat the ice takes from the water, closes.
// - A uniform field stays uniform: the example reservoir with its inflow,
//   outlet and wind, the water and its inflow at one temperature and one
//   concentration of dissolved solids, the surface exchange off, with the
//   vertical transport explicit and implicit.
// - Heat kept: a closed basin with a stepped bottom filled at its head holds,
//   from the bathymetry under its final surface, the heat it started with
//   plus the inflow's, and its energy and water balances agree, while the
//   surface rises through three layers.
// - The temperature step and the constituent transport allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/allocation_counter.hpp"
#include "support/bathymetry_file.hpp"
#include "support/control_fixture.hpp"
#include "support/example_models.hpp"
#include "support/model_dir.hpp"

namespace {

using kvtest::Edits;

constexpr int kSegments = 24;
constexpr double kLength = 250.0;
constexpr double kWidth = 40.0;

// The bathymetry of the test's basins: kSegments segments of kLength m with
// one initial surface, orientation 1.5 rad, Manning's n 0.03, the layer
// heights and the width of layer k of segment i.
std::string bathymetry(double surface, const std::vector<double>& heights, const std::function<double(int, int)>& width) {
  kvtest::Bathymetry b{.lengths = std::vector<double>(kSegments, kLength),
                       .surfaces = std::vector<double>(kSegments, surface),
                       .orientations = std::vector<double>(kSegments, 1.5),
                       .friction = std::vector<double>(kSegments, 0.03),
                       .heights = heights,
                       .widths = {}};
  for (int i = 1; i <= kSegments; ++i) {
    std::vector<double> widths;
    for (int k = 1; k <= static_cast<int>(heights.size()); ++k) widths.push_back(width(k, i));
    b.widths.push_back(widths);
  }
  return kvtest::bathymetry_text("Test basin: bathymetry of waterbody 1", b);
}

// A time-varying input file: a title, a blank line, the heading and the
// records, each value in 8 columns.
std::string input_file(const std::string& heading, const std::vector<std::vector<double>>& records) {
  std::string text = "Test basin: input\n\n" + heading + "\n";
  for (const auto& record : records) {
    for (double v : record) {
      char field[16];
      std::snprintf(field, sizeof field, "%8.2f", v);
      text += field;
    }
    text += "\n";
  }
  return text;
}

// The example's control file for a basin of `layers` layers whose deepest
// column reaches layer `bottom`, water at `t0` deg C everywhere, steps of
// `dlt` s (8 columns) to `end_day` (8 columns), no evaporation, no bed heat
// exchange, all short-wave radiation absorbed at the surface, no console
// line; then the test's own edits.
void write_control(const kvtest::ModelDir& dir, int layers, int bottom, const char* t0, const std::string& end_day,
                   const std::string& dlt, const Edits& more) {
  char grid[64], top_bottom[32], ranges[80];
  std::snprintf(grid, sizeof grid, "               1       1      24%8d", layers);
  std::snprintf(top_bottom, sizeof top_bottom, "BR1%13d\n", bottom);
  std::snprintf(ranges, sizeof ranges, "RANGES         0       2%8d       0       2%8d", bottom, bottom);
  Edits edits = {
      {"               1       1      24      20", grid},
      {"           100.0   190.0    2021", "           100.0" + end_day + "    2021"},
      {"           600.0  3600.0", "        " + dlt + dlt},
      {"WB1         -1.0     0.0   FRESH", std::string("WB1     ") + t0 + "     0.0   FRESH"},
      {"WB1           ON      ON     OFF     OFF      ON     OFF", "WB1           ON      ON     OFF     OFF     OFF     OFF"},
      {"WB1          1.0     1.0     0.3    10.0    0.01     1.0    MANN",
       "WB1          1.0     1.0     0.0    10.0    0.01     1.0    MANN"},
      {"WB1         0.45    0.01     0.1    0.45     OFF     OFF", "WB1         0.45    0.01     0.1     1.0     OFF     OFF"},
      {"BR1           19\n", top_bottom},
      {"RANGES         0       2      19       0       2      19", ranges},
      {"SCR           ON       1", "SCR          OFF       1"},
  };
  edits.insert(edits.end(), more.begin(), more.end());
  dir.edit("kv_con.npt", edits);
}

const std::string kInputsCard = "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1           ON      ON      ON      ON";
const std::string kHeatCard = "WB1           ET     OFF     OFF      ON     OFF     9.2    0.46     2.0    10.0";
const std::string kIceCard = "WB1          OFF  SIMPLE    0.25    10.0     0.6    0.07    0.05     3.0";

// The shallow basin under the given meteorology: three layers, the water in
// layer 2 (from the base at 100 m to its top at 102 m), the surface at that
// top, so every column is one cell 2 m deep (the branch takes columns of one
// cell); no wind, inflow or outflow, so the water stays at rest.
void write_shallow_basin(const kvtest::ModelDir& dir, const std::string& meteorology, const char* t0,
                         const std::string& end_day, const Edits& more) {
  dir.copy_example("reservoir");
  dir.write("met.npt", meteorology);
  dir.write("bathymetry.npt", bathymetry(102.0, {1.0, 2.0, 1.0}, [](int k, int i) {
              return k == 2 && i != 1 && i != kSegments ? kWidth : 0.0;
            }));
  Edits edits = {{kInputsCard, "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF     OFF     OFF      ON"},
                 {"BR1            2      23       0       0       0       0       2     0.0",
                  "BR1            2      23       0       0       0       0       1     0.0"}};
  edits.insert(edits.end(), more.begin(), more.end());
  write_control(dir, 3, 2, t0, end_day, "   300.0", edits);
}

// The heat in the branch against its energy balance (both deg C m^3), to
// round-off of the heat of water of the given volume (m^3) at 10 deg C.
void expect_energy_balance_closed(const kv::ModelState& s, double volume) {
  EXPECT_NEAR(s.ESBR(1), s.ETBR(1), 1e-12 * volume * 10.0);
  EXPECT_NE(s.ESBR(1), 0.0);
}

// The water of the shallow basin, m^3.
constexpr double kShallowVolume = 22 * kLength * kWidth * 2.0;

TEST(TemperatureRuns, ASingleLayerBasinRelaxesExactlyTowardTheEquilibriumTemperature) {
  kvtest::ModelDir dir("relaxation");
  // Air 20 deg C, dew point 10 deg C, clear sky, 300 W/m^2 of short-wave
  // radiation (held at 0.94 of the file's value), the whole run.
  const std::string meteorology =
      input_file("    JDAY    TAIR    TDEW    WIND     PHI   CLOUD     SRO",
                 {{100.0, 20.0, 10.0, 3.0, 0.0, 0.0, 300.0}, {110.0, 20.0, 10.0, 3.0, 0.0, 0.0, 300.0}});
  write_shallow_basin(dir, meteorology, "    10.0", "   102.0",
                      {{kHeatCard, "WB1           ET      ON     OFF      ON     OFF     9.2    0.46     2.0    10.0"}});
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  int steps = 0;
  double worst = 0.0;  // largest departure from the law over all steps and cells, deg C
  double et = 0.0, cshe = 0.0;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_EQ(s.KT(1), 2);
    for (int i = 2; i <= kSegments - 1; ++i) {
      ASSERT_EQ(s.BOTTOM_LAYER(i), 2);
      ASSERT_EQ(s.SURFACE_LAYER_THICKNESS(i), 2.0);
    }
    const double t0 = 10.0, h = 2.0, dt = 300.0;
    kvtest::run_to_the_end(*run, [&](const kv::ModelState& st) {
      ++steps;
      EXPECT_EQ(st.DLT_AT_STEP_START, dt);
      if (steps == 1) {
        et = st.ET(2);
        cshe = st.CSHE(2);
      }
      const double expected = et + (t0 - et) * std::pow(1.0 - cshe * dt / h, steps);
      for (int i = 2; i <= kSegments - 1; ++i) {
        EXPECT_EQ(st.ET(i), et);
        EXPECT_EQ(st.CSHE(i), cshe);
        worst = std::max(worst, std::fabs(st.T2(2, i) - expected));
      }
    });
    run->units.flush_all();
  }
  // Two days of 288 steps; a warm, humid sky above water at 10 deg C.
  EXPECT_EQ(steps, 576);
  EXPECT_GT(et, 15.0);
  EXPECT_GT(cshe, 0.0);
  EXPECT_LT(worst, 1e-11);
  expect_energy_balance_closed(s, kShallowVolume);
  EXPECT_FALSE(dir.exists("kv.err"));
  EXPECT_FALSE(dir.exists("kv.wrn"));
}

struct IceMethod {
  const char* name;
  const char* ice_method;  // 8 columns
  const char* exchange;    // 8 columns
};

class IceRuns : public testing::TestWithParam<IceMethod> {};

TEST_P(IceRuns, IceFormsUnderFreezingMeteorologyAndMeltsAgain) {
  const IceMethod& m = GetParam();
  kvtest::ModelDir dir(std::string("ice_") + m.name);
  // Four days of hard frost (air -20, dew point -25 deg C), then six warm
  // ones (air 25, dew point 15 deg C); light wind, clear sky, the sun
  // computed; the records held, not interpolated.
  const std::string meteorology = input_file(
      "    JDAY    TAIR    TDEW    WIND     PHI   CLOUD",
      {{100.0, -20.0, -25.0, 2.0, 0.0, 0.0}, {104.0, 25.0, 15.0, 2.0, 0.0, 0.0}, {120.0, 25.0, 15.0, 2.0, 0.0, 0.0}});
  write_shallow_basin(
      dir, meteorology, "     2.0", "   110.0",
      {{kHeatCard, std::string("WB1     ") + m.exchange + "     OFF     OFF     OFF     OFF     9.2    0.46     2.0    10.0"},
       {kIceCard, std::string("WB1           ON") + m.ice_method + "    0.25    10.0     0.6    0.07    0.05     3.0"}});
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  double thickest = 0.0, coldest = 100.0, ice_heat_in_frost = 0.0;
  double first_covered = 0.0, last_covered = 0.0;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    kvtest::run_to_the_end(*run, [&](const kv::ModelState& st) {
      for (int i = 2; i <= kSegments - 1; ++i) {
        thickest = std::max(thickest, st.ICETH(i));
        coldest = std::min(coldest, st.T2(2, i));
        if (st.ICE_COVERED(i)) {
          if (first_covered == 0.0) first_covered = st.JDAY;
          last_covered = st.JDAY;
        }
      }
      if (st.JDAY <= 104.0) ice_heat_in_frost = st.HEAT_ICE(1);
      expect_energy_balance_closed(st, kShallowVolume);
    });
    run->units.flush_all();
  }
  // The ice comes in the frost, goes in the warmth and is gone at the end.
  EXPECT_GT(thickest, 0.05);
  EXPECT_GT(first_covered, 100.0);
  EXPECT_LT(first_covered, 104.0);
  EXPECT_GT(last_covered, 104.0);
  EXPECT_LT(last_covered, 110.0);
  for (int i = 2; i <= kSegments - 1; ++i) {
    EXPECT_EQ(s.ICETH(i), 0.0);
    EXPECT_FALSE(s.ICE_COVERED(i));
    EXPECT_EQ(s.SEGMENT_WORK_O(i), 1.0);
  }
  // The water under the ice gives it heat; the water never freezes solid
  // (no colder than the detailed method's supercooling of a few tenths).
  EXPECT_NE(ice_heat_in_frost, 0.0);
  EXPECT_GT(coldest, -0.5);
  expect_energy_balance_closed(s, kShallowVolume);
  EXPECT_FALSE(dir.exists("kv.err"));
}

INSTANTIATE_TEST_SUITE_P(Methods, IceRuns,
                         testing::Values(IceMethod{"simple", "  SIMPLE", "      ET"},
                                         IceMethod{"detailed", "  DETAIL", "    TERM"}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- water that moves ------------------------------------------------------

// The example reservoir with dissolved solids computed, the water at 10 deg C
// and 60 g/m^3 of dissolved solids everywhere and its inflow at the same
// temperature and concentration, to day 110, with the vertical implicitness
// `theta` (8 columns); the surface exchange and evaporation off, no console.
void write_uniform_reservoir(const kvtest::ModelDir& dir, const std::string& theta) {
  dir.copy_example("reservoir");
  std::vector<std::vector<double>> temperatures, concentrations;
  for (double day = 100.0; day <= 111.0; day += 1.0) {
    temperatures.push_back({day, 10.0});
    concentrations.push_back({day, 60.0});
  }
  dir.write("inflow_temp.npt", input_file("    JDAY     TIN", temperatures));
  dir.write("inflow_conc.npt", input_file("    JDAY     TDS", concentrations));
  dir.edit("kv_con.npt", {
                             {"           100.0   190.0    2021", "           100.0   110.0    2021"},
                             {"WB1         -1.0     0.0   FRESH", "WB1         10.0     0.0   FRESH"},
                             {kInputsCard, "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1           ON      ON      ON     OFF"},
                             {"WB1     ULTIMATE    0.55", "WB1     ULTIMATE" + theta},
                             {"CST          OFF     OFF       1", "CST           ON     OFF       1"},
                             {"     TDS     OFF", "     TDS      ON"},
                             {"Branch inflow constituents\nTDS          OFF", "Branch inflow constituents\nTDS           ON"},
                             {"CIN     unused", "CIN     inflow_conc.npt"},
                             {"SCR           ON       1", "SCR          OFF       1"},
                             {"WB1           ON      ON     OFF     OFF      ON     OFF", "WB1           ON      ON     OFF     OFF     OFF     OFF"},
                         });
}

// The reservoir above as it stands (inflow, outlet release, wind; evaporation
// would leave the dissolved solids behind), with the vertical transport
// explicit (theta 0) or implicit (theta 1).
class UniformRuns : public testing::TestWithParam<const char*> {};

TEST_P(UniformRuns, AUniformTemperatureAndConcentrationStayUniformUnderTheFlow) {
  kvtest::ModelDir dir("uniform");
  write_uniform_reservoir(dir, GetParam());
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  double worst_t = 0.0, worst_c = 0.0, fastest = 0.0;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_TRUE(s.CONSTITUENTS_ON);
    ASSERT_EQ(s.ACTIVE_CONSTITUENT_COUNT, 1);
    kvtest::run_to_the_end(*run, [&](const kv::ModelState& st) {
      for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i)
        for (int k = st.KT(1); k <= st.BOTTOM_LAYER(i); ++k) {
          worst_t = std::max(worst_t, std::fabs(st.T2(k, i) - 10.0));
          worst_c = std::max(worst_c, std::fabs(st.CONSTITUENT_CONC_NEW(k, i, 1) - 60.0));
          fastest = std::max(fastest, std::fabs(st.HORIZONTAL_VELOCITY(k, i)));
        }
    });
    run->units.flush_all();
  }
  // The water moves; the columns keep their volumes to the round-off of the
  // surface solution on elevations near 125 m (some 1e-7 m^3 a step in
  // cells of 6e5 m^3, closed at the last segment), which leaves both fields
  // uniform within about 1e-9 of their values over the run. A wrong face,
  // source or term would show at 1e-3 or more.
  EXPECT_GT(fastest, 0.01);
  EXPECT_LT(worst_t, 1e-8 * 10.0);
  EXPECT_LT(worst_c, 1e-8 * 60.0);
  EXPECT_FALSE(dir.exists("kv.err"));
  EXPECT_FALSE(dir.exists("kv.wrn"));
}

INSTANTIATE_TEST_SUITE_P(VerticalImplicitness, UniformRuns, testing::Values("     0.0", "     1.0"),
                         [](const auto& p) { return std::string(p.param).find('1') == std::string::npos ? "explicit" : "implicit"; });

// A closed basin with a stepped bottom (the bed of segments 2-9 at 100 m,
// 10-16 at 101 m, 17-23 at 102 m: bottom layers 13, 12 and 11 of 14 layers
// of 1 m) with its water at 10 deg C and its surface at 106.3 m, filled at
// its head by 21 m^3/s at 20 deg C: no outflow, no surface exchange,
// evaporation or precipitation, steps of 30 s for 0.4 day.
constexpr double kInflow = 21.0;
constexpr double kInflowTemperature = 20.0;

int stepped_bottom(int i) { return i <= 9 ? 13 : i <= 16 ? 12 : 11; }
double bed(int i) { return 100.0 + (13 - stepped_bottom(i)); }

void write_filling_basin(const kvtest::ModelDir& dir) {
  dir.copy_example("reservoir");
  dir.write("bathymetry.npt", bathymetry(106.3, std::vector<double>(14, 1.0), [](int k, int i) {
              return i != 1 && i != kSegments && k >= 2 && k <= stepped_bottom(i) ? kWidth : 0.0;
            }));
  std::vector<std::vector<double>> flows, temperatures;
  for (double day = 100.0; day <= 103.0; day += 1.0) {
    flows.push_back({day, kInflow});
    temperatures.push_back({day, kInflowTemperature});
  }
  dir.write("inflow.npt", input_file("    JDAY     QIN", flows));
  dir.write("inflow_temp.npt", input_file("    JDAY     TIN", temperatures));
  write_control(dir, 14, 13, "    10.0", "   100.4", "    30.0",
                {{kInputsCard, "INPUTS     WINDC    QINC   QOUTC   HEATC\nWB1          OFF      ON     OFF     OFF"}});
}

// The water and its heat in the active columns from the bathymetry, m^3 and
// deg C m^3: each column from its bed up to its surface, every cell at its
// temperature of the new level.
struct Content {
  double volume = 0.0;
  double heat = 0.0;
};
Content content(const kv::ModelState& s) {
  Content c;
  const int kt = s.KT(1);
  for (int i = 2; i <= kSegments - 1; ++i) {
    const double surface = s.LAYER_ELEVATION(kt, i) - s.Z(i);
    c.volume += kLength * kWidth * (surface - bed(i));
    // Below the surface cell every layer is 1 m; the surface cell reaches
    // from the top of layer kt + 1 to the surface.
    c.heat += kLength * kWidth * (surface - s.LAYER_ELEVATION(kt + 1, i)) * s.T2(kt, i);
    for (int k = kt + 1; k <= stepped_bottom(i); ++k) c.heat += kLength * kWidth * 1.0 * s.T2(k, i);
  }
  return c;
}

TEST(TemperatureRuns, AClosedBasinKeepsTheHeatItHeldAndTheHeatOfItsInflow) {
  kvtest::ModelDir dir("filling_basin");
  write_filling_basin(dir);
  auto run = std::make_unique<kv::Run>();
  kv::ModelState& s = run->state;
  std::vector<int> surface_layers;
  Content first, last;
  double seconds = 0.0;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    first = content(s);
    ASSERT_NEAR(first.volume, kLength * kWidth * (8 * 6.3 + 7 * 5.3 + 7 * 4.3), 1e-6);
    ASSERT_NEAR(first.heat, first.volume * 10.0, 1e-5);
    const double t0 = s.MODEL_TIME_SECONDS;
    surface_layers.push_back(s.KT(1));
    kvtest::run_to_the_end(*run, [&](const kv::ModelState& st) {
      if (st.KT(1) != surface_layers.back()) surface_layers.push_back(st.KT(1));
      for (int i = st.CUS(1); i <= st.BR_DOWNSTREAM_SEGMENT(1); ++i) ASSERT_GT(st.BOTTOM_LAYER(i), st.KT(1));
    });
    seconds = s.MODEL_TIME_SECONDS - t0;
    last = content(s);
    run->units.flush_all();
  }
  // 21 m^3/s for 0.4 day: 725760 m^3, 3.3 m over the basin's 220000 m^2.
  EXPECT_NEAR(seconds, 0.4 * 86400.0, 1e-6);
  EXPECT_NEAR(last.volume, first.volume + kInflow * seconds, 1e-6);
  EXPECT_NEAR(last.heat, first.volume * 10.0 + kInflow * seconds * kInflowTemperature, 1e-12 * last.heat);
  // The model's own balance agrees: what its cells hold, what it booked.
  EXPECT_NEAR(s.ESBR(1), last.heat, 1e-12 * last.heat);
  EXPECT_NEAR(s.ETBR(1), last.heat, 1e-12 * last.heat);
  EXPECT_NEAR(s.VOLSBR(1), kInflow * seconds, 1e-6);
  EXPECT_NEAR(s.VOLTBR(1), kInflow * seconds, 1e-6);
  // The surface rose from layer 8 past the tops of layers 8, 7 and 6.
  EXPECT_EQ(surface_layers, (std::vector<int>{8, 7, 6, 5}));
  EXPECT_FALSE(dir.exists("kv.err"));
  EXPECT_FALSE(dir.exists("kv.wrn"));
}

// ---- no allocation in the step ----------------------------------------------
//
// The temperature step (the surface heat, ice and the heat of the flows, then
// the transport) and the transport of the constituents allocate nothing:
// counted while they run three times over after a model's start-up and first
// step, on the two examples (the equilibrium method, and the term-by-term one
// with computed shade) and on the reservoir with dissolved solids.
class TemperatureStepAllocation : public testing::TestWithParam<const char*> {};

TEST_P(TemperatureStepAllocation, TheTemperatureStepAndTheConstituentTransportAllocateNothing) {
  const std::string model = GetParam();
  kvtest::ModelDir dir("temperature_allocation_" + model);
  if (model == "dissolved_solids")
    write_uniform_reservoir(dir, "    0.55");
  else
    dir.copy_example(model);
  kvtest::QuietConsole console;
  auto run = std::make_unique<kv::Run>();
  long during = -1;
  {
    kvtest::InDirectory here(dir.path());
    kvtest::start_up(*run);
    ASSERT_EQ(run->state.CONSTITUENTS_ON, model == "dissolved_solids");
    ASSERT_TRUE(kv::time_step(*run));
    const long before = kvtest::allocations_so_far();
    for (int pass = 0; pass < 3; ++pass) {
      kv::surface_heat_and_ice(*run);
      kv::temperature_sources_and_transport(*run);
      kv::constituent_transport(*run);
    }
    during = kvtest::allocations_so_far() - before;
  }
  EXPECT_EQ(during, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, TemperatureStepAllocation, testing::Values("reservoir", "river", "dissolved_solids"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
