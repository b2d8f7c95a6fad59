// Stages of the time loop's hydrodynamics still to be wired. The six stages
// of the two hydrodynamic passes have their routines in this folder
// (hydro/hydrodynamics.hpp); they are called from here once the
// boundary-flow stage sets the current position and the branch inflows and
// outlet flows they read.
#include "hydro/hydrodynamics.hpp"
#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void allocate_join_arrays(Run&) {}


void branch_end_columns(Run&) {}
void pressure_wind_friction(Run&) {}
void vertical_eddy_viscosity(Run&) {}
void horizontal_momentum_explicit(Run&) {}
void water_surface_solution(Run&) {}
void boundary_update_after_surface(Run&) {}
void velocity_update(Run&) {}

namespace hydro {

// Joins with branches of other waterbodies, to be built with the joins.
void interpolate_upstream_join_momentum(Run&) {}
void interpolate_downstream_join_momentum(Run&) {}
void upstream_join_velocities(Run&) {}

}  // namespace hydro

}  // namespace kv
