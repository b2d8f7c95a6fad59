// The equation of state of the model: density of water from temperature,
// dissolved solids (or salinity) and inorganic suspended solids.
#pragma once

#include "state/model_state.hpp"

namespace kv {

// Density in kg/m^3 of water at temperature t (deg C) with dissolved solids or,
// in a salt-water waterbody, salinity `salinity` (g/m^3) and inorganic
// suspended solids `suspended` (g/m^3). The water type is that of the
// waterbody s.WATERBODY_INDEX, which the caller sets first; suspended solids
// count only when s.SUSPENDED_SOLIDS_IN_DENSITY is set. Changes no state.
double water_density(const ModelState& s, double t, double salinity, double suspended);

}  // namespace kv
