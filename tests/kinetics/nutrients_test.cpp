// Source and sink terms of the nutrients on prepared columns, every process
// rate set by hand: phosphate with its group sums, releases and the settling
// of its sorbed share (nothing arriving in the surface cell from the dry
// layer above it), the ammonium preference of both options as a table,
// ammonium and nitrate with the nitrate the bed takes up, and silica and
// iron with the particles that settle only out of oxic cells.
#include <gtest/gtest.h>

#include <cmath>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"

namespace {

using kv::kinetics::family;

constexpr double kUntouched = -7.0;

// Two algal groups, one epiphyton and one CBOD group on the grid of
// kinetics_grid; segment 2 holds layers 2 (surface) to 4.
std::unique_ptr<kv::Run> nutrient_grid() {
  auto run = kvtest::kinetics_grid({.layers = 6, .algal_groups = 2, .epiphyton_groups = 1, .cbod_groups = 1});
  kv::ModelState& s = run->state;
  s.KINETIC_FLUX.fill(kUntouched);
  s.CONSTITUENT_SS.fill(kUntouched);
  // Algae: group 1 grows at 2e-5 /s, respires at 1e-6 /s, 3 g/m^3; group 2
  // at 1e-5 and 2e-6 /s, 1 g/m^3. Epiphyton: 4e-6 and 5e-7 /s, 10 g/m^3.
  s.ALGAL_CELL_GROWTH_RATE.plane(1).fill(2e-5);
  s.ALGAL_CELL_RESPIRATION_RATE.plane(1).fill(1e-6);
  s.ALGAE.plane(1).fill(3.0);
  s.ALGAL_CELL_GROWTH_RATE.plane(2).fill(1e-5);
  s.ALGAL_CELL_RESPIRATION_RATE.plane(2).fill(2e-6);
  s.ALGAE.plane(2).fill(1.0);
  s.EPIPHYTON_CELL_GROWTH_RATE.fill(4e-6);
  s.EPIPHYTON_CELL_RESPIRATION_RATE.fill(5e-7);
  s.EPIPHYTON_CONC.fill(10.0);
  // Decay of organic matter, sediment and CBOD; the demand of the bed,
  // released only where the cell is anoxic (layer 4).
  s.LPOM_DECAY_FLUX.fill(1e-6);
  s.RPOM_DECAY_FLUX.fill(3e-7);
  s.LDOM_DECAY_FLUX.fill(2e-6);
  s.RDOM_DECAY_FLUX.fill(4e-7);
  s.SEDIMENT_DECAY_FLUX.fill(4e-6);
  s.SOD_DECAY_FLUX.fill(1e-5);
  s.ANOXIC_SWITCH.fill(0.0);
  s.ANOXIC_SWITCH(4, 2) = 1.0;
  s.CBOD_DECAY_RATE.fill(1e-5);
  s.CBOD.fill(2.0);
  return run;
}

TEST(PhosphateKinetics, TermsAgainstHandValues) {
  auto run = nutrient_grid();
  kv::ModelState& s = run->state;
  s.OM_P_FRACTION(1) = 0.005;
  s.PO4_SEDIMENT_RELEASE(1) = 0.01;
  s.ALGAE_P_FRACTION(1) = 0.01;
  s.ALGAE_P_FRACTION(2) = 0.02;
  s.EPIPHYTON_P_FRACTION(1) = 0.008;
  s.CBOD_P_FRACTION(1) = 0.004;
  // Sorbed phosphate settles out of layer 2 at 3e-5 /s and out of layer 3 at
  // 1e-5 /s; layer 4 is anoxic and keeps its own. The coefficient above the
  // surface is stale and the dry layer 1 holds phosphate: neither counts.
  s.TISS_SETTLING_OUT_FLUX(2, 2) = 3e-5, s.TISS_SETTLING_OUT_FLUX(3, 2) = 1e-5, s.TISS_SETTLING_OUT_FLUX(4, 2) = 0.0;
  s.TISS_SETTLING_IN_FLUX(2, 2) = 99.0, s.TISS_SETTLING_IN_FLUX(3, 2) = 3e-5, s.TISS_SETTLING_IN_FLUX(4, 2) = 1e-5;
  family(*run).PO4_CBOD_DECAY_SOURCE.fill(kUntouched);
  s.PO4.fill(0.0);
  const double po4[] = {50.0, 0.1, 0.2, 0.3};
  for (int n = 0; n < 4; ++n) s.PO4(1 + n, 2) = po4[n];

  kv::kinetics::phosphate_kinetics(*run);

  for (int k = 2; k <= 4; ++k) {
    SCOPED_TRACE(k);
    // Growth 2e-5 x 3 x 0.01 + 1e-5 x 1 x 0.02; respiration 1e-6 x 3 x 0.01 + 2e-6 x 1 x 0.02.
    EXPECT_NEAR(s.PO4_ALGAL_GROWTH_FLUX(k, 2), 8e-7, 1e-20);
    EXPECT_NEAR(s.PO4_ALGAL_RESPIRATION_FLUX(k, 2), 7e-8, 1e-20);
    EXPECT_NEAR(s.PO4_ALGAL_NET_FLUX(k, 2), -7.3e-7, 1e-20);
    // 4e-6 x 10 x 0.008; 5e-7 x 10 x 0.008.
    EXPECT_NEAR(s.PO4_EPIPHYTON_GROWTH_FLUX(k, 2), 3.2e-7, 1e-20);
    EXPECT_NEAR(s.PO4_EPIPHYTON_RESPIRATION_FLUX(k, 2), 4e-8, 1e-20);
    EXPECT_NEAR(s.PO4_EPIPHYTON_NET_FLUX(k, 2), -2.8e-7, 1e-20);
    // (1e-6 + 3e-7) x 0.005; (2e-6 + 4e-7) x 0.005; 4e-6 x 0.005.
    EXPECT_NEAR(s.PO4_POM_DECAY_FLUX(k, 2), 6.5e-9, 1e-21);
    EXPECT_NEAR(s.PO4_DOM_DECAY_FLUX(k, 2), 1.2e-8, 1e-21);
    EXPECT_NEAR(s.PO4_OM_DECAY_FLUX(k, 2), 1.85e-8, 1e-21);
    EXPECT_NEAR(s.PO4_SEDIMENT_DECAY_FLUX(k, 2), 2e-8, 1e-21);
    // 0.01 x 1e-5 in the anoxic cell only.
    EXPECT_NEAR(s.PO4_SOD_RELEASE_FLUX(k, 2), k == 4 ? 1e-7 : 0.0, 1e-21);
    // CBOD: 1e-5 x 2 x 0.004.
    EXPECT_NEAR(family(*run).PO4_CBOD_DECAY_SOURCE(k, 2), 8e-8, 1e-21);
  }
  // Settling: -3e-5 x 0.1; 3e-5 x 0.1 - 1e-5 x 0.2; 1e-5 x 0.2 - 0 x 0.3.
  const double settling[] = {-3e-6, 1e-6, 2e-6};
  // -7.3e-7 - 2.8e-7 + 1.85e-8 + 2e-8 + 8e-8 = -8.915e-7, plus the release
  // and the settling.
  const double want[] = {-8.915e-7 - 3e-6, -8.915e-7 + 1e-6, -8.915e-7 + 1e-7 + 2e-6};
  for (int n = 0; n < 3; ++n) {
    EXPECT_NEAR(s.PO4_NET_SETTLING_FLUX(2 + n, 2), settling[n], 1e-20) << 2 + n;
    EXPECT_NEAR(s.PO4_SS(2 + n, 2), want[n], 1e-19) << 2 + n;
  }
  // The group sums are 0 in the inactive cells of the branch's segments; the
  // other fluxes and the terms there are left alone.
  for (int k : {1, 5, 6}) {
    EXPECT_EQ(s.PO4_ALGAL_GROWTH_FLUX(k, 3), 0.0) << k;
    EXPECT_EQ(s.PO4_EPIPHYTON_RESPIRATION_FLUX(k, 4), 0.0) << k;
    EXPECT_EQ(family(*run).PO4_CBOD_DECAY_SOURCE(k, 2), 0.0) << k;
    EXPECT_EQ(s.PO4_ALGAL_NET_FLUX(k, 2), kUntouched) << k;
    EXPECT_EQ(s.PO4_SS(k, 2), kUntouched) << k;
  }
  EXPECT_EQ(s.PO4_ALGAL_GROWTH_FLUX(3, 5), kUntouched);  // a segment of another branch
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

struct PreferenceCase {
  const char* name;
  int option;
  double half_saturation, nh4, no3;
  double ammonium;  // the share p taken from NH4
  friend void PrintTo(const PreferenceCase& c, std::ostream* os) { *os << c.name; }
};

const PreferenceCase kPreferences[] = {
    // Option 1: NH4 / (NO3 + NH4).
    {"proportional", 1, 0.0, 0.3, 0.1, 0.75},
    {"proportional_no_ammonium", 1, 0.0, 0.0, 0.5, 0.0},
    {"proportional_no_nitrate", 1, 0.0, 0.3, 0.0, 1.0},
    {"proportional_no_nitrogen", 1, 0.0, 0.0, 0.0, 0.0},
    // Option 2, h = 0.2: 0.3 x 0.2 / (0.4 x 0.3) + 0.3 x 0.1 / (0.5 x 0.3) = 0.5 + 0.2.
    {"half_saturation", 2, 0.2, 0.3, 0.1, 0.7},
    {"half_saturation_no_ammonium", 2, 0.2, 0.0, 0.1, 0.0},
    // 0.3 x 0.2 / (0.3 x 0.2) + 0.
    {"half_saturation_no_nitrate", 2, 0.2, 0.3, 0.0, 1.0},
};

class AmmoniumPreference : public ::testing::TestWithParam<PreferenceCase> {};

// Algal group 1 and the epiphyton group take up nitrogen at 2e-5 x 3 x 0.1
// and 4e-6 x 10 x 0.05 g/m^3/s, split into p from NH4 and 1 - p from NO3;
// algal group 2 has a nitrogen half-saturation of 0 and takes up none, but
// returns its respired nitrogen as NH4 like group 1.
TEST_P(AmmoniumPreference, SplitsUptakeBetweenAmmoniumAndNitrate) {
  const PreferenceCase& c = GetParam();
  auto run = nutrient_grid();
  kv::ModelState& s = run->state;
  s.ALGAE_HALF_SAT_N(1) = 0.02;
  s.ALGAE_HALF_SAT_N(2) = 0.0;
  for (int j = 1; j <= 2; ++j) {
    s.ALGAE_N_FRACTION(j) = 0.1;
    s.ALGAE_AMMONIUM_PREFERENCE_OPTION(j) = c.option;
    s.ALGAE_AMMONIUM_PREFERENCE_HALF_SAT(j) = c.half_saturation;
  }
  s.EPIPHYTON_N_FRACTION(1) = 0.05;
  s.EPIPHYTON_AMMONIUM_PREFERENCE_OPTION(1) = c.option;
  s.EPIPHYTON_AMMONIUM_PREFERENCE_HALF_SAT(1) = c.half_saturation;
  s.NH4.fill(c.nh4);
  s.NO3.fill(c.no3);

  kv::kinetics::ammonium_kinetics(*run);
  kv::kinetics::nitrate_kinetics(*run);

  const double p = c.ammonium;
  for (int k = 2; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(s.NH4_ALGAL_GROWTH_FLUX(k, 2), 6e-6 * p, 1e-18);
    EXPECT_NEAR(s.NO3_ALGAL_GROWTH_FLUX(k, 2), 6e-6 * (1.0 - p), 1e-18);
    EXPECT_NEAR(s.NH4_EPIPHYTON_GROWTH_FLUX(k, 2), 2e-6 * p, 1e-18);
    EXPECT_NEAR(s.NO3_EPIPHYTON_GROWTH_FLUX(k, 2), 2e-6 * (1.0 - p), 1e-18);
    // Respiration 1e-6 x 3 x 0.1 + 2e-6 x 1 x 0.1; epiphyton 5e-7 x 10 x 0.05.
    EXPECT_NEAR(s.NH4_ALGAL_RESPIRATION_FLUX(k, 2), 5e-7, 1e-20);
    EXPECT_NEAR(s.NH4_EPIPHYTON_RESPIRATION_FLUX(k, 2), 2.5e-7, 1e-20);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, AmmoniumPreference, ::testing::ValuesIn(kPreferences),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Nitrogen terms: uptake by growth as above with option 1 and NH4 0.3, NO3
// 0.1 (p = 0.75), nitrification and denitrification, decays at the organic
// nitrogen fraction 0.08, release in the anoxic cell, and the nitrate the bed
// takes up through the bed each cell exposes: in segment 2 layers 2-5 are
// 40, 30, 20 and 10 m wide (area 60 m^2 for the surface cell, 2 m x width
// below), in segment 3 a single layer.
TEST(AmmoniumAndNitrateKinetics, TermsAgainstHandValues) {
  auto run = nutrient_grid();
  kv::ModelState& s = run->state;
  kvtest::sloped_column(s, 2, {40.0, 30.0, 20.0, 10.0}, 60.0);
  s.BOTTOM_LAYER(3) = 2;
  s.SEGMENT_SKIP_FLAG(3) = true;
  s.ALGAE_HALF_SAT_N(1) = 0.02;
  s.ALGAE_N_FRACTION(1) = 0.1;
  s.ALGAE_N_FRACTION(2) = 0.1;
  s.ALGAE_AMMONIUM_PREFERENCE_OPTION(1) = 1;
  s.EPIPHYTON_N_FRACTION(1) = 0.05;
  s.EPIPHYTON_AMMONIUM_PREFERENCE_OPTION(1) = 1;
  s.NH4.fill(0.3);
  s.NO3.fill(0.1);
  s.ALGAE.plane(2).fill(0.0);  // the respiration of group 1 alone: 3e-7
  s.NH4_NITRIFICATION_FLUX.fill(2e-6);
  s.NO3_DENITRIFICATION_FLUX.fill(1e-6);
  s.OM_N_FRACTION(1) = 0.08;
  s.NH4_SEDIMENT_RELEASE(1) = 0.1;
  s.CBOD_N_FRACTION(1) = 0.06;
  s.NO3_SEDIMENT_UPTAKE_RATE(1) = 1e-5;
  family(*run).NO3_TEMPERATURE_MULTIPLIER.fill(0.25);

  kv::kinetics::ammonium_kinetics(*run);
  kv::kinetics::nitrate_kinetics(*run);

  // Decay (2e-6 + 4e-7) x 0.08 and (1e-6 + 3e-7) x 0.08; sediment 4e-6 x
  // 0.08; CBOD 1e-5 x 2 x 0.06.
  for (int k = 2; k <= 5; ++k) {
    EXPECT_NEAR(s.NH4_DOM_DECAY_FLUX(k, 2), 1.92e-7, 1e-21) << k;
    EXPECT_NEAR(s.NH4_POM_DECAY_FLUX(k, 2), 1.04e-7, 1e-21) << k;
    EXPECT_NEAR(s.NH4_OM_DECAY_FLUX(k, 2), 2.96e-7, 1e-21) << k;
    EXPECT_NEAR(s.NH4_SEDIMENT_DECAY_FLUX(k, 2), 3.2e-7, 1e-21) << k;
    EXPECT_NEAR(family(*run).NH4_CBOD_DECAY_SOURCE(k, 2), 1.2e-6, 1e-21) << k;
    EXPECT_NEAR(s.NH4_SOD_RELEASE_FLUX(k, 2), k == 4 ? 1e-6 : 0.0, 1e-21) << k;
  }
  // NH4: (3e-7 - 4.5e-6) + (2.5e-7 - 1.5e-6) + 2.96e-7 + 3.2e-7 + release
  // + 1.2e-6 - 2e-6 = -5.634e-6 + release.
  EXPECT_NEAR(s.NH4_SS(2, 2), -5.634e-6, 1e-19);
  EXPECT_NEAR(s.NH4_SS(4, 2), -4.634e-6, 1e-19);
  // The bed takes NO3 x 1e-5 x 0.25 = 2.5e-7 over (40 - 30) / 60, (30 - 20)
  // / 60, (20 - 10) / 40 and, the bottom cell, 1 / 2 m; together 2.5e-7 x
  // 40 m of surface width per metre of segment.
  const double uptake[] = {2.5e-7 / 6.0, 2.5e-7 / 6.0, 6.25e-8, 1.25e-7};
  double per_metre = 0.0;
  for (int n = 0; n < 4; ++n) {
    EXPECT_NEAR(s.NO3_SEDIMENT_UPTAKE_FLUX(2 + n, 2), uptake[n], 1e-20) << 2 + n;
    per_metre += s.NO3_SEDIMENT_UPTAKE_FLUX(2 + n, 2) * (n == 0 ? 60.0 : s.CELL_AREA(2 + n, 2));
  }
  EXPECT_NEAR(per_metre, 2.5e-7 * 40.0, 1e-19);
  // NO3: 2e-6 - 1e-6 - 1.5e-6 - 5e-7 - uptake.
  EXPECT_NEAR(s.NO3_SS(2, 2), -1e-6 - uptake[0], 1e-19);
  EXPECT_NEAR(s.NO3_SS(5, 2), -1e-6 - uptake[3], 1e-19);
  // The single layer of segment 3 takes all of it over its 20 m / 30 m^2.
  EXPECT_NEAR(s.NO3_SEDIMENT_UPTAKE_FLUX(2, 3), 2.5e-7 * 20.0 / 30.0, 1e-20);
  EXPECT_EQ(s.NO3_SEDIMENT_UPTAKE_FLUX(3, 3), kUntouched);
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

// Dissolved silica: growth of algae (silica fraction 0.2) and epiphyton
// (0.1), PBSi decay at 1e-6 /s, sediment decay at the organic silica
// fraction 0.15, release in the anoxic cell, settling with the sorbed-matter
// coefficients times the silica factor 0.5. Particulate silica: algal
// mortality, decay, settling at 1e-5 m/s out of oxic cells only (layer 3 is
// not). Iron: the same settling and its release.
TEST(SilicaAndIronKinetics, TermsAgainstHandValues) {
  auto run = nutrient_grid();
  kv::ModelState& s = run->state;
  s.ALGAE_SI_FRACTION(1) = 0.2;
  s.ALGAE_SI_FRACTION(2) = 0.2;
  s.EPIPHYTON_SI_FRACTION(1) = 0.1;
  s.ALGAL_CELL_MORTALITY_RATE.fill(1e-6);
  s.PBSI_DECAY_RATE(1) = 1e-6;
  s.OM_SI_FRACTION(1) = 0.15;
  s.DSI_SEDIMENT_RELEASE(1) = 0.2;
  s.FE_SEDIMENT_RELEASE(1) = 0.3;
  s.DSI_SETTLING_VELOCITY(1) = 0.5;
  s.PBSI_SETTLING_VELOCITY(1) = 1e-5;
  s.FE_SETTLING_VELOCITY(1) = 1e-5;
  s.TISS_SETTLING_OUT_FLUX(2, 2) = 3e-5, s.TISS_SETTLING_OUT_FLUX(3, 2) = 1e-5, s.TISS_SETTLING_OUT_FLUX(4, 2) = 1e-5;
  s.TISS_SETTLING_IN_FLUX(2, 2) = 99.0, s.TISS_SETTLING_IN_FLUX(3, 2) = 3e-5, s.TISS_SETTLING_IN_FLUX(4, 2) = 1e-5;
  s.AEROBIC_SWITCH.fill(1.0);
  s.AEROBIC_SWITCH(3, 2) = 0.0;
  s.ANOXIC_SWITCH(3, 2) = 1.0;
  s.ANOXIC_SWITCH(4, 2) = 0.0;
  const double dsi[] = {8.0, 1.0, 2.0, 3.0};
  const double particles[] = {9.0, 2.0, 4.0, 6.0};
  for (int n = 0; n < 4; ++n) {
    s.DSI(1 + n, 2) = dsi[n];
    s.PBSI(1 + n, 2) = particles[n];
    s.FE(1 + n, 2) = particles[n];
  }

  kv::kinetics::dissolved_silica_kinetics(*run);
  kv::kinetics::particulate_silica_kinetics(*run);
  kv::kinetics::iron_kinetics(*run);

  // Growth (2e-5 x 3 + 1e-5 x 1) x 0.2 = 1.4e-5; epiphyton 4e-6 x 10 x 0.1.
  // Release 0.2 x 1e-5 in layer 3; sediment 4e-6 x 0.15.
  const double settling[] = {-3e-5 * 1.0 * 0.5, (3e-5 * 1.0 - 1e-5 * 2.0) * 0.5, (1e-5 * 2.0 - 1e-5 * 3.0) * 0.5};
  // Particles: -1e-5 x 2 x 20 / 30; (2 - 0) x 1e-5 / 2; (0 - 6) x 1e-5 / 2.
  const double particle_settling[] = {-1e-5 * 2.0 * 20.0 / 30.0, 1e-5, -3e-5};
  for (int n = 0; n < 3; ++n) {
    const int k = 2 + n;
    SCOPED_TRACE(k);
    const double release = k == 3 ? 2e-6 : 0.0;
    EXPECT_NEAR(s.DSI_ALGAL_GROWTH_FLUX(k, 2), 1.4e-5, 1e-19);
    EXPECT_NEAR(s.DSI_EPIPHYTON_GROWTH_FLUX(k, 2), 4e-6, 1e-20);
    EXPECT_NEAR(s.DSI_PBSI_DECAY_FLUX(k, 2), 1e-6 * particles[n + 1], 1e-21);
    EXPECT_NEAR(s.DSI_SEDIMENT_DECAY_FLUX(k, 2), 6e-7, 1e-21);
    EXPECT_NEAR(s.DSI_SOD_RELEASE_FLUX(k, 2), release, 1e-21);
    EXPECT_NEAR(s.DSI_NET_SETTLING_FLUX(k, 2), settling[n], 1e-20);
    EXPECT_NEAR(s.DSI_SS(k, 2), 1e-6 * particles[n + 1] + 6e-7 + release + settling[n] - 1.4e-5 - 4e-6, 1e-19);
    // Mortality (1e-6 x 3 + 1e-6 x 1) x 0.2.
    EXPECT_NEAR(s.PBSI_ALGAL_MORTALITY_FLUX(k, 2), 8e-7, 1e-21);
    EXPECT_NEAR(s.PBSI_DECAY_FLUX(k, 2), 1e-6 * particles[n + 1], 1e-21);
    EXPECT_NEAR(s.PBSI_NET_SETTLING_FLUX(k, 2), particle_settling[n], 1e-20);
    EXPECT_NEAR(s.PBSI_SS(k, 2), 8e-7 - 1e-6 * particles[n + 1] + particle_settling[n], 1e-19);
    EXPECT_NEAR(s.FE_NET_SETTLING_FLUX(k, 2), particle_settling[n], 1e-20);
    EXPECT_NEAR(s.FE_SEDIMENT_RELEASE_FLUX(k, 2), k == 3 ? 3e-6 : 0.0, 1e-21);
    EXPECT_NEAR(s.FE_SS(k, 2), particle_settling[n] + (k == 3 ? 3e-6 : 0.0), 1e-19);
  }
  EXPECT_EQ(s.FE_SS(5, 2), kUntouched);
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

}  // namespace
