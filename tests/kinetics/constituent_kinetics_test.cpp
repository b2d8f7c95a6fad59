// The kinetics part of the constituent step: the table that gives every
// constituent number its entry, the order and arguments of the calls on
// update steps and between them, the barometric factor, the stage skipped
// without constituents, and the kinetic-flux sums. The entries are replaced
// by recorders that log each call with the current position.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"
#include "run/stages.hpp"

namespace {

using kv::integer;
using kv::Run;
using kv::kinetics::family;

std::vector<std::string> g_log;

std::string at(const Run& r) { return " b" + std::to_string(r.state.BRANCH_INDEX); }
void record_single(Run& r) { g_log.push_back("c" + std::to_string(r.state.CONSTITUENT_INDEX) + at(r)); }
void record_group(Run& r, integer g) {
  g_log.push_back("c" + std::to_string(r.state.CONSTITUENT_INDEX) + " g" + std::to_string(g) + at(r));
}

// Two waterbodies (branches 1-2 and 3); two generic constituents, one
// suspended-solids group, two CBOD and two algal groups, three epiphyton
// groups. The axis: 1 TDS, 2-3 generic, 4 SS, 5 PO4 ... 14 RPOM, 15-16
// CBOD, 17-18 algae, 19 DO, 20 TIC, 21 alkalinity; every one is active.
std::unique_ptr<Run> recorded_grid() {
  auto run = kvtest::kinetics_grid(
      {.layers = 6, .generic = 2, .suspended_solids = 1, .algal_groups = 2, .epiphyton_groups = 3, .cbod_groups = 2},
      {2, 1});
  kv::ModelState& s = run->state;
  s.CONSTITUENTS_ON = true;
  kvtest::flat_limbs(s, 0.5);
  s.ACTIVE_CONSTITUENT_COUNT = s.CONSTITUENT_COUNT;
  for (int n = 1; n <= s.CONSTITUENT_COUNT; ++n) s.ACTIVE_CONSTITUENT_LIST(n) = n;
  kv::kinetics::Entries& e = family(*run).entries;
  for (kv::kinetics::ConstituentEntry& c : e.constituent) {
    if (c.single != nullptr) c.single = record_single;
    if (c.group_entry != nullptr) c.group_entry = record_group;
  }
  e.inorganic_carbon = [](Run& r) { g_log.push_back("carbon" + at(r)); };
  e.ph_carbonate = [](Run& r) { g_log.push_back("ph" + at(r)); };
  e.sediment = [](Run& r) { g_log.push_back("sediment" + at(r)); };
  e.epiphyton = [](Run& r, integer g) { g_log.push_back("epiphyton g" + std::to_string(g) + at(r)); };
  s.SEDIMENT_ON(1) = s.SEDIMENT_ON(2) = true;
  s.EPIPHYTON_GROUP_FLAG(1, 1) = s.EPIPHYTON_GROUP_FLAG(1, 3) = true;
  s.EPIPHYTON_GROUP_FLAG(2, 2) = true;
  s.CARBON_EQUILIBRIUM_ON(1) = true;
  // The middle segment of branch 3 (13) has its surface 1000 m up; the
  // others 250 m.
  s.LAYER_ELEVATION.fill(250.3);
  s.LAYER_ELEVATION(2, 13) = 1000.3;
  s.Z.fill(0.3);
  s.ALTITUDE_PRESSURE_FACTOR = 0.5;
  g_log.clear();
  return run;
}

// Every branch, kinetics entries or not, then sediment and epiphyton.
std::vector<std::string> update_log(int jb, bool carbon, const std::vector<int>& epiphyton) {
  const std::string b = " b" + std::to_string(jb);
  std::vector<std::string> log = {"c2 g1" + b, "c3 g2" + b, "c4 g1" + b};
  for (int c = 5; c <= 14; ++c) log.push_back("c" + std::to_string(c) + b);
  for (const char* g : {"c15 g1", "c16 g2", "c17 g1", "c18 g2"}) log.push_back(g + b);
  log.push_back("c19" + b);
  if (carbon) log.insert(log.end(), {"carbon" + b, "ph" + b});
  log.push_back("sediment" + b);
  for (int g : epiphyton) log.push_back("epiphyton g" + std::to_string(g) + b);
  return log;
}

// Precipitation of 0.5 m^3/s at 4 g/m^3 onto segment 3 of waterbody 1; flux
// 73 listed in both waterbodies, its output on in waterbody 1 only (with the
// grid output that reads its sums).
void boundary_term_and_flux_output(kv::ModelState& s) {
  s.PRECIPITATION_ON(1) = true;
  s.PR(3) = 0.5;
  s.PRECIPITATION_CONCENTRATION(2, 1) = 4.0;
  s.FLUX_OUTPUT_ON(1) = true;
  s.GRID_TEXT_ON(1) = true;
  for (int jw : {1, 2}) {
    s.KINETIC_FLUX_OUTPUT_COUNT(jw) = 1;
    s.KINETIC_FLUX_OUTPUT_LIST(1, jw) = 73;
  }
  s.SOD_DECAY_FLUX.fill(1e-3);
}

std::vector<std::string> every_step_log() {
  return {"sediment b1",     "epiphyton g1 b1", "epiphyton g3 b1", "sediment b2",
          "epiphyton g1 b2", "epiphyton g3 b2", "sediment b3",     "epiphyton g2 b3"};
}

TEST(KineticsEntryTable, EveryConstituentNumberHasItsEntry) {
  auto run = kvtest::kinetics_grid({.generic = 2, .suspended_solids = 1, .algal_groups = 2, .cbod_groups = 2});
  const kv::ModelState& s = run->state;
  namespace k = kv::kinetics;
  const auto& table = family(*run).entries.constituent;
  ASSERT_EQ(static_cast<int>(table.size()), s.CONSTITUENT_COUNT + 1);
  struct Single {
    integer n;
    k::Entry entry;
  };
  const Single singles[] = {
      {s.PO4_INDEX, k::phosphate_kinetics},
      {s.NH4_INDEX, k::ammonium_kinetics},
      {s.NO3_INDEX, k::nitrate_kinetics},
      {s.DSI_INDEX, k::dissolved_silica_kinetics},
      {s.PBSI_INDEX, k::particulate_silica_kinetics},
      {s.FE_INDEX, k::iron_kinetics},
      {s.LDOM_INDEX, k::labile_dom_kinetics},
      {s.RDOM_INDEX, k::refractory_dom_kinetics},
      {s.LPOM_INDEX, k::labile_pom_kinetics},
      {s.RPOM_INDEX, k::refractory_pom_kinetics},
      {s.DO_INDEX, k::dissolved_oxygen_kinetics},
  };
  for (const Single& one : singles) {
    EXPECT_EQ(table[one.n].single, one.entry) << one.n;
    EXPECT_EQ(table[one.n].group_entry, nullptr) << one.n;
  }
  struct Group {
    integer n;
    k::NumberedEntry entry;
    integer group;
  };
  const Group groups[] = {{2, k::generic_constituent_kinetics, 1},
                          {3, k::generic_constituent_kinetics, 2},
                          {4, k::suspended_solids_kinetics, 1},
                          {15, k::cbod_kinetics, 1},
                          {16, k::cbod_kinetics, 2},
                          {17, k::algae_kinetics, 1},
                          {18, k::algae_kinetics, 2}};
  for (const Group& g : groups) {
    EXPECT_EQ(table[g.n].single, nullptr) << g.n;
    EXPECT_EQ(table[g.n].group_entry, g.entry) << g.n;
    EXPECT_EQ(table[g.n].group, g.group) << g.n;
  }
  // Dissolved solids, inorganic carbon and alkalinity have none.
  for (integer n : {1, s.TIC_INDEX, s.ALKALINITY_INDEX}) {
    EXPECT_EQ(table[n].single, nullptr) << n;
    EXPECT_EQ(table[n].group_entry, nullptr) << n;
  }
}

TEST(ConstituentKinetics, UpdateStepCallsEveryEntryInListOrderPerBranch) {
  auto run = recorded_grid();
  kv::ModelState& s = run->state;
  s.KINETICS_UPDATE = true;
  s.RATES_NEEDED = true;
  s.DO.fill(5.0);

  kv::constituent_kinetics(*run);

  std::vector<std::string> want = update_log(1, true, {1, 3});
  for (const auto& l : update_log(2, true, {1, 3})) want.push_back(l);
  for (const auto& l : update_log(3, false, {2})) want.push_back(l);
  EXPECT_EQ(g_log, want);
  // The factor of the last branch: (1 - 1000 x 2.257336343115124e-5)^5.25.
  EXPECT_NEAR(s.ALTITUDE_PRESSURE_FACTOR, 0.8870373221516448, 1e-14);
  // The rates ran for every branch: the oxygen switches of their cells.
  for (int i : {3, 8, 13}) EXPECT_EQ(s.AEROBIC_SWITCH(2, i), 1.0) << i;
}

// Without the rates the entries still run, on the rates as they stand.
TEST(ConstituentKinetics, RatesOnlyWhenNeeded) {
  auto run = recorded_grid();
  kv::ModelState& s = run->state;
  s.KINETICS_UPDATE = true;
  s.RATES_NEEDED = false;
  s.DO.fill(5.0);
  family(*run).NH4_TEMPERATURE_MULTIPLIER.fill(-7.0);

  kv::constituent_kinetics(*run);

  EXPECT_EQ(g_log.size(), update_log(1, true, {1, 3}).size() * 2 + update_log(3, false, {2}).size());
  for (int i : {3, 8, 13}) {
    EXPECT_EQ(s.AEROBIC_SWITCH(2, i), 0.0) << i;
    EXPECT_EQ(family(*run).NH4_TEMPERATURE_MULTIPLIER(2, i), -7.0) << i;
  }
}

// Between updates only the sediment and the epiphyton run, on the rates of
// the last update; the barometric factor keeps its value, and the boundary
// terms and the flux sums go on.
TEST(ConstituentKinetics, StepWithoutUpdateRunsSedimentAndEpiphyton) {
  auto run = recorded_grid();
  kv::ModelState& s = run->state;
  s.KINETICS_UPDATE = false;
  s.RATES_NEEDED = true;
  s.DO.fill(5.0);
  boundary_term_and_flux_output(s);

  kv::constituent_kinetics(*run);

  EXPECT_EQ(g_log, every_step_log());
  EXPECT_EQ(s.ALTITUDE_PRESSURE_FACTOR, 0.5);
  EXPECT_EQ(s.AEROBIC_SWITCH(2, 3), 0.0);
  EXPECT_EQ(s.CONSTITUENT_BOUNDARY_SOURCE_SINK(2, 3, 2), 2.0);  // 0.5 x 4
  // 1e-3 g/m^3/s x 3000 m^3 x 100 s in waterbody 1 only.
  EXPECT_NEAR(s.KINETIC_FLUX_SUM(2, 3, 73), 300.0, 1e-12);
  EXPECT_EQ(s.KINETIC_FLUX_SUM(2, 13, 73), 0.0);
}

TEST(ConstituentKinetics, WithoutConstituentsNothingRuns) {
  auto run = recorded_grid();
  kv::ModelState& s = run->state;
  s.CONSTITUENTS_ON = false;
  s.KINETICS_UPDATE = true;
  s.RATES_NEEDED = true;
  s.DO.fill(5.0);
  boundary_term_and_flux_output(s);

  kv::constituent_kinetics(*run);

  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(s.ALTITUDE_PRESSURE_FACTOR, 0.5);
  EXPECT_EQ(s.AEROBIC_SWITCH(2, 3), 0.0);
  for (double b : s.CONSTITUENT_BOUNDARY_SOURCE_SINK) EXPECT_EQ(b, 0.0);
  for (double f : s.KINETIC_FLUX_SUM) EXPECT_EQ(f, 0.0);
}

// The listed fluxes of the waterbody, from the current upstream segment of
// its first branch to the last segment of its last branch (the segments
// between branches included), rate x volume x step, added step by step.
TEST(KineticFluxSums, ListedFluxesTimesVolumeAndStep) {
  auto run = kvtest::kinetics_grid({.layers = 6}, {2, 1});
  kv::ModelState& s = run->state;
  s.CUS(1) = 3;
  s.BOTTOM_LAYER(6) = 3;
  s.KINETIC_FLUX_OUTPUT_COUNT(1) = 2;
  s.KINETIC_FLUX_OUTPUT_LIST(1, 1) = 15;
  s.KINETIC_FLUX_OUTPUT_LIST(2, 1) = 73;
  s.KINETIC_FLUX.fill(1e-3);
  s.CELL_VOLUME(3, 6) = 500.0;
  s.FLUX_OUTPUT_ON(1) = s.GRID_TEXT_ON(1) = true;  // the grid output reads the sums

  for (int step = 1; step <= 2; ++step) kv::kinetics::accumulate_kinetic_fluxes(*run);

  for (int f : {15, 73}) {
    for (int i = 3; i <= 9; ++i) {
      SCOPED_TRACE(testing::Message() << "flux " << f << " segment " << i);
      EXPECT_NEAR(s.KINETIC_FLUX_SUM(2, i, f), 600.0, 1e-12);  // 2 x 1e-3 x 3000 x 100
      EXPECT_NEAR(s.KINETIC_FLUX_SUM(3, i, f), i == 6 ? 100.0 : 800.0, 1e-12);
      EXPECT_EQ(s.KINETIC_FLUX_SUM(4, i, f), i == 6 ? 0.0 : 800.0);
      EXPECT_EQ(s.KINETIC_FLUX_SUM(1, i, f), 0.0);
      EXPECT_EQ(s.KINETIC_FLUX_SUM(5, i, f), 0.0);
    }
    EXPECT_EQ(s.KINETIC_FLUX_SUM(2, 2, f), 0.0);   // above the current upstream segment
    EXPECT_EQ(s.KINETIC_FLUX_SUM(2, 10, f), 0.0);  // past the waterbody's last segment
  }
  EXPECT_EQ(s.KINETIC_FLUX_SUM(2, 4, 16), 0.0);  // not listed
}

// A listed flux is added whenever any of its rates is not zero, its deepest
// cell of the last column included; a flux whose rates are all zero leaves
// the sums as they are, unless a volume is not finite: 0 x infinity is NaN.
TEST(KineticFluxSums, AFluxOfZeroRatesAddsNothingButAZeroTimesInfinity) {
  struct Case {
    const char* name;
    double rate_4_9;    // the rate of cell (4, 9), every other rate 0
    double volume_3_6;  // CELL_VOLUME(3, 6), m^3
    double sum_4_9, sum_3_6;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c : {Case{"one deep rate", 2e-3, 4000.0, 807.5, 7.5},  // 7.5 + 2e-3 x 4000 x 100
                        Case{"zero rates", 0.0, 4000.0, 7.5, 7.5},
                        Case{"zero rates, an infinite volume", 0.0, std::numeric_limits<double>::infinity(), 7.5,
                             nan}}) {
    SCOPED_TRACE(c.name);
    auto run = kvtest::kinetics_grid({.layers = 6}, {2, 1});
    kv::ModelState& s = run->state;
    s.CUS(1) = 3;
    s.KINETIC_FLUX_OUTPUT_COUNT(1) = 1;
    s.KINETIC_FLUX_OUTPUT_LIST(1, 1) = 20;
    s.KINETIC_FLUX.fill(0.0);
    s.KINETIC_FLUX(4, 9, 20) = c.rate_4_9;
    s.CELL_VOLUME(3, 6) = c.volume_3_6;
    s.KINETIC_FLUX_SUM.fill(7.5);
    s.RESTART_ON = true;  // the restart records read the sums

    kv::kinetics::accumulate_kinetic_fluxes(*run);

    EXPECT_NEAR(s.KINETIC_FLUX_SUM(4, 9, 20), c.sum_4_9, 1e-9);
    if (std::isnan(c.sum_3_6))
      EXPECT_TRUE(std::isnan(s.KINETIC_FLUX_SUM(3, 6, 20)));
    else
      EXPECT_EQ(s.KINETIC_FLUX_SUM(3, 6, 20), c.sum_3_6);
    EXPECT_EQ(s.KINETIC_FLUX_SUM(2, 3, 20), 7.5);
    EXPECT_EQ(s.KINETIC_FLUX_SUM(4, 8, 20), 7.5);
  }
}

// The sums are formed only when something reads them: the restart records,
// or the grid output of a waterbody whose fluxes are listed.
TEST(KineticFluxSums, FormedOnlyWhenTheGridOutputOrTheRestartReadsThem) {
  struct Case {
    const char* name;
    bool grid_1, grid_2, restart;
    double sum;  // of cell (2, 3) after one step
  };
  for (const Case& c : {Case{"grid output of waterbody 1", true, false, false, 300.0},  // 1e-3 x 3000 x 100
                        Case{"restart output", false, false, true, 300.0},
                        Case{"grid output of waterbody 2, no flux listed there", false, true, false, 0.0},
                        Case{"neither", false, false, false, 0.0}}) {
    SCOPED_TRACE(c.name);
    auto run = kvtest::kinetics_grid({.layers = 6}, {2, 1});
    kv::ModelState& s = run->state;
    s.FLUX_OUTPUT_ON(1) = true;
    s.KINETIC_FLUX_OUTPUT_COUNT(1) = 1;
    s.KINETIC_FLUX_OUTPUT_LIST(1, 1) = 73;
    s.KINETIC_FLUX.fill(1e-3);
    s.GRID_TEXT_ON(1) = c.grid_1;
    s.GRID_TEXT_ON(2) = c.grid_2;
    s.RESTART_ON = c.restart;

    kv::kinetics::accumulate_kinetic_fluxes(*run);

    EXPECT_EQ(s.SEGMENT_INDEX, 10);  // past the waterbody's last segment, summed or not
    for (int i : {3, 5, 8}) EXPECT_EQ(s.KINETIC_FLUX_SUM(2, i, 73), c.sum) << i;
  }
}

}  // namespace
