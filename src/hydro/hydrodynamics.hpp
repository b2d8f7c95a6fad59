// The entries of the hydrodynamic solution that the step's stages call
// inside their own work. The six stages of the two passes
// (pressure_wind_friction, vertical_eddy_viscosity,
// horizontal_momentum_explicit; water_surface_solution,
// boundary_update_after_surface, velocity_update) are declared with the other
// stages in run/stages.hpp; each works on the current position that the
// frame sets first: WATERBODY_INDEX, BRANCH_INDEX, SURFACE_LAYER (KT of the
// waterbody), BRANCH_FIRST_SEGMENT (CUS of the branch) and
// BRANCH_LAST_SEGMENT (its last segment).
#pragma once

namespace kv {
struct Run;
}  // namespace kv

namespace kv::hydro {

// First step of velocity_update: at a downstream flow end the velocities of
// the face after the last segment from the outlet outflows per layer.
void downstream_flow_boundary_velocities(Run& run);

}  // namespace kv::hydro
