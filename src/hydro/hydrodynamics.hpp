// The entries of the hydrodynamic solution that the step's stages call
// inside their own work. The six stages of the two passes
// (pressure_wind_friction, vertical_eddy_viscosity,
// horizontal_momentum_explicit; water_surface_solution,
// boundary_update_after_surface, velocity_update) are declared with the other
// stages in run/stages.hpp; each works on the current position that the
// frame sets first: WATERBODY_INDEX, BRANCH_INDEX, SURFACE_LAYER (KT of the
// waterbody), BRANCH_FIRST_SEGMENT (CUS of the branch) and
// BRANCH_LAST_SEGMENT (its last segment). The routines' private work arrays
// are the family data below.
#pragma once

#include "run/run.hpp"

namespace kv::hydro {

// A hydraulic radius (m) and the power of it that the Manning friction divides by.
struct RadiusPower {
  real radius = 0.0;
  real power = 0.0;
};

// The eddy viscosity's work over one face's interfaces (layer): the heights
// above the bed (m) of the interfaces of the face's two segments (layer,
// column 1 or 2), and each interface's unreduced viscosity (m^2/s),
// Richardson number and damping factor.
struct EddyViscosityWork {
  Array<real, 2> INTERFACE_HEIGHTS;
  Array<real, 1> UNREDUCED_VISCOSITY;
  Array<real, 1> RICHARDSON_NUMBER;
  Array<real, 1> RICHARDSON_DAMPING;
};

// The private work arrays of the hydrodynamic routines, created once at start-up.
struct HydroFamily final : FamilyData {
  // Per cell (layer, segment) below the surface: the last radius the
  // friction took a power of, and that power.
  Array<RadiusPower, 2> FRICTION_RADIUS_POWER;
  EddyViscosityWork EDDY_VISCOSITY_WORK;
};

// The family data of the run; a std::logic_error when the start-up sizing has
// not created it.
HydroFamily& hydro_family(Run& run);

// First step of velocity_update: at a downstream flow end the velocities of
// the face after the last segment from the outlet outflows per layer.
void downstream_flow_boundary_velocities(Run& run);

}  // namespace kv::hydro
