// Source and sink terms of the organic-matter pools and the CBOD groups on a
// prepared column, the decays, transfers and biomass rates set by hand: the
// split of algal mortality between the dissolved and particulate pools as a
// table of its particulate share, the transfers that cancel in the sum of
// the pools, the settling of the particulate pools, and CBOD decay.
#include <gtest/gtest.h>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"

namespace {

constexpr double kUntouched = -7.0;

class OrganicMatterKinetics : public ::testing::TestWithParam<double> {};

// Segment 2, layers 2 (surface) to 4. Algal group 1: mortality 2e-6 /s,
// excretion 1e-6 /s, 4 g/m^3, its particulate share f the parameter; group
// 2: 1e-6 and 0 /s, 2 g/m^3, share 0.5. Epiphyton: 3e-6 and 2e-6 /s, 5 g/m^3,
// share 0.6. Organic matter settles at 2e-5 m/s.
TEST_P(OrganicMatterKinetics, TermsAgainstHandValues) {
  const double f = GetParam();
  auto run = kvtest::kinetics_grid({.layers = 6, .algal_groups = 2, .epiphyton_groups = 1});
  kv::ModelState& s = run->state;
  s.KINETIC_FLUX.fill(kUntouched);
  s.CONSTITUENT_SS.fill(kUntouched);
  s.ALGAE_MORTALITY_POM_FRACTION(1) = f;
  s.ALGAE_MORTALITY_POM_FRACTION(2) = 0.5;
  s.ALGAL_CELL_MORTALITY_RATE.plane(1).fill(2e-6);
  s.ALGAL_CELL_EXCRETION_RATE.plane(1).fill(1e-6);
  s.ALGAE.plane(1).fill(4.0);
  s.ALGAL_CELL_MORTALITY_RATE.plane(2).fill(1e-6);
  s.ALGAL_CELL_EXCRETION_RATE.plane(2).fill(0.0);
  s.ALGAE.plane(2).fill(2.0);
  s.EPIPHYTON_MORTALITY_POM_FRACTION(1) = 0.6;
  s.EPIPHYTON_CELL_MORTALITY_RATE.fill(3e-6);
  s.EPIPHYTON_CELL_EXCRETION_RATE.fill(2e-6);
  s.EPIPHYTON_CONC.fill(5.0);
  s.LDOM_DECAY_FLUX.fill(1e-6);
  s.LDOM_TO_RDOM_DECAY_FLUX.fill(5e-7);
  s.RDOM_DECAY_FLUX.fill(2e-7);
  s.LPOM_DECAY_FLUX.fill(8e-7);
  s.LPOM_TO_RPOM_DECAY_FLUX.fill(4e-7);
  s.RPOM_DECAY_FLUX.fill(1e-7);
  s.POM_SETTLING_VELOCITY(1) = 2e-5;
  const double lpom[] = {1.0, 2.0, 3.0};
  const double rpom[] = {4.0, 4.0, 2.0};
  for (int n = 0; n < 3; ++n) s.LPOM(2 + n, 2) = lpom[n], s.RPOM(2 + n, 2) = rpom[n];

  kv::kinetics::labile_dom_kinetics(*run);
  kv::kinetics::refractory_dom_kinetics(*run);
  kv::kinetics::labile_pom_kinetics(*run);
  kv::kinetics::refractory_pom_kinetics(*run);

  // LDOM from algae: ((1 - f) 2e-6 + 1e-6) x 4 + (0.5 x 1e-6) x 2; from
  // epiphyton (0.4 x 3e-6 + 2e-6) x 5. LPOM from algae: 2e-6 x 4 x f +
  // 1e-6 x 2 x 0.5.
  const double to_ldom = ((1.0 - f) * 2e-6 + 1e-6) * 4.0 + 1e-6;
  const double to_lpom = 8e-6 * f + 1e-6;
  // Settling: the surface cell loses 2e-5 C x 20 / 30; below 2e-5 (C(K-1) - C(K)) / 2.
  const double lpom_settling[] = {-2e-5 * 20.0 / 30.0, -1e-5, -1e-5};
  const double rpom_settling[] = {-2e-5 * 4.0 * 20.0 / 30.0, 0.0, 2e-5};
  for (int n = 0; n < 3; ++n) {
    const int k = 2 + n;
    SCOPED_TRACE(k);
    EXPECT_NEAR(s.LDOM_ALGAL_MORTALITY_FLUX(k, 2), to_ldom, 1e-20);
    EXPECT_NEAR(s.LDOM_EPIPHYTON_MORTALITY_FLUX(k, 2), 1.6e-5, 1e-20);
    EXPECT_NEAR(s.LDOM_SS(k, 2), to_ldom + 1.6e-5 - 1e-6 - 5e-7, 1e-19);
    EXPECT_NEAR(s.RDOM_SS(k, 2), 3e-7, 1e-21);
    EXPECT_NEAR(s.LPOM_ALGAL_PRODUCTION_FLUX(k, 2), to_lpom, 1e-20);
    EXPECT_NEAR(s.LPOM_NET_SETTLING_FLUX(k, 2), lpom_settling[n], 1e-19);
    EXPECT_NEAR(s.LPOM_SS(k, 2), to_lpom - 8e-7 - 4e-7 + lpom_settling[n], 1e-19);
    EXPECT_NEAR(s.RPOM_NET_SETTLING_FLUX(k, 2), rpom_settling[n], 1e-19);
    EXPECT_NEAR(s.RPOM_SS(k, 2), 4e-7 + rpom_settling[n] - 1e-7, 1e-19);
    // All algal mortality and excretion go to the two labile pools,
    // (2e-6 + 1e-6) x 4 + 1e-6 x 2, whatever the share.
    EXPECT_NEAR(s.LDOM_ALGAL_MORTALITY_FLUX(k, 2) + s.LPOM_ALGAL_PRODUCTION_FLUX(k, 2), 1.4e-5, 1e-19);
    // The transfers cancel in the sum of the four pools: inputs less decays
    // plus settling.
    EXPECT_NEAR(s.LDOM_SS(k, 2) + s.RDOM_SS(k, 2) + s.LPOM_SS(k, 2) + s.RPOM_SS(k, 2),
                1.4e-5 + 1.6e-5 - 1e-6 - 2e-7 - 8e-7 - 1e-7 + lpom_settling[n] + rpom_settling[n], 1e-18);
  }
  // The inputs start from 0 in the inactive layers of the branch's segments.
  for (int k : {1, 5, 6}) {
    EXPECT_EQ(s.LDOM_ALGAL_MORTALITY_FLUX(k, 2), 0.0) << k;
    EXPECT_EQ(s.LDOM_EPIPHYTON_MORTALITY_FLUX(k, 3), 0.0) << k;
    EXPECT_EQ(s.LPOM_ALGAL_PRODUCTION_FLUX(k, 4), 0.0) << k;
    EXPECT_EQ(s.LPOM_NET_SETTLING_FLUX(k, 2), kUntouched) << k;
    EXPECT_EQ(s.LDOM_SS(k, 2), kUntouched) << k;
  }
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

// Particulate share 0: all algal mortality to LDOM; 1: all to LPOM, LDOM
// gets only the excretion.
INSTANTIATE_TEST_SUITE_P(MortalityShares, OrganicMatterKinetics, ::testing::Values(0.0, 1.0, 0.3));

// A CBOD group decays at its rate and has no other term; one of rate 0 keeps
// a term of 0.
TEST(CbodKinetics, DecaysAtItsRate) {
  auto run = kvtest::kinetics_grid({.layers = 6, .cbod_groups = 2});
  kv::ModelState& s = run->state;
  s.CONSTITUENT_SS.fill(kUntouched);
  s.CBOD_DECAY_RATE.plane(1).fill(0.0);
  s.CBOD_DECAY_RATE.plane(2).fill(3e-6);
  s.CBOD.fill(5.0);
  s.CBOD(3, 2, 2) = 2.0;
  kv::kinetics::cbod_kinetics(*run, 1);
  kv::kinetics::cbod_kinetics(*run, 2);
  for (int k = 2; k <= 4; ++k) {
    EXPECT_EQ(s.CBOD_SS(k, 2, 1), 0.0) << k;
    EXPECT_NEAR(s.CBOD_SS(k, 2, 2), k == 3 ? -6e-6 : -1.5e-5, 1e-21) << k;
  }
  EXPECT_EQ(s.CBOD_SS(5, 2, 2), kUntouched);
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

}  // namespace
