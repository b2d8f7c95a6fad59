// Water levels at the ends of a hydraulic device: the water-surface elevation
// of a segment and the half-segment drop of the bed that moves it to the
// segment's upstream or downstream face. Elevations in m.
#pragma once

#include "state/model_state.hpp"

namespace kv::structures {

// The water surface of segment i with surface layer kt: the top of the
// surface layer less the surface depression Z along the bed (cosine of the
// bed angle `cosine`).
inline real water_surface(const ModelState& s, integer i, integer kt, real cosine) {
  return s.LAYER_ELEVATION(kt, i) - s.Z(i) * cosine;
}

// Half the bed drop along segment i of branch jb: the surface at the
// segment's downstream face lies this much lower than at its centre, at its
// upstream face this much higher.
inline real half_segment_drop(const ModelState& s, integer i, integer jb) {
  return s.BRANCH_SIN_ANGLE(jb) * s.SEGMENT_LENGTH(i) * 0.5;
}

}  // namespace kv::structures
