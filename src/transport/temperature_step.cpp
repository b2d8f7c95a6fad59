// The stages of the temperature of a step (the one loop of
// temperature_step.hpp) and the transport of the active constituents.
//
// surface_heat_and_ice fills TEMPERATURE_SOURCE_SINK (deg C m^3/s) branch by
// branch and books the balances; temperature_sources_and_transport then
// transports TEMPERATURE into T2 (deg C) branch by branch, building the face
// weights and the vertical system of each branch that the constituent passes
// of the same step reuse. constituent_transport, after the kinetics and their
// boundary terms, transports every active constituent of every branch in list
// order (CONSTITUENT_CONC_UNCLIPPED into CONSTITUENT_CONC_NEW, g/m^3). Between
// the two passes of a branch nothing changes its velocities, diffusivities,
// geometry, KT, CUS or DLT. Each stage sets the current position.
#include "transport/temperature_step.hpp"

#include "properties/light_attenuation.hpp"
#include "run/stages.hpp"
#include "transport/surface_heat.hpp"
#include "transport/transport.hpp"

namespace kv {

void surface_heat_and_ice(Run& run) {
  ModelState& s = run.state;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.WATERBODY_INDEX = jw;
    s.SURFACE_LAYER = s.KT(jw);
    surface_radiation_of_waterbody(s);
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      s.set_branch_position(jw, jb);
      surface_heat_of_branch(s, light_attenuations(run));
      ice_cover_of_branch(s);
      inflow_outflow_heat_of_branch(run);
    }
  }
}

void temperature_sources_and_transport(Run& run) {
  ModelState& s = run.state;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      s.set_branch_position(jw, jb);
      transport::temperature_pass(run);
    }
}

void constituent_transport(Run& run) {
  ModelState& s = run.state;
  if (!s.CONSTITUENTS_ON) return;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      s.set_branch_position(jw, jb);
      transport::constituent_passes(run);
    }
}

}  // namespace kv
