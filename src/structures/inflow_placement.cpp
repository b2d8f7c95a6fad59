// Inflow placement and spreading: the layers an inflow entry (a tributary or
// a device's discharge) enters and the fraction of its flow each receives.
//
// Three rules, by the entry's placement:
// - over the whole column, surface layer to bottom layer, or between two
//   given elevations (" SPECIFY"): each layer in proportion to its cell area;
//   a range wholly above the surface enters the surface layer, and a range
//   whose top lies below the segment's bottom the bottom layer;
// - by density (" DENSITY"): the inflow enters the first layer from the
//   surface at least as dense as itself (or the bottom layer); each layer
//   takes at most half its volume of the step's inflow volume, filling the
//   layers above up to the surface first, then the layers below, and what is
//   left goes to the surface layer. The range includes every layer that
//   receives a share, the surface layer too.
// The placed flow enters CELL_SOURCE_FLOW over the range. Spreading then adds
// every entry's placed flow into CELL_INFLOW over the faces of its segment,
// which the momentum forcing reads.
//
// Reads QTR (m^3/s), TTR (deg C), CTR (g/m^3), the entry's segment, branch,
// placement and elevations (m); LAYER_ELEVATION (m), DENSITY (kg/m^3),
// CELL_AREA and, for the surface cell, SURFACE_CELL_WORK_B (m^2), CELL_VOLUME
// and, for the surface cell, SEGMENT_WORK_H (m^3), BOTTOM_LAYER,
// FACE_BOTTOM_LAYER and DLT (s). Writes INFLOW_ENTRY_TOP_LAYER, KTWB and
// INFLOW_LAYER_FRACTION of the entries, CELL_SOURCE_FLOW and CELL_INFLOW.
#include <algorithm>
#include <cmath>

#include "properties/water_density.hpp"
#include "state/constants.hpp"
#include "structures/boundary_flows.hpp"

namespace kv::structures {

namespace {

// The layers an inflow enters and the first layer of the column.
struct Range {
  integer top;
  integer bottom;
};

// Between two elevations: the first layer from layer 2 down whose top lies at
// or below the upper elevation, to the first layer from the last but one up
// whose top lies at or above the lower one, kept inside the column.
Range specified_range(const ModelState& s, integer j, integer seg, integer kt, integer kb) {
  integer top = s.LAYER_COUNT;
  for (integer k = 2; k <= s.LAYER_COUNT; ++k) {
    if (s.LAYER_ELEVATION(k, seg) <= s.TRIBUTARY_TOP_ELEVATION(j)) {
      top = k;
      break;
    }
  }
  integer bottom = 2;
  for (integer k = s.LAYER_COUNT - 1; k >= 2; --k) {
    if (s.LAYER_ELEVATION(k, seg) >= s.TRIBUTARY_BOTTOM_ELEVATION(j)) {
      bottom = k;
      break;
    }
  }
  // A top below the segment's bottom enters the bottom cell.
  top = std::min(std::max(top, kt), kb);
  bottom = std::max(std::min(bottom, kb), top);
  return {top, bottom};
}

// Each layer of the range in proportion to its cell area.
void by_area(ModelState& s, integer j, integer seg, integer kt, const Range& r) {
  auto area = [&](integer k) { return k == kt ? s.SURFACE_CELL_WORK_B(seg) : s.CELL_AREA(k, seg); };
  real total = 0.0;
  for (integer k = r.top; k <= r.bottom; ++k) total += area(k);
  for (integer k = r.top; k <= r.bottom; ++k) s.INFLOW_LAYER_FRACTION(k, j) = area(k) / total;
}

// By density: the fill from the layer of matching density, half a cell volume
// a layer, up to the surface, then down from below the layers reached.
Range by_density(ModelState& s, integer j, integer seg, integer kt, integer kb) {
  real solids = 0.0;
  for (integer c = s.SUSPENDED_SOLIDS_FIRST_INDEX; c <= s.SUSPENDED_SOLIDS_LAST_INDEX; ++c)
    solids += s.CTR(c, j);
  const real rho = water_density(s, s.TTR(j), std::max(0.0, s.CTR(DISSOLVED_SOLIDS_INDEX, j)), std::max(0.0, solids));

  integer k0 = kt;
  while (s.DENSITY(k0, seg) < rho && k0 < kb) ++k0;

  Range r{k0, k0};
  const real step_volume = s.DLT * s.QTR(j);
  real volume = step_volume;  // still to place
  real fraction = 1.0;        // still to place
  integer direction = -1;
  integer k = k0;
  while (fraction > 0.0) {
    if (k > kb) {
      s.INFLOW_LAYER_FRACTION(kt, j) += fraction;
      break;
    }
    const real half = 0.5 * (k == kt ? s.SEGMENT_WORK_H(seg) : s.CELL_VOLUME(k, seg));
    if (volume <= half) {
      s.INFLOW_LAYER_FRACTION(k, j) = fraction;
      fraction = 0.0;
    } else {
      const real f = half / step_volume;
      s.INFLOW_LAYER_FRACTION(k, j) = f;
      fraction -= f;
      volume -= step_volume * f;
      if (k == kt) {
        k = r.bottom;
        direction = 1;
      }
    }
    if (direction < 0)
      r.top = k;
    else
      r.bottom = std::min(k, kb);
    k += direction;
  }
  // The surface layer's share enters with the rest.
  if (s.INFLOW_LAYER_FRACTION(kt, j) > 0.0) r.top = kt;
  return r;
}

}  // namespace

void place_inflow_entries(ModelState& s, integer jb) {
  const integer kt = s.SURFACE_LAYER;
  for (integer j = 1; j <= s.TRIBUTARY_ENTRY_COUNT; ++j) {
    if (s.INFLOW_ENTRY_BRANCH(j) != jb) continue;
    const integer seg = std::max(s.CUS(jb), s.TRIBUTARY_SEGMENT(j));
    const integer kb = s.BOTTOM_LAYER(seg);
    for (integer k = kt; k <= kb; ++k) s.INFLOW_LAYER_FRACTION(k, j) = 0.0;

    Range r{kt, kb};
    if (s.INFLOW_PLACED_BY_DENSITY(j)) {
      r = by_density(s, j, seg, kt, kb);
    } else {
      if (s.INFLOW_PLACED_SPECIFIED(j)) r = specified_range(s, j, seg, kt, kb);
      by_area(s, j, seg, kt, r);
    }

    for (integer k = r.top; k <= r.bottom; ++k) s.CELL_SOURCE_FLOW(k, seg) += s.QTR(j) * s.INFLOW_LAYER_FRACTION(k, j);
    s.INFLOW_ENTRY_TOP_LAYER(j) = r.top;
    s.KTWB(j) = r.bottom;
  }
}

void spread_inflow_entries(ModelState& s) {
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const integer kt = s.KT(jw);
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      for (integer j = 1; j <= s.TRIBUTARY_ENTRY_COUNT; ++j) {
        if (s.INFLOW_ENTRY_BRANCH(j) != jb) continue;
        const integer seg = std::max(s.CUS(jb), s.TRIBUTARY_SEGMENT(j));
        const real q = std::fabs(s.QTR(j));
        for (integer k = kt; k <= s.FACE_BOTTOM_LAYER(seg); ++k) s.CELL_INFLOW(k, seg) += q * s.INFLOW_LAYER_FRACTION(k, j);
      }
    }
  }
}

}  // namespace kv::structures
