// pH and the carbonate forms of every active cell of the current branch
// from total inorganic carbon (g/m^3 as C), alkalinity (g/m^3 as CaCO3), the
// new temperature T2 (deg C) and the ionic strength of the dissolved solids
// (g/m^3 in fresh water; salinity, ppt, in salt water; the salt formula when
// both flags are set, the last cell's value when neither is).
// Method: the Davies-type activity coefficients of neutral, singly and
// doubly charged ions, the temperature laws of Kw, K1 and K2 corrected for
// activity, and the alkalinity balance
//   R(H) = (Kw + (H + 2 K2) H Ct K1 / (H^2 + (H + K2) K1)) / H - At - H / g1
// solved for the hydrogen-ion activity H = 10^x by a stepped search: from
// x0 = -2.1 - the stored pH (-14 without one), three passes of at most 12
// steps of 1, 0.1 and 0.01, each ending at the first step with R at most 0
// and stepping back one. The result is the last point of the 0.01 grid with
// a positive residual, within 12.21 of x0 (a root beyond gives the nearest
// end); no allocation.
// Only the sign of each residual steers the search. The activity at a step
// is first carried from the step before by the factor 10^d (within a
// relative 1e-12 of 10^x); the residual there decides the sign when it stands
// clear of zero by a billionth of the size of its terms, far more than that
// difference and the rounding can move it. Otherwise (also for an activity or
// a size of terms far from 1, where numbers lose their precision, and for a
// residual that is not a number) the residual at 10^x itself decides, as it
// always would: the steps taken are the same, without a power for most.
// Kw enters the residuals alone; they take it within a relative 1e-12 of its
// law (through exp and log, or by short series from a cell of nearly the
// same temperature), and from the law itself where they do not decide.
// Most cells keep their pH to within a few hundredths, so the signs at the
// search's points near the stored pH are taken first (at most 13 residuals);
// the residual falls as the activity rises, so these signs also give those of
// the points well below a positive or above a negative one, and the search
// then needs a residual only where neither is known: two in all for a cell
// whose pH stays on its hundredth, in place of six. Where the signs taken
// first decide every step (most cells), they give the search's result
// without its walk. The constants of up to 32 cells of a column are formed
// before their searches, so that their powers overlap.
// Writes the derived constituents PH (-), CO2, HCO3 and CO3 (g/m^3 as C) of
// the active cells and the carried ionic strength CARBONATE_IONIC_STRENGTH.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

namespace {

constexpr real MOLES_PER_GRAM_CARBON = 8.333333333333333e-5;  // mol/L per g/m^3 as C, 1/12000
constexpr real EQUIVALENTS_PER_GRAM_CACO3 = 2.0e-5;           // eq/L per g/m^3 as CaCO3, 1/50000
constexpr int SEARCH_PASSES = 3;
constexpr int STEPS_PER_PASS = 12;

// The cells of a column are taken at most this many at a time: the constants
// of all of them first, then their searches, so that the powers of several
// cells' constants are in flight together rather than each behind a search.
// The cells keep their order in both, so every value is the same.
constexpr Index CELLS_AT_A_TIME = 32;

// Ionic strength, mol/L, of fresh water from its dissolved solids (g/m^3)
// and of salt water from its salinity (ppt).
real fresh_water_ionic_strength(real dissolved_solids) { return dissolved_solids * 2.5e-5; }
real salt_water_ionic_strength(real salinity) {
  return 0.00147 + 0.019885 * salinity + 0.00038 * salinity * salinity;
}

// A carried residual decides its sign when it is larger than this fraction of
// the sum of the sizes of its terms, and the activity and that size lie
// within the range below.
constexpr real DECISIVE_FRACTION = 1.0e-9;
constexpr real CARRIED_LOWEST = 1.0e-280;
constexpr real CARRIED_HIGHEST = 1.0e280;
bool carried_range(real v) { return v > CARRIED_LOWEST && v < CARRIED_HIGHEST; }

// The activity-corrected constants of one cell and its totals (mol/L, eq/L);
// kw as WaterProduct below gives it, tk the temperature in K for the law's
// own kw.
struct Carbonate {
  real ct, at, g1, kw, k1, k2, tk;
};

// Kw corrected for activity by its temperature law: the value every sign of
// the search stands for.
real law_kw(real tk, real g1) {
  return std::pow(10.0, 35.3944 - 5242.39 / tk - 0.00835 * tk - 11.8261 * std::log10(tk)) / g1;
}

// The law of Kw before the activity correction,
//   kw(tk) = 10^(35.3944 - 5242.39 / tk - 0.00835 tk - 11.8261 log10 tk),
// through exp and log, cheaper than the power and log10: within a relative
// 1e-12 of law_kw's where it lies in the range above (the two differ by
// their rounding alone, some 1e-13), which moves no residual that decides
// its sign (see below); the sign of any other one is taken with law_kw.
// Near the temperature ta of an anchor, from the anchor's value by the law's
// own change: ln(kw(tk) / kw(ta)) by its Taylor series in dt = tk - ta to
// dt^4, its coefficients formed once for the anchor, and exp by its series
// to e^6, where |dt| <= 1e-3 ta and the change is at most 0.02. The series'
// n-th term lies below (12071 / ta + 11.83) (dt / ta)^n, and below 120 K the
// change bounds 12071 dt / ta^2 by 0.03, so the terms from dt^5 on add less
// than 2e-13 and the exponential's less than 1e-15: within some 1e-13 of the
// law's value by exp and log, no division taken. Elsewhere the temperature
// becomes the anchor. Cells of a branch mostly lie within a few tenths of a
// degree of each other.
class WaterProduct {
 public:
  real operator()(real tk) {
    const real dt = tk - anchor_tk_;
    // Also a temperature or an anchor that is not a number anchors anew.
    if (std::fabs(dt) <= reach_) {
      const real e = dt * (slope_[0] + dt * (slope_[1] + dt * (slope_[2] + dt * slope_[3])));
      if (std::fabs(e) <= 0.02) {
        // exp(e) to e^6 / 6!, its coefficients 1 / n!.
        const real exp_change = 1.0 + e * (1.0 + e * (1.0 / 2 + e * (1.0 / 6 + e * (1.0 / 24 + e * (1.0 / 120 + e * (1.0 / 720))))));
        return anchor_kw_ * exp_change;
      }
    }
    anchor(tk);
    return anchor_kw_;
  }

 private:
  // The law at ta = tk and the derivatives of its logarithm over n!,
  //   ln kw = ln10 (35.3944 - B / ta - 0.00835 ta) - E ln ta,
  // B = 5242.39, E = 11.8261: ln10 (B / ta^2 - 0.00835) - E / ta, then
  // (-1)^(n+1) (ln10 B / ta^(n+1) - E / (n ta^n)) for n = 2, 3, 4.
  void anchor(real tk) {
    constexpr real LN10 = std::numbers::ln10;
    constexpr real B = 5242.39;
    constexpr real E = 11.8261;
    anchor_tk_ = tk;
    anchor_kw_ = std::exp(LN10 * (35.3944 - B / tk - 0.00835 * tk - E * (std::log(tk) / LN10)));
    reach_ = 1.0e-3 * tk;
    const real inverse = 1.0 / tk;
    slope_[0] = LN10 * (B * inverse * inverse - 0.00835) - E * inverse;
    real power = inverse;  // 1 / ta^n
    real sign = -1.0;
    for (int n = 2; n <= 4; ++n) {
      slope_[n - 1] = sign * (LN10 * B * power * inverse - E * power / n) * inverse;
      power *= inverse;
      sign = -sign;
    }
  }

  real anchor_tk_ = std::numeric_limits<real>::quiet_NaN();
  real anchor_kw_ = std::numeric_limits<real>::quiet_NaN();
  real reach_ = std::numeric_limits<real>::quiet_NaN();
  real slope_[4] = {};
};

// The activity coefficients g0, g1 and g2 of the neutral, singly and doubly
// charged ions at the last ionic strength asked, formed anew for another: a
// waterbody that is neither fresh nor salt water keeps one strength for all
// its cells, and cells of the same dissolved solids share it. (A strength of
// -0 gives the very coefficients of +0.)
class ActivityCoefficients {
 public:
  struct Values {
    real g0, g1, g2;
  };
  const Values& operator()(real ionic_strength) {
    if (!(ionic_strength == strength_)) {
      strength_ = ionic_strength;
      const real sq = std::sqrt(ionic_strength);
      const real si = ionic_strength;
      values_.g0 = std::pow(10.0, 0.0755 * si);
      values_.g1 = std::pow(10.0, 0.004745694 + 0.04160762 * si - 0.5085 * sq / (1.0 + 1.3124 * sq) -
                                      0.009284843 * si * si);
      values_.g2 = std::pow(10.0, 0.01205665 + 0.09715745 * si - 2.034 * sq / (1.0 + 1.4765 * sq) -
                                      0.02067746 * si * si);
    }
    return values_;
  }

 private:
  real strength_ = std::numeric_limits<real>::quiet_NaN();
  Values values_{};
};

Carbonate carbonate_constants(real tic, real alkalinity, real t, const ActivityCoefficients::Values& g,
                              WaterProduct& water_product) {
  const real g0 = g.g0;
  const real g1 = g.g1;
  const real g2 = g.g2;
  const real tk = t + 273.15;
  Carbonate c{};
  c.ct = tic * MOLES_PER_GRAM_CARBON;
  c.at = alkalinity * EQUIVALENTS_PER_GRAM_CACO3;
  c.g1 = g1;
  c.kw = water_product(tk) / g1;
  if (!carried_range(c.kw)) c.kw = law_kw(tk, g1);
  c.tk = tk;
  c.k1 = std::pow(10.0, 14.8435 - 3404.71 / tk - 0.032786 * tk) * g0 / g1;
  c.k2 = std::pow(10.0, 6.498 - 2902.39 / tk - 0.02379 * tk) * g1 / g2;
  return c;
}

// The computed alkalinity less the given one at hydrogen-ion activity h, eq/L,
// and the sum of the sizes of its terms.
struct Residual {
  real value, size;
};
Residual alkalinity_residual(const Carbonate& c, real h) {
  const real carbonate = (h + 2.0 * c.k2) * h * c.ct * c.k1 / (h * h + (h + c.k2) * c.k1);
  return {(c.kw + carbonate) / h - c.at - h / c.g1,
          (std::fabs(c.kw) + std::fabs(carbonate)) / h + std::fabs(c.at) + std::fabs(h / c.g1)};
}

// The same for its sign where the constants are positive (falls_with_activity
// below) and h is positive: the value and the size times g1 h D > 0, D the
// carbonate term's denominator, which leaves the sign and their ratio as they
// are and takes no division. Every term is then at least 0 but the
// alkalinity's (or not a number, and then so is the size), so each is formed
// to a few roundings of the size, far inside the decisive fraction below.
Residual positive_residual(const Carbonate& c, real h) {
  const real denominator = h * h + (h + c.k2) * c.k1;
  const real charges = c.g1 * (c.kw * denominator + (h + 2.0 * c.k2) * h * c.ct * c.k1);
  const real h_denominator = h * denominator;
  const real alkalinity = c.g1 * c.at * h_denominator;
  const real hydrogen = h * h_denominator;
  return {charges - alkalinity - hydrogen, charges + std::fabs(alkalinity) + hydrogen};
}

// The sign of a residual when it decides (+1 or -1), else 0.
int decisive_sign(Residual r) {
  if (!carried_range(r.size) || !(std::fabs(r.value) > DECISIVE_FRACTION * r.size)) return 0;
  return r.value > 0.0 ? 1 : -1;
}

// The sign of the residual at a carried activity h when it decides, else 0.
int decisive_sign(const Carbonate& c, real h) {
  return carried_range(h) ? decisive_sign(alkalinity_residual(c, h)) : 0;
}

// Signs known before the search. With positive finite constants and a total
// carbon of at least 0 the residual falls as the activity rises, and at a
// lower activity its terms add at least as much to the residual as to their
// size: below an activity with a decisively positive residual it stays
// positive by about the decisive fraction of its size, far beyond rounding,
// both at a carried activity and at 10^x (likewise negative above a
// decisively negative one). A step whose activity is the very same value
// repeats that residual; one clear of it by a hundredth is known too. A bound
// that is not a number is no bound.
struct KnownSigns {
  real positive_at = std::numeric_limits<real>::quiet_NaN();
  real negative_at = std::numeric_limits<real>::quiet_NaN();

  // +1 or -1 when the sign at the carried activity h is known, else 0.
  int sign(real h) const {
    if (h == positive_at || h < positive_at * 0.99) return 1;
    if (h == negative_at || h > negative_at * 1.01) return -1;
    return 0;
  }
};

// Whether the constants are those the signs known above need.
bool falls_with_activity(const Carbonate& c) {
  const auto positive = [](real v) { return v > 0.0 && v <= std::numeric_limits<real>::max(); };
  return positive(c.kw) && positive(c.k1) && positive(c.k2) && positive(c.g1) && c.ct >= 0.0 &&
         std::isfinite(c.ct) && std::isfinite(c.at);
}

// 10^x for recent values of x, in a small table indexed by a hash of the bits
// of x; an entry keeps the last x that fell on it. Neighbouring cells mostly
// start and end their searches at a few points, and most at the points of
// the cell before.
class PowersOfTen {
 public:
  real operator()(real x) {
    if (x == last_.x) return last_.value;
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    bits = (bits ^ (bits >> 29) ^ (bits >> 13)) * 0x9E3779B97F4A7C15ULL;
    Entry& e = table_[bits >> (64 - TABLE_BITS)];
    // A different x (or one that is not a number); 10^0 and 10^-0 are both 1.
    if (x != e.x) {
      e.x = x;
      e.value = std::pow(10.0, x);
    }
    last_ = e;
    return e.value;
  }

 private:
  static constexpr int TABLE_BITS = 6;
  struct Entry {
    real x = 0.0;
    real value = 1.0;
  };
  Entry table_[1 << TABLE_BITS];
  Entry last_;  // the last x asked, first
};

// Whether the residual at 10^x is positive, from the carried activity h.
bool residual_positive(const Carbonate& c, real x, real h, const KnownSigns& known) {
  if (carried_range(h)) {
    const int sign = known.sign(h);
    if (sign != 0) return sign > 0;
  }
  const int sign = decisive_sign(c, h);
  if (sign != 0) return sign > 0;
  // Undecided: the constants as their laws give them.
  Carbonate exact = c;
  exact.kw = law_kw(c.tk, c.g1);
  const int exact_sign = decisive_sign(exact, h);
  if (exact_sign != 0) return exact_sign > 0;
  // Also a residual that is not a number ends the pass.
  return alkalinity_residual(exact, std::pow(10.0, x)).value > 0.0;
}

// The step d of each pass (1, 0.1 and 0.01 as the search forms them) and its
// factor 10^d.
struct SearchSteps {
  real d[SEARCH_PASSES];
  real factor[SEARCH_PASSES];
};

// A point of the search: x and its carried activity h.
struct SearchPoint {
  real x, h;
};
SearchPoint step_up(SearchPoint p, const SearchSteps& steps, int pass) {
  return {p.x + steps.d[pass], p.h * steps.factor[pass]};
}
SearchPoint step_back(SearchPoint p, const SearchSteps& steps, int pass) {
  return {p.x - steps.d[pass], p.h / steps.factor[pass]};
}

// The points of the search that follow from its start alone, each formed by
// the search's own operations: the step of 0.1 (after three steps of 1 and
// one back), the points the steps of 0.01 start from when it is positive
// (after the next step of 0.1 and back) and when it is not (one step of 0.1
// below it); and whether the steps of 1 visit activities in the carried
// range (they rise from the first to the third). The step of 0.1 lies 1.1
// above the first in log10 and 0.9 below the third, so when they do, it and
// every point within 0.12 of it are carried activities too.
struct SearchStart {
  SearchPoint start, tenth, from_positive, from_negative;
  bool steps_of_one_carried;
};
SearchStart search_start(real x, const SearchSteps& steps, PowersOfTen& power) {
  SearchStart s{};
  s.start = {x, power(x)};
  const SearchPoint first = step_up(s.start, steps, 0);
  const SearchPoint third = step_up(step_up(first, steps, 0), steps, 0);
  s.tenth = step_up(step_back(third, steps, 0), steps, 1);
  s.from_positive = step_back(step_up(s.tenth, steps, 1), steps, 1);
  s.from_negative = step_back(s.tenth, steps, 1);
  s.steps_of_one_carried = carried_range(first.h) && carried_range(third.h);
  return s;
}

// The start points of the last start asked, formed anew for another: most
// cells of a column share their stored pH.
class SearchStarts {
 public:
  const SearchStart& operator()(real x, const SearchSteps& steps, PowersOfTen& power) {
    if (!(x == x_)) {
      x_ = x;
      points_ = search_start(x, steps, power);
    }
    return points_;
  }

 private:
  real x_ = std::numeric_limits<real>::quiet_NaN();
  SearchStart points_{};
};

// Signs at the points the search visits where the stored pH is still about
// right (most cells): its first step of 0.1 and from there its steps of
// 0.01, upward to the first one that is not positive when the step of 0.1 is
// positive, downward from the tenth to the first positive one when it is
// not. Each carried activity is formed by the very operations of the search
// (SearchStart above), so the search meets these activities again and those
// clear of them.
// Where a decisively negative step of 0.01 follows a positive point (the
// step of 0.1 or a step of 0.01), within the steps below, these signs decide
// every step of the search and the probe gives its result. In log10, with d
// the step of 0.1: the last positive point lies at d - 0.09 or above, the
// negative one a hundredth above it, at d + 0.09 or below. The steps of 1
// meet d - 1.1 and d - 0.1 (a hundredth or more below the last positive
// point) and d + 0.9; the steps of 0.1 meet d and, when it is positive,
// d + 0.1 (a hundredth or more above the negative point). A negative d lies
// a hundredth or more above the negative point, or is that point within
// rounding (the tenth step), and then the search takes the very sign the
// probe took at d. The steps of 0.01 meet the probe's own points up to the
// negative one, those before the last positive one a hundredth or more below
// it. A hundredth is a factor of 1.023, clear of the 1.01 the known signs
// ask by far more than rounding.
struct Probe {
  KnownSigns known;
  bool decided = false;
  real log_activity = 0.0;
};

// The steps of 0.01 the probe gives the search's result for: up to nine
// when the step of 0.1 is positive, up to ten when it is not.
constexpr int DECIDED_FROM_POSITIVE = 9;
constexpr int DECIDED_FROM_NEGATIVE = 10;

Probe probe_stored_ph(const Carbonate& c, const SearchStart& start, const SearchSteps& steps) {
  Probe probe;
  KnownSigns& known = probe.known;
  // Without these the search alone takes every sign, as it can.
  if (!start.steps_of_one_carried || !falls_with_activity(c)) return probe;
  // Every point below lies within 0.12 of the step of 0.1.
  const auto positive_sign = [&c](real h) { return decisive_sign(positive_residual(c, h)); };
  const int tenth_sign = positive_sign(start.tenth.h);
  if (tenth_sign == 0) return probe;
  // The first step of 0.01 that is decisively negative after a positive one.
  int first_negative = 0;
  SearchPoint p = start.from_positive;
  if (tenth_sign > 0) {
    known.positive_at = start.tenth.h;
    for (int step = 1; step <= STEPS_PER_PASS; ++step) {
      p = step_up(p, steps, 2);
      const int sign = positive_sign(p.h);
      if (sign > 0) {
        known.positive_at = p.h;
        continue;
      }
      if (sign < 0) {
        known.negative_at = p.h;
        if (step <= DECIDED_FROM_POSITIVE) first_negative = step;
      }
      break;
    }
  } else {
    // The pH rises, most often by a hundredth: the signs are taken downward
    // from the tenth step, on the steps' own points.
    known.negative_at = start.tenth.h;
    SearchPoint points[DECIDED_FROM_NEGATIVE + 1];
    points[0] = start.from_negative;
    for (int step = 1; step <= DECIDED_FROM_NEGATIVE; ++step) points[step] = step_up(points[step - 1], steps, 2);
    for (int step = DECIDED_FROM_NEGATIVE; step >= 1; --step) {
      const int sign = positive_sign(points[step].h);
      if (sign < 0) {
        known.negative_at = points[step].h;
        continue;
      }
      if (sign > 0) {
        known.positive_at = points[step].h;
        if (step < DECIDED_FROM_NEGATIVE) {
          first_negative = step + 1;
          p = points[step + 1];
        }
      }
      break;
    }
  }
  if (first_negative > 0) {
    probe.decided = true;
    probe.log_activity = step_back(p, steps, 2).x;
  }
  return probe;
}

// The search from its start: the base-10 logarithm of the activity found.
real search_log_activity(const Carbonate& c, const SearchStart& start, const SearchSteps& steps) {
  const Probe probe = probe_stored_ph(c, start, steps);
  if (probe.decided) return probe.log_activity;
  SearchPoint p = start.start;
  for (int pass = 0; pass < SEARCH_PASSES; ++pass) {
    for (int step = 0; step < STEPS_PER_PASS; ++step) {
      p = step_up(p, steps, pass);
      if (!residual_positive(c, p.x, p.h, probe.known)) break;
    }
    p = step_back(p, steps, pass);
  }
  return p.x;
}

}  // namespace

void ph_carbonate_equilibrium(Run& run) {
  ModelState& s = run.state;
  real& ionic_strength = s.CARBONATE_IONIC_STRENGTH;
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const bool fresh = s.FRESH_WATER(jw);
  const bool salt = s.SALT_WATER(jw);
  SearchSteps steps{};
  real d = 10.0;
  for (int pass = 0; pass < SEARCH_PASSES; ++pass) {
    d *= 0.1;
    steps.d[pass] = d;
    steps.factor[pass] = std::pow(10.0, d);
  }
  // The activities at the start and at the end of the searches.
  PowersOfTen power;
  SearchStarts starts;
  WaterProduct water_product;
  ActivityCoefficients activity_coefficients;
  Carbonate constants[CELLS_AT_A_TIME];
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    s.SEGMENT_INDEX = static_cast<integer>(i);
    const Index kb = s.BOTTOM_LAYER(i);
    for (Index top = kt; top <= kb; top += CELLS_AT_A_TIME) {
      const Index bottom = std::min(kb, top + CELLS_AT_A_TIME - 1);
      for (Index k = top; k <= bottom; ++k) {
        const real solids = s.DISSOLVED_SOLIDS(k, i);
        if (salt) {
          ionic_strength = salt_water_ionic_strength(solids);
        } else if (fresh) {
          ionic_strength = fresh_water_ionic_strength(solids);
        }
        constants[k - top] = carbonate_constants(s.TIC(k, i), s.ALKALINITY(k, i), s.T2(k, i),
                                                 activity_coefficients(ionic_strength), water_product);
      }
      for (Index k = top; k <= bottom; ++k) {
        const Carbonate& c = constants[k - top];
        const real stored = s.PH(k, i);
        const real x = search_log_activity(c, starts(stored > 0.0 ? -2.1 - stored : -14.0, steps, power), steps);
        const real h = power(x);
        const real tic = s.TIC(k, i);
        s.PH(k, i) = -x;
        s.CO2(k, i) = tic / (1.0 + c.k1 / h + c.k1 * c.k2 / (h * h));
        s.HCO3(k, i) = tic / (h / c.k1 + c.k2 / h + 1.0);
        s.CO3(k, i) = tic / (h / c.k2 + h * h / (c.k1 * c.k2) + 1.0);
      }
    }
  }
  leave_segment_counter(s);
}

}  // namespace kv::kinetics
