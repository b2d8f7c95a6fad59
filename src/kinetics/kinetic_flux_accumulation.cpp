// Accumulation of the kinetic fluxes selected for output: for the waterbody
// WATERBODY_INDEX, every flux of its output list and every cell of its
// segments from the current upstream segment of its first branch to the last
// segment of its last branch (the segments between branches included), the
// flux rate of the last kinetics update (g/m^3/s) times the cell volume (m^3;
// SEGMENT_WORK_H for the surface cell, CELL_VOLUME below) times the step DLT
// (s) is added to KINETIC_FLUX_SUM (g). Fluxes not in the list are not summed.
// Only the grid output and the restart records read the sums: in a run with
// neither they are not formed.
//
// A flux whose rates are all zero over those cells (a process that is off, or
// growth at night) is not added: with finite volumes and step each term is
// then a zero, and adding a zero leaves a sum as it is unless the sum is -0
// and the zero +0. No sum is ever -0: a sum starts at +0 (and a continued run
// reads the sums its predecessor kept), the sum of two values is -0 only
// when both are -0, and the flux output turns a sum into a rate and resets
// it to +0 at once. So skipping such a flux leaves every sum bit for bit.
#include <cmath>

#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

namespace {

// Whether every rate of the plane that the sums read is zero: columns first
// .. last, the surface cell and the cells below it.
bool all_zero(const ModelState& s, const ArrayRef<real, 2>& rate, Index kt, Index first, Index last) {
  for (Index i = first; i <= last; ++i) {
    if (rate(kt, i) != 0.0) return false;
    for (Index k = kt + 1; k <= s.BOTTOM_LAYER(i); ++k)
      if (rate(k, i) != 0.0) return false;
  }
  return true;
}

// Whether the step and every volume the sums multiply by are finite.
bool finite_volumes(const ModelState& s, Index kt, Index first, Index last) {
  bool finite = std::isfinite(s.DLT);
  for (Index i = first; i <= last; ++i) {
    finite = finite && std::isfinite(s.SEGMENT_WORK_H(i));
    for (Index k = kt + 1; k <= s.BOTTOM_LAYER(i); ++k) finite = finite && std::isfinite(s.CELL_VOLUME(k, i));
  }
  return finite;
}

// Whether anything reads the sums: the restart output is on, or the grid
// output of a waterbody whose fluxes are listed.
bool flux_sums_read(const ModelState& s) {
  if (s.RESTART_ON) return true;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    if (s.FLUX_OUTPUT_ON(jw) && s.GRID_TEXT_ON(jw)) return true;
  return false;
}

}  // namespace

void accumulate_kinetic_fluxes(Run& run) {
  ModelState& s = run.state;
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const Index first = s.CUS(s.WB_FIRST_BRANCH(jw));
  const Index last = s.BR_DOWNSTREAM_SEGMENT(s.WB_LAST_BRANCH(jw));
  const real dlt = s.DLT;
  if (s.KINETIC_FLUX_OUTPUT_COUNT(jw) > 0) s.SEGMENT_INDEX = static_cast<integer>(last >= first ? last + 1 : first);
  if (!flux_sums_read(s)) return;
  // Found the first time a zero plane needs it: -1 unknown, 0 no, 1 yes.
  int volumes_finite = -1;
  for (Index n = 1; n <= s.KINETIC_FLUX_OUTPUT_COUNT(jw); ++n) {
    const Index flux = s.KINETIC_FLUX_OUTPUT_LIST(n, jw);
    const ArrayRef<real, 2> rate = s.KINETIC_FLUX.plane(flux);
    const ArrayRef<real, 2> sum = s.KINETIC_FLUX_SUM.plane(flux);
    if (all_zero(s, rate, kt, first, last)) {
      if (volumes_finite < 0) volumes_finite = finite_volumes(s, kt, first, last) ? 1 : 0;
      if (volumes_finite == 1) continue;
    }
    for (Index i = first; i <= last; ++i) {
      sum(kt, i) += rate(kt, i) * s.SEGMENT_WORK_H(i) * dlt;
      for (Index k = kt + 1; k <= s.BOTTOM_LAYER(i); ++k) sum(k, i) += rate(k, i) * s.CELL_VOLUME(k, i) * dlt;
    }
  }
}

}  // namespace kv::kinetics
