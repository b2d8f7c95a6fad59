// Temperature multipliers of the kinetic rates, per active cell of the current
// branch, from the new cell temperature T2 (deg C): logistic limbs through two
// given points. A rising limb through (T1, K1) and (T2, K2) is
//   K1 e / (1 + K1 e - K1),  e = exp(gamma1 (T - T1)),
//   gamma1 = ln(K2 (1 - K1) / (K1 (1 - K2))) / (T2 - T1),
// tending to 0 far below T1 and to 1 far above T2; a falling limb through
// (T3, K3) and (T4, K4) is
//   K4 e / (1 + K4 e - K4),  e = exp(gamma2 (T4 - T)),
//   gamma2 = ln(K3 (1 - K4) / (K4 (1 - K3))) / (T4 - T3),
// tending to 1 far below T3 and to 0 far above T4. The control input refuses
// fractions outside (0, 1) and limbs whose two temperatures are equal. The
// organic-matter, sediment, nitrification and denitrification multipliers are
// single rising limbs with the coefficients of the waterbody; each algal and
// epiphyton group has its rising limb, its falling limb and their product.
// A limb with the very same coefficients as a waterbody limb takes that
// limb's multipliers rather than forming them again; a limb far enough up
// its curve is exactly 1 and forms no exponential.
// Writes only the multiplier arrays of the family (dimensionless, 0 to 1).
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

namespace {

// Far up its curve a limb is exactly 1: once K1 e is 2^54 or more (doubles
// there lie 4 or more apart), 1 + K1 e rounds to K1 e, taking K1 (0 < K1 < 1)
// away leaves it, and K1 e over itself is 1. From ln(2^54 / K1) + 1 (the 1 a
// margin the exponential's rounding cannot cross) up to an exponent well
// short of its overflow, a limb takes that 1 without forming the exponential.
constexpr real TWO_TO_THE_54 = 18014398509481984.0;
constexpr real LARGEST_EXPONENT_OF_ONE = 700.0;

// A limb as a function of the temperature. A falling limb is the rising limb
// of the mirrored temperature -T through (-T4, K4) and (-T3, K3): its gamma
// is gamma2 and its exponent gamma2 ((-T) - (-T4)) = gamma2 (T4 - T), the
// same numbers as the falling formula. A cold cell's falling limb and a warm
// cell's rising limb are 1.
struct Limb {
  real t1, k1, gamma, sign;
  real exponent_of_one;  // the least exponent whose multiplier is exactly 1
  static Limb rising(real t_low, real t_high, real k_low, real k_high) {
    const real gamma = std::log(k_high * (1.0 - k_low) / (k_low * (1.0 - k_high))) / (t_high - t_low);
    const real one = k_low > 0.0 && k_low < 1.0 ? std::log(TWO_TO_THE_54 / k_low) + 1.0
                                                : std::numeric_limits<real>::infinity();
    return {t_low, k_low, gamma, 1.0, one};
  }
  static Limb falling(real t_low, real t_high, real k_low, real k_high) {
    Limb mirrored = rising(-t_high, -t_low, k_high, k_low);
    mirrored.sign = -1.0;
    return mirrored;
  }
  real operator()(real t) const {
    const real x = gamma * (sign * t - t1);
    if (x >= exponent_of_one && x <= LARGEST_EXPONENT_OF_ONE) return 1.0;
    const real e = std::exp(x);
    return k1 * e / (1.0 + k1 * e - k1);
  }
};

// Whether two limbs have the very same coefficients, and so give the very
// same multiplier at every temperature.
bool same_limb(const Limb& a, const Limb& b) {
  auto bits = [](real v) { return std::bit_cast<std::uint64_t>(v); };
  return bits(a.t1) == bits(b.t1) && bits(a.k1) == bits(b.k1) && bits(a.gamma) == bits(b.gamma) &&
         bits(a.sign) == bits(b.sign);
}

// A limb and the array of its multipliers.
struct LimbArray {
  Limb limb;
  ArrayRef<real, 2> multiplier;
};

// The multipliers of the waterbody limbs: nitrification, denitrification,
// organic matter and sediment.
constexpr int WATERBODY_LIMBS = 4;

// The array of the first waterbody limb before `end` with the same
// coefficients as `limb`, or nullptr.
const ArrayRef<real, 2>* earlier_same_limb(const LimbArray* waterbody, int end, const Limb& limb) {
  for (int n = 0; n < end; ++n)
    if (same_limb(waterbody[n].limb, limb)) return &waterbody[n].multiplier;
  return nullptr;
}

// The multipliers of `limb` over the active cells of column i, from layer kt
// down to kb, into `out`: those of `same` (a limb with the same coefficients,
// already computed there) when given.
void limb_column(const ArrayRef<real, 2>& t2, Index i, Index kt, Index kb, const Limb& limb,
                 const ArrayRef<real, 2>& out, const ArrayRef<real, 2>* same) {
  if (same != nullptr) {
    for (Index k = kt; k <= kb; ++k) out(k, i) = (*same)(k, i);
  } else {
    for (Index k = kt; k <= kb; ++k) out(k, i) = limb(t2(k, i));
  }
}

// One group's rising limb, falling limb and their product over the active
// cells of every column of the current branch, each limb taken from an equal
// waterbody limb where there is one.
void group_limbs(const ModelState& s, const LimbArray* waterbody, const LimbArray& rise, const LimbArray& fall,
                 const ArrayRef<real, 2>& product) {
  const ArrayRef<real, 2>* same_rise = earlier_same_limb(waterbody, WATERBODY_LIMBS, rise.limb);
  const ArrayRef<real, 2>* same_fall = earlier_same_limb(waterbody, WATERBODY_LIMBS, fall.limb);
  const Index kt = s.SURFACE_LAYER;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    const Index kb = s.BOTTOM_LAYER(i);
    limb_column(s.T2, i, kt, kb, rise.limb, rise.multiplier, same_rise);
    limb_column(s.T2, i, kt, kb, fall.limb, fall.multiplier, same_fall);
    for (Index k = kt; k <= kb; ++k) product(k, i) = rise.multiplier(k, i) * fall.multiplier(k, i);
  }
}

}  // namespace

void temperature_rate_multipliers(Run& run) {
  ModelState& s = run.state;
  KineticsFamily& f = family(run);
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const LimbArray waterbody[WATERBODY_LIMBS] = {
      {Limb::rising(s.NH4_TEMPERATURE_LOW(jw), s.NH4_TEMPERATURE_HIGH(jw), s.NH4_TEMPERATURE_LOW_FRACTION(jw),
                    s.NH4_TEMPERATURE_HIGH_FRACTION(jw)),
       f.NH4_TEMPERATURE_MULTIPLIER},
      {Limb::rising(s.NO3_TEMPERATURE_LOW(jw), s.NO3_TEMPERATURE_HIGH(jw), s.NO3_TEMPERATURE_LOW_FRACTION(jw),
                    s.NO3_TEMPERATURE_HIGH_FRACTION(jw)),
       f.NO3_TEMPERATURE_MULTIPLIER},
      {Limb::rising(s.OM_TEMPERATURE_LOW(jw), s.OM_TEMPERATURE_HIGH(jw), s.OM_TEMPERATURE_LOW_FRACTION(jw),
                    s.OM_TEMPERATURE_HIGH_FRACTION(jw)),
       f.OM_TEMPERATURE_MULTIPLIER},
      {Limb::rising(s.SEDIMENT_TEMPERATURE_LOW(jw), s.SEDIMENT_TEMPERATURE_HIGH(jw),
                    s.SEDIMENT_TEMPERATURE_LOW_FRACTION(jw), s.SEDIMENT_TEMPERATURE_HIGH_FRACTION(jw)),
       f.SEDIMENT_TEMPERATURE_MULTIPLIER}};
  const ArrayRef<real, 2>* same[WATERBODY_LIMBS];
  for (int n = 0; n < WATERBODY_LIMBS; ++n) same[n] = earlier_same_limb(waterbody, n, waterbody[n].limb);

  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    const Index kb = s.BOTTOM_LAYER(i);
    for (int n = 0; n < WATERBODY_LIMBS; ++n)
      limb_column(s.T2, i, kt, kb, waterbody[n].limb, waterbody[n].multiplier, same[n]);
  }
  for (Index ja = 1; ja <= s.ALGAL_GROUP_COUNT; ++ja)
    group_limbs(s, waterbody,
                {Limb::rising(s.ALGAE_TEMPERATURE_RISE_LOW(ja), s.ALGAE_TEMPERATURE_RISE_HIGH(ja),
                              s.ALGAE_TEMPERATURE_RISE_LOW_FRACTION(ja), s.ALGAE_TEMPERATURE_RISE_HIGH_FRACTION(ja)),
                 f.ALGAL_RISING_LIMB_MULTIPLIER.plane(ja)},
                {Limb::falling(s.ALGAE_TEMPERATURE_FALL_LOW(ja), s.ALGAE_TEMPERATURE_FALL_HIGH(ja),
                               s.ALGAE_TEMPERATURE_FALL_LOW_FRACTION(ja), s.ALGAE_TEMPERATURE_FALL_HIGH_FRACTION(ja)),
                 f.ALGAL_FALLING_LIMB_MULTIPLIER.plane(ja)},
                f.ALGAL_TEMPERATURE_MULTIPLIER.plane(ja));
  for (Index je = 1; je <= s.EPIPHYTON_GROUP_COUNT; ++je)
    group_limbs(
        s, waterbody,
        {Limb::rising(s.EPIPHYTON_TEMPERATURE_RISE_LOW(je), s.EPIPHYTON_TEMPERATURE_RISE_HIGH(je),
                      s.EPIPHYTON_TEMPERATURE_RISE_LOW_FRACTION(je), s.EPIPHYTON_TEMPERATURE_RISE_HIGH_FRACTION(je)),
         f.EPIPHYTON_RISING_LIMB_MULTIPLIER.plane(je)},
        {Limb::falling(s.EPIPHYTON_TEMPERATURE_FALL_LOW(je), s.EPIPHYTON_TEMPERATURE_FALL_HIGH(je),
                       s.EPIPHYTON_TEMPERATURE_FALL_LOW_FRACTION(je), s.EPIPHYTON_TEMPERATURE_FALL_HIGH_FRACTION(je)),
         f.EPIPHYTON_FALLING_LIMB_MULTIPLIER.plane(je)},
        f.EPIPHYTON_TEMPERATURE_MULTIPLIER.plane(je));
  leave_segment_counter(s);
}

}  // namespace kv::kinetics
