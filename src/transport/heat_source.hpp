// A heat source of one cell, added to TEMPERATURE_SOURCE_SINK (deg C m^3/s) and
// booked, times DLT, into a heat term of the current branch's energy balance
// (one at a time, or a column's together); and the surface width of a
// segment, over which its surface fluxes act.
#pragma once

#include "run/balances.hpp"
#include "state/model_state.hpp"

namespace kv {

inline void add_heat_source(ModelState& s, balance::Heat term, Index k, Index i, double h) {
  s.TEMPERATURE_SOURCE_SINK(k, i) += h;
  balance::add_heat(s, term, s.BRANCH_INDEX, h * s.DLT);
}

// The heat sources of one column that all go to one heat term of the current
// branch: each adds to TEMPERATURE_SOURCE_SINK as add_heat_source does, and
// the term's sum is carried in a register and stored by finish(), with the
// same additions in the same order.
class ColumnHeatSources {
 public:
  ColumnHeatSources(ModelState& s, balance::Heat term)
      : s_(s), term_(balance::heat_term(s, term, s.BRANCH_INDEX)), sum_(term_), dlt_(s.DLT) {}
  void add(Index k, Index i, double h) {
    s_.TEMPERATURE_SOURCE_SINK(k, i) += h;
    sum_ += h * dlt_;
  }
  void finish() { term_ = sum_; }

 private:
  ModelState& s_;
  real& term_;
  real sum_;
  const real dlt_;
};

// Width of the top of segment i's water (its uppermost layer with width), m.
inline double surface_width(const ModelState& s, Index i) { return s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i); }

}  // namespace kv
