// Light extinction coefficient of the water in one cell, 1/m: that of the water
// itself, plus, when constituents are computed, the shading by particulate
// organic matter and (unless the waterbody reads its extinction from a file,
// which then stands for them) by inorganic suspended solids and algae. The
// surface heat exchange uses it for the penetration of short-wave radiation;
// the kinetics use the same coefficient for the light of the algae.
#pragma once

#include "state/model_state.hpp"

namespace kv {

// Extinction of cell (k, i) of waterbody jw, 1/m. Reads WATER_LIGHT_EXTINCTION,
// POM_LIGHT_EXTINCTION, INORGANIC_SS_LIGHT_EXTINCTION (m^2/g),
// ALGAE_LIGHT_EXTINCTION (m^2/g), the concentrations LPOM, RPOM, the
// suspended-solids and algal groups (g/m^3), CONSTITUENTS_ON and
// LIGHT_EXTINCTION_FILE_ON. Changes no state.
double light_extinction(const ModelState& s, Index jw, Index k, Index i);

}  // namespace kv
