// Hydrostatic pressure of the cells of the current branch and the horizontal
// pressure-gradient force across its faces, shared by the forcing stage
// (pressure counted from the top of layer KT) and the boundary update after
// the new surface (counted from the new water surface).
//
// Reads DENSITY (kg/m^3), LAYER_HEIGHT, SURFACE_LAYER_THICKNESS (m),
// BRANCH_COS_ANGLE, SEGMENT_WORK_C (mean surface-cell width, m),
// PRESSURE_GRADIENT_FACTOR (m^2/kg: 0.5 / (1000 x centre distance)),
// CELL_FACE_AREA (m^2), BOTTOM_LAYER and FACE_BOTTOM_LAYER. Writes
// HYDROSTATIC_PRESSURE (Pa) for I = IU..ID and the gradient (m^3/s^2, a force
// per unit density and length of face) for the faces IU..ID-1.
#pragma once

#include "hydro/branch_range.hpp"

namespace kv::hydro {

// Where the pressure of the surface cell is counted from.
enum class PressureTop {
  layer_top,    // the full height of grid layer KT
  new_surface,  // the surface-layer thickness at the new level
};

void hydrostatic_pressure_gradient(ModelState& s, const BranchRange& r, PressureTop top,
                                   const ArrayRef<real, 2>& gradient);

}  // namespace kv::hydro
