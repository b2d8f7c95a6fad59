// Stages still empty: the moving surface and the joins with other
// waterbodies.
#include "run/stages.hpp"

#include "hydro/hydrodynamics.hpp"
#include "run/run.hpp"

namespace kv {

void allocate_join_arrays(Run&) {}

void layer_addition(Run&) {}
void segment_addition(Run&) {}
void layer_subtraction(Run&) {}
void segment_subtraction(Run&) {}

namespace hydro {

// Joins with branches of other waterbodies, to be built with the joins.
void interpolate_upstream_join_momentum(Run&) {}
void interpolate_downstream_join_momentum(Run&) {}
void upstream_join_velocities(Run&) {}

}  // namespace hydro

}  // namespace kv
