// Stages still empty: the six hydrodynamic stages (their routines are built,
// hydro/hydrodynamics.hpp, and are called from here once wired into the
// step).
#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void pressure_wind_friction(Run&) {}
void vertical_eddy_viscosity(Run&) {}
void horizontal_momentum_explicit(Run&) {}
void water_surface_solution(Run&) {}
void boundary_update_after_surface(Run&) {}
void velocity_update(Run&) {}

}  // namespace kv
