// After the new water surface of the current branch: the hydrostatic pressure
// from the new surface and its horizontal gradient, which the new velocities
// use; then, at an upstream flow end, the layers the branch inflow enters and
// the velocities of the face before the first segment. Placements:
// - by density: from the layer of neutral buoyancy at the first segment up to
//   the surface and then down from below, each layer taking at most half its
//   volume of the step's inflow, the rest into the surface layer;
// - over a fixed layer range (a branch that exchanges water with its paired
//   branch), in proportion to the layer areas, limited to the wet layers;
// - otherwise over the whole depth in proportion to the layer areas.
// An end joined end to end takes the layer flows of the partner's last face.
//
// Reads DENSITY (kg/m^3), the new surface-cell values, QIN (m^3/s), TIN
// (deg C), CIN (g/m^3), CELL_VOLUME (m^3), CELL_AREA and CELL_FACE_AREA
// (m^2), DLT (s). Writes HYDROSTATIC_PRESSURE (Pa),
// HORIZONTAL_PRESSURE_GRADIENT_NEW (m^3/s^2), INFLOW_DENSITY,
// BRANCH_INFLOW_LAYER_FRACTION, KQIN, KQIN_BOTTOM and HORIZONTAL_VELOCITY of
// the upstream face (m/s).
#include <algorithm>
#include <cmath>

#include "hydro/branch_range.hpp"
#include "hydro/hydrodynamics.hpp"
#include "hydro/hydrostatic_pressure.hpp"
#include "hydro/joins.hpp"
#include "properties/water_density.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kv::hydro {

namespace {

// Share of a layer's volume the density placement puts into it at most.
constexpr real kLayerShare = 0.5;

class InflowPlacement {
 public:
  InflowPlacement(ModelState& s, const BranchRange& r)
      : s_(s), r_(r), cus_(r.cus), kb_(s.BOTTOM_LAYER(r.cus)), fraction_(s.BRANCH_INFLOW_LAYER_FRACTION.plane(r.jb)) {}

  void place() {
    fraction_.fill(0.0);
    const integer jb = r_.jb;
    if (s_.BRANCH_INFLOW_BY_DENSITY(r_.jw)) {
      by_density();
    } else if (s_.DN_HEAD_FLAG_B(jb) || s_.DN_HEAD_FLAG_C(jb)) {
      fixed_range();
    } else {
      by_area(r_.kt, kb_);
    }
    face_velocities();
  }

 private:
  // Cross-section of layer k of the first segment, the surface cell's at the new level.
  real area(integer k) const { return k == r_.kt ? s_.SEGMENT_WORK_D(cus_) : s_.CELL_AREA(k, cus_); }

  void by_density() {
    const integer jb = r_.jb;
    const integer kt = r_.kt;
    real solids = 0.0;
    for (integer c = s_.SUSPENDED_SOLIDS_FIRST_INDEX; c <= s_.SUSPENDED_SOLIDS_LAST_INDEX; ++c) {
      s_.CONSTITUENT_INDEX = c;
      solids += s_.CIN(c, jb);
    }
    s_.INFLOW_DENSITY = water_density(s_, s_.TIN(jb), std::max(0.0, s_.CIN(1, jb)), std::max(0.0, solids));

    integer k0 = kt;
    while (k0 < kb_ && s_.INFLOW_DENSITY > s_.DENSITY(k0, cus_)) ++k0;
    integer& top = s_.KQIN(jb);
    integer& bottom = s_.KQIN_BOTTOM(jb);
    top = k0;
    bottom = k0;

    // Up from the layer of neutral buoyancy to the surface, then down from
    // below the range, each layer taking at most half its volume.
    const real volume = s_.DLT * s_.QIN(jb);
    real remaining = volume;
    real left = 1.0;
    integer direction = -1;
    integer k = k0;
    while (left > 0.0) {
      if (k > kb_) {
        fraction_(kt) += left;
        left = 0.0;
        continue;
      }
      const real layer = k == kt ? s_.SEGMENT_WORK_H(cus_) : s_.CELL_VOLUME(k, cus_);
      const real share = kLayerShare * layer;
      if (remaining > share) {
        fraction_(k) = share / volume;
        left -= share / volume;
        remaining -= share;
        if (k == kt) {
          k = bottom;
          direction = 1;
        }
      } else {
        fraction_(k) = left;
        left = 0.0;
      }
      if (direction < 0) top = k;
      if (direction > 0) bottom = std::min(k, kb_);
      k += direction;
    }
  }

  // The fixed range limited to the wet layers of the first segment; a range
  // left empty there takes the whole depth.
  void fixed_range() {
    const integer first = std::max(s_.FIXED_INFLOW_TOP_LAYER, r_.kt);
    const integer last = std::min(s_.FIXED_INFLOW_BOTTOM_LAYER, kb_);
    if (first > last) {
      by_area(r_.kt, kb_);
      return;
    }
    by_area(first, last);
  }

  // Fractions in proportion to the layer areas over layers first..last.
  void by_area(integer first, integer last) {
    s_.KQIN(r_.jb) = first;
    s_.KQIN_BOTTOM(r_.jb) = last;
    real total = 0.0;
    for (integer k = first; k <= last; ++k) total += area(k);
    for (integer k = first; k <= last; ++k) fraction_(k) = area(k) / total;
  }

  void face_velocities() {
    const integer up = cus_ - 1;
    const real q = s_.QIN(r_.jb);
    for (integer k = r_.kt; k <= kb_; ++k)
      s_.HORIZONTAL_VELOCITY(k, up) = fraction_(k) * q / face_area_new(s_, r_.kt, k, up);
  }

  ModelState& s_;
  const BranchRange& r_;
  const integer cus_;
  const integer kb_;
  const ArrayRef<real, 1> fraction_;
};

// An upstream end joined end to end: the partner's layer flows carried over.
void joined_end(Run& run, const BranchRange& r) {
  ModelState& s = run.state;
  const integer cus = r.cus;
  const integer up = cus - 1;
  s.KQIN(r.jb) = r.kt;
  s.KQIN_BOTTOM(r.jb) = s.BOTTOM_LAYER(cus);
  if (!in_waterbody(s, r.jw, s.UP_END_INDEX(r.jb))) {
    upstream_join_velocities(run);
    return;
  }
  const integer uhs = s.UP_HEAD_SEGMENT(r.jb);
  auto& u = s.HORIZONTAL_VELOCITY;
  for (integer k = r.kt; k <= s.BOTTOM_LAYER(cus); ++k)
    u(k, up) = u(k, uhs) * face_area_new(s, r.kt, k, uhs) / face_area_new(s, r.kt, k, up);
}

}  // namespace

}  // namespace kv::hydro

namespace kv {

void boundary_update_after_surface(Run& run) {
  ModelState& s = run.state;
  const hydro::BranchRange r = hydro::current_branch(s);
  hydro::hydrostatic_pressure_gradient(s, r, hydro::PressureTop::new_surface, s.HORIZONTAL_PRESSURE_GRADIENT_NEW);
  if (!s.UP_FLOW(r.jb)) return;
  if (s.UP_JOIN_END_TO_END(r.jb)) {
    hydro::joined_end(run, r);
    return;
  }
  hydro::InflowPlacement(s, r).place();
}

}  // namespace kv
