// Dissolved oxygen: the source and sink of each active cell as the sum of its
// fluxes worked out by hand, the reaeration of the surface cell, a segment
// under ice, the saturation of salt water, and the single-layer basin that
// relaxes to saturation as C_n = Cs + (C_0 - Cs)(1 - K dt W / A)^n.
#include <gtest/gtest.h>

#include <cmath>

#include "kinetics/kinetics.hpp"
#include "kinetics/oxygen_carbon_state.hpp"

namespace {

using kvtest::MARKER;

// Each active cell (values of oxygen_carbon_state):
//   55 algal production  2e-5 x 3 x 1.4 + 1e-5 x 1 x 1.5 = 9.9e-5
//   56 epiphyton         4e-6 x 2 x 1.4 = 1.12e-5
//   57 algal respiration 1e-6 x 3 x 1.1 + 2e-6 x 1 x 1.0 = 5.3e-6
//   58 epiphyton resp.   1e-6 x 2 x 1.1 = 2.2e-6
//   63 CBOD              1.2 x 1e-6 x 5 = 6e-6
//   59 POM               (1e-6 + 2e-7) x 1.4 = 1.68e-6
//   60 DOM               (3e-6 + 4e-7) x 1.4 = 4.76e-6
//   61 all OM            1.68e-6 + 4.76e-6 + 6e-6 = 1.244e-5
//   62 nitrification     2e-6 x 4.57 = 9.14e-6
//   65 sediment          5e-7 x 1.4 = 7e-7
//   66 SOD               3e-6 where oxygen is present (layers 2, 3), 0 in layer 4
// DO_SS = 9.9e-5 + 1.12e-5 - 5.3e-6 - 2.2e-6 - 1.244e-5 - 9.14e-6 - 3e-6 - 7e-7
//       = 7.742e-5 (8.042e-5 in layer 4).
// Surface reaeration: Cs = 9.0953418 x 0.9 = 8.1858076 g/m^3 at 20 deg C;
// (8.1858076 - 6) x 5e-5 x 20 / 30 = 7.2860253e-5.
TEST(DissolvedOxygenKinetics, SumsOfTheFluxesAndReaerationOfEachCell) {
  auto run = kvtest::oxygen_carbon_state();
  kv::ModelState& s = run->state;
  s.ICE_COVERED(4) = true;
  s.REAERATION_RATE(4) = 3e-5;
  s.REAERATION_RATE(5) = 3e-5;

  kv::kinetics::dissolved_oxygen_kinetics(*run);

  const double tol = 1e-15;
  for (int i = 2; i <= 4; ++i) {
    for (int k = 2; k <= 4; ++k) {
      EXPECT_NEAR(s.DO_ALGAL_PRODUCTION_FLUX(k, i), 9.9e-5, tol);
      EXPECT_NEAR(s.DO_EPIPHYTON_PRODUCTION_FLUX(k, i), 1.12e-5, tol);
      EXPECT_NEAR(s.DO_ALGAL_RESPIRATION_FLUX(k, i), 5.3e-6, tol);
      EXPECT_NEAR(s.DO_EPIPHYTON_RESPIRATION_FLUX(k, i), 2.2e-6, tol);
      EXPECT_NEAR(s.DO_CBOD_UPTAKE_FLUX(k, i), 6e-6, tol);
      EXPECT_NEAR(s.DO_POM_DECAY_FLUX(k, i), 1.68e-6, tol);
      EXPECT_NEAR(s.DO_DOM_DECAY_FLUX(k, i), 4.76e-6, tol);
      EXPECT_NEAR(s.DO_OM_DECAY_FLUX(k, i), 1.244e-5, tol);
      EXPECT_NEAR(s.DO_NITRIFICATION_FLUX(k, i), 9.14e-6, tol);
      EXPECT_NEAR(s.DO_SEDIMENT_UPTAKE_FLUX(k, i), 7e-7, tol);
      EXPECT_NEAR(s.DO_SOD_UPTAKE_FLUX(k, i), k == 4 ? 0.0 : 3e-6, tol);
    }
    EXPECT_NEAR(s.DO_SS(3, i), 7.742e-5, tol) << i;
    EXPECT_NEAR(s.DO_SS(4, i), 8.042e-5, tol) << i;
    // The group sums start from 0 over the whole column; the others keep
    // what they held outside the active cells.
    for (int k : {1, 5, 6}) {
      EXPECT_EQ(s.DO_ALGAL_PRODUCTION_FLUX(k, i), 0.0);
      EXPECT_EQ(s.DO_CBOD_UPTAKE_FLUX(k, i), 0.0);
      EXPECT_EQ(s.DO_EPIPHYTON_RESPIRATION_FLUX(k, i), 0.0);
      EXPECT_EQ(s.DO_NITRIFICATION_FLUX(k, i), MARKER);
      EXPECT_EQ(s.DO_SS(k, i), MARKER);
    }
  }
  // Open water: the surface gains the reaeration.
  for (int i : {2, 3}) {
    EXPECT_NEAR(s.REAERATION_RATE(i), 5e-5, 1e-18);
    EXPECT_NEAR(s.DO_REAERATION_FLUX(2, i), 7.2860253e-5, 1e-12);
    EXPECT_NEAR(s.DO_SS(2, i), 7.742e-5 + 7.2860253e-5, 1e-12);
  }
  // Under ice: no exchange, the velocity and flux 64 as they were.
  EXPECT_NEAR(s.DO_SS(2, 4), 7.742e-5, tol);
  EXPECT_EQ(s.DO_REAERATION_FLUX(2, 4), MARKER);
  EXPECT_EQ(s.REAERATION_RATE(4), 3e-5);
  EXPECT_NEAR(s.DO_SATURATION, 8.1858076, 1e-7);
  // Outside the branch nothing changes.
  EXPECT_EQ(s.DO_SS(2, 5), MARKER);
  EXPECT_EQ(s.DO_ALGAL_PRODUCTION_FLUX(2, 5), MARKER);
  EXPECT_EQ(s.REAERATION_RATE(5), 3e-5);
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

// Salt water: the saturation at the surface salinity. At 20 deg C and 35 ppt
// the standard table gives 7.40 g/m^3 (interpolated between chlorinities 15
// and 20: 7.749 - 4.37 / 5 x 0.403); times the barometric factor 0.9.
TEST(DissolvedOxygenKinetics, SaturationOfSaltWaterAtTheSurfaceSalinity) {
  auto run = kvtest::oxygen_carbon_state();
  kv::ModelState& s = run->state;
  s.SALT_WATER(1) = true;
  s.DISSOLVED_SOLIDS.fill(35.0);
  kv::kinetics::dissolved_oxygen_kinetics(*run);
  EXPECT_NEAR(s.DO_SATURATION, 7.40 * 0.9, 0.01);
}

// One active layer per column, every other oxygen term 0: the surface cell
// 1.5 m thick (area 30 m^2) under a width of 20 m, K = 5e-5 m/s, dt = 100 s.
// Each step C += dt x DO_SS, as the transport adds the kinetic source of a
// closed cell, so C_n = Cs + (C_0 - Cs)(1 - K dt W / A)^n with
// K dt W / A = 5e-5 x 100 x 20 / 30 = 1/300 and Cs = 9.0953418 g/m^3.
TEST(DissolvedOxygenKinetics, SingleLayerBasinRelaxesToSaturation) {
  auto run = kvtest::kinetics_grid({.layers = 4});
  kv::ModelState& s = run->state;
  for (int i = 1; i <= s.SEGMENT_COUNT; ++i) s.BOTTOM_LAYER(i) = 2;
  s.ALTITUDE_PRESSURE_FACTOR = 1.0;
  s.REAERATION_WATERBODY_TYPE(1) = "    LAKE";
  s.REAERATION_EQUATION(1) = 1;
  s.WIND_SPEED_10M.fill(5.0);
  s.T2.fill(20.0);
  s.DO.fill(2.0);
  const double cs = 9.0953418;
  const double r = 1.0 - 1.0 / 300.0;
  for (int n = 1; n <= 600; ++n) {
    kv::kinetics::dissolved_oxygen_kinetics(*run);
    for (int i = 2; i <= 4; ++i) s.DO(2, i) += s.DLT * s.DO_SS(2, i);
    if (n % 150 == 0) {
      const double want = cs + (2.0 - cs) * std::pow(r, n);
      for (int i = 2; i <= 4; ++i) EXPECT_NEAR(s.DO(2, i), want, 1e-6) << "step " << n;
    }
  }
}

}  // namespace
