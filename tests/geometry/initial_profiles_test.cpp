// The initial profiles on a small grid set up by hand: one waterbody of two
// branches, start values from one value per waterbody, from a vertical profile
// file and from a longitudinal profile file; the balance sums, ice, viscosity,
// density and diffusivity that follow; the fallback copies and the calendar
// date; a continued run; and the stops of the file layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "geometry/geometry_fixtures.hpp"
#include "run/stages.hpp"
#include "io/errors.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace {

using kv::Index;
using kv::ModelState;
using kvtest::InDirectory;
using kvtest::ModelDir;

std::string fixture(const std::string& name) { return kvtest::geometry_fixture("profiles/" + name); }

constexpr double kSentinel = -7.0;

// The grid: 13 layers (heights 1 m for layers 1-3, 2 m below), 10 segments.
// Branch 1 holds segments 2-5 with its first active segment 3; branch 2 holds
// 8-9 and has a head at both ends. The surface layer is 2 with a surface cell
// 0.5 m thick and 10 m^2 in area everywhere. Widths per layer, the same in
// every segment: 20 20 16 12 8 6 6 ... 6. Bottom layers by segment:
//   segment  1  2  3  4  5  6  7  8  9 10
//   KB       3  3  4  5  2  2  3  3 12 12
// Segment 5 has one active layer. Segments 1-6 are 100 m long, 7-10 200 m.
constexpr int kBottom[11] = {0, 3, 3, 4, 5, 2, 2, 3, 3, 12, 12};
constexpr double kWidth[14] = {0, 20, 20, 16, 12, 8, 6, 6, 6, 6, 6, 6, 6, 6};

double height(Index k) { return k <= 3 ? 1.0 : 2.0; }

// The active cells: segments 3-5 and 8-9, layers 2 to the bottom layer.
bool active(Index k, Index i) {
  const bool segment = (i >= 3 && i <= 5) || (i >= 8 && i <= 9);
  return segment && k >= 2 && k <= kBottom[i];
}

struct Basin {
  ModelDir dir{"profiles"};
  std::unique_ptr<kv::Run> run = kvtest::sized_run({.branches = 2,
                                                     .segments = 10,
                                                     .layers = 13,
                                                     .suspended_solids = 1,
                                                     .algal_groups = 1,
                                                     .epiphyton_groups = 1,
                                                     .cbod_groups = 1});
  ModelState& s = run->state;

  Basin() {
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = 2;
    s.BR_UPSTREAM_SEGMENT(1) = 2;
    s.BR_DOWNSTREAM_SEGMENT(1) = 5;
    s.CUS(1) = 3;
    s.BR_UPSTREAM_SEGMENT(2) = 8;
    s.BR_DOWNSTREAM_SEGMENT(2) = 9;
    s.CUS(2) = 8;
    s.UP_HEAD(2) = true;
    s.DN_HEAD(2) = true;
    s.KT(1) = 2;
    s.WB_MAX_BOTTOM_LAYER(1) = 12;
    for (Index k = 1; k <= 13; ++k) s.LAYER_HEIGHT(k, 1) = height(k);
    for (Index i = 1; i <= 10; ++i) {
      s.BOTTOM_LAYER(i) = kBottom[i];
      s.SEGMENT_SURFACE_LAYER(i) = 2;
      s.SURFACE_CELL_WORK_A(i) = 0.5;
      s.SURFACE_CELL_WORK_B(i) = 10.0;
      s.SEGMENT_LENGTH(i) = i <= 6 ? 100.0 : 200.0;
      for (Index k = 1; k <= 13; ++k) {
        s.WIDTH(k, i) = kWidth[k];
        s.CELL_AREA(k, i) = kWidth[k] * height(k);
      }
    }
    s.SEGMENT_SKIP_FLAG(5) = true;
    for (Index i = 1; i <= 9; ++i) s.FACE_BOTTOM_LAYER(i) = std::min(kBottom[i], kBottom[i + 1]);
    s.FACE_BOTTOM_LAYER(10) = 12;
    s.INTERNAL_BARRIER_CELL(2, 8) = true;
    s.FRESH_WATER(1) = true;
    s.SUSPENDED_SOLIDS_IN_DENSITY = true;
    s.HORIZONTAL_DIFFUSIVITY(1) = 1.0;
    s.SEDIMENT_INITIAL_SCALE_FACTOR(1) = 1.0;
    s.VERTICAL_PROFILE_FILE_UNIT(1) = 41;
    s.LONGITUDINAL_PROFILE_FILE_UNIT(1) = 42;
    s.VERTICAL_PROFILE_FILE_NAME(1) = "vertical.npt";
    s.LONGITUDINAL_PROFILE_FILE_NAME(1) = "longitudinal.npt";
    s.DAY_NUMBER = 60;
    s.YEAR = 2024;
    s.LEAP_YEAR = true;

    // The active constituents: dissolved solids, the suspended-solids group
    // and dissolved oxygen.
    s.CONSTITUENTS_ON = true;
    s.ACTIVE_CONSTITUENT_COUNT = 3;
    s.ACTIVE_CONSTITUENT_LIST(1) = 1;
    s.ACTIVE_CONSTITUENT_LIST(2) = s.SUSPENDED_SOLIDS_FIRST_INDEX;
    s.ACTIVE_CONSTITUENT_LIST(3) = s.DO_INDEX;
    s.EPIPHYTON_GROUP_FLAG(1, 1) = true;
    s.SEDIMENT_ON(1) = true;

    // Values that the stage must leave alone outside the cells it fills.
    s.T2.fill(kSentinel);
    s.TEMPERATURE.fill(kSentinel);
    s.VERTICAL_VISCOSITY.fill(kSentinel);
    s.CELL_HORIZONTAL_DIFFUSIVITY.fill(kSentinel);
  }

  void write_fixture(const std::string& name) { dir.write(name, fixture(name)); }

  void read() {
    InDirectory cd(dir.path());
    kv::read_initial_profiles(*run);
  }

  Index ss() const { return s.SUSPENDED_SOLIDS_FIRST_INDEX; }
  Index dox() const { return s.DO_INDEX; }
};

// ---- one value per waterbody ----------------------------------------------

void choose_uniform(ModelState& s) {
  s.TEMPERATURE_INITIAL_UNIFORM(1) = true;
  s.INITIAL_TEMPERATURE(1) = 10.0;
  for (Index c : {Index{1}, Index{s.SUSPENDED_SOLIDS_FIRST_INDEX}, Index{s.DO_INDEX}, Index{s.PO4_INDEX}})
    s.CONSTITUENT_INITIAL_UNIFORM(c, 1) = true;
  s.INITIAL_CONCENTRATION(1, 1) = 50.0;
  s.INITIAL_CONCENTRATION(s.SUSPENDED_SOLIDS_FIRST_INDEX, 1) = 4.0;
  s.INITIAL_CONCENTRATION(s.DO_INDEX, 1) = 9.0;
  s.INITIAL_CONCENTRATION(s.PO4_INDEX, 1) = 77.0;  // not an active constituent
  s.EPIPHYTON_INITIAL_UNIFORM(1, 1) = true;
  s.EPIPHYTON_INITIAL_VALUE(1, 1) = 3.0;
  s.SEDIMENT_INITIAL_UNIFORM(1) = true;
  s.SEDIMENT_INITIAL_CONCENTRATION(1) = 10.0;
  s.SEDIMENT_INITIAL_SCALE_FACTOR(1) = 1.5;
}

TEST(InitialProfiles, UniformValuesFillExactlyTheActiveCells) {
  Basin b;
  ModelState& s = b.s;
  choose_uniform(s);
  b.read();

  EXPECT_TRUE(b.run->units.open_log().empty());  // no profile file is opened
  for (Index i = 1; i <= 10; ++i) {
    for (Index k = 1; k <= 13; ++k) {
      const std::string at = "cell (" + std::to_string(k) + ", " + std::to_string(i) + ")";
      const bool a = active(k, i);
      EXPECT_EQ(s.T2(k, i), a ? 10.0 : kSentinel) << at;
      EXPECT_EQ(s.TEMPERATURE(k, i), a ? 10.0 : kSentinel) << at;
      for (Index c : {Index{1}, b.ss(), b.dox()}) {
        const double v = a ? s.INITIAL_CONCENTRATION(c, 1) : 0.0;
        EXPECT_EQ(s.CONSTITUENT_CONC(k, i, c), v) << at << " constituent " << c;
        EXPECT_EQ(s.CONSTITUENT_CONC_NEW(k, i, c), v) << at << " constituent " << c;
        EXPECT_EQ(s.CONSTITUENT_CONC_UNCLIPPED(k, i, c), v) << at << " constituent " << c;
      }
      EXPECT_EQ(s.CONSTITUENT_CONC(k, i, s.PO4_INDEX), 0.0) << at;
      EXPECT_EQ(s.EPIPHYTON_BIOMASS(k, i, 1), a ? 3.0 : 0.0) << at;
    }
  }
  EXPECT_EQ(s.WATERBODY_INDEX, 1);
  EXPECT_EQ(s.SURFACE_LAYER, 2);
}

TEST(InitialProfiles, EpiphytonConcentrationFromWettedPerimeterOverArea) {
  Basin b;
  ModelState& s = b.s;
  choose_uniform(s);
  b.read();
  // Biomass 3 g/m^2 times P/A:
  //   surface K=2:  (B2 - B3 + 2 x 0.5) / 10     = 5/10
  //   K=3 between:  (B3 - B4 + 2 x 1) / (16 x 1) = 6/16
  //   K=4 between:  (B4 - B5 + 2 x 2) / (12 x 2) = 8/24
  //   K=5 bottom:   (B5 + 2 x 2) / (8 x 2)       = 12/16
  //   K=3 bottom:   (B3 + 2 x 1) / 16            = 18/16
  //   K=6 between:  (6 - 6 + 4) / 12             = 4/12
  //   K=12 bottom:  (6 + 4) / 12                 = 10/12
  // The one-layer segment 5 takes the surface rule (width below subtracted).
  const struct {
    Index k, i;
    double conc;
  } cells[] = {{2, 4, 1.5}, {3, 4, 1.125}, {4, 4, 1.0}, {5, 4, 2.25}, {2, 5, 1.5}, {3, 3, 1.125},
               {4, 3, 2.0}, {2, 8, 1.5},   {3, 8, 3.375}, {6, 9, 1.0}, {12, 9, 2.5}};
  for (const auto& c : cells)
    EXPECT_DOUBLE_EQ(s.EPIPHYTON_CONC(c.k, c.i, 1), c.conc) << "cell (" << c.k << ", " << c.i << ")";
  EXPECT_EQ(s.EPIPHYTON_CONC(2, 2, 1), 0.0);
  EXPECT_EQ(s.EPIPHYTON_CONC(5, 3, 1), 0.0);
}

TEST(InitialProfiles, SedimentPerVolumeAndScaledOverTheWaterbody) {
  Basin b;
  ModelState& s = b.s;
  choose_uniform(s);
  // Values already there outside the active cells: segment 2 (before the first
  // active one) and 7 (between the branches) lie in the waterbody's range
  // 2..9 and are scaled; the boundary segments 1 and 10 are not.
  s.SEDIMENT_CONC(1, 2) = 4.0;
  s.SEDIMENT_CONC(13, 7) = 2.0;
  s.SEDIMENT_CONC(1, 1) = 4.0;
  s.SEDIMENT_CONC(1, 10) = 4.0;
  b.read();
  // 10 g/m^2: / 0.5 m in the surface cell, / 1 m in layer 3, / 2 m below;
  // then x 1.5.
  for (Index i : {3, 4, 8, 9}) {
    EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(2, i), 30.0) << i;
    EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(3, i), 15.0) << i;
  }
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(2, 5), 30.0);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(4, 3), 7.5);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(12, 9), 7.5);
  EXPECT_EQ(s.SEDIMENT_CONC(5, 3), 0.0);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(1, 2), 6.0);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(13, 7), 3.0);
  EXPECT_EQ(s.SEDIMENT_CONC(1, 1), 4.0);
  EXPECT_EQ(s.SEDIMENT_CONC(1, 10), 4.0);
}

TEST(InitialProfiles, SedimentOffStillScaled) {
  Basin b;
  ModelState& s = b.s;
  choose_uniform(s);
  s.SEDIMENT_ON(1) = false;
  s.SEDIMENT_CONC(4, 9) = 2.0;
  b.read();
  EXPECT_EQ(s.SEDIMENT_CONC(2, 3), 0.0);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(4, 9), 3.0);
}

TEST(InitialProfiles, BalanceSumsIceAndViscosity) {
  Basin b;
  ModelState& s = b.s;
  choose_uniform(s);
  s.ENERGY_BALANCE_ON(1) = true;
  s.ICE_ON(1) = true;
  s.INITIAL_ICE_THICKNESS(1) = 0.3;
  b.read();

  // Volumes: surface 10 m^2, then 16, 24, 16, 12 ... m^2, times the length.
  //   branch 1: seg 3 (10+16+24) x 100 = 5000, seg 4 (10+16+24+16) x 100 = 6600,
  //             seg 5 10 x 100 = 1000: 12600 m^3
  //   branch 2: seg 8 (10+16) x 200 = 5200, seg 9 (10+16+24+16+7 x 12) x 200
  //             = 30000: 35200 m^3
  EXPECT_DOUBLE_EQ(s.BRANCH_REAL_RESTART_A(1), 126000.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_REAL_RESTART_A(2), 352000.0);
  EXPECT_DOUBLE_EQ(s.MASS_BALANCE_TEMPORAL(1, 1), 630000.0);
  EXPECT_DOUBLE_EQ(s.MASS_BALANCE_TEMPORAL(1, 2), 1760000.0);
  EXPECT_DOUBLE_EQ(s.MASS_BALANCE_TEMPORAL(b.ss(), 1), 50400.0);
  EXPECT_DOUBLE_EQ(s.MASS_BALANCE_TEMPORAL(b.dox(), 2), 316800.0);
  EXPECT_EQ(s.MASS_BALANCE_TEMPORAL(s.PO4_INDEX, 1), 0.0);

  for (Index i = 1; i <= 10; ++i) {
    const bool covered = (i >= 3 && i <= 5) || i == 8 || i == 9;
    EXPECT_EQ(s.ICETH(i), covered ? 0.3 : 0.0) << i;
    EXPECT_EQ(s.ICE_COVERED(i), covered) << i;
  }

  // Faces: branch 1 from 3 to 4 (no heads), branch 2 from 7 to 9 (heads at
  // both ends); layers 2 to the face's bottom layer less one. Cell (2, 8) is
  // an internal barrier.
  const std::set<std::pair<Index, Index>> open = {{2, 3}, {3, 3}, {2, 7}, {2, 9}, {3, 9}, {4, 9}, {5, 9},
                                                   {6, 9}, {7, 9}, {8, 9}, {9, 9}, {10, 9}, {11, 9}};
  for (Index i = 1; i <= 10; ++i) {
    for (Index k = 1; k <= 13; ++k) {
      double v = open.count({k, i}) ? 1.4e-6 : kSentinel;
      if (k == 2 && i == 8) v = 0.0;
      EXPECT_EQ(s.VERTICAL_VISCOSITY(k, i), v) << "face (" << k << ", " << i << ")";
    }
  }
}

TEST(InitialProfiles, EnergyBalanceOffLeavesTheHeatSum) {
  Basin b;
  choose_uniform(b.s);
  b.read();
  EXPECT_EQ(b.s.BRANCH_REAL_RESTART_A(1), 0.0);
  EXPECT_EQ(b.s.ICETH(3), 0.0);
  EXPECT_FALSE(b.s.ICE_COVERED(3));
}

TEST(InitialProfiles, DensityAndHorizontalDiffusivity) {
  Basin b;
  ModelState& s = b.s;
  choose_uniform(s);
  b.read();
  // 10 deg C, 50 g/m^3 dissolved and 4 g/m^3 suspended solids in fresh water:
  // 999.7020815 + 6.2e-4 x 4 + (8.221e-4 - 3.87e-5 + 4.99e-6) x 50.
  for (Index i = 1; i <= 10; ++i) {
    for (Index k = 1; k <= 13; ++k) {
      const bool a = active(k, i);
      EXPECT_NEAR(s.DENSITY(k, i), a ? 999.7439810032 : 0.0, 1e-9) << k << ", " << i;
      EXPECT_EQ(s.INORGANIC_SUSPENDED_SOLIDS(k, i), a ? 4.0 : 0.0) << k << ", " << i;
    }
  }
  // Faces 3..4 of branch 1 and 8 of branch 2, layers 2 to the face's bottom.
  const std::set<std::pair<Index, Index>> open = {{2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 8}};
  for (Index i = 1; i <= 10; ++i) {
    for (Index k = 1; k <= 13; ++k) {
      double v = open.count({k, i}) ? 1.0 : kSentinel;
      if (k == 2 && i == 8) v = 0.0;
      EXPECT_EQ(s.CELL_HORIZONTAL_DIFFUSIVITY(k, i), v) << "face (" << k << ", " << i << ")";
    }
  }
}

TEST(InitialProfiles, NegativeConcentrationsAreCutForTheDensity) {
  Basin b;
  ModelState& s = b.s;
  choose_uniform(s);
  s.INITIAL_CONCENTRATION(1, 1) = -3.0;
  s.INITIAL_CONCENTRATION(s.SUSPENDED_SOLIDS_FIRST_INDEX, 1) = -2.0;
  s.INITIAL_TEMPERATURE(1) = 12.0;
  b.read();
  // Pure water at 12 deg C: both concentrations count as 0.
  EXPECT_NEAR(s.DENSITY(2, 3), 999.4996380554762, 1e-9);
  EXPECT_EQ(s.INORGANIC_SUSPENDED_SOLIDS(2, 3), -2.0);
}

TEST(InitialProfiles, FallbackCopiesAndCalendarDate) {
  Basin b;
  ModelState& s = b.s;
  choose_uniform(s);
  for (Index i = 1; i <= 10; ++i) {
    s.Z(i) = 0.1 * static_cast<double>(i);
    s.SEGMENT_WORK_B(i) = static_cast<double>(i) + 0.5;
    s.SEGMENT_SURFACE_LAYER(i) = i == 2 ? 3 : 2;
    s.SEGMENT_WORK_C(i) = 3.0 * static_cast<double>(i);
    s.SURFACE_FACE_THICKNESS(i) = 0.25 * static_cast<double>(i);
    for (Index k = 1; k <= 13; ++k) {
      s.HORIZONTAL_VELOCITY(k, i) = static_cast<double>(k + 100 * i);
      s.VERTICAL_VELOCITY(k, i) = -static_cast<double>(k + 100 * i);
    }
  }
  b.read();
  for (Index i = 1; i <= 10; ++i) {
    EXPECT_EQ(s.SEGMENT_RESTART_REAL_C(i), 0.1 * static_cast<double>(i)) << i;
    EXPECT_EQ(s.SEGMENT_RESTART_REAL_A(i), static_cast<double>(i) + 0.5) << i;
    EXPECT_EQ(s.SEGMENT_RESTART_INT_A(i), i == 2 ? 3 : 2) << i;
    EXPECT_EQ(s.SEGMENT_RESTART_REAL_B(i), 3.0 * static_cast<double>(i)) << i;
    EXPECT_EQ(s.SEGMENT_WORK_E(i), 0.25 * static_cast<double>(i)) << i;
    for (Index k = 1; k <= 13; ++k) {
      EXPECT_EQ(s.RESTART_CELL_FIELD_1(k, i), static_cast<double>(k + 100 * i));
      EXPECT_EQ(s.RESTART_CELL_FIELD_2(k, i), -static_cast<double>(k + 100 * i));
      // The copy is taken after the viscosities are set.
      EXPECT_EQ(s.RESTART_CELL_FIELD_3(k, i), s.VERTICAL_VISCOSITY(k, i));
    }
  }
  EXPECT_EQ(s.RESTART_CELL_FIELD_3(2, 3), 1.4e-6);
  EXPECT_EQ(s.MONTH_NAME.view(), " February");
  EXPECT_EQ(s.GDAY, 29);
  EXPECT_EQ(s.DAY_NUMBER, 60);
  EXPECT_EQ(s.YEAR, 2024);
}

// ---- vertical profile file --------------------------------------------------

void choose_vertical(ModelState& s) {
  s.VERTICAL_PROFILE_FILE_USED(1) = true;
  s.TEMPERATURE_INITIAL_VERTICAL_PROFILE(1) = true;
  s.CONSTITUENT_INITIAL_VERTICAL_PROFILE(1, 1) = true;
  s.CONSTITUENT_INITIAL_UNIFORM(s.SUSPENDED_SOLIDS_FIRST_INDEX, 1) = true;
  s.INITIAL_CONCENTRATION(s.SUSPENDED_SOLIDS_FIRST_INDEX, 1) = 5.0;
  s.CONSTITUENT_INITIAL_VERTICAL_PROFILE(s.DO_INDEX, 1) = true;
  s.EPIPHYTON_INITIAL_VERTICAL_PROFILE(1, 1) = true;
  s.SEDIMENT_INITIAL_VERTICAL_PROFILE(1) = true;
}

TEST(InitialProfiles, VerticalProfileFile) {
  Basin b;
  ModelState& s = b.s;
  choose_vertical(s);
  b.write_fixture("vertical.npt");
  b.read();

  // Five blocks of layers 2..12, eleven values each: temperature 22 - K,
  // dissolved solids 100 + K, oxygen K/2, epiphyton K, sediment 10 K.
  for (Index k = 1; k <= 13; ++k) {
    const bool in_block = k >= 2 && k <= 12;
    const double kk = static_cast<double>(k);
    EXPECT_EQ(s.INITIAL_TEMPERATURE_PROFILE(k, 1), in_block ? 22.0 - kk : 0.0) << k;
    EXPECT_EQ(s.INITIAL_CONCENTRATION_PROFILE(k, 1, 1), in_block ? 100.0 + kk : 0.0) << k;
    EXPECT_EQ(s.INITIAL_CONCENTRATION_PROFILE(k, b.dox(), 1), in_block ? kk / 2.0 : 0.0) << k;
    EXPECT_EQ(s.INITIAL_EPIPHYTON_PROFILE(k, 1, 1), in_block ? kk : 0.0) << k;
    EXPECT_EQ(s.INITIAL_SEDIMENT_PROFILE(k, 1), in_block ? 10.0 * kk : 0.0) << k;
  }
  for (Index i = 1; i <= 10; ++i) {
    for (Index k = 1; k <= 13; ++k) {
      const bool a = active(k, i);
      const double kk = static_cast<double>(k);
      EXPECT_EQ(s.T2(k, i), a ? 22.0 - kk : kSentinel) << k << ", " << i;
      EXPECT_EQ(s.TEMPERATURE(k, i), a ? 22.0 - kk : kSentinel) << k << ", " << i;
      EXPECT_EQ(s.CONSTITUENT_CONC_NEW(k, i, 1), a ? 100.0 + kk : 0.0) << k << ", " << i;
      EXPECT_EQ(s.CONSTITUENT_CONC_UNCLIPPED(k, i, b.dox()), a ? kk / 2.0 : 0.0) << k << ", " << i;
      EXPECT_EQ(s.CONSTITUENT_CONC(k, i, b.ss()), a ? 5.0 : 0.0) << k << ", " << i;
      EXPECT_EQ(s.EPIPHYTON_BIOMASS(k, i, 1), a ? kk : 0.0) << k << ", " << i;
    }
  }
  // Epiphyton: K x P/A (see the uniform case); segment 5 takes the surface rule.
  EXPECT_DOUBLE_EQ(s.EPIPHYTON_CONC(2, 5, 1), 1.0);
  EXPECT_DOUBLE_EQ(s.EPIPHYTON_CONC(5, 4, 1), 3.75);
  EXPECT_DOUBLE_EQ(s.EPIPHYTON_CONC(12, 9, 1), 10.0);
  // Sediment: 20 / 0.5, 30 / 1, 40 / 2, 120 / 2.
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(2, 3), 40.0);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(3, 3), 30.0);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(4, 3), 20.0);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(12, 9), 60.0);
  // Density at (2, 3): 20 deg C, 102 g/m^3 dissolved, 5 suspended; at (12, 9):
  // 10 deg C, 112 dissolved, 5 suspended.
  EXPECT_NEAR(s.DENSITY(2, 3), 998.2874147023999, 1e-9);
  EXPECT_NEAR(s.DENSITY(12, 9), 999.7934811832, 1e-9);

  ASSERT_EQ(b.run->units.open_log().size(), 1u);
  EXPECT_EQ(b.run->units.open_log()[0], (std::pair<int, std::string>{41, "vertical.npt"}));
  EXPECT_FALSE(b.run->units.is_open(41));
}

TEST(InitialProfiles, VerticalFileWithoutConstituentsHoldsOnlyTemperature) {
  Basin b;
  ModelState& s = b.s;
  choose_vertical(s);
  s.CONSTITUENTS_ON = false;
  // Only the title and the temperature block: the constituent, epiphyton and
  // sediment blocks are not read in a run without constituents.
  const std::string full = fixture("vertical.npt");
  b.dir.write("vertical.npt", kvtest::first_lines(full, 5));
  b.read();
  EXPECT_EQ(s.T2(12, 9), 10.0);
  EXPECT_EQ(s.INITIAL_CONCENTRATION_PROFILE(2, 1, 1), 0.0);
  EXPECT_EQ(s.INITIAL_SEDIMENT_PROFILE(2, 1), 0.0);
}

// ---- longitudinal profile file ----------------------------------------------

TEST(InitialProfiles, LongitudinalProfileFile) {
  Basin b;
  ModelState& s = b.s;
  s.LONGITUDINAL_PROFILE_FILE_USED(1) = true;
  s.TEMPERATURE_INITIAL_LONGITUDINAL_PROFILE(1) = true;
  s.CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE(1, 1) = true;
  s.CONSTITUENT_INITIAL_UNIFORM(s.DO_INDEX, 1) = true;
  s.INITIAL_CONCENTRATION(s.DO_INDEX, 1) = 7.0;
  s.EPIPHYTON_INITIAL_LONGITUDINAL_PROFILE(1, 1) = true;
  s.SEDIMENT_INITIAL_LONGITUDINAL_PROFILE(1) = true;
  s.SEDIMENT_INITIAL_SCALE_FACTOR(1) = 2.0;
  b.write_fixture("longitudinal.npt");
  b.read();

  // One block per active segment (3, 4, 5, 8, 9) and quantity, layers 2..KB:
  // temperature I + K/10, dissolved solids 100 I + K, epiphyton I + K,
  // sediment 10 K + I.
  for (Index i = 1; i <= 10; ++i) {
    for (Index k = 1; k <= 13; ++k) {
      const bool a = active(k, i);
      const double ii = static_cast<double>(i);
      const double kk = static_cast<double>(k);
      EXPECT_DOUBLE_EQ(s.T2(k, i), a ? ii + kk / 10.0 : kSentinel) << k << ", " << i;
      EXPECT_DOUBLE_EQ(s.TEMPERATURE(k, i), a ? ii + kk / 10.0 : kSentinel) << k << ", " << i;
      EXPECT_EQ(s.CONSTITUENT_CONC(k, i, 1), a ? 100.0 * ii + kk : 0.0) << k << ", " << i;
      EXPECT_EQ(s.CONSTITUENT_CONC_NEW(k, i, 1), a ? 100.0 * ii + kk : 0.0) << k << ", " << i;
      EXPECT_EQ(s.CONSTITUENT_CONC(k, i, b.dox()), a ? 7.0 : 0.0) << k << ", " << i;
      EXPECT_EQ(s.EPIPHYTON_BIOMASS(k, i, 1), a ? ii + kk : 0.0) << k << ", " << i;
    }
  }
  // Epiphyton: the one-layer segment 5 counts its whole surface width as
  // bottom: (20 + 2 x 0.5) / 10 = 2.1, times 7. Other cells as in the
  // uniform case: (2, 4) 6 x 0.5, (5, 4) 9 x 0.75, (3, 8) 11 x 1.125,
  // (12, 9) 21 x 10/12.
  EXPECT_DOUBLE_EQ(s.EPIPHYTON_CONC(2, 5, 1), 14.7);
  EXPECT_DOUBLE_EQ(s.EPIPHYTON_CONC(2, 4, 1), 3.0);
  EXPECT_DOUBLE_EQ(s.EPIPHYTON_CONC(5, 4, 1), 6.75);
  EXPECT_DOUBLE_EQ(s.EPIPHYTON_CONC(3, 8, 1), 12.375);
  EXPECT_DOUBLE_EQ(s.EPIPHYTON_CONC(12, 9, 1), 17.5);
  // Sediment, per volume and x 2: 23 / 0.5, 33 / 1, 43 / 2, 129 / 2.
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(2, 3), 92.0);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(3, 3), 66.0);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(4, 3), 43.0);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(2, 5), 100.0);
  EXPECT_DOUBLE_EQ(s.SEDIMENT_CONC(12, 9), 129.0);
  // Density at (2, 3): 3.2 deg C, 302 g/m^3; at (12, 9): 10.2 deg C, 912.
  EXPECT_NEAR(s.DENSITY(2, 3), 1000.2147203065738, 1e-9);
  EXPECT_NEAR(s.DENSITY(12, 9), 1000.4026899187577, 1e-9);

  ASSERT_EQ(b.run->units.open_log().size(), 1u);
  EXPECT_EQ(b.run->units.open_log()[0], (std::pair<int, std::string>{42, "longitudinal.npt"}));
  EXPECT_FALSE(b.run->units.is_open(42));
}

// ---- continued run ------------------------------------------------------------

TEST(InitialProfiles, ContinuedRunReadsNoProfileButSetsDensityCopiesAndDate) {
  Basin b;
  ModelState& s = b.s;
  s.RESTART_IN = true;
  choose_uniform(s);
  // Even with the flags up (and the files missing), nothing is opened.
  s.VERTICAL_PROFILE_FILE_USED(1) = true;
  s.LONGITUDINAL_PROFILE_FILE_USED(1) = true;
  s.TEMPERATURE_INITIAL_UNIFORM(1) = false;
  s.TEMPERATURE_INITIAL_VERTICAL_PROFILE(1) = true;
  s.ENERGY_BALANCE_ON(1) = true;
  s.ICE_ON(1) = true;
  s.INITIAL_ICE_THICKNESS(1) = 0.3;
  // The restored state: 12 deg C and 40 g/m^3 dissolved solids everywhere,
  // day 366 of a common year.
  s.TEMPERATURE.fill(12.0);
  s.DISSOLVED_SOLIDS.fill(40.0);
  s.DAY_NUMBER = 366;
  s.YEAR = 2023;
  s.LEAP_YEAR = false;
  b.read();

  EXPECT_TRUE(b.run->units.open_log().empty());
  EXPECT_EQ(s.T2(2, 3), kSentinel);
  EXPECT_EQ(s.TEMPERATURE(2, 3), 12.0);
  EXPECT_EQ(s.CONSTITUENT_CONC(2, 3, 1), 40.0);
  EXPECT_EQ(s.CONSTITUENT_CONC_NEW(2, 3, 1), 0.0);
  EXPECT_EQ(s.EPIPHYTON_BIOMASS(2, 3, 1), 0.0);
  EXPECT_EQ(s.SEDIMENT_CONC(2, 3), 0.0);
  EXPECT_EQ(s.BRANCH_REAL_RESTART_A(1), 0.0);
  EXPECT_EQ(s.MASS_BALANCE_TEMPORAL(1, 1), 0.0);
  EXPECT_EQ(s.ICETH(3), 0.0);
  EXPECT_EQ(s.VERTICAL_VISCOSITY(2, 3), kSentinel);

  EXPECT_NEAR(s.DENSITY(2, 3), 999.5309518794762, 1e-9);
  EXPECT_NEAR(s.DENSITY(12, 9), 999.5309518794762, 1e-9);
  EXPECT_EQ(s.DENSITY(1, 3), 0.0);
  EXPECT_EQ(s.CELL_HORIZONTAL_DIFFUSIVITY(2, 3), 1.0);
  EXPECT_EQ(s.CELL_HORIZONTAL_DIFFUSIVITY(2, 8), 0.0);
  EXPECT_EQ(s.RESTART_CELL_FIELD_3(2, 3), kSentinel);
  EXPECT_EQ(s.DAY_NUMBER, 1);
  EXPECT_EQ(s.YEAR, 2024);
  EXPECT_TRUE(s.LEAP_YEAR);
  EXPECT_EQ(s.MONTH_NAME.view(), "  January");
  EXPECT_EQ(s.GDAY, 1);
}

// ---- stops of the file layer ------------------------------------------------

TEST(InitialProfiles, UnreadableProfileFilesStopTheRun) {
  const std::string longitudinal = fixture("longitudinal.npt");
  const std::string truncated = longitudinal.substr(0, longitudinal.rfind("SEG9"));
  std::string bad_field = longitudinal;
  bad_field.replace(bad_field.find("     3.3"), 8, "     abc");
  const struct {
    const char* what;
    bool write;
    std::string text;
    std::string message;
  } cases[] = {
      {"missing file", false, "", "longitudinal.npt"},
      {"file ends before its last block", true, truncated, "the file ends inside a record"},
      {"unreadable field", true, bad_field, "\"abc\" is not a real field (F8.0)"},
  };
  for (const auto& c : cases) {
    Basin b;
    ModelState& s = b.s;
    s.LONGITUDINAL_PROFILE_FILE_USED(1) = true;
    s.TEMPERATURE_INITIAL_LONGITUDINAL_PROFILE(1) = true;
    s.CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE(1, 1) = true;
    s.EPIPHYTON_INITIAL_LONGITUDINAL_PROFILE(1, 1) = true;
    s.SEDIMENT_INITIAL_LONGITUDINAL_PROFILE(1) = true;
    if (c.write) b.dir.write("longitudinal.npt", c.text);
    try {
      b.read();
      ADD_FAILURE() << c.what << ": no stop";
    } catch (const kv::FileLayerError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

}  // namespace
