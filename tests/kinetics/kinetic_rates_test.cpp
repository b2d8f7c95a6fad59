// Kinetic process rates on prepared columns: the oxygen switches at their
// limits with the decay fluxes they gate, the sediment oxygen demand spread
// over the bed, the phosphate partition and the settling of sorbed
// phosphate, and the algal limits and rates, the light limit with no
// extinction included. The temperature multipliers are set to constants.
#include <gtest/gtest.h>

#include <cmath>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"

namespace {

using kv::kinetics::family;
using kv::kinetics::KineticsFamily;

constexpr double kUntouched = -7.0;

// Multipliers: nitrification 0.5, denitrification 0.25, organic matter 0.4,
// sediment 0.8; algae rising 0.5, falling 0.8, product 0.4.
void constant_multipliers(KineticsFamily& f) {
  f.NH4_TEMPERATURE_MULTIPLIER.fill(0.5);
  f.NO3_TEMPERATURE_MULTIPLIER.fill(0.25);
  f.OM_TEMPERATURE_MULTIPLIER.fill(0.4);
  f.SEDIMENT_TEMPERATURE_MULTIPLIER.fill(0.8);
  f.ALGAL_RISING_LIMB_MULTIPLIER.fill(0.5);
  f.ALGAL_FALLING_LIMB_MULTIPLIER.fill(0.8);
  f.ALGAL_TEMPERATURE_MULTIPLIER.fill(0.4);
}

struct OxygenCase {
  double oxygen;
  double aerobic, anoxic, present;
};

TEST(KineticRates, OxygenSwitchesAtTheirLimitsGateTheDecays) {
  auto run = kvtest::kinetics_grid({.layers = 8, .cbod_groups = 2});
  kv::ModelState& s = run->state;
  constant_multipliers(family(*run));
  s.OXYGEN_LIMIT = 0.2;
  // At the limit both process switches are on; oxygen counts as present from 1e-10.
  const OxygenCase cases[] = {
      {0.19, 0.0, 1.0, 1.0}, {0.2, 1.0, 1.0, 1.0},   {0.21, 1.0, 0.0, 1.0},
      {0.0, 0.0, 1.0, 0.0},  {1e-10, 0.0, 1.0, 1.0}, {5e-11, 0.0, 1.0, 0.0},
  };
  s.BOTTOM_LAYER(2) = 7;
  s.DO.fill(5.0);
  for (int n = 0; n < 6; ++n) s.DO(2 + n, 2) = cases[n].oxygen;
  s.T2.fill(25.0);
  s.SEDIMENT_DECAY_RATE(1) = 1e-6, s.NITRIFICATION_RATE(1) = 2e-6, s.DENITRIFICATION_RATE(1) = 4e-6;
  s.LDOM_DECAY_RATE(1) = 1e-6, s.RDOM_DECAY_RATE(1) = 2e-6, s.LPOM_DECAY_RATE(1) = 3e-6;
  s.RPOM_DECAY_RATE(1) = 4e-6, s.LDOM_TO_RDOM_RATE(1) = 5e-6, s.LPOM_TO_RPOM_RATE(1) = 6e-6;
  s.SEDIMENT_CONC.fill(10.0);
  s.NH4.fill(3.0);
  s.NO3.fill(2.0);
  s.LDOM.fill(1.0);
  s.RDOM.fill(1.0);
  s.LPOM.fill(1.0);
  s.RPOM.fill(1.0);
  // CBOD 1: 1e-5 /s at 20 deg C, theta 1.05: 1.05^5 = 1.2762815625 at 25;
  // CBOD 2: 2e-5 /s, theta 1.
  s.CBOD_REFERENCE_DECAY_RATE(1) = 1e-5, s.CBOD_TEMPERATURE_COEFF(1) = 1.05;
  s.CBOD_REFERENCE_DECAY_RATE(2) = 2e-5, s.CBOD_TEMPERATURE_COEFF(2) = 1.0;
  s.CBOD.plane(1).fill(2.0);
  s.CBOD.plane(2).fill(3.0);

  kv::kinetics::kinetic_rates(*run);

  for (int n = 0; n < 6; ++n) {
    const OxygenCase& c = cases[n];
    const int k = 2 + n;
    SCOPED_TRACE(c.oxygen);
    EXPECT_EQ(s.AEROBIC_SWITCH(k, 2), c.aerobic);
    EXPECT_EQ(s.ANOXIC_SWITCH(k, 2), c.anoxic);
    EXPECT_EQ(s.OXYGEN_PRESENT_SWITCH(k, 2), c.present);
    // multiplier x rate x concentration x switch
    EXPECT_NEAR(s.NH4_NITRIFICATION_FLUX(k, 2), 3e-6 * c.aerobic, 1e-18);   // 0.5 x 2e-6 x 3
    EXPECT_NEAR(s.NO3_DENITRIFICATION_FLUX(k, 2), 2e-6 * c.anoxic, 1e-18);  // 0.25 x 4e-6 x 2
    EXPECT_NEAR(s.SEDIMENT_DECAY_FLUX(k, 2), 8e-6 * c.present, 1e-18);      // 0.8 x 1e-6 x 10
    EXPECT_NEAR(s.LDOM_DECAY_FLUX(k, 2), 4e-7 * c.present, 1e-18);          // 0.4 x 1e-6
    EXPECT_NEAR(s.RDOM_DECAY_FLUX(k, 2), 8e-7 * c.present, 1e-18);
    EXPECT_NEAR(s.LPOM_DECAY_FLUX(k, 2), 1.2e-6 * c.present, 1e-18);
    EXPECT_NEAR(s.RPOM_DECAY_FLUX(k, 2), 1.6e-6 * c.present, 1e-18);
    EXPECT_NEAR(s.LDOM_TO_RDOM_DECAY_FLUX(k, 2), 2e-6 * c.present, 1e-18);
    EXPECT_NEAR(s.LPOM_TO_RPOM_DECAY_FLUX(k, 2), 2.4e-6 * c.present, 1e-18);
    EXPECT_NEAR(s.CBOD_DECAY_RATE(k, 2, 1), 1.2762815625e-5 * c.present, 1e-17);
    EXPECT_NEAR(s.CBOD_DECAY_RATE(k, 2, 2), 2e-5 * c.present, 1e-17);
    // 1.2762815625e-5 x 2 + 2e-5 x 3
    EXPECT_NEAR(s.CBOD_DECAY_FLUX(k, 2), 8.552563125e-5 * c.present, 1e-17);
  }
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

// The demand per bed area D, taken by each cell over the bed width it
// exposes, sums over the column to D x S x the surface width per metre of
// segment (the widths telescope), S the sediment multiplier.
TEST(KineticRates, SedimentOxygenDemandSpreadByBedWidth) {
  auto run = kvtest::kinetics_grid({.layers = 7});
  kv::ModelState& s = run->state;
  constant_multipliers(family(*run));
  s.SOD_DECAY_FLUX.fill(kUntouched);
  // Segment 2: layers 2-5 of widths 40, 30, 20, 10 m; surface cell 1.5 m thick.
  kvtest::sloped_column(s, 2, {40.0, 30.0, 20.0, 10.0}, 60.0);
  s.SEDIMENT_OXYGEN_DEMAND(2) = 2e-5;
  // Segment 3: a single active layer marked so: all of it in the surface cell.
  s.BOTTOM_LAYER(3) = 2;
  s.SEGMENT_SKIP_FLAG(3) = true;
  s.SEDIMENT_OXYGEN_DEMAND(3) = 3e-5;
  // Segment 4: a single active layer not marked: the bottom value replaces
  // the surface one.
  s.BOTTOM_LAYER(4) = 2;
  s.CELL_AREA(2, 4) = 50.0;
  s.SEDIMENT_OXYGEN_DEMAND(4) = 4e-5;

  kv::kinetics::kinetic_rates(*run);

  // 2e-5 / 60 x 0.8 x (40 - 30); 2e-5 / 60 x 0.8 x 10; 2e-5 / 40 x 0.8 x 10; 2e-5 / 20 x 0.8 x 10
  const double want[] = {2e-5 / 60.0 * 8.0, 2e-5 / 60.0 * 8.0, 4e-6, 8e-6};
  double per_metre = s.SOD_DECAY_FLUX(2, 2) * s.SURFACE_CELL_WORK_B(2);
  for (int n = 0; n < 4; ++n) EXPECT_NEAR(s.SOD_DECAY_FLUX(2 + n, 2), want[n], 1e-18) << 2 + n;
  for (int k = 3; k <= 5; ++k) per_metre += s.SOD_DECAY_FLUX(k, 2) * s.CELL_AREA(k, 2);
  EXPECT_NEAR(per_metre, 2e-5 * 0.8 * 40.0, 1e-17);  // 6.4e-4 g/m/s
  EXPECT_EQ(s.SOD_DECAY_FLUX(6, 2), kUntouched);

  EXPECT_NEAR(s.SOD_DECAY_FLUX(2, 3), 3e-5 / 30.0 * 0.8 * 20.0, 1e-18);
  EXPECT_EQ(s.SOD_DECAY_FLUX(3, 3), kUntouched);
  EXPECT_NEAR(s.SOD_DECAY_FLUX(2, 4), 4e-5 / 50.0 * 0.8 * 20.0, 1e-18);
}

// X = 15 g/m^3 of solids (10 + 5) and 2 g/m^3 of iron with P = 0.1 m^3/g:
// Q = 1 / (1.7 + 1) = 1/2.7, sorbed on iron P Fe Q = 0.2/2.7, on solids
// P Q X = 1.5/2.7, dissolved Q. Settling of the sorbed phosphate:
// w = 3e-5 x 0.2/2.7 + (1e-5 x 0.1 x 10 + 2e-5 x 0.1 x 5) / 2.7 = 9.6296e-6 m/s,
// over the surface cell w x 20 / 30 and below w / 2, where oxygen is above
// the anoxic limit.
TEST(KineticRates, PhosphatePartitionAndSettlingOfTheSorbedPart) {
  auto run = kvtest::kinetics_grid({.layers = 6, .suspended_solids = 2});
  kv::ModelState& s = run->state;
  constant_multipliers(family(*run));
  s.TISS_SETTLING_IN_FLUX.fill(kUntouched);
  s.PO4_PARTITION_COEFFICIENT(1) = 0.1;
  s.FE_SETTLING_VELOCITY(1) = 3e-5;
  s.SUSPENDED_SOLIDS_SETTLING_VELOCITY(1) = 1e-5;
  s.SUSPENDED_SOLIDS_SETTLING_VELOCITY(2) = 2e-5;
  s.SUSPENDED_SOLIDS.plane(1).fill(10.0);
  s.SUSPENDED_SOLIDS.plane(2).fill(5.0);
  s.FE.fill(2.0);
  s.OXYGEN_LIMIT = 0.1;
  s.DO.fill(5.0);
  s.DO(4, 2) = 0.0;

  kv::kinetics::kinetic_rates(*run);

  const double w = 3e-5 * 0.2 / 2.7 + 2e-5 / 2.7;
  for (int k = 2; k <= 4; ++k) {
    EXPECT_EQ(s.INORGANIC_SUSPENDED_SOLIDS(k, 2), 15.0) << k;
    EXPECT_NEAR(s.PO4_PARTITION_FRACTION_1(k, 2), 1.5 / 2.7, 1e-15) << k;
    EXPECT_NEAR(s.PO4_PARTITION_FRACTION_2(k, 2), 0.2 / 2.7, 1e-15) << k;
  }
  EXPECT_NEAR(s.TISS_SETTLING_OUT_FLUX(2, 2), w * 20.0 / 30.0, 1e-18);
  EXPECT_NEAR(s.TISS_SETTLING_OUT_FLUX(3, 2), w / 2.0, 1e-18);
  EXPECT_EQ(s.TISS_SETTLING_OUT_FLUX(4, 2), 0.0);  // anoxic
  // What leaves a cell arrives in the one below; nothing is written into the
  // surface cell from above.
  EXPECT_EQ(s.TISS_SETTLING_IN_FLUX(3, 2), s.TISS_SETTLING_OUT_FLUX(2, 2));
  EXPECT_EQ(s.TISS_SETTLING_IN_FLUX(4, 2), s.TISS_SETTLING_OUT_FLUX(3, 2));
  EXPECT_EQ(s.TISS_SETTLING_IN_FLUX(2, 2), kUntouched);
}

// Two algal groups alike but for the settling velocity (group 1 sinks at
// 1e-5 m/s, group 2 rises at the same speed), in segment 2, layers 2-4, with
// 5, 4 and 2000 g/m^3 and 7 g/m^3 in the cell below the bottom layer; in
// segment 3 the water is fully shaded.
TEST(KineticRates, AlgalLimitsRatesAndSettling) {
  auto run = kvtest::kinetics_grid({.layers = 6, .algal_groups = 2});
  kv::ModelState& s = run->state;
  constant_multipliers(family(*run));
  // Light relative to saturation at the surface: (1 - 0.5) x 200 x 1 / 50 = 2.
  s.SURFACE_ABSORBED_SOLAR_FRACTION(1) = 0.5;
  s.SRON(1) = 200.0;
  s.SHADE(3) = 0.0;
  s.WATER_LIGHT_EXTINCTION(1) = 0.5;
  s.OXYGEN_LIMIT = 0.1;
  s.DO.fill(5.0);
  s.DO(4, 2) = 0.0;
  s.PO4.fill(0.02);
  s.NH4.fill(0.03);
  s.NO3.fill(0.01);
  s.DSI.fill(1.0);
  for (int j = 1; j <= 2; ++j) {
    s.ALGAE_SATURATING_LIGHT(j) = 50.0;
    s.ALGAE_HALF_SAT_P(j) = 0.01;  // P limit 0.02 / 0.03 = 2/3
    s.ALGAE_HALF_SAT_N(j) = 0.04;  // N limit 0.04 / 0.08 = 1/2
    s.ALGAE_HALF_SAT_SI(j) = 0.0;  // no silica limit
    s.ALGAE_GROWTH_RATE(j) = 2e-5;
    s.ALGAE_RESPIRATION_RATE(j) = 1e-6;
    s.ALGAE_EXCRETION_RATE(j) = 3e-6;
    s.ALGAE_MORTALITY_RATE(j) = 1e-6;
    s.ALGAE_N_FRACTION(j) = 0.08;
    s.ALGAE_P_FRACTION(j) = 0.005;
    const double a[] = {5.0, 4.0, 2000.0, 7.0};
    for (int n = 0; n < 4; ++n) s.ALGAE(2 + n, 2, j) = a[n];
  }
  s.ALGAE_SETTLING_VELOCITY(1) = 1e-5;
  s.ALGAE_SETTLING_VELOCITY(2) = -1e-5;

  kv::kinetics::kinetic_rates(*run);

  // Light, extinction 0.5 /m: surface cell from 2 down to 2 e^-0.75 = 0.94473
  // over its 1.5 m, e (e^-0.94473 - e^-2) / (0.5 x 1.5) = 0.91859; layer 3
  // from 0.94473 to 0.34755 over 2 m, 0.86342; layer 4 down to 0.12786, 0.47179.
  const double light[] = {0.9185909860, 0.8634211327, 0.4717908587};
  // Growth 0.4 x 2e-5 x min(light, 1/2, 2/3, 1), capped in layer 4 by the
  // nitrogen the step supplies, 0.04 / (100 x 0.08 x 2000) = 2.5e-6.
  const double growth[] = {4e-6, 4e-6, 2.5e-6};
  // Settling, sinking: -1e-5 x 5 x 20 / 30; 1e-5 x (5 - 4) / 2; 1e-5 x (4 - 2000) / 2.
  const double sinking[] = {-1e-5 * 5.0 * 20.0 / 30.0, 5e-6, -9.98e-3};
  // Rising: 1e-5 x 4 x 20 x 100 / 3000; 1e-5 x (2000 x 20 / (20 x 2) - 4 / 2);
  // 1e-5 x (7 x 20 / (20 x 2) - 2000 / 2), the cell below the bottom included.
  const double rising[] = {1e-5 * 4.0 * 20.0 * 100.0 / 3000.0, 9.98e-3, -9.965e-3};
  for (int j = 1; j <= 2; ++j)
    for (int n = 0; n < 3; ++n) {
      const int k = 2 + n;
      SCOPED_TRACE(testing::Message() << "group " << j << " layer " << k);
      EXPECT_NEAR(s.ALGAL_LIGHT_LIMIT(k, 2, j), light[n], 1e-9);
      EXPECT_NEAR(s.ALGAL_PHOSPHORUS_LIMIT(k, 2, j), 2.0 / 3.0, 1e-15);
      EXPECT_NEAR(s.ALGAL_NITROGEN_LIMIT(k, 2, j), 0.5, 1e-15);
      EXPECT_EQ(s.ALGAL_SILICA_LIMIT(k, 2, j), 1.0);
      EXPECT_NEAR(s.ALGAL_CELL_GROWTH_RATE(k, 2, j), growth[n], 1e-18);
      // Respiration 0.4 x 1e-6 where oxygen is present (not in layer 4).
      EXPECT_NEAR(s.ALGAL_CELL_RESPIRATION_RATE(k, 2, j), k == 4 ? 0.0 : 4e-7, 1e-20);
      // Mortality (0.5 - 0.8 + 1) x 1e-6; excretion (1 - light) x 3e-6 x 0.4.
      EXPECT_NEAR(s.ALGAL_CELL_MORTALITY_RATE(k, 2, j), 7e-7, 1e-20);
      EXPECT_NEAR(s.ALGAL_CELL_EXCRETION_RATE(k, 2, j), (1.0 - light[n]) * 1.2e-6, 1e-15);
      EXPECT_NEAR(s.ALGAL_CELL_SETTLING_RATE(k, 2, j), j == 1 ? sinking[n] : rising[n], 1e-15);
    }
  // Shaded: no light, so no growth and no excretion.
  for (int k = 2; k <= 4; ++k) {
    EXPECT_EQ(s.ALGAL_LIGHT_LIMIT(k, 3, 1), 0.0) << k;
    EXPECT_EQ(s.ALGAL_CELL_GROWTH_RATE(k, 3, 1), 0.0) << k;
    EXPECT_EQ(s.ALGAL_CELL_EXCRETION_RATE(k, 3, 1), 0.0) << k;
  }
}

// With no extinction (a light-extinction record of 0) the light is uniform
// and the layer average takes the value it tends to: e x 2 e^-2 = 0.73576 in
// every layer, finite, and what a very small extinction gives.
TEST(KineticRates, NoLightExtinctionTakesTheLimitOfTheLightFunction) {
  auto light_with = [](double extinction, int k) {
    auto run = kvtest::kinetics_grid({.layers = 6, .algal_groups = 1});
    kv::ModelState& s = run->state;
    constant_multipliers(family(*run));
    s.LIGHT_EXTINCTION_FILE_ON(1) = true;
    s.WATER_LIGHT_EXTINCTION(1) = extinction;
    s.SURFACE_ABSORBED_SOLAR_FRACTION(1) = 0.5;
    s.SRON(1) = 200.0;
    s.ALGAE_SATURATING_LIGHT(1) = 50.0;
    s.ALGAE.fill(3.0);
    s.ALGAE_LIGHT_EXTINCTION(1) = 0.2;  // not counted: the extinction comes from the file
    kv::kinetics::kinetic_rates(*run);
    return s.ALGAL_LIGHT_LIMIT(k, 2, 1);
  };
  for (int k = 2; k <= 4; ++k) {
    EXPECT_NEAR(light_with(0.0, k), 2.718282 * 2.0 * std::exp(-2.0), 1e-15) << k;
    EXPECT_NEAR(light_with(1e-7, k), light_with(0.0, k), 1e-6) << k;
  }
}

}  // namespace
