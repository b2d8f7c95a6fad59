// Stages of the time loop's hydrodynamics and moving surface still to be
// built or wired. The six stages of the two hydrodynamic passes have their
// routines in this folder (hydro/hydrodynamics.hpp); they are called from
// here once the boundary-flow stage sets the current position and the
// branch inflows and outlet flows they read.
#include "hydro/hydrodynamics.hpp"
#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void branch_end_columns(Run&) {}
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

}  // namespace kv
