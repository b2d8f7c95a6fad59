// The surface gas-transfer (reaeration) velocity of one segment, m/s, by the
// family of formulas the waterbody's type text names, compared on all eight
// characters ("   RIVER", "    LAKE", " ESTUARY"), and its equation number:
//  - river: a reaeration rate K2 (1/day) from the mean depth H (ft) and
//    velocity U (ft/s) of the segment's downstream face, the flow, the bed
//    slope of the branch and the surface width; the transfer velocity is
//    K2 x Hm (m/day). Equation 0 chooses among 1, 2 and 4 by H and U;
//  - lake: a transfer velocity (m/day) from the wind speed 10 m above the
//    surface, WIND_SPEED_10M (m/s, fetch-corrected);
//  - estuary: equation 0 as the river's automatic choice, equation 1 a
//    current term plus the wind term of lake equation 3.
// A value of 0.6 m/day or less, or none (an equation number without a
// formula, a type text of no family), becomes 0.6; the velocity is corrected
// to the surface temperature T2 by 1.024^(T - 20) and turned into m/s. A
// river or estuary segment whose downstream face is dry (no flow area or
// width) gets no reaeration: REAERATION_RATE 0. The card checks refuse a
// negative bed slope with the river equations that take a root of it.
// Reads the face geometry (CELL_FACE_AREA, CELL_FACE_WIDTH, SEGMENT_WORK_F,
// FACE_BOTTOM_LAYER), Q, BRANCH_SLOPE, WIDTH, WIND_SPEED_10M, T2 and the
// reaeration card of the waterbody; writes REAERATION_RATE of the segment.
#include <algorithm>
#include <cmath>

#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

namespace {

constexpr real FEET_PER_METRE = 3.2808;
constexpr real METRES_PER_FOOT = 0.30480370641307;
// The least transfer velocity, m/day, and the temperature coefficient.
constexpr real FLOOR_M_PER_DAY = 0.6;
constexpr real REAERATION_THETA = 1.024;
constexpr real DAYS_PER_SECOND = 1.1574074074074073e-5;

// The hydraulic values of a segment's downstream face that the river and
// estuary formulas take: H in ft, U in ft/s, Hm and Um in metric units, the
// flow Q (signed) and its magnitude Qa (m^3/s), the bed slope S and the
// surface width Bt (m).
struct Face {
  real h, u, hm, um, q, qa, slope, bt;
};

real river_k2(integer equation, const Face& f, const ModelState& s, Index jw);

// Equation 0: Owens-Gibbs for shallow water, else O'Connor-Dobbins or
// Churchill by depth and velocity.
real automatic_k2(const Face& f, const ModelState& s, Index jw) {
  if (f.h <= 2.0) return river_k2(4, f, s, jw);
  if (f.u <= 1.8) return river_k2(1, f, s, jw);
  if (f.h > 23.375 - 11.875 * f.u) return river_k2(2, f, s, jw);
  return river_k2(1, f, s, jw);
}

// The river reaeration rate K2, 1/day; 0 for a number without a formula.
real river_k2(integer equation, const Face& f, const ModelState& s, Index jw) {
  const real h = f.h;
  const real u = f.u;
  const real um_s = f.um * f.slope;
  switch (equation) {
    case 0:
      return automatic_k2(f, s, jw);
    case 1:  // O'Connor-Dobbins
      return 12.96 * std::pow(u, 0.5) / std::pow(h, 1.5);
    case 2:  // Churchill
      return 11.57 * std::pow(u, 0.969) / std::pow(h, 1.673);
    case 3: {  // Tsivoglou-Wallace
      const real c = f.qa * 35.5 < 10.0 ? 1.8 : 0.88;
      return c * u * f.slope * 5280.0;
    }
    case 4:  // Owens-Gibbs
      return 21.64 * std::pow(u, 0.67) / std::pow(h, 1.85);
    case 5:
      return 24.88 * (1.0 + std::pow(0.176 * u / std::pow(h, 0.5), 0.5)) * std::pow(32.2 * h * f.slope, 0.25);
    case 6:  // Langbein-Durum
      return 7.6 * u / std::pow(h, 1.33);
    case 7:  // Melching-Flores, pool and riffle
      if (f.q == 0.0) return 0.0;
      if (f.qa < 0.556) return 517.0 * std::pow(um_s, 0.524) * std::pow(f.qa, -0.242);
      return 596.0 * std::pow(um_s, 0.528) * std::pow(f.qa, -0.136);
    case 8:  // Melching-Flores, channel control
      if (f.qa < 0.556) return 88.0 * std::pow(um_s, 0.313) * std::pow(f.hm, -0.353);
      return 142.0 * std::pow(um_s, 0.333) * std::pow(f.hm, -0.66) * std::pow(f.bt, -0.243);
    case 9:  // user-defined
      return s.REAERATION_COEFF_A(jw) * std::pow(f.um, s.REAERATION_COEFF_B(jw)) *
             std::pow(f.hm, s.REAERATION_COEFF_C(jw)) * std::pow(f.slope, s.REAERATION_COEFF_D(jw));
    case 10:
      return (4.99 + 44.91 * std::pow(0.176 * u / std::pow(h, 0.5), 0.25)) * std::pow(32.2 * h * f.slope, 0.25);
    default:
      return 0.0;
  }
}

// The Banks-Herrera wind term, m/day, at wind speed w (m/s).
real banks_herrera(real w) { return 0.728 * std::pow(w, 0.5) - 0.317 * w + 0.0372 * w * w; }

// The lake transfer velocity, m/day, at wind speed w (m/s); 0 for a number
// without a formula.
real lake_transfer(integer equation, real w, const ModelState& s, Index jw) {
  switch (equation) {
    case 1:
      return 0.864 * w;
    case 2:
      return w <= 3.5 ? 0.2 * w : 0.057 * w * w;
    case 3:  // Banks-Herrera
      return banks_herrera(w);
    case 4:  // Wanninkhof
      return 0.0986 * std::pow(w, 1.64);
    case 5:
      return 0.000176256 / (0.0002 - 0.00006 * std::pow(std::min(w, 11.0), 0.5));
    case 6:
      return 0.5 + 0.05 * w * w;
    case 7:
      return w <= 5.5 ? 0.362 * std::pow(w, 0.5) : 0.0277 * w * w;
    case 8:
      return 0.64 + 0.128 * w * w;
    case 9:
      return w <= 4.1 ? 0.156 * std::pow(w, 0.63) : 0.0269 * std::pow(w, 1.9);
    case 10:
      return 0.0276 * w * w;
    case 11:
      return 0.0432 * w * w;
    case 12:
      return 0.319 * w;
    case 13:
      return w <= 1.6 ? 0.398 : 0.155 * w * w;
    case 14:  // user-defined
      return s.REAERATION_COEFF_A(jw) + s.REAERATION_COEFF_B(jw) * std::pow(w, s.REAERATION_COEFF_C(jw));
    default:
      return 0.0;
  }
}

}  // namespace

void reaeration_coefficient(Run& run) {
  ModelState& s = run.state;
  const Index i = s.SEGMENT_INDEX;
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const Text<8>& type = s.REAERATION_WATERBODY_TYPE(jw);
  const integer equation = s.REAERATION_EQUATION(jw);
  const real wind = s.WIND_SPEED_10M(i);
  const bool river = type == "   RIVER";
  const bool estuary = type == " ESTUARY";

  real velocity = 0.0;  // m/day
  if (type == "    LAKE") {
    velocity = lake_transfer(equation, wind, s, jw);
  } else if (river || estuary) {
    real area = s.SEGMENT_WORK_F(i);
    for (Index k = kt + 1; k <= s.FACE_BOTTOM_LAYER(i); ++k) area += s.CELL_FACE_AREA(k, i);
    const real face_width = s.CELL_FACE_WIDTH(s.SEGMENT_SURFACE_LAYER(i), i);
    // A dry face has neither a depth nor a velocity: no exchange.
    if (area <= 0.0 || face_width <= 0.0) {
      s.REAERATION_RATE(i) = 0.0;
      return;
    }
    Face f{};
    f.q = s.Q(i);
    f.qa = std::abs(f.q);
    f.h = area / face_width * FEET_PER_METRE;
    f.u = f.qa / area * FEET_PER_METRE;
    f.hm = f.h * METRES_PER_FOOT;
    f.um = f.u * METRES_PER_FOOT;
    f.slope = s.BRANCH_SLOPE(s.BRANCH_INDEX);
    f.bt = s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i);
    if (river) {
      velocity = river_k2(equation, f, s, jw) * f.hm;
    } else if (equation == 0) {
      velocity = automatic_k2(f, s, jw) * f.hm;
    } else if (equation == 1) {
      velocity = 3.93 * std::pow(f.um / f.hm, 0.5) + banks_herrera(wind);
    }
  }
  if (velocity <= FLOOR_M_PER_DAY) velocity = FLOOR_M_PER_DAY;
  s.REAERATION_RATE(i) = velocity * std::pow(REAERATION_THETA, s.T2(kt, i) - 20.0) * DAYS_PER_SECOND;
}

}  // namespace kv::kinetics
