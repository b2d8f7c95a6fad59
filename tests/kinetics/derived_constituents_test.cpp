// The derived constituents as sums of their parts on a prepared state of two
// waterbodies, worked out by hand: organic carbon, nitrogen and phosphorus,
// TKN, TN and TP (no sorbed phosphorus added to PO4), net primary production,
// chlorophyll a, total algae, oxygen per cent saturation in fresh and salt
// water, total suspended solids and total CBOD; the cells outside the active
// ones; a model without algal groups.
#include <gtest/gtest.h>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"
#include "run/stages.hpp"

namespace {

constexpr double MARKER = -7.0;

// Waterbody 1 (branch 1, segments 2-4, surface layer 2, surface cells 1.5 m
// thick) is fresh water; waterbody 2 (branch 2, segments 7-9) has its
// surface at layer 3, surface cells 1 m thick, and is salt water of 35 ppt.
// Every active cell: LDOM 2, RDOM 3 (DOM 5), LPOM 1, RPOM 0.5 (POM 1.5), CBOD
// groups 4 and 2, algal groups 3 and 1, NH4 0.3, NO3 0.7, PO4 0.02,
// inorganic suspended solids 8, DO 6, T2 20 deg C; barometric factor 0.9.
std::unique_ptr<kv::Run> derived_state(int algal_groups) {
  auto run = kvtest::kinetics_grid(
      {.layers = 6, .suspended_solids = 1, .algal_groups = algal_groups, .cbod_groups = 2}, {1, 1});
  kv::ModelState& s = run->state;
  s.DERIVED_CONC.fill(MARKER);
  s.KT(2) = 3;
  for (int i = 6; i <= 10; ++i) s.SURFACE_CELL_WORK_A(i) = 1.0;
  s.SALT_WATER(2) = true;
  s.ALTITUDE_PRESSURE_FACTOR = 0.9;
  for (int jw = 1; jw <= 2; ++jw) {
    s.OM_C_FRACTION(jw) = 0.45;
    s.OM_P_FRACTION(jw) = 0.005;
    s.OM_N_FRACTION(jw) = 0.08;
    s.O2_OM_RATIO(jw) = 1.4;
    s.PO4_PARTITION_COEFFICIENT(jw) = 2.0;  // sorption: not a term of TP
  }
  const double cbod[] = {4.0, 2.0}, cbod_c[] = {0.32, 0.3}, cbod_p[] = {0.004, 0.002}, cbod_n[] = {0.06, 0.05};
  for (int j = 1; j <= 2; ++j) {
    s.CBOD_C_FRACTION(j) = cbod_c[j - 1];
    s.CBOD_P_FRACTION(j) = cbod_p[j - 1];
    s.CBOD_N_FRACTION(j) = cbod_n[j - 1];
  }
  const double algae[] = {3.0, 1.0}, c[] = {0.45, 0.4}, p[] = {0.005, 0.01}, n[] = {0.08, 0.07},
               chlorophyll[] = {65.0, 50.0}, growth[] = {2e-5, 1e-5}, respiration[] = {1e-6, 2e-6};
  for (int j = 1; j <= algal_groups; ++j) {
    s.ALGAE_C_FRACTION(j) = c[j - 1];
    s.ALGAE_P_FRACTION(j) = p[j - 1];
    s.ALGAE_N_FRACTION(j) = n[j - 1];
    s.ALGAE_CHLOROPHYLL_RATIO(j) = chlorophyll[j - 1];
  }
  s.CONSTITUENT_CONC.fill(100.0);  // outside the active cells: never read
  for (int i : {2, 3, 4, 7, 8, 9})
    for (int k = 2; k <= 4; ++k) {
      s.LDOM(k, i) = 2.0;
      s.RDOM(k, i) = 3.0;
      s.LPOM(k, i) = 1.0;
      s.RPOM(k, i) = 0.5;
      for (int j = 1; j <= 2; ++j) s.CBOD(k, i, j) = cbod[j - 1];
      for (int j = 1; j <= algal_groups; ++j) {
        s.ALGAE(k, i, j) = algae[j - 1];
        s.ALGAL_CELL_GROWTH_RATE(k, i, j) = growth[j - 1];
        s.ALGAL_CELL_RESPIRATION_RATE(k, i, j) = respiration[j - 1];
      }
      s.NH4(k, i) = 0.3;
      s.NO3(k, i) = 0.7;
      s.PO4(k, i) = 0.02;
      s.SUSPENDED_SOLIDS(k, i, 1) = 5.0;
      s.INORGANIC_SUSPENDED_SOLIDS(k, i) = 8.0;
      s.DO(k, i) = 6.0;
      s.DISSOLVED_SOLIDS(k, i) = 35.0;
      s.T2(k, i) = 20.0;
    }
  return run;
}

// By hand for every active cell:
//   DOC = 5 x 0.45 + (4 x 0.32 + 2 x 0.3)        = 4.13
//   POC = 1.5 x 0.45 + (3 x 0.45 + 1 x 0.4)      = 2.425,  TOC = 6.555
//   DOP = 5 x 0.005 + (4 x 0.004 + 2 x 0.002)    = 0.045
//   POP = 1.5 x 0.005 + (3 x 0.005 + 1 x 0.01)   = 0.0325, TOP = 0.0775
//   DON = 5 x 0.08 + (4 x 0.06 + 2 x 0.05)       = 0.74
//   PON = 1.5 x 0.08 + (3 x 0.08 + 1 x 0.07)     = 0.43,   TON = 1.17
//   TKN = 1.17 + 0.3 = 1.47; TN = 1.17 + 0.3 + 0.7 = 2.17
//   TP  = 0.0775 + 0.02 = 0.0975 (PO4 holds the sorbed part already)
//   CBOD = (5 + 1.5 + 4) x 1.4 + (4 + 2) = 20.7
//   chlorophyll a = 3 / 65 + 1 / 50 = 0.0661538; total algae 4
//   TSS = 4 + 8 + 1.5 = 13.5
//   NPP = ((2e-5 - 1e-6) x 3 + (1e-5 - 2e-6) x 1) x h x 86400 = 6.5e-5 x h x 86400:
//         8.424 in a 1.5 m surface cell, 5.616 in a 1 m one, 11.232 in a 2 m layer
//   DO % = 100 x 6 / (9.0953418 x 0.9) = 73.297594 in fresh water; in salt
//         water of 35 ppt 100 x 6 / (8.1858076 x 0.8134308) = 90.109191.
TEST(DerivedConstituents, SumsOfTheirPartsInEveryActiveCell) {
  auto run = derived_state(2);
  kv::ModelState& s = run->state;
  kv::derived_constituents(*run);

  struct Column {
    int i, kt;
    double surface_npp, do_percent;
  };
  const double tol = 1e-12;
  for (const Column& col : {Column{2, 2, 8.424, 73.297594}, Column{3, 2, 8.424, 73.297594},
                            Column{4, 2, 8.424, 73.297594}, Column{7, 3, 5.616, 90.109191},
                            Column{8, 3, 5.616, 90.109191}, Column{9, 3, 5.616, 90.109191}}) {
    const int i = col.i;
    for (int k = col.kt; k <= 4; ++k) {
      EXPECT_NEAR(s.DISSOLVED_ORGANIC_CARBON(k, i), 4.13, tol);
      EXPECT_NEAR(s.PARTICULATE_ORGANIC_CARBON(k, i), 2.425, tol);
      EXPECT_NEAR(s.TOTAL_ORGANIC_CARBON(k, i), 6.555, tol);
      EXPECT_NEAR(s.DISSOLVED_ORGANIC_PHOSPHORUS(k, i), 0.045, tol);
      EXPECT_NEAR(s.PARTICULATE_ORGANIC_PHOSPHORUS(k, i), 0.0325, tol);
      EXPECT_NEAR(s.TOTAL_ORGANIC_PHOSPHORUS(k, i), 0.0775, tol);
      EXPECT_NEAR(s.DISSOLVED_ORGANIC_NITROGEN(k, i), 0.74, tol);
      EXPECT_NEAR(s.PARTICULATE_ORGANIC_NITROGEN(k, i), 0.43, tol);
      EXPECT_NEAR(s.TOTAL_ORGANIC_NITROGEN(k, i), 1.17, tol);
      EXPECT_NEAR(s.TOTAL_KJELDAHL_NITROGEN(k, i), 1.47, tol);
      EXPECT_NEAR(s.TOTAL_NITROGEN(k, i), 2.17, tol);
      EXPECT_NEAR(s.TOTAL_PHOSPHORUS(k, i), 0.0975, tol);
      EXPECT_NEAR(s.TOTAL_CBOD(k, i), 20.7, tol);
      EXPECT_NEAR(s.CHLOROPHYLL_A(k, i), 0.0661538462, 1e-10);
      EXPECT_NEAR(s.TOTAL_ALGAE(k, i), 4.0, tol);
      EXPECT_NEAR(s.TOTAL_SUSPENDED_SOLIDS(k, i), 13.5, tol);
      EXPECT_NEAR(s.NET_PRIMARY_PRODUCTION(k, i), k == col.kt ? col.surface_npp : 11.232, 1e-10);
      EXPECT_NEAR(s.DO_PERCENT_SATURATION(k, i), col.do_percent, 1e-6);
      EXPECT_NEAR(kv::kinetics::family(*run).DISSOLVED_ORGANIC_MATTER_WORK(k, i), 5.0, tol);
      EXPECT_NEAR(kv::kinetics::family(*run).PARTICULATE_ORGANIC_MATTER_WORK(k, i), 1.5, tol);
    }
  }
  // Outside the active cells (above the surface, below the bottom, the
  // boundary segments): the four sums of the whole grid are 0, the others
  // and the derived constituents of other Parts keep their values.
  for (const auto& [k, i] : {std::pair{1, 3}, std::pair{5, 3}, std::pair{2, 8}, std::pair{3, 1}, std::pair{3, 5}}) {
    EXPECT_EQ(s.NET_PRIMARY_PRODUCTION(k, i), 0.0);
    EXPECT_EQ(s.TOTAL_ALGAE(k, i), 0.0);
    EXPECT_EQ(s.CHLOROPHYLL_A(k, i), 0.0);
    EXPECT_EQ(s.TOTAL_SUSPENDED_SOLIDS(k, i), 0.0);
    EXPECT_EQ(s.DISSOLVED_ORGANIC_CARBON(k, i), MARKER);
    EXPECT_EQ(s.TOTAL_PHOSPHORUS(k, i), MARKER);
    EXPECT_EQ(s.DO_PERCENT_SATURATION(k, i), MARKER);
  }
  EXPECT_EQ(s.INORGANIC_SUSPENDED_SOLIDS(3, 3), 8.0);
  EXPECT_EQ(s.PH(3, 3), MARKER);
  EXPECT_EQ(s.CO3(3, 3), MARKER);
  // The walk leaves the position at its last waterbody, branch and segment.
  EXPECT_EQ(s.WATERBODY_INDEX, 2);
  EXPECT_EQ(s.BRANCH_INDEX, 2);
  EXPECT_EQ(s.SURFACE_LAYER, 3);
  EXPECT_EQ(s.SEGMENT_INDEX, 9);
}

// Without algal groups: no production, algae or chlorophyll, and the
// suspended solids are the inorganic solids plus POM, 8 + 1.5. Saturated
// fresh water (DO 8.1858076 = 9.0953418 x 0.9) is at 100 per cent; DO 0 at 0.
TEST(DerivedConstituents, WithoutAlgaeAndAtSaturation) {
  auto run = derived_state(0);
  kv::ModelState& s = run->state;
  s.DO(2, 3) = 8.1858076;
  s.DO(3, 3) = 0.0;
  kv::derived_constituents(*run);
  EXPECT_EQ(s.NET_PRIMARY_PRODUCTION(2, 3), 0.0);
  EXPECT_EQ(s.TOTAL_ALGAE(2, 3), 0.0);
  EXPECT_EQ(s.CHLOROPHYLL_A(2, 3), 0.0);
  EXPECT_NEAR(s.TOTAL_SUSPENDED_SOLIDS(2, 3), 9.5, 1e-12);
  EXPECT_NEAR(s.PARTICULATE_ORGANIC_CARBON(2, 3), 0.675, 1e-12);  // 1.5 x 0.45
  EXPECT_NEAR(s.TOTAL_CBOD(2, 3), 15.1, 1e-12);                   // 6.5 x 1.4 + 6
  EXPECT_NEAR(s.DO_PERCENT_SATURATION(2, 3), 100.0, 1e-5);
  EXPECT_EQ(s.DO_PERCENT_SATURATION(3, 3), 0.0);
}

}  // namespace
