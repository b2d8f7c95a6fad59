// Vertical eddy viscosity and diffusivity of the current branch, at the
// interfaces below the cells of every face between segments I and I+1.
//
// Method: an unreduced viscosity AZ0 by the waterbody's formulation
// (VERTICAL_VISCOSITY_OPTION):
// - Nikuradse: mixing length of the Nikuradse profile squared times the shear;
// - parabolic: 0.41 U* z (1 - z/D) from a friction velocity U*;
// - wall-unit (RNG): a formula in z+ = z U* / nu with a temperature-dependent
//   molecular viscosity nu;
// - KVN: 0.4 times the mixing length squared times the shear of the velocity,
//   of the wind waves across the segment and of the side inflows;
// - default: as KVN with the largest layer height as mixing length.
// AZ0 is damped by exp(-1.5 R), R the Richardson number limited to 10 and
// from below by the term that keeps the result at most AZMAX; floors of
// 1.4e-6 m^2/s (viscosity) and 1.4e-7 m^2/s (diffusivity, 0.14 of the
// viscosity). Then: zero viscosity at internal barriers, the downstream
// boundary column's diffusivity, a vertical smoothing, the copy capped at
// 1e-4 m^2/s, and 1000 m^2/s where the column is unstably stratified.
// A face's interfaces are taken in passes (unreduced viscosity, Richardson
// number, damping, results) over the hydrodynamic work arrays, and the depth
// and interface heights of a face's downstream segment serve the next face.
//
// Reads HORIZONTAL_VELOCITY (m/s), DENSITY (kg/m^3), T2 (deg C), Z and the
// layer geometry (m), BRANCH_SLOPE, WIND_STRESS_ACROSS, WAVE_DECAY_FACTOR,
// INFLOW_SHEAR_STRESS, VERTICAL_VISCOSITY_COEFFICIENT (AZMAX, m^2/s) and the
// previous step's VERTICAL_VISCOSITY. Writes VERTICAL_SHEAR_SQUARED (1/s^2),
// VERTICAL_VISCOSITY, TRANSPORT_VERTICAL_DIFFUSIVITY and its capped copy
// (m^2/s) over IU..ID and KT..KB(I).
#include <algorithm>
#include <cmath>

#include "hydro/branch_range.hpp"
#include "hydro/hydrodynamics.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "state/constants.hpp"

namespace kv::hydro {

namespace {

constexpr real kViscosityFloor = 1.4e-6;
constexpr real kDiffusivityFloor = 1.4e-7;
constexpr real kDiffusivityRatio = 0.14;
// 0.14 x 1.4e-7 as the diffusivity formula adds it.
constexpr real kDiffusivityConstant = 1.9600000000000003e-08;
constexpr real kReferenceDensity = 1000.0;
constexpr real kRichardsonLimit = 10.0;
// A slope below 2/3 that bounds the Richardson number's lower term (see
// richardson_damping).
constexpr real kLogBoundFactor = 0.65;
constexpr real kCappedDiffusivity = 0.0001;
constexpr real kUnstableDiffusivity = 1000.0;
constexpr real kVonKarman = 0.41;
constexpr real kKvnFactor = 0.4;
// Exponents of the wall-unit formula at the surface and the lower interfaces.
constexpr real kRngSurfaceExponent = 0.333333333333333;
constexpr real kRngLowerExponent = 0.33333333333333;

// Molecular viscosity of water at temperature t (deg C), m^2/s.
real molecular_viscosity(real t) {
  return t <= 30.0 ? std::exp((495.691 + t) / -37.3877) : std::exp((782.19 + t) / -57.76);
}

// What one face of the branch needs from both of its segments.
struct Face {
  integer i = 0;      // upstream segment of the face
  integer fbl = 0;    // bottom layer of the face
  real depth = 0.0;   // mean water depth of the two segments, DM
  real ustar = 0.0;   // friction velocity (parabolic and wall-unit)
  integer here = 1;   // column of the work's heights that holds segment i's
};

class EddyViscosity {
 public:
  EddyViscosity(ModelState& s, const BranchRange& r, const EddyViscosityWork& work)
      : s_(s),
        r_(r),
        work_(work),
        c_(s.BRANCH_COS_ANGLE(r.jb)),
        level_(c_ == 1.0),
        azmax_(s.VERTICAL_VISCOSITY_COEFFICIENT(r.jw)),
        option_(static_cast<VerticalViscosity>(s.VERTICAL_VISCOSITY_OPTION(r.jw))) {}

  void run() {
    // The faces' work compiled for the waterbody's formulation; any other
    // number works as the default one.
    switch (option_) {
      case VerticalViscosity::Nikuradse: faces<VerticalViscosity::Nikuradse>(); break;
      case VerticalViscosity::Parabolic: faces<VerticalViscosity::Parabolic>(); break;
      case VerticalViscosity::Rng: faces<VerticalViscosity::Rng>(); break;
      case VerticalViscosity::Kvn: faces<VerticalViscosity::Kvn>(); break;
      default: faces<VerticalViscosity::Default>(); break;
    }
    barriers();
    diffusivity_passes();
  }

 private:
  real H(integer k) const { return s_.LAYER_HEIGHT(k, r_.jw); }
  // A length along the vertical as a length along the bed normal: over the
  // cosine of the branch angle, which on a level branch is 1, and a division
  // by 1 gives its dividend exactly.
  real along_normal(real v) const { return level_ ? v : v / c_; }

  // Water depth of segment i along the bed normal, m.
  real depth(integer i) const {
    const integer kb = s_.BOTTOM_LAYER(i);
    return along_normal((H(kb) - s_.Z(i)) * c_ + s_.LAYER_ELEVATION(r_.kt, i) - s_.LAYER_ELEVATION(kb, i));
  }
  // The heights above the bed of segment i's interfaces kt..last (height(k,
  // i)) into column `into` of the work's heights, from those it holds below
  // `from` on.
  void fill_heights(integer into, integer i, real segment_depth, integer from, integer last) const {
    const ArrayRef<real, 2>& z = work_.INTERFACE_HEIGHTS;
    if (from == r_.kt) z(r_.kt, into) = segment_depth - s_.SURFACE_CELL_WORK_A(i);
    const integer kb = s_.BOTTOM_LAYER(i);
    const real bed = H(kb);
    const real bed_elevation = s_.LAYER_ELEVATION(kb, i);
    for (integer k = std::max(from, r_.kt + 1); k <= last; ++k)
      z(k, into) = bed + along_normal(s_.LAYER_ELEVATION(k, i) - bed_elevation);
  }

  template <VerticalViscosity option>
  void faces() {
    for (integer i = r_.iu; i <= r_.id - 1; ++i)
      if (!s_.SEGMENT_SKIP_FLAG(i)) face<option>(i);
  }

  // A face's segment i + 1 is the next face's segment i: its depth and the
  // heights of its interfaces, as far down as this face needed them, are
  // kept for the next face rather than formed again.
  template <VerticalViscosity option>
  void face(integer i) {
    Face f;
    f.i = i;
    f.fbl = s_.FACE_BOTTOM_LAYER(i);
    const integer last = std::max(r_.kt, f.fbl - 1);
    const bool kept = kept_segment_ == i;
    const integer here = kept ? kept_column_ : 1;
    const integer next = 3 - here;
    const real depth_here = kept ? kept_depth_ : depth(i);
    fill_heights(here, i, depth_here, kept ? kept_last_ + 1 : r_.kt, last);
    const real depth_next = depth(i + 1);
    fill_heights(next, i + 1, depth_next, r_.kt, last);
    kept_segment_ = i + 1;
    kept_column_ = next;
    kept_depth_ = depth_next;
    kept_last_ = last;
    f.depth = 0.5 * (depth_here + depth_next);
    f.here = here;
    shear(f);
    f.ustar = friction_velocity(f);
    // The surface interface, then the lower ones down to the face's bottom:
    // first every interface's unreduced viscosity and Richardson number, then
    // their damping (which takes the exponential), then the results.
    const ArrayRef<real, 1>& az0 = work_.UNREDUCED_VISCOSITY;
    const ArrayRef<real, 1>& ri = work_.RICHARDSON_NUMBER;
    const ArrayRef<real, 1>& damping = work_.RICHARDSON_DAMPING;
    az0(r_.kt) = unreduced<option>(f, r_.kt);
    ri(r_.kt) = richardson(f, r_.kt, s_.SEGMENT_WORK_B(i));
    for (integer k = r_.kt + 1; k <= last; ++k) az0(k) = unreduced<option>(f, k);
    for (integer k = r_.kt + 1; k <= last; ++k) ri(k) = richardson(f, k, s_.LAYER_CENTRE_SPACING(k, r_.jw));
    for (integer k = r_.kt; k <= last; ++k) damping(k) = richardson_damping(ri(k), az0(k));
    for (integer k = r_.kt; k <= last; ++k) results<option>(f, k, az0(k), damping(k));
    if (f.fbl <= r_.kt + 1 && f.fbl < s_.BOTTOM_LAYER(i)) {
      s_.VERTICAL_VISCOSITY(f.fbl, i) = kViscosityFloor;
      s_.TRANSPORT_VERTICAL_DIFFUSIVITY(f.fbl, i) = kDiffusivityFloor;
    }
  }

  void shear(const Face& f) {
    const integer i = f.i;
    const integer kt = r_.kt;
    const auto& u = s_.HORIZONTAL_VELOCITY;
    const real dz = 0.5 * (s_.SEGMENT_WORK_B(i) + s_.SEGMENT_WORK_B(i + 1));
    const real top = (u(kt + 1, i) - u(kt, i)) / dz;
    s_.VERTICAL_SHEAR_SQUARED(kt, i) = top * top;
    for (integer k = kt + 1; k <= f.fbl - 1; ++k) {
      const real g = (u(k + 1, i) - u(k, i)) / s_.LAYER_CENTRE_SPACING(k, r_.jw);
      s_.VERTICAL_SHEAR_SQUARED(k, i) = g * g;
    }
  }

  // From the bed slope on a sloping branch, otherwise the mean over the
  // face's layers of the shear stress at their top interfaces (this step's
  // shear, the previous step's viscosity).
  real friction_velocity(const Face& f) const {
    if (option_ != VerticalViscosity::Parabolic && option_ != VerticalViscosity::Rng) return 0.0;
    const real slope = s_.BRANCH_SLOPE(r_.jb);
    if (slope != 0.0) return std::sqrt(f.depth * GRAVITY * slope);
    real sum = 0.0;
    for (integer k = r_.kt; k <= f.fbl; ++k)
      sum += std::sqrt(std::sqrt(s_.VERTICAL_SHEAR_SQUARED(k - 1, f.i)) * s_.VERTICAL_VISCOSITY(k - 1, f.i) /
                       s_.DENSITY(k, f.i));
    return sum / static_cast<real>(f.fbl - r_.kt + 1);
  }

  // Unreduced viscosity at the interface below layer k of the face.
  template <VerticalViscosity option>
  real unreduced(const Face& f, integer k) const {
    const integer i = f.i;
    const bool surface = k == r_.kt;
    const ArrayRef<real, 2>& z = work_.INTERFACE_HEIGHTS;
    const real zbar = 0.5 * (z(k, f.here) + z(k, 3 - f.here));
    const real q = 1.0 - zbar / f.depth;
    const real shear2 = s_.VERTICAL_SHEAR_SQUARED(k, i);
    auto mixing_length = [&] { return f.depth * (0.14 - 0.08 * q * q - 0.06 * q * q * q * q); };
    switch (option) {
      case VerticalViscosity::Nikuradse: {
        const real l = mixing_length();
        return std::max(kViscosityFloor, l * l * std::sqrt(shear2));
      }
      case VerticalViscosity::Parabolic:
        return std::max(kViscosityFloor, kVonKarman * f.ustar * zbar * (1.0 - zbar / f.depth));
      case VerticalViscosity::Rng: {
        const real nu = molecular_viscosity(surface ? s_.T2(k, i) : s_.T2(k + 1, i));
        const real zp = zbar * f.ustar / nu;
        const real wall = 1.0 - zbar / f.depth;
        const real p = surface ? kRngSurfaceExponent : kRngLowerExponent;
        return std::max(kViscosityFloor,
                        nu * std::pow(1.0 + std::max(0.0, 0.08477 * zp * zp * zp * wall * wall * wall - 100.0), p));
      }
      case VerticalViscosity::Kvn:
      case VerticalViscosity::Default:
        break;
    }
    real l2 = s_.LAYER_HEIGHT_MAX_SQUARED;
    if (option == VerticalViscosity::Kvn) {
      const real l = mixing_length();
      l2 = l * l;
    }
    const real waves = (s_.WIND_STRESS_ACROSS(i) * s_.WAVE_DECAY_FACTOR(k, i) + s_.INFLOW_SHEAR_STRESS(k, i)) /
                       (s_.VERTICAL_VISCOSITY(k, i) + DIVISION_GUARD);
    return kKvnFactor * l2 * std::sqrt(waves * waves + shear2) + kViscosityFloor;
  }

  // exp(-1.5 R) of a Richardson number ri, R limited to 10 and from below by
  // the term 2/3 ln(az0 / AZMAX) of the unreduced viscosity az0. At or above
  // the limit (or for an ri that is not a number) R is the limit whatever that
  // term: the factor is then the one the first such interface of the branch
  // computed. Below the limit the term needs no logarithm where it cannot
  // exceed ri: for x = az0 / AZMAX in (0, 1], ln x <= x - 1, so the term is at
  // most 0.66 (x - 1), below 0.65 (x - 1) by far more than the logarithm's
  // rounding; an ri at or above 0.65 (x - 1) is then the larger of the two.
  // As the rounded quotient of az0 <= AZMAX is at most 1, 0.65 (x - 1) is at
  // most 0: an ri of 0 or more is that larger one without the quotient.
  real richardson_damping(real ri, real az0) {
    const bool at_limit = !(ri < kRichardsonLimit);
    if (at_limit && limit_damping_known_) return limit_damping_;
    const bool x_at_most_one = az0 <= azmax_ && azmax_ > 0.0;
    real bounded = ri;
    if (!(x_at_most_one && ri >= 0.0)) {
      const real x = az0 / azmax_;
      const bool term_below_ri = x_at_most_one && ri >= kLogBoundFactor * (x - 1.0);
      if (!term_below_ri) bounded = std::max(ri, (2.0 / 3.0) * std::log(x));
    }
    const real rr = std::min(kRichardsonLimit, bounded);
    const real damping = std::exp(-1.5 * rr);
    if (at_limit) {
      limit_damping_ = damping;
      limit_damping_known_ = true;
    }
    return damping;
  }

  // Richardson number at the interface below layer k of the face, h the
  // spacing of the centres above and below it (m).
  real richardson(const Face& f, integer k, real h) const {
    const integer i = f.i;
    const auto& rho = s_.DENSITY;
    const real drho = (rho(k + 1, i) - rho(k, i)) + (rho(k + 1, i + 1) - rho(k, i + 1));
    return GRAVITY * (drho / (2.0 * h)) / (kReferenceDensity * s_.VERTICAL_SHEAR_SQUARED(k, i) + DIVISION_GUARD);
  }

  // The results at one interface from its unreduced viscosity and damping.
  template <VerticalViscosity option>
  void results(const Face& f, integer k, real az0, real damping) {
    const integer i = f.i;
    const bool surface = k == r_.kt;
    const real vv = std::max(kViscosityFloor, (az0 - kViscosityFloor) * damping + kViscosityFloor);
    s_.VERTICAL_VISCOSITY(k, i) = vv;
    const bool damped_base = surface && (option == VerticalViscosity::Nikuradse ||
                                         option == VerticalViscosity::Parabolic || option == VerticalViscosity::Rng);
    const real a = damped_base ? vv : az0;
    s_.TRANSPORT_VERTICAL_DIFFUSIVITY(k, i) =
        std::max(kDiffusivityFloor, kDiffusivityRatio * ((a - kDiffusivityFloor) * damping) + kDiffusivityConstant);
  }

  void barriers() {
    for (integer i = r_.iu; i <= r_.id - 1; ++i)
      for (integer k = r_.kt; k <= s_.FACE_BOTTOM_LAYER(i); ++k)
        if (s_.INTERNAL_BARRIER_CELL(k, i)) s_.VERTICAL_VISCOSITY(k, i) = 0.0;
  }

  void diffusivity_passes() {
    auto& tvd = s_.TRANSPORT_VERTICAL_DIFFUSIVITY;
    const integer kt = r_.kt;
    const integer id = r_.id;
    for (integer k = kt; k <= s_.BOTTOM_LAYER(id) - 1; ++k) tvd(k, id) = tvd(k, id - 1);

    // Smoothed downwards over the face's interfaces; below the face's bottom
    // the column takes the value of the face upstream where that reaches as
    // deep.
    for (integer i = r_.iu; i <= id - 1; ++i) {
      const integer kb = s_.BOTTOM_LAYER(i);
      const integer fbl = s_.FACE_BOTTOM_LAYER(i);
      for (integer k = kt; k <= kb - 1; ++k) {
        if (k < fbl) {
          tvd(k, i) = 0.5 * (tvd(k, i) + tvd(k + 1, i));
        } else if (i > r_.iu && s_.BOTTOM_LAYER(i - 1) >= kb) {
          tvd(k, i) = tvd(k, i - 1);
        } else {
          tvd(k, i) = kDiffusivityFloor;
        }
      }
    }

    const auto& rho = s_.DENSITY;
    for (integer i = r_.iu; i <= id; ++i) {
      for (integer k = kt; k <= s_.BOTTOM_LAYER(i) - 1; ++k) {
        s_.TRANSPORT_VERTICAL_DIFFUSIVITY_CAPPED(k, i) = std::min(tvd(k, i), kCappedDiffusivity);
        if (rho(k, i) > rho(k + 1, i)) tvd(k, i) = kUnstableDiffusivity;
      }
    }
  }

  ModelState& s_;
  const BranchRange& r_;
  const EddyViscosityWork& work_;
  const real c_;
  const bool level_;
  const real azmax_;
  const VerticalViscosity option_;
  real limit_damping_ = 0.0;
  bool limit_damping_known_ = false;
  // The segment whose depth and interface heights (kt..kept_last_, in
  // column kept_column_ of the work's heights) the last face kept; none yet.
  integer kept_segment_ = -1;
  integer kept_column_ = 1;
  integer kept_last_ = 0;
  real kept_depth_ = 0.0;
};

}  // namespace

}  // namespace kv::hydro

namespace kv {

void vertical_eddy_viscosity(Run& run) {
  ModelState& s = run.state;
  const hydro::BranchRange r = hydro::current_branch(s);
  hydro::EddyViscosity(s, r, hydro::hydro_family(run).EDDY_VISCOSITY_WORK).run();
}

}  // namespace kv
