// The explicit terms of the laterally averaged horizontal momentum of every
// face of the current branch, from the velocities, densities and geometry at
// the start of the step, and their depth sums:
// - the shear on the top of each cell: the wind stress, decayed with depth
//   below the surface, and (unless the viscosity is implicit) the vertical
//   viscosity times the shear;
// - friction on the wetted side walls and bed, by Manning's n or a Chezy
//   coefficient (0: none), quadratic in the velocity, plus the shear on the
//   cell's bottom face; the power of the hydraulic radius of a cell below the
//   surface is kept (FRICTION_RADIUS_POWER) and taken again only when the
//   radius changes;
// - first-order upwind advection and central diffusion of momentum along the
//   branch, upwind vertical advection, and the along-bed gravity of a slope;
// - per face: the area over density of both columns, the explicit volume
//   flux out of each segment (continuity) and the momentum sum, the
//   right-hand sides of the water-surface system.
//
// Terms are forces per unit density and length of face, m^3/s^2; the flux sum
// WATER_SURFACE_RHS is in m^3/s, FACE_AREA_OVER_DENSITY in m^5/kg. Reads the
// forcing and viscosity of this step, CELL_SOURCE_FLOW (m^3/s), QOUT_LAYER
// (m^3/s) and CELL_INFLOW_MOMENTUM; writes the views VERTICAL_SHEAR_STRESS,
// BOTTOM_FRICTION_TERM, HORIZONTAL_MOMENTUM_ADVECTION,
// HORIZONTAL_MOMENTUM_DIFFUSION, VERTICAL_MOMENTUM_ADVECTION and
// SLOPE_GRAVITY_TERM, and the three depth sums per face.
#include <algorithm>
#include <cmath>

#include "hydro/branch_range.hpp"
#include "hydro/hydrodynamics.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "state/constants.hpp"

namespace kv::hydro {

namespace {

// Exponents of the hydraulic radius in Manning's friction factor: the surface
// cell's and the cells' below it.
constexpr real kSurfaceRadiusExponent = 0.33333333;
constexpr real kLowerRadiusExponent = 0.3333333;

// Upwind weight: 1 for a velocity of 0 or more (or one that is not a number),
// else 0.
real upwind(real u) { return u < 0.0 ? 0.0 : 1.0; }

class Momentum {
 public:
  Momentum(ModelState& s, const BranchRange& r, const ArrayRef<RadiusPower, 2>& radius_powers)
      : s_(s), r_(r), kt_(r.kt), radius_powers_(radius_powers) {}

  void run() {
    for (integer i = r_.iu; i <= r_.id - 1; ++i)
      for (integer k = 1; k <= s_.LAYER_COUNT; ++k) s_.BOTTOM_FRICTION_TERM(k, i) = 0.0;
    for (integer i = r_.iu; i <= r_.id - 1; ++i) shear_and_friction(i);
    for (integer i = r_.cus; i <= r_.ds - 1; ++i) advection_and_diffusion(i);
    for (integer i = r_.cus - 1; i <= r_.ds + 1; ++i) slope_gravity(i);
    depth_sums();
  }

 private:
  real H(integer k) const { return s_.LAYER_HEIGHT(k, r_.jw); }
  real U(integer k, integer i) const { return s_.HORIZONTAL_VELOCITY(k, i); }
  // Cross-section of cell (k, i), the surface cell's at the start of the step.
  real section(integer k, integer i) const { return k == kt_ ? s_.SURFACE_CELL_WORK_B(i) : s_.CELL_AREA(k, i); }

  // Manning's friction factor of cell (k, i) below the surface from its
  // hydraulic radius. Below the surface a cell's radius stays as it is from
  // step to step, so the power of the radius is taken again only when the
  // radius differs from the one it was last taken of.
  real lower_manning_factor(integer k, integer i, real n, real radius) const {
    RadiusPower& last = radius_powers_(k, i);
    if (radius != last.radius) {
      last.radius = radius;
      last.power = std::pow(radius, kLowerRadiusExponent);
    }
    return GRAVITY * n * n / last.power;
  }

  void shear_and_friction(integer i) {
    const integer kt = kt_;
    const integer kbf = s_.FACE_BOTTOM_LAYER(i);
    const bool single = s_.SEGMENT_SKIP_FLAG(i);
    const bool manning = s_.MANNING_FRICTION(r_.jw);
    const auto& b = s_.CELL_FACE_WIDTH;
    const auto& vst = s_.VERTICAL_SHEAR_STRESS;
    auto& bft = s_.BOTTOM_FRICTION_TERM;
    const real bs = b(s_.SEGMENT_SURFACE_LAYER(i), i);
    const real tau = s_.WIND_STRESS_ALONG(i);
    const real n = s_.BOTTOM_FRICTION(i);
    const real thickness = s_.SURFACE_FACE_THICKNESS(i);

    vst(kt, i) = tau * bs;
    if (!single) {
      // The wind's shear at every interface, then, with an explicit
      // viscosity, the viscous shear added to it: the first loop has no
      // branch and vectorises.
      const integer last = std::max(kbf, kt + 1);
      for (integer k = kt + 1; k <= last; ++k) vst(k, i) = tau * s_.WAVE_DECAY_FACTOR(k - 1, i) * b(k, i);
      if (!s_.VISCOSITY_IMPLICIT(r_.jw)) {
        for (integer k = kt + 1; k <= last; ++k) {
          const real d = k == kt + 1 ? 0.5 * (s_.SEGMENT_WORK_B(i) + s_.SEGMENT_WORK_B(i + 1))
                                     : s_.LAYER_CENTRE_SPACING(k - 1, r_.jw);
          vst(k, i) += 0.5 * (b(k - 1, i) + b(k, i)) * s_.VERTICAL_VISCOSITY(k - 1, i) * (U(k - 1, i) - U(k, i)) / d;
        }
      }
    }

    real f = 0.0;
    if (manning) {
      const real radius = s_.SEGMENT_WORK_G(i) / (2.0 * thickness + bs - b(kt + 1, i));
      f = GRAVITY * n * n / std::pow(radius, kSurfaceRadiusExponent);
    } else if (n != 0.0) {
      f = GRAVITY / (n * n);
    }
    const real ps = single ? 2.0 * thickness + bs : 2.0 * thickness + bs - b(kt + 1, i);
    bft(kt, i) = f * ps * U(kt, i) * std::fabs(U(kt, i));

    for (integer k = kt + 1; k <= kbf - 1; ++k) {
      const real pk = 2.0 * H(k) + b(k, i) - b(k + 1, i);
      if (manning) f = lower_manning_factor(k, i, n, s_.CELL_FACE_AREA(k, i) / pk);
      bft(k, i) = f * pk * U(k, i) * std::fabs(U(k, i));
    }
    if (!single && kbf != kt) {
      const integer k = kbf;
      if (manning) f = lower_manning_factor(k, i, n, s_.CELL_FACE_AREA(k, i) / (2.0 * H(k) + b(k, i)));
      const real pb = kbf == s_.BOTTOM_LAYER(i) ? 2.0 * H(k) + b(k, i) : 2.0 * H(k) + b(k, i) - b(k + 1, i);
      bft(k, i) = f * pb * U(k, i) * std::fabs(U(k, i));
    }

    if (!single) {
      for (integer k = kt; k <= kbf - 1; ++k) bft(k, i) += vst(k + 1, i);
      if (kbf == kt) bft(kt, i) += vst(kt + 1, i);
    }
    bft(kbf, i) += tau * s_.WAVE_DECAY_FACTOR(kbf, i) * 0.5 * (b(kbf - 1, i) + b(kbf, i));
  }

  // The lengths of a face's two segments, the spacing of their centres (m)
  // and the horizontal viscosity (m^2/s).
  struct FaceLengths {
    real here, next, centres, ax;
  };

  // Advection and diffusion of momentum at cell (k, i) of a face with the
  // cross-sections ar_here, ar_next of its two cells.
  void advection_and_diffusion_at(integer k, integer i, real ar_here, real ar_next, const FaceLengths& l) {
    const real u = U(k, i);
    const real up = U(k, i - 1);
    const real down = U(k, i + 1);
    const real ar = upwind(0.5 * (u + down));
    const real al = upwind(0.5 * (u + up));
    s_.HORIZONTAL_MOMENTUM_ADVECTION(k, i) =
        0.5 *
        (ar_next * (u + down) * (ar * u + (1.0 - ar) * down) - ar_here * (u + up) * (al * up + (1.0 - al) * u)) /
        l.centres;
    s_.HORIZONTAL_MOMENTUM_DIFFUSION(k, i) =
        l.ax * ((down - u) * ar_next / l.next - (u - up) * ar_here / l.here) / l.centres;
  }

  // The surface cell with its own cross-sections, then the cells below as
  // one loop over the layers without branches, which vectorises.
  void advection_and_diffusion(integer i) {
    const integer kbf = s_.FACE_BOTTOM_LAYER(i);
    const FaceLengths l{s_.SEGMENT_LENGTH(i), s_.SEGMENT_LENGTH(i + 1), s_.SEGMENT_LENGTH_DERIVED_A(i),
                        s_.HORIZONTAL_VISCOSITY(r_.jw)};
    if (kt_ <= kbf) advection_and_diffusion_at(kt_, i, section(kt_, i), section(kt_, i + 1), l);
    const auto& area = s_.CELL_AREA;
    for (integer k = kt_ + 1; k <= kbf; ++k) advection_and_diffusion_at(k, i, area(k, i), area(k, i + 1), l);
    const auto& w = s_.VERTICAL_VELOCITY;
    const auto& b = s_.CELL_FACE_WIDTH;
    for (integer k = kt_; k <= s_.BOTTOM_LAYER(i) - 1; ++k) {
      const real ws = w(k, i + 1) + w(k, i);
      const real a = upwind(0.5 * ws);
      s_.VERTICAL_MOMENTUM_ADVECTION(k, i) = 0.25 * (b(k, i) + b(k + 1, i)) * ws * (a * U(k, i) + (1.0 - a) * U(k + 1, i));
    }
  }

  void slope_gravity(integer i) {
    const real g = GRAVITY * s_.BRANCH_SIN_ANGLE(r_.jb);
    s_.SLOPE_GRAVITY_TERM(kt_, i) = g * s_.SEGMENT_WORK_G(i);
    for (integer k = kt_ + 1; k <= s_.BOTTOM_LAYER(i); ++k) s_.SLOPE_GRAVITY_TERM(k, i) = g * s_.CELL_FACE_AREA(k, i);
  }

  // Area over density of the face between i and i+1, down to layer `bottom`.
  real area_over_density(integer i, integer bottom) const {
    const auto& rho = s_.DENSITY;
    real sum = s_.SURFACE_CELL_WORK_B(i) / rho(kt_, i) + s_.SURFACE_CELL_WORK_B(i + 1) / rho(kt_, i + 1);
    for (integer k = kt_ + 1; k <= bottom; ++k)
      sum += s_.CELL_AREA(k, i) / rho(k, i) + s_.CELL_AREA(k, i + 1) / rho(k, i + 1);
    return sum;
  }

  // Momentum terms of cell (k, i); advection and diffusion only inside the branch.
  real momentum(integer k, integer i, bool interior) const {
    real m = s_.VERTICAL_SHEAR_STRESS(k, i) - s_.BOTTOM_FRICTION_TERM(k, i);
    if (interior) {
      m -= s_.HORIZONTAL_MOMENTUM_ADVECTION(k, i);
      m += s_.HORIZONTAL_MOMENTUM_DIFFUSION(k, i);
    }
    m -= s_.HORIZONTAL_PRESSURE_GRADIENT(k, i);
    return m + s_.SLOPE_GRAVITY_TERM(k, i);
  }
  real momentum_sum(integer i, integer bottom, bool interior) const {
    real sum = 0.0;
    for (integer k = kt_; k <= bottom; ++k) sum += momentum(k, i, interior);
    return sum;
  }

  // Explicit volume flux out of segment i over layers KT..KB(i): through the
  // downstream face when `downstream`, in through the upstream face when
  // `upstream`, less the lateral sources, with the junction momentum terms.
  real continuity(integer i, bool downstream, bool upstream, bool momentum_upstream) const {
    const real dlt = s_.DLT;
    const auto& cim = s_.CELL_INFLOW_MOMENTUM;
    real sum = 0.0;
    for (integer k = kt_; k <= s_.BOTTOM_LAYER(i); ++k) {
      real term = 0.0;
      if (downstream) term += U(k, i) * face_area_old(s_, kt_, k, i);
      if (upstream) term -= U(k, i - 1) * face_area_old(s_, kt_, k, i - 1);
      term -= s_.CELL_SOURCE_FLOW(k, i);
      term += dlt * (momentum_upstream ? cim(k, i) - cim(k, i - 1) : cim(k, i));
      sum += term;
    }
    return sum;
  }

  void depth_sums() {
    const integer cus = r_.cus;
    const integer ds = r_.ds;
    for (integer i = cus; i <= ds - 1; ++i) {
      s_.SEGMENT_INDEX = i;
      s_.FACE_AREA_OVER_DENSITY(i) = area_over_density(i, s_.FACE_BOTTOM_LAYER(i));
      s_.WATER_SURFACE_RHS(i) = continuity(i, true, true, true);
      s_.FACE_MOMENTUM_SUM(i) = momentum_sum(i, s_.BOTTOM_LAYER(i), true);
    }
    // No flow through the first segment's upstream face here: a flow end
    // adds its inflow with the surface solution, a head end below.
    s_.WATER_SURFACE_RHS(cus) = continuity(cus, true, false, false);
    if (s_.DN_FLOW(r_.jb)) {
      real outflow = 0.0;
      for (integer k = kt_; k <= s_.BOTTOM_LAYER(ds); ++k) outflow += s_.QOUT_LAYER(k, r_.jb);
      s_.WATER_SURFACE_RHS(ds) = continuity(ds, false, true, true) + outflow;
    }
    if (s_.UP_HEAD(r_.jb)) {
      const integer i = cus - 1;
      s_.FACE_AREA_OVER_DENSITY(i) = area_over_density(i, s_.BOTTOM_LAYER(i));
      real inflow = 0.0;
      for (integer k = kt_; k <= s_.BOTTOM_LAYER(cus); ++k) inflow += U(k, i) * face_area_old(s_, kt_, k, i);
      s_.WATER_SURFACE_RHS(cus) -= inflow;
      s_.FACE_MOMENTUM_SUM(i) = momentum_sum(i, s_.BOTTOM_LAYER(cus), false);
    } else {
      // The face before a flow end joins no row: nothing of an earlier step,
      // when it was an inner face, may stand there.
      s_.FACE_AREA_OVER_DENSITY(cus - 1) = 0.0;
      s_.FACE_MOMENTUM_SUM(cus - 1) = 0.0;
    }
    if (s_.DN_HEAD(r_.jb)) {
      s_.FACE_AREA_OVER_DENSITY(ds) = area_over_density(ds, s_.BOTTOM_LAYER(ds + 1));
      s_.WATER_SURFACE_RHS(ds) = continuity(ds, true, true, true);
      s_.FACE_MOMENTUM_SUM(ds) = momentum_sum(ds, s_.BOTTOM_LAYER(ds), false);
    }
  }

  ModelState& s_;
  const BranchRange& r_;
  const integer kt_;
  const ArrayRef<RadiusPower, 2> radius_powers_;
};

}  // namespace

}  // namespace kv::hydro

namespace kv {

void horizontal_momentum_explicit(Run& run) {
  ModelState& s = run.state;
  const hydro::BranchRange r = hydro::current_branch(s);
  hydro::Momentum(s, r, hydro::hydro_family(run).FRICTION_RADIUS_POWER).run();
}

}  // namespace kv
