// The hydrodynamic solution of one branch, in the two passes of the step body.
// Every routine works on the current position that the caller sets first:
// WATERBODY_INDEX, BRANCH_INDEX, SURFACE_LAYER (KT of the waterbody),
// BRANCH_FIRST_SEGMENT (CUS of the branch) and BRANCH_LAST_SEGMENT (its last
// segment), unchanged from the first routine of a pass to the last.
//
// First pass, per branch, after the branch-end columns and densities:
//   pressure_wind_friction, vertical_eddy_viscosity, horizontal_momentum_explicit.
// Second pass, per branch:
//   water_surface_solution, boundary_update_after_surface, velocity_update.
#pragma once

#include "state/types.hpp"

namespace kv {
struct Run;
struct ModelState;
}  // namespace kv

namespace kv::hydro {

// Hydrostatic pressure and its horizontal gradient from the top of layer KT,
// the wind at 10 m with its fetch, drag and stress, the wave decay with
// depth, the junction inflow and momentum of joined branches and the shear of
// the side inflows.
void pressure_wind_friction(Run& run);

// Vertical eddy viscosity of the branch's faces by the waterbody's
// formulation, damped by the Richardson number, and the vertical diffusivity
// of the transport with its capped copy.
void vertical_eddy_viscosity(Run& run);

// The explicit terms of the horizontal momentum of every face (shear,
// friction, advection, diffusion, along-bed gravity) and their depth sums,
// the right-hand sides of the water-surface system.
void horizontal_momentum_explicit(Run& run);

// The new water surface Z of the branch from its tridiagonal system, the
// surfaces of its boundary columns, the surface layer of every segment and
// the new surface-cell geometry; the branch's volume change.
void water_surface_solution(Run& run);

// The pressure gradient with the new surface; at an upstream flow end the
// layers the branch inflow enters and the velocities of the upstream face.
void boundary_update_after_surface(Run& run);

// The new horizontal velocities (explicit, then implicit vertical viscosity
// when asked for), corrected so that every face carries the flow continuity
// demands; the face flows Q, the layer flows of head ends and the vertical
// velocities.
void velocity_update(Run& run);

// First step of velocity_update: at a downstream flow end the velocities of
// the face after the last segment from the outlet outflows per layer.
void downstream_flow_boundary_velocities(Run& run);

}  // namespace kv::hydro
