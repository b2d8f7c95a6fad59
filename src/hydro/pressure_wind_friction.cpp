// Pressure, wind and wave forcing of the current branch, before its eddy
// viscosity and explicit momentum:
// - the hydrostatic pressure from the top of layer KT and its gradient;
// - the wind at 10 m: the measured wind carried up by a logarithmic profile of
//   roughness 0.01 m, optionally corrected for the fetch (the distance to the
//   branch end the wind blows from), the drag coefficient by wind speed and
//   the stress along and across each segment (none under ice);
// - the decay of wave motion with depth, from the wave period of the wind and
//   fetch;
// - the lateral inflow and momentum that branches of the same waterbody
//   bring where their end is a head at a segment of this branch;
// - the shear the side inflows exert on the cells they enter.
//
// Reads WIND_SPEED (m/s at WIND_MEASUREMENT_HEIGHT, m), PHI and
// SEGMENT_ORIENTATION (rad), WIND_SHELTER, the along-branch distances (m),
// SEGMENT_WORK_O (1 open water, 0 ice), LAYER_BOTTOM_DEPTH (m), the end-layer
// volumes of the previous step (m^3), DLT (s). Writes WIND_SPEED_10M (m/s),
// WIND_FETCH (m), WIND_DRAG_COEFFICIENT, WIND_STRESS_ALONG/ACROSS (m^2/s^2),
// WAVE_DECAY_FACTOR, JUNCTION_ANGLE (rad), INFLOW_SHEAR_STRESS, and adds to
// CELL_INFLOW (m^3/s) and CELL_INFLOW_MOMENTUM (m^3/s^2).
#include <algorithm>
#include <cmath>

#include "hydro/branch_range.hpp"
#include "hydro/hydrodynamics.hpp"
#include "hydro/hydrostatic_pressure.hpp"
#include "hydro/joins.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "state/constants.hpp"

namespace kv::hydro {

namespace {

// ln(10 / 0.01): the logarithmic profile from the roughness height to 10 m.
constexpr real kLogTenMetres = 6.907755278982137;
// Drag coefficient: none below 1 m/s, 0.0005 sqrt(W) up to 15 m/s, then fixed.
constexpr real kCalmWind = 1.0;
constexpr real kStrongWind = 15.0;
constexpr real kDragSquareRootFactor = 0.0005;
constexpr real kDragStrongWind = 0.0026;
// Density of air over a reference density of water: the stress is taken per
// unit density of water.
constexpr real kAirOverWater = 0.00125;
// Wave period T = 0.0695 W^0.534 F^0.233 (s), and the deepest decay exponent.
constexpr real kWavePeriodFactor = 0.0695;
constexpr real kWavePeriodWindExponent = 0.534;
constexpr real kWavePeriodFetchExponent = 0.233;
constexpr real kDeepestWaveDecay = -30.0;
// Shear of a side inflow: 1/8 of the interfacial friction factor.
constexpr real kInflowShearFactor = 0.125;

// Drag coefficient of the wind stress at wind speed w (m/s).
real drag_coefficient(real w) {
  if (w < kCalmWind) return 0.0;
  if (w < kStrongWind) return kDragSquareRootFactor * std::sqrt(w);
  return kDragStrongWind;
}

// Wind at 10 m, fetch and drag of segments CUS-1..DS+1.
void wind(ModelState& s, const BranchRange& r) {
  const integer jw = r.jw;
  const real profile = kLogTenMetres / std::log(100.0 * s.WIND_MEASUREMENT_HEIGHT(jw));
  for (integer i = r.cus - 1; i <= r.ds + 1; ++i) {
    real w = s.WIND_SPEED(jw) * s.WIND_SHELTER(i) * profile;
    const real across = s.PHI(jw) - s.SEGMENT_ORIENTATION(i);
    real fetch = std::cos(across) >= 0.0 ? s.DISTANCE_FROM_UPSTREAM_END(i, r.jb) : s.DISTANCE_TO_DOWNSTREAM_END(i, r.jb);
    // Outside the branch's own segments both distances are 0.
    if (fetch <= 0.0) fetch = s.SEGMENT_LENGTH(i);
    s.WIND_FETCH(i) = fetch;
    if (s.FETCH_ON(jw)) {
      const real t = 0.8 * std::log(0.5 * fetch) - 1.0718;
      w = w * (5.0 * t + 4.6052) / (3.0 * t + 9.2103);
    }
    s.WIND_SPEED_10M(i) = w;
    s.WIND_DRAG_COEFFICIENT(i) = drag_coefficient(w);
  }
}

// Wind stress and wave decay of the face of segment i.
void stress_and_waves(ModelState& s, const BranchRange& r, integer i) {
  const real w = s.WIND_SPEED_10M(i);
  const real d = s.PHI(r.jw) - s.SEGMENT_ORIENTATION(i);
  const real stress = kAirOverWater * s.WIND_DRAG_COEFFICIENT(i) * w * w * s.SEGMENT_WORK_O(i);
  s.WIND_STRESS_ALONG(i) = stress * std::cos(d);
  s.WIND_STRESS_ACROSS(i) = stress * std::fabs(std::sin(d));

  const real period = w == 0.0 ? 0.0
                               : kWavePeriodFactor * std::pow(w, kWavePeriodWindExponent) *
                                     std::pow(s.WIND_FETCH(i), kWavePeriodFetchExponent);
  const real decay = -(8.0 * PI * PI) / (GRAVITY * period * period + DIVISION_GUARD);
  // The depths grow down the column and the decay is negative: from the first
  // layer at the deepest exponent on, every layer takes the same factor.
  const integer fbl = s.FACE_BOTTOM_LAYER(i);
  for (integer k = r.kt; k <= fbl; ++k) {
    const real exponent = std::max(kDeepestWaveDecay, decay * s.LAYER_BOTTOM_DEPTH(k, i));
    const real factor = std::exp(exponent);
    s.WAVE_DECAY_FACTOR(k, i) = factor;
    if (exponent == kDeepestWaveDecay) {
      for (integer below = k + 1; below <= fbl; ++below) s.WAVE_DECAY_FACTOR(below, i) = factor;
      break;
    }
  }
}

// Inflow and momentum at segment i of the branches whose ends are heads
// there: a branch of this waterbody layer by layer, one of another waterbody
// through the joins.
void joined_branches(Run& run, const BranchRange& r, integer i) {
  ModelState& s = run.state;
  const real dlt = s.DLT;
  const real length = s.SEGMENT_LENGTH(i);
  const integer fbl = s.FACE_BOTTOM_LAYER(i);
  for (integer j = 1; j <= s.BRANCH_COUNT; ++j) {
    s.JOIN_BRANCH_INDEX = j;
    if (!s.UP_JOINED(j) && i == s.UP_HEAD_SEGMENT(j)) {
      const integer end = s.BR_UPSTREAM_SEGMENT(j);
      s.JUNCTION_ANGLE = s.SEGMENT_ORIENTATION(i) - s.SEGMENT_ORIENTATION(end);
      if (in_waterbody(s, r.jw, j)) {
        const real along = std::cos(s.JUNCTION_ANGLE);
        const real side = std::fabs(std::sin(s.JUNCTION_ANGLE));
        for (integer k = r.kt; k <= fbl; ++k) {
          const real u = s.HORIZONTAL_VELOCITY(k, end);
          const real v = s.UPSTREAM_LAYER_VOLUME(k, j);
          if (!(u < 0.0)) continue;
          s.CELL_INFLOW_MOMENTUM(k, i) += along * std::fabs(u) * v / (dlt * length);
          s.CELL_INFLOW(k, i) += side * std::fabs(v / dlt);
        }
      } else {
        interpolate_upstream_join_momentum(run);
      }
    }
    if (i == s.DN_HEAD_SEGMENT(j)) {
      const integer end = s.BR_DOWNSTREAM_SEGMENT(j);
      s.JUNCTION_ANGLE = s.SEGMENT_ORIENTATION(i) - s.SEGMENT_ORIENTATION(end);
      // Two branches joined end to end: the upstream one's downstream end is
      // this branch's inflow, not a side inflow.
      if (i == s.BR_UPSTREAM_SEGMENT(r.jb) && s.UP_HEAD_SEGMENT(r.jb) == end) continue;
      if (in_waterbody(s, r.jw, j)) {
        const real along = std::cos(s.JUNCTION_ANGLE);
        const real side = std::fabs(std::sin(s.JUNCTION_ANGLE));
        for (integer k = r.kt; k <= fbl; ++k) {
          const real u = s.HORIZONTAL_VELOCITY(k, end);
          const real v = s.DOWNSTREAM_LAYER_VOLUME(k, j);
          if (!(u >= 0.0)) continue;
          s.CELL_INFLOW_MOMENTUM(k, i) += along * u * v / (dlt * length);
          s.CELL_INFLOW(k, i) += side * v / dlt;
        }
      } else {
        interpolate_downstream_join_momentum(run);
      }
    }
  }
}

// Shear of the side inflows on the cells of the face of segment i.
void inflow_shear(ModelState& s, const BranchRange& r, integer i) {
  const real factor = kInflowShearFactor * s.INTERFACIAL_FRICTION_FACTOR(r.jw);
  const real length = s.SEGMENT_LENGTH(i);
  const integer fbl = s.FACE_BOTTOM_LAYER(i);
  auto cell = [&](integer k, real h) {
    const real speed = s.CELL_INFLOW(k, i) / (length * h);
    s.INFLOW_SHEAR_STRESS(k, i) = factor * s.DENSITY(k, i) * speed * speed;
  };
  // The surface cell by its own thickness, the cells below by their layer
  // heights in a loop without a branch, which vectorises.
  if (r.kt <= fbl) cell(r.kt, s.SURFACE_CELL_WORK_A(i));
  const integer jw = r.jw;
  for (integer k = r.kt + 1; k <= fbl; ++k) cell(k, s.LAYER_HEIGHT(k, jw));
}

}  // namespace

}  // namespace kv::hydro

namespace kv {

void pressure_wind_friction(Run& run) {
  ModelState& s = run.state;
  const hydro::BranchRange r = hydro::current_branch(s);
  hydro::hydrostatic_pressure_gradient(s, r, hydro::PressureTop::layer_top, s.HORIZONTAL_PRESSURE_GRADIENT);
  hydro::wind(s, r);
  for (integer i = r.iu; i <= r.id - 1; ++i) {
    s.SEGMENT_INDEX = i;
    hydro::stress_and_waves(s, r, i);
    hydro::joined_branches(run, r, i);
    hydro::inflow_shear(s, r, i);
  }
}

}  // namespace kv
