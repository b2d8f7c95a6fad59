// Temperature multipliers: the rising and falling limbs at the points the
// method gives, each multiplier with its own coefficients, the group product,
// and the cells outside the active range left as they were.
#include <gtest/gtest.h>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"

namespace {

using kv::kinetics::family;
using kv::kinetics::KineticsFamily;

constexpr double kUntouched = -7.0;

// Four distinct limbs through two points each (T1, T2, K1, K2), so that a
// multiplier given another's coefficients shows:
//   nitrification (5, 25, 0.1, 0.98): 0.1 at 5, 0.7 at 15 (e = 21), 0.98 at
//     25 and K1 e / (1 + K1 e - K1) = 0.021822 / 0.921822 = 0.02367 at 0;
//   denitrification (0, 10, 0.1, 0.9): gamma = ln 81 / 10, so e = 9^(T/5):
//     0.1 at 0, 0.9 / 1.8 = 0.5 at 5, 72.9 / 73.8 = 81/82 at 15;
//   organic matter (4, 25, 0.25, 0.25): gamma = 0, 0.25 everywhere;
//   sediment (10, 20, 0.2, 0.8): gamma = ln 16 / 10, e = 4^((T - 10)/5):
//     0.0125 / 0.8125 = 1/65 at 0, 0.05 / 0.85 = 1/17 at 5, 0.5 at 15,
//     12.8 / 13.6 = 16/17 at 25.
// Algae: rising as nitrification, falling (30, 35, 0.99, 0.1), gamma2 =
// ln 891 / 5: 0.99 at 30, 0.1 at 35, and e = sqrt(891) = 29.85 at 32.5 gives
// 2.985 / 3.885 = 0.76834. At 20 the rising limb is 0.91448 (e = 441^0.75)
// and the falling one 1 - 1.3e-8, so the product is 0.91448. Epiphyton:
// rising as denitrification, falling as the algae.
struct Cell {
  double t;
  double nitrification, denitrification, organic, sediment;
};

void set_coefficients(kv::ModelState& s) {
  s.NH4_TEMPERATURE_LOW(1) = 5.0, s.NH4_TEMPERATURE_HIGH(1) = 25.0;
  s.NH4_TEMPERATURE_LOW_FRACTION(1) = 0.1, s.NH4_TEMPERATURE_HIGH_FRACTION(1) = 0.98;
  s.NO3_TEMPERATURE_LOW(1) = 0.0, s.NO3_TEMPERATURE_HIGH(1) = 10.0;
  s.NO3_TEMPERATURE_LOW_FRACTION(1) = 0.1, s.NO3_TEMPERATURE_HIGH_FRACTION(1) = 0.9;
  s.OM_TEMPERATURE_LOW(1) = 4.0, s.OM_TEMPERATURE_HIGH(1) = 25.0;
  s.OM_TEMPERATURE_LOW_FRACTION(1) = 0.25, s.OM_TEMPERATURE_HIGH_FRACTION(1) = 0.25;
  s.SEDIMENT_TEMPERATURE_LOW(1) = 10.0, s.SEDIMENT_TEMPERATURE_HIGH(1) = 20.0;
  s.SEDIMENT_TEMPERATURE_LOW_FRACTION(1) = 0.2, s.SEDIMENT_TEMPERATURE_HIGH_FRACTION(1) = 0.8;
  if (s.ALGAL_GROUP_COUNT == 0) return;
  kvtest::example_algal_limbs(s, 1);
  s.EPIPHYTON_TEMPERATURE_RISE_LOW(1) = 0.0, s.EPIPHYTON_TEMPERATURE_RISE_HIGH(1) = 10.0;
  s.EPIPHYTON_TEMPERATURE_RISE_LOW_FRACTION(1) = 0.1, s.EPIPHYTON_TEMPERATURE_RISE_HIGH_FRACTION(1) = 0.9;
  s.EPIPHYTON_TEMPERATURE_FALL_LOW(1) = 30.0, s.EPIPHYTON_TEMPERATURE_FALL_HIGH(1) = 35.0;
  s.EPIPHYTON_TEMPERATURE_FALL_LOW_FRACTION(1) = 0.99, s.EPIPHYTON_TEMPERATURE_FALL_HIGH_FRACTION(1) = 0.1;
}

// Every array of the family that the entry writes, filled with a mark.
void mark_all(KineticsFamily& f) {
  for (auto* a : {&f.OM_TEMPERATURE_MULTIPLIER, &f.SEDIMENT_TEMPERATURE_MULTIPLIER, &f.NH4_TEMPERATURE_MULTIPLIER,
                  &f.NO3_TEMPERATURE_MULTIPLIER})
    a->fill(kUntouched);
  for (auto* a :
       {&f.ALGAL_TEMPERATURE_MULTIPLIER, &f.ALGAL_RISING_LIMB_MULTIPLIER, &f.ALGAL_FALLING_LIMB_MULTIPLIER,
        &f.EPIPHYTON_TEMPERATURE_MULTIPLIER, &f.EPIPHYTON_RISING_LIMB_MULTIPLIER, &f.EPIPHYTON_FALLING_LIMB_MULTIPLIER})
    a->fill(kUntouched);
}

TEST(TemperatureRateMultipliers, LimbsThroughTheirPointsPerMultiplierAndGroup) {
  auto run = kvtest::kinetics_grid({.layers = 6, .algal_groups = 1, .epiphyton_groups = 1});
  kv::ModelState& s = run->state;
  KineticsFamily& f = family(*run);
  set_coefficients(s);
  mark_all(f);
  // Segment 2: layers 2-5 active; segment 3: layers 2-5; segment 4: its
  // bottom layer lies above the surface layer, so it has no active cell.
  s.BOTTOM_LAYER(2) = 5;
  s.BOTTOM_LAYER(3) = 5;
  s.BOTTOM_LAYER(4) = 1;
  s.T2.fill(15.0);
  const Cell single[] = {
      {0.0, 0.02367, 0.1, 0.25, 1.0 / 65.0},
      {5.0, 0.1, 0.5, 0.25, 1.0 / 17.0},
      {15.0, 0.7, 81.0 / 82.0, 0.25, 0.5},
      {25.0, 0.98, 59049.0 / 59058.0, 0.25, 16.0 / 17.0},
  };
  for (int n = 0; n < 4; ++n) s.T2(2 + n, 2) = single[n].t;
  const double group_t[] = {20.0, 30.0, 32.5, 35.0};
  for (int n = 0; n < 4; ++n) s.T2(2 + n, 3) = group_t[n];

  kv::kinetics::temperature_rate_multipliers(*run);

  for (int n = 0; n < 4; ++n) {
    const Cell& c = single[n];
    const int k = 2 + n;
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(f.NH4_TEMPERATURE_MULTIPLIER(k, 2), c.nitrification, 5e-6);
    EXPECT_NEAR(f.NO3_TEMPERATURE_MULTIPLIER(k, 2), c.denitrification, 1e-12);
    EXPECT_NEAR(f.OM_TEMPERATURE_MULTIPLIER(k, 2), c.organic, 1e-12);
    EXPECT_NEAR(f.SEDIMENT_TEMPERATURE_MULTIPLIER(k, 2), c.sediment, 1e-12);
    // The group rising limbs follow their own coefficients.
    EXPECT_NEAR(f.ALGAL_RISING_LIMB_MULTIPLIER(k, 2, 1), c.nitrification, 5e-6);
    EXPECT_NEAR(f.EPIPHYTON_RISING_LIMB_MULTIPLIER(k, 2, 1), c.denitrification, 1e-12);
  }
  // Falling limb at 30, 32.5 and 35; the product at 20.
  EXPECT_NEAR(f.ALGAL_TEMPERATURE_MULTIPLIER(2, 3, 1), 0.91448, 5e-6);
  const double falling[] = {0.99, 0.76834, 0.1};
  for (int n = 0; n < 3; ++n) {
    EXPECT_NEAR(f.ALGAL_FALLING_LIMB_MULTIPLIER(3 + n, 3, 1), falling[n], 5e-6) << group_t[n + 1];
    EXPECT_NEAR(f.EPIPHYTON_FALLING_LIMB_MULTIPLIER(3 + n, 3, 1), falling[n], 5e-6) << group_t[n + 1];
  }
  // At 35 the epiphyton rising limb is K1 e / (1 + K1 e - K1) with e = 9^7 =
  // 4782969, and the product takes the falling limb's 0.1 times it.
  EXPECT_NEAR(f.EPIPHYTON_TEMPERATURE_MULTIPLIER(5, 3, 1), 0.1 * 478296.9 / 478297.8, 1e-12);

  // Above the surface, below the bottom and in the column without active
  // cells nothing is written.
  for (int i = 2; i <= 4; ++i) {
    EXPECT_EQ(f.NH4_TEMPERATURE_MULTIPLIER(1, i), kUntouched) << i;
    EXPECT_EQ(f.ALGAL_TEMPERATURE_MULTIPLIER(6, i, 1), kUntouched) << i;
    EXPECT_EQ(f.EPIPHYTON_FALLING_LIMB_MULTIPLIER(6, i, 1), kUntouched) << i;
  }
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(f.SEDIMENT_TEMPERATURE_MULTIPLIER(k, 4), kUntouched) << k;
  // Segments outside the branch.
  EXPECT_EQ(f.OM_TEMPERATURE_MULTIPLIER(3, 1), kUntouched);
  EXPECT_EQ(f.OM_TEMPERATURE_MULTIPLIER(3, 5), kUntouched);
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

// Far up its curve a limb is exactly 1, and just short of there not quite.
// The algal falling limb (30, 35, 0.99, 0.1) has e = 891^((35 - T) / 5): at
// 0 deg C, K4 e = 0.1 x 891^7 = 4.5e19, beyond 2^54 = 1.8e16, so
// 1 + K4 e - K4 rounds to K4 e and the quotient is 1; at 10 deg C,
// K4 e = 0.1 x 891^5 = 5.6155e13 and the limb is 1 - 0.9 / (K4 e + 0.9) =
// 1 - 1.6027e-14, to a few spacings (1.1e-16) of the doubles below 1. The
// denitrification limb (0, 10, 0.1, 0.9) rises with e = 9^(T / 5): 1 at
// 100 deg C (K1 e = 1.2e18), 1 - 0.9 / (0.1 x 9^12 + 0.9) = 1 - 3.1866e-11
// at 60.
TEST(TemperatureRateMultipliers, FarUpItsCurveALimbIsExactlyOne) {
  auto run = kvtest::kinetics_grid({.layers = 6, .algal_groups = 1, .epiphyton_groups = 1});
  kv::ModelState& s = run->state;
  KineticsFamily& f = family(*run);
  set_coefficients(s);
  s.BOTTOM_LAYER(2) = 3;
  s.T2.fill(15.0);
  s.T2(2, 2) = 0.0, s.T2(3, 2) = 10.0;
  s.T2(2, 3) = 100.0, s.T2(3, 3) = 60.0;
  kv::kinetics::temperature_rate_multipliers(*run);
  EXPECT_EQ(f.ALGAL_FALLING_LIMB_MULTIPLIER(2, 2, 1), 1.0);
  EXPECT_EQ(f.EPIPHYTON_FALLING_LIMB_MULTIPLIER(2, 2, 1), 1.0);
  EXPECT_NEAR(1.0 - f.ALGAL_FALLING_LIMB_MULTIPLIER(3, 2, 1), 1.6027e-14, 3e-16);
  EXPECT_EQ(f.NO3_TEMPERATURE_MULTIPLIER(2, 3), 1.0);
  EXPECT_EQ(f.EPIPHYTON_RISING_LIMB_MULTIPLIER(2, 3, 1), 1.0);
  EXPECT_NEAR(1.0 - f.NO3_TEMPERATURE_MULTIPLIER(3, 3), 3.1866e-11, 1e-14);
  // The product of a limb of 1 is the other limb.
  EXPECT_EQ(f.ALGAL_TEMPERATURE_MULTIPLIER(2, 2, 1), f.ALGAL_RISING_LIMB_MULTIPLIER(2, 2, 1));
}

// Without groups the group arrays have no plane and only the four single
// multipliers are written.
TEST(TemperatureRateMultipliers, WithoutGroupsOnlyTheSingleLimbs) {
  auto run = kvtest::kinetics_grid({.layers = 5});
  kv::ModelState& s = run->state;
  KineticsFamily& f = family(*run);
  set_coefficients(s);
  EXPECT_EQ(f.ALGAL_TEMPERATURE_MULTIPLIER.extent(2), 0);
  EXPECT_EQ(f.EPIPHYTON_RISING_LIMB_MULTIPLIER.extent(2), 0);
  s.T2.fill(15.0);
  kv::kinetics::temperature_rate_multipliers(*run);
  EXPECT_NEAR(f.NH4_TEMPERATURE_MULTIPLIER(3, 3), 0.7, 1e-12);
  EXPECT_NEAR(f.SEDIMENT_TEMPERATURE_MULTIPLIER(4, 2), 0.5, 1e-12);
}

}  // namespace
