// Accumulation of the kinetic fluxes selected for output: for the waterbody
// WATERBODY_INDEX, every flux of its output list and every cell of its
// segments from the current upstream segment of its first branch to the last
// segment of its last branch (the segments between branches included), the
// flux rate of the last kinetics update (g/m^3/s) times the cell volume (m^3;
// SEGMENT_WORK_H for the surface cell, CELL_VOLUME below) times the step DLT
// (s) is added to KINETIC_FLUX_SUM (g). Fluxes not in the list are not summed.
#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

void accumulate_kinetic_fluxes(Run& run) {
  ModelState& s = run.state;
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const Index first = s.CUS(s.WB_FIRST_BRANCH(jw));
  const Index last = s.BR_DOWNSTREAM_SEGMENT(s.WB_LAST_BRANCH(jw));
  const real dlt = s.DLT;
  for (Index n = 1; n <= s.KINETIC_FLUX_OUTPUT_COUNT(jw); ++n) {
    const Index flux = s.KINETIC_FLUX_OUTPUT_LIST(n, jw);
    const ArrayRef<real, 2> rate = s.KINETIC_FLUX.plane(flux);
    const ArrayRef<real, 2> sum = s.KINETIC_FLUX_SUM.plane(flux);
    for (Index i = first; i <= last; ++i) {
      sum(kt, i) += rate(kt, i) * s.SEGMENT_WORK_H(i) * dlt;
      for (Index k = kt + 1; k <= s.BOTTOM_LAYER(i); ++k) sum(k, i) += rate(k, i) * s.CELL_VOLUME(k, i) * dlt;
    }
    s.SEGMENT_INDEX = static_cast<integer>(last >= first ? last + 1 : first);
  }
}

}  // namespace kv::kinetics
