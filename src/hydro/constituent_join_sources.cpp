// The join source of constituent c at a branch end that is an internal head
// at a segment of another waterbody: the stored flows of that end carry the
// constituent's old-level concentration (CONSTITUENT_CONC, g/m^3), taken
// upwind, into the head segment's boundary source (CONSTITUENT_BOUNDARY_SOURCE_SINK,
// g/s). The constituent step declares these entries (kinetics/kinetics.hpp)
// and the joins define them here, so that the kinetics include nothing of the
// joins.
#include "hydro/joins.hpp"
#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

void upstream_join_concentration(Run& run, integer c) {
  ModelState& s = run.state;
  hydro::interpolate_upstream_join_concentration(run, s.CONSTITUENT_CONC.plane(c),
                                                 s.CONSTITUENT_BOUNDARY_SOURCE_SINK.plane(c));
}

void downstream_join_concentration(Run& run, integer c) {
  ModelState& s = run.state;
  hydro::interpolate_downstream_join_concentration(run, s.CONSTITUENT_CONC.plane(c),
                                                   s.CONSTITUENT_BOUNDARY_SOURCE_SINK.plane(c));
}

}  // namespace kv::kinetics
