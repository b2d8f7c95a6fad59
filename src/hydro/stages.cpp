// Stages still empty: the six hydrodynamic stages (their routines are built,
// hydro/hydrodynamics.hpp, and are called from here once wired into the
// step), the moving surface and the joins with other waterbodies.
#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void allocate_join_arrays(Run&) {}

void pressure_wind_friction(Run&) {}
void vertical_eddy_viscosity(Run&) {}
void horizontal_momentum_explicit(Run&) {}
void water_surface_solution(Run&) {}
void boundary_update_after_surface(Run&) {}
void velocity_update(Run&) {}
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
