// Algae and epiphyton on prepared columns: the algal source against hand
// values; an algal group free of every limit and loss growing as
// (1 + mu f(T) dt)^n when the kinetics run every step; algal growth limited
// by light, phosphorus and nitrogen in turn; the epiphyton limits, areal
// biomass, rates and step against hand values, with the growth cap, a
// shaded single-layer column, an undercut cell without wetted perimeter, no
// light extinction and an empty cell.
#include <gtest/gtest.h>

#include <cmath>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"

namespace {

using kv::kinetics::family;

constexpr double kUntouched = -7.0;

TEST(AlgaeKinetics, SourceIsNetGrowthTimesBiomassPlusSettling) {
  auto run = kvtest::kinetics_grid({.layers = 6, .algal_groups = 2});
  kv::ModelState& s = run->state;
  s.CONSTITUENT_SS.fill(kUntouched);
  s.ALGAL_CELL_GROWTH_RATE.fill(2e-5);
  s.ALGAL_CELL_EXCRETION_RATE.fill(1e-6);
  s.ALGAL_CELL_MORTALITY_RATE.fill(3e-6);
  s.ALGAL_CELL_RESPIRATION_RATE.fill(4e-6);
  s.ALGAL_CELL_SETTLING_RATE.fill(-5e-6);
  s.ALGAE.fill(2.0);
  kv::kinetics::algae_kinetics(*run, 2);
  // (2e-5 - 1e-6 - 3e-6 - 4e-6) x 2 - 5e-6.
  for (int k = 2; k <= 4; ++k) EXPECT_NEAR(s.ALGAE_SS(k, 3, 2), 1.9e-5, 1e-20) << k;
  EXPECT_EQ(s.ALGAE_SS(3, 3, 1), kUntouched);
  EXPECT_EQ(s.ALGAE_SS(5, 3, 2), kUntouched);
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

// One algal group in segment 2 at T = 20 deg C with the example limbs
// (rising 5 -> 0.1, 25 -> 0.98; falling 30 -> 0.99, 35 -> 0.1), so
// f(20) = 0.91448. Light at the saturating intensity with no extinction
// (e x 1 x e^-1 = 1 to 7 digits, at least 1), half-saturations 0, no
// respiration, excretion, mortality or settling, and nutrients whose cap
// never binds: the explicit step A + dt x source is A (1 + mu f dt), so
// A_n = A_0 (1 + mu f dt)^n with the rates updated every step.
TEST(AlgaeKinetics, UnlimitedGroupGrowsGeometrically) {
  auto run = kvtest::kinetics_grid({.layers = 6, .algal_groups = 1});
  kv::ModelState& s = run->state;
  kvtest::flat_limbs(s, 0.5);
  kvtest::example_algal_limbs(s, 1);
  s.T2.fill(20.0);
  s.SURFACE_ABSORBED_SOLAR_FRACTION(1) = 0.5;
  s.SRON(1) = 200.0;
  s.ALGAE_SATURATING_LIGHT(1) = 100.0;
  const double mu = 2.0 / 86400.0;
  s.ALGAE_GROWTH_RATE(1) = mu;
  s.ALGAE_N_FRACTION(1) = 0.08;
  s.ALGAE_P_FRACTION(1) = 0.005;
  s.DO.fill(8.0);
  s.NH4.fill(1.0e3);
  s.PO4.fill(1.0e3);
  s.DLT = 300.0;
  const double a0[] = {0.5, 1.0, 2.0};
  for (int n = 0; n < 3; ++n) s.ALGAE(2 + n, 2, 1) = a0[n];

  double f = 0.0;
  for (int step = 1; step <= 200; ++step) {
    kv::kinetics::temperature_rate_multipliers(*run);
    kv::kinetics::kinetic_rates(*run);
    kv::kinetics::algae_kinetics(*run, 1);
    if (step == 1) {
      f = family(*run).ALGAL_TEMPERATURE_MULTIPLIER(2, 2, 1);
      ASSERT_NEAR(f, 0.91448, 5e-6);
      for (int k = 2; k <= 4; ++k) ASSERT_GE(s.ALGAL_LIGHT_LIMIT(k, 2, 1), 1.0) << k;
    }
    for (int k = 2; k <= 4; ++k) s.ALGAE(k, 2, 1) += s.DLT * s.ALGAE_SS(k, 2, 1);
    const double factor = std::pow(1.0 + mu * f * s.DLT, step);
    for (int n = 0; n < 3; ++n)
      ASSERT_NEAR(s.ALGAE(2 + n, 2, 1), a0[n] * factor, 1e-12 * a0[n] * factor) << "step " << step;
  }
}

struct LimitCase {
  const char* name;
  double sron, po4, nitrogen;
  double light, phosphorus, nitrogen_limit;  // the limits, hand values
  double limiting;                           // the smallest
  friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

// Uniform light (no extinction) relative to saturation l = 0.5 SRON / 100
// gives the limit e l e^-l: 0.44511 at l = 0.2 and 1.0000000656 at l = 1.
// Phosphorus P / (0.01 + P), nitrogen N / (N + 0.04).
const LimitCase kLimits[] = {
    {"light", 40.0, 0.09, 0.36, 2.718282 * 0.2 * std::exp(-0.2), 0.9, 0.9, 2.718282 * 0.2 * std::exp(-0.2)},
    {"phosphorus", 200.0, 0.01, 0.36, 2.718282 * std::exp(-1.0), 0.5, 0.9, 0.5},
    {"nitrogen", 200.0, 0.09, 0.01, 2.718282 * std::exp(-1.0), 0.9, 0.2, 0.2},
};

class AlgalGrowthLimit : public ::testing::TestWithParam<LimitCase> {};

// Multipliers 0.5 on each limb (0.25 for the group), growth 2e-5 /s, every
// loss 0, 1 g/m^3 of algae: growth = 0.25 x 2e-5 x the smallest limit and the
// source is growth x 1.
TEST_P(AlgalGrowthLimit, GrowthTakesTheSmallestLimit) {
  const LimitCase& c = GetParam();
  auto run = kvtest::kinetics_grid({.layers = 6, .algal_groups = 1});
  kv::ModelState& s = run->state;
  kvtest::flat_limbs(s, 0.5);
  kv::kinetics::temperature_rate_multipliers(*run);
  s.SURFACE_ABSORBED_SOLAR_FRACTION(1) = 0.5;
  s.SRON(1) = c.sron;
  s.ALGAE_SATURATING_LIGHT(1) = 100.0;
  s.ALGAE_HALF_SAT_P(1) = 0.01;
  s.ALGAE_HALF_SAT_N(1) = 0.04;
  s.ALGAE_GROWTH_RATE(1) = 2e-5;
  s.ALGAE_N_FRACTION(1) = 0.08;
  s.ALGAE_P_FRACTION(1) = 0.005;
  s.PO4.fill(c.po4);
  s.NH4.fill(c.nitrogen);
  s.ALGAE.fill(1.0);
  s.DO.fill(8.0);

  kv::kinetics::kinetic_rates(*run);
  kv::kinetics::algae_kinetics(*run, 1);

  for (int k = 2; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(s.ALGAL_LIGHT_LIMIT(k, 2, 1), c.light, 1e-12);
    EXPECT_NEAR(s.ALGAL_PHOSPHORUS_LIMIT(k, 2, 1), c.phosphorus, 1e-15);
    EXPECT_NEAR(s.ALGAL_NITROGEN_LIMIT(k, 2, 1), c.nitrogen_limit, 1e-15);
    EXPECT_NEAR(s.ALGAL_CELL_GROWTH_RATE(k, 2, 1), 0.25 * 2e-5 * c.limiting, 1e-17);
    EXPECT_NEAR(s.ALGAE_SS(k, 2, 1), 0.25 * 2e-5 * c.limiting, 1e-17);
  }
}

INSTANTIATE_TEST_SUITE_P(InTurn, AlgalGrowthLimit, ::testing::ValuesIn(kLimits),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Two epiphyton groups in segment 2, layers 2 (surface, 1.5 m thick, 30 m
// wide, area 45 m^2) to 4 (20 and 10 m wide, 2 m high), all multipliers 0.5
// (0.25 for the groups). Light: (1 - 0.5) x 200 / 50 = 2 at the surface,
// extinction 0.3 + 0.1 x 1 (algae) + 0.05 x 2 (organic matter) = 0.5 /m.
// Group 1: half-saturations P 0.01, N 0.04, biomass 20 g/m^2; 10 g/m^3.
// Group 2: no nutrient limit, biomass half-saturation 1e6 g/m^2, twice the
// growth rate, 1000 g/m^3, so that the nitrogen one step supplies caps it.
TEST(EpiphytonKinetics, LimitsBiomassRatesAndStepAgainstHandValues) {
  auto run = kvtest::kinetics_grid({.layers = 6, .algal_groups = 1, .epiphyton_groups = 2});
  kv::ModelState& s = run->state;
  kvtest::flat_limbs(s, 0.5);
  kv::kinetics::temperature_rate_multipliers(*run);
  s.EPIPHYTON_LIGHT_LIMIT.fill(kUntouched);
  const double widths[] = {30.0, 20.0, 10.0, 0.0};
  for (int n = 0; n < 4; ++n) s.WIDTH(2 + n, 2) = widths[n];
  s.SURFACE_CELL_WORK_B(2) = 45.0;
  s.CELL_AREA(3, 2) = 40.0;
  s.CELL_AREA(4, 2) = 20.0;
  s.SURFACE_ABSORBED_SOLAR_FRACTION(1) = 0.5;
  s.SRON(1) = 200.0;
  s.WATER_LIGHT_EXTINCTION(1) = 0.3;
  s.ALGAE_LIGHT_EXTINCTION(1) = 0.1;
  s.POM_LIGHT_EXTINCTION(1) = 0.05;
  s.ALGAE.fill(1.0);
  s.LPOM.fill(1.5);
  s.RPOM.fill(0.5);
  s.PO4.fill(0.02);
  s.NH4.fill(0.03);
  s.NO3.fill(0.01);
  s.OXYGEN_PRESENT_SWITCH.fill(1.0);
  s.OXYGEN_PRESENT_SWITCH(4, 2) = 0.0;
  for (int j = 1; j <= 2; ++j) {
    s.EPIPHYTON_SATURATING_LIGHT(j) = 50.0;
    s.EPIPHYTON_RESPIRATION_RATE(j) = 1e-6;
    s.EPIPHYTON_MORTALITY_RATE(j) = 2e-6;
    s.EPIPHYTON_EXCRETION_RATE(j) = 3e-6;
    s.EPIPHYTON_LOSS_RATE(j) = 1e-7;
    s.EPIPHYTON_P_FRACTION(j) = 0.005;
    s.EPIPHYTON_N_FRACTION(j) = 0.08;
  }
  s.EPIPHYTON_GROWTH_RATE(1) = 2e-5;
  s.EPIPHYTON_HALF_SAT_P(1) = 0.01;
  s.EPIPHYTON_HALF_SAT_N(1) = 0.04;
  s.EPIPHYTON_HALF_SAT_BIOMASS(1) = 20.0;
  s.EPIPHYTON_GROWTH_RATE(2) = 4e-5;
  s.EPIPHYTON_HALF_SAT_BIOMASS(2) = 1e6;
  s.EPIPHYTON_CONC.plane(1).fill(10.0);
  s.EPIPHYTON_CONC.plane(2).fill(1000.0);

  kv::kinetics::epiphyton_kinetics(*run, 1);
  kv::kinetics::epiphyton_kinetics(*run, 2);

  // Light, from 2 at the surface: e (e^-0.94473 - e^-2) / (0.5 x 1.5) over
  // the surface cell, then over each 2 m layer.
  const double light[] = {0.9185909860164002, 0.8634211327011627, 0.47179085866534576};
  // Wetted perimeters 30 - 20 + 2 x 1.5, 20 - 10 + 2 x 2, 10 - 0 + 2 x 2;
  // biomass C x area / perimeter.
  const double perimeter[] = {13.0, 14.0, 14.0};
  const double area[] = {45.0, 40.0, 20.0};
  // Loss 1e-7 x 30 / 45 in the surface cell, 1e-7 / 2 below.
  const double loss[] = {1e-7 * 30.0 / 45.0, 5e-8, 5e-8};
  for (int n = 0; n < 3; ++n) {
    const int k = 2 + n;
    SCOPED_TRACE(k);
    EXPECT_NEAR(s.EPIPHYTON_LIGHT_LIMIT(k, 2, 1), light[n], 1e-12);
    EXPECT_NEAR(s.EPIPHYTON_LIGHT_LIMIT(k, 2, 2), light[n], 1e-12);
    EXPECT_NEAR(s.EPIPHYTON_PHOSPHORUS_LIMIT(k, 2, 1), 2.0 / 3.0, 1e-15);
    EXPECT_NEAR(s.EPIPHYTON_NITROGEN_LIMIT(k, 2, 1), 0.5, 1e-15);
    EXPECT_EQ(s.EPIPHYTON_SILICA_LIMIT(k, 2, 1), 1.0);
    EXPECT_EQ(s.EPIPHYTON_NITROGEN_LIMIT(k, 2, 2), 1.0);
    const double b1 = 10.0 * area[n] / perimeter[n];
    const double b2 = 1000.0 * area[n] / perimeter[n];
    EXPECT_NEAR(s.EPIPHYTON_BIOMASS(k, 2, 1), b1, 1e-12);
    EXPECT_NEAR(s.EPIPHYTON_BIOMASS(k, 2, 2), b2, 1e-10);
    // Group 1: 2e-5 x 0.25 x min(0.5, 2/3, light) x 20 / (B + 20).
    const double g1 = 2e-5 * 0.25 * std::min(0.5, light[n]) * 20.0 / (b1 + 20.0);
    // Group 2: 4e-5 x 0.25 x light x 1e6 / (B + 1e6), capped at the nitrogen
    // of one step, 0.04 / (100 x 0.08 x 1000) = 5e-6 (phosphate: 4e-5).
    const double g2 = std::min(4e-5 * 0.25 * light[n] * 1e6 / (b2 + 1e6), 5e-6);
    EXPECT_NEAR(s.EPIPHYTON_CELL_GROWTH_RATE(k, 2, 1), g1, 1e-18);
    EXPECT_NEAR(s.EPIPHYTON_CELL_GROWTH_RATE(k, 2, 2), g2, 1e-18);
    // Respiration 1e-6 x 0.25 where oxygen is present; mortality 2e-6 x
    // (1 + 0.5 - 0.5); excretion (1 - light) x 3e-6 x 0.25 at most the growth.
    const double respiration = k == 4 ? 0.0 : 2.5e-7;
    const double e1 = std::min(g1, (1.0 - light[n]) * 7.5e-7);
    EXPECT_NEAR(s.EPIPHYTON_CELL_RESPIRATION_RATE(k, 2, 1), respiration, 1e-21);
    EXPECT_NEAR(s.EPIPHYTON_CELL_MORTALITY_RATE(k, 2, 1), 2e-6, 1e-21);
    EXPECT_NEAR(s.EPIPHYTON_CELL_EXCRETION_RATE(k, 2, 1), e1, 1e-18);
    EXPECT_EQ(s.EPIPHYTON_CELL_RATE_5(k, 2, 1), 1e-7);
    // The step: C + (G - R - M - E - loss) C dt.
    EXPECT_NEAR(s.EPIPHYTON_CONC(k, 2, 1), 10.0 + (g1 - respiration - 2e-6 - e1 - loss[n]) * 10.0 * 100.0, 1e-12);
    const double e2 = std::min(g2, (1.0 - light[n]) * 7.5e-7);
    EXPECT_NEAR(s.EPIPHYTON_CONC(k, 2, 2), 1000.0 + (g2 - respiration - 2e-6 - e2 - loss[n]) * 1000.0 * 100.0, 1e-9);
  }
  // The cap binds in the two upper cells of group 2, not in the darker bottom cell.
  EXPECT_NEAR(s.EPIPHYTON_CELL_GROWTH_RATE(2, 2, 2), 5e-6, 1e-20);
  EXPECT_LT(s.EPIPHYTON_CELL_GROWTH_RATE(4, 2, 2), 5e-6);
  EXPECT_EQ(s.EPIPHYTON_LIGHT_LIMIT(5, 2, 1), kUntouched);
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

// No light extinction at all: the light stays 2 relative to saturation and
// each cell's limit is e x 2 e^-2 = 0.73576. Segment 2: a single layer in the
// shade, with its whole surface width as bed (perimeter 20 + 2 x 1.5): no
// light, so no growth and no excretion, while respiration, mortality and
// loss act. Segment 3: layer 3 undercut by a layer 24 m wide (perimeter
// 20 - 24 + 2 x 2 = 0): no biomass and no growth there; layer 4 empty: it
// stays empty. Segment 4: every layer grows.
TEST(EpiphytonKinetics, ShadeNoPerimeterNoExtinctionAndEmptyCells) {
  auto run = kvtest::kinetics_grid({.layers = 6, .epiphyton_groups = 1});
  kv::ModelState& s = run->state;
  kvtest::flat_limbs(s, 0.5);
  kv::kinetics::temperature_rate_multipliers(*run);
  s.SURFACE_ABSORBED_SOLAR_FRACTION(1) = 0.5;
  s.SRON(1) = 200.0;
  s.PO4.fill(1.0);
  s.NH4.fill(1.0);
  s.OXYGEN_PRESENT_SWITCH.fill(1.0);
  s.EPIPHYTON_SATURATING_LIGHT(1) = 50.0;
  s.EPIPHYTON_GROWTH_RATE(1) = 2e-5;
  s.EPIPHYTON_RESPIRATION_RATE(1) = 1e-6;
  s.EPIPHYTON_MORTALITY_RATE(1) = 2e-6;
  s.EPIPHYTON_EXCRETION_RATE(1) = 3e-6;
  s.EPIPHYTON_LOSS_RATE(1) = 1e-7;
  s.EPIPHYTON_HALF_SAT_BIOMASS(1) = 20.0;
  s.EPIPHYTON_P_FRACTION(1) = 0.005;
  s.EPIPHYTON_N_FRACTION(1) = 0.08;
  s.EPIPHYTON_CONC.fill(10.0);
  s.SHADE(2) = 0.0;
  s.BOTTOM_LAYER(2) = 2;
  s.SEGMENT_SKIP_FLAG(2) = true;
  s.WIDTH(4, 3) = 24.0;
  s.EPIPHYTON_CONC(4, 3, 1) = 0.0;

  kv::kinetics::epiphyton_kinetics(*run, 1);

  // Shaded: C (1 - (2.5e-7 + 2e-6 + 1e-7 x 20 / 30) dt); biomass 10 x 30 / 23.
  EXPECT_EQ(s.EPIPHYTON_LIGHT_LIMIT(2, 2, 1), 0.0);
  EXPECT_EQ(s.EPIPHYTON_CELL_GROWTH_RATE(2, 2, 1), 0.0);
  EXPECT_EQ(s.EPIPHYTON_CELL_EXCRETION_RATE(2, 2, 1), 0.0);
  EXPECT_NEAR(s.EPIPHYTON_BIOMASS(2, 2, 1), 300.0 / 23.0, 1e-12);
  EXPECT_NEAR(s.EPIPHYTON_CONC(2, 2, 1), 10.0 * (1.0 - (2.25e-6 + 1e-7 / 1.5) * 100.0), 1e-12);
  EXPECT_EQ(s.EPIPHYTON_CONC(3, 2, 1), 10.0);  // below the single layer

  const double light = 2.718282 * 2.0 * std::exp(-2.0);
  for (int i = 3; i <= 4; ++i)
    for (int k = 2; k <= 4; ++k) EXPECT_NEAR(s.EPIPHYTON_LIGHT_LIMIT(k, i, 1), light, 1e-12) << i << " " << k;
  // Undercut: no surface to grow on.
  EXPECT_EQ(s.EPIPHYTON_BIOMASS(3, 3, 1), 0.0);
  EXPECT_EQ(s.EPIPHYTON_CELL_GROWTH_RATE(3, 3, 1), 0.0);
  EXPECT_NEAR(s.EPIPHYTON_CONC(3, 3, 1), 10.0 * (1.0 - (2.25e-6 + 5e-8) * 100.0), 1e-12);
  // Empty: the caps are huge but finite, nothing grows from nothing.
  EXPECT_EQ(s.EPIPHYTON_BIOMASS(4, 3, 1), 0.0);
  EXPECT_EQ(s.EPIPHYTON_CONC(4, 3, 1), 0.0);
  EXPECT_TRUE(std::isfinite(s.EPIPHYTON_CELL_GROWTH_RATE(4, 3, 1)));
  // Layer 3 of segment 4, perimeter 20 - 20 + 4 and area 40: biomass 100;
  // growth 2e-5 x 0.25 x light x 20 / 120.
  EXPECT_NEAR(s.EPIPHYTON_BIOMASS(3, 4, 1), 100.0, 1e-12);
  EXPECT_NEAR(s.EPIPHYTON_CELL_GROWTH_RATE(3, 4, 1), 5e-6 * light / 6.0, 1e-18);
}

}  // namespace
