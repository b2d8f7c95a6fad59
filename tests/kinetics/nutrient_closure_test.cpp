// The stoichiometric closure of the nutrient and organic-matter exchanges
// within a cell: one algal group and one CBOD group, no epiphyton, sediment
// off, nothing settling, no releases from the bed, the algae and organic
// matter at the same phosphorus and nitrogen fractions, oxygen above the
// anoxic limit (no denitrification), no nitrate uptake by the bed and an
// algal nitrogen half-saturation above 0. Then what the inorganic pools gain
// the organic pools lose at their fractions, so that in every cell the
// fraction-weighted sum of the source terms of phosphorus and of nitrogen is
// 0 to round-off, and the phosphorus and nitrogen of closed columns stepped
// on by their kinetics alone stay what they were. Silica closes likewise
// (dissolved, particulate and algal) when the algae neither respire nor
// excrete: the silica of those two goes to no pool.
#include <gtest/gtest.h>

#include <cmath>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"

namespace {

struct ClosureCase {
  const char* name;
  int preference_option;
  double respiration, excretion;  // per day
  bool silica_closes;
  friend void PrintTo(const ClosureCase& c, std::ostream* os) { *os << c.name; }
};

const ClosureCase kCases[] = {
    {"proportional_preference", 1, 0.05, 0.04, false},
    {"half_saturation_preference", 2, 0.05, 0.04, false},
    {"no_respiration_or_excretion", 1, 0.0, 0.0, true},
};

constexpr double kPerDay = 1.0 / 86400.0;
constexpr double kOmP = 0.005, kOmN = 0.08, kCbodP = 0.004, kCbodN = 0.06, kAlgaeSi = 0.18;

// The columns of segments 2-4 (layers 2-4) at 12, 18 and 24 deg C, every
// rate on, the kinetics run through the dispatch every step.
std::unique_ptr<kv::Run> closed_columns(const ClosureCase& c) {
  auto run = kvtest::kinetics_grid({.layers = 6, .algal_groups = 1, .cbod_groups = 1});
  kv::ModelState& s = run->state;
  kvtest::flat_limbs(s, 0.6);
  kvtest::example_algal_limbs(s, 1);
  for (int i = 2; i <= 4; ++i)
    for (int k = 2; k <= 4; ++k) s.T2(k, i) = 6.0 + 6.0 * i + 0.5 * k;
  s.CONSTITUENTS_ON = true;
  s.KINETICS_UPDATE = true;
  s.RATES_NEEDED = true;
  s.ACTIVE_CONSTITUENT_COUNT = 0;
  for (int n : {s.PO4_INDEX, s.NH4_INDEX, s.NO3_INDEX, s.DSI_INDEX, s.PBSI_INDEX, s.LDOM_INDEX, s.RDOM_INDEX,
                s.LPOM_INDEX, s.RPOM_INDEX, s.CBOD_FIRST_INDEX, s.ALGAE_FIRST_INDEX})
    s.ACTIVE_CONSTITUENT_LIST(++s.ACTIVE_CONSTITUENT_COUNT) = n;
  s.DLT = 3600.0;

  s.OXYGEN_LIMIT = 0.5;
  s.DO.fill(8.0);
  s.PO4.fill(0.05);
  s.NH4.fill(0.2);
  s.NO3.fill(0.4);
  s.DSI.fill(2.0);
  s.PBSI.fill(0.5);
  s.LDOM.fill(2.0);
  s.RDOM.fill(3.0);
  s.LPOM.fill(1.0);
  s.RPOM.fill(1.5);
  s.CBOD.fill(4.0);
  s.ALGAE.fill(1.5);
  s.ALGAE(3, 3, 1) = 0.2;

  s.LDOM_DECAY_RATE(1) = 0.1 * kPerDay, s.RDOM_DECAY_RATE(1) = 0.01 * kPerDay;
  s.LDOM_TO_RDOM_RATE(1) = 0.02 * kPerDay;
  s.LPOM_DECAY_RATE(1) = 0.08 * kPerDay, s.RPOM_DECAY_RATE(1) = 0.005 * kPerDay;
  s.LPOM_TO_RPOM_RATE(1) = 0.01 * kPerDay;
  s.NITRIFICATION_RATE(1) = 0.12 * kPerDay;
  s.DENITRIFICATION_RATE(1) = 0.1 * kPerDay;
  s.PBSI_DECAY_RATE(1) = 0.3 * kPerDay;
  s.SEDIMENT_DECAY_RATE(1) = 0.1 * kPerDay;
  s.SEDIMENT_OXYGEN_DEMAND.fill(1.0 * kPerDay);
  s.CBOD_REFERENCE_DECAY_RATE(1) = 0.2 * kPerDay, s.CBOD_TEMPERATURE_COEFF(1) = 1.047;
  s.OM_P_FRACTION(1) = kOmP, s.OM_N_FRACTION(1) = kOmN, s.OM_SI_FRACTION(1) = 0.2;
  s.CBOD_P_FRACTION(1) = kCbodP, s.CBOD_N_FRACTION(1) = kCbodN;

  s.SURFACE_ABSORBED_SOLAR_FRACTION(1) = 0.45;
  s.SRON(1) = 250.0;
  s.WATER_LIGHT_EXTINCTION(1) = 0.4;
  s.POM_LIGHT_EXTINCTION(1) = 0.1;
  s.ALGAE_LIGHT_EXTINCTION(1) = 0.2;
  s.ALGAE_SATURATING_LIGHT(1) = 100.0;
  s.ALGAE_GROWTH_RATE(1) = 2.0 * kPerDay;
  s.ALGAE_RESPIRATION_RATE(1) = c.respiration * kPerDay;
  s.ALGAE_EXCRETION_RATE(1) = c.excretion * kPerDay;
  s.ALGAE_MORTALITY_RATE(1) = 0.1 * kPerDay;
  s.ALGAE_HALF_SAT_P(1) = 0.003, s.ALGAE_HALF_SAT_N(1) = 0.014, s.ALGAE_HALF_SAT_SI(1) = 0.01;
  s.ALGAE_P_FRACTION(1) = kOmP, s.ALGAE_N_FRACTION(1) = kOmN, s.ALGAE_SI_FRACTION(1) = kAlgaeSi;
  s.ALGAE_MORTALITY_POM_FRACTION(1) = 0.7;
  s.ALGAE_AMMONIUM_PREFERENCE_OPTION(1) = c.preference_option;
  s.ALGAE_AMMONIUM_PREFERENCE_HALF_SAT(1) = 0.01;
  return run;
}

double organic(const kv::ModelState& s, int k, int i) {
  return s.LDOM(k, i) + s.RDOM(k, i) + s.LPOM(k, i) + s.RPOM(k, i);
}

struct Totals {
  double phosphorus = 0.0, nitrogen = 0.0, silica = 0.0, algae = 0.0;  // g
};

Totals totals(const kv::ModelState& s) {
  Totals t;
  for (int i = 2; i <= 4; ++i)
    for (int k = 2; k <= 4; ++k) {
      const double v = k == 2 ? s.SEGMENT_WORK_H(i) : s.CELL_VOLUME(k, i);
      const double a = s.ALGAE(k, i, 1);
      t.phosphorus += v * (s.PO4(k, i) + kOmP * organic(s, k, i) + kOmP * a + kCbodP * s.CBOD(k, i, 1));
      t.nitrogen += v * (s.NH4(k, i) + s.NO3(k, i) + kOmN * organic(s, k, i) + kOmN * a + kCbodN * s.CBOD(k, i, 1));
      t.silica += v * (s.DSI(k, i) + s.PBSI(k, i) + kAlgaeSi * a);
      t.algae += v * a;
    }
  return t;
}

class NutrientClosure : public ::testing::TestWithParam<ClosureCase> {};

TEST_P(NutrientClosure, SourceTermsCloseInEveryCellAndTotalsStay) {
  const ClosureCase& c = GetParam();
  auto run = closed_columns(c);
  kv::ModelState& s = run->state;
  const Totals start = totals(s);

  for (int step = 1; step <= 48; ++step) {
    kv::kinetics::kinetics_dispatch(*run);
    for (int i = 2; i <= 4; ++i)
      for (int k = 2; k <= 4; ++k) {
        SCOPED_TRACE(testing::Message() << "step " << step << " cell " << k << "," << i);
        const double organic_ss = s.LDOM_SS(k, i) + s.RDOM_SS(k, i) + s.LPOM_SS(k, i) + s.RPOM_SS(k, i);
        const double a_ss = s.ALGAE_SS(k, i, 1);
        // The largest exchange of the cell, for the round-off.
        const double scale = std::abs(s.ALGAL_CELL_GROWTH_RATE(k, i, 1) * s.ALGAE(k, i, 1)) + 1e-12;
        const double p = s.PO4_SS(k, i) + kOmP * organic_ss + kOmP * a_ss + kCbodP * s.CBOD_SS(k, i, 1);
        const double n =
            s.NH4_SS(k, i) + s.NO3_SS(k, i) + kOmN * organic_ss + kOmN * a_ss + kCbodN * s.CBOD_SS(k, i, 1);
        ASSERT_LE(std::abs(p), 1e-13 * scale);
        ASSERT_LE(std::abs(n), 1e-13 * scale);
        if (c.silica_closes) {
          const double si = s.DSI_SS(k, i) + s.PBSI_SS(k, i) + kAlgaeSi * a_ss;
          ASSERT_LE(std::abs(si), 1e-13 * scale);
        }
      }
    // The explicit step of closed cells.
    for (int j = 1; j <= s.ACTIVE_CONSTITUENT_COUNT; ++j) {
      const int n = s.ACTIVE_CONSTITUENT_LIST(j);
      for (int i = 2; i <= 4; ++i)
        for (int k = 2; k <= 4; ++k) s.CONSTITUENT_CONC(k, i, n) += s.DLT * s.CONSTITUENT_SS(k, i, n);
    }
  }

  const Totals end = totals(s);
  EXPECT_NEAR(end.phosphorus, start.phosphorus, 1e-12 * start.phosphorus);
  EXPECT_NEAR(end.nitrogen, start.nitrogen, 1e-12 * start.nitrogen);
  if (c.silica_closes) {
    EXPECT_NEAR(end.silica, start.silica, 1e-12 * start.silica);
  }
  // The exchanges were not small: the algae changed by more than a tenth.
  EXPECT_GT(std::abs(end.algae - start.algae), 0.1 * start.algae);
}

INSTANTIATE_TEST_SUITE_P(Conditions, NutrientClosure, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
