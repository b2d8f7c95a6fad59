// A heat source of one cell, added to TEMPERATURE_SOURCE_SINK (deg C m^3/s) and
// booked, times DLT, into a heat term of the current branch's energy balance;
// and the surface width of a segment, over which its surface fluxes act.
#pragma once

#include "run/balances.hpp"
#include "state/model_state.hpp"

namespace kv {

inline void add_heat_source(ModelState& s, balance::Heat term, Index k, Index i, double h) {
  s.TEMPERATURE_SOURCE_SINK(k, i) += h;
  balance::add_heat(s, term, s.BRANCH_INDEX, h * s.DLT);
}

// Width of the top of segment i's water (its uppermost layer with width), m.
inline double surface_width(const ModelState& s, Index i) { return s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i); }

}  // namespace kv
