// The kinetics part of the constituent step: for every branch of every
// waterbody, with the current position set, the kinetics dispatch and the
// boundary terms of the branch; then the kinetic-flux sums of every
// waterbody whose flux output is on. The dispatch of a branch:
//  - on a kinetics-update step only: the barometric factor of gas saturation,
//    (1 - E x 2.257336343115124e-5)^5.25 with E the water-surface elevation
//    (m) of the branch's middle segment; the temperature multipliers and the
//    process rates when RATES_NEEDED; the entry of every active constituent,
//    in list order with CONSTITUENT_INDEX set to its number; inorganic carbon
//    and pH when the waterbody's carbon equilibrium is on;
//  - in every step, with the rates of the last update: the sediment
//    compartment when SEDIMENT_ON, then each epiphyton group switched on.
// Between updates the kinetic sources of the last update stand. Reads the
// switches and the current state; writes ALTITUDE_PRESSURE_FACTOR, the
// current position and what the entries write.
#include <cmath>

#include "kinetics/kinetics.hpp"
#include "run/stages.hpp"

namespace kv {

namespace kinetics {

namespace {

// Barometric pressure relative to sea level per metre of elevation, 1/m, and
// the exponent of the standard atmosphere.
constexpr real PRESSURE_LAPSE_PER_METRE = 2.257336343115124e-5;
constexpr real PRESSURE_EXPONENT = 5.25;

void set_altitude_pressure_factor(ModelState& s) {
  const Index jb = s.BRANCH_INDEX;
  const Index middle = (s.BRANCH_FIRST_SEGMENT + s.BRANCH_LAST_SEGMENT) / 2;
  const real surface = s.LAYER_ELEVATION(s.SURFACE_LAYER, middle) - s.Z(middle) * s.BRANCH_COS_ANGLE(jb);
  s.ALTITUDE_PRESSURE_FACTOR = std::pow(1.0 - surface * PRESSURE_LAPSE_PER_METRE, PRESSURE_EXPONENT);
}

// The current position of branch jb of waterbody jw.
void set_branch_position(ModelState& s, integer jw, integer jb) {
  s.WATERBODY_INDEX = jw;
  s.SURFACE_LAYER = s.KT(jw);
  s.BRANCH_INDEX = jb;
  s.BRANCH_FIRST_SEGMENT = s.CUS(jb);
  s.BRANCH_LAST_SEGMENT = s.BR_DOWNSTREAM_SEGMENT(jb);
}

}  // namespace

void kinetics_dispatch(Run& run) {
  ModelState& s = run.state;
  const Entries& e = family(run).entries;
  const Index jw = s.WATERBODY_INDEX;
  if (s.KINETICS_UPDATE) {
    set_altitude_pressure_factor(s);
    if (s.RATES_NEEDED) {
      temperature_rate_multipliers(run);
      kinetic_rates(run);
    }
    for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      s.CONSTITUENT_INDEX = c;
      const ConstituentEntry& entry = e.constituent[static_cast<std::size_t>(c)];
      if (entry.single != nullptr) entry.single(run);
      if (entry.group_entry != nullptr) entry.group_entry(run, entry.group);
    }
    if (s.CARBON_EQUILIBRIUM_ON(jw)) {
      e.inorganic_carbon(run);
      e.ph_carbonate(run);
    }
  }
  if (s.SEDIMENT_ON(jw)) e.sediment(run);
  for (integer je = 1; je <= s.EPIPHYTON_GROUP_COUNT; ++je)
    if (s.EPIPHYTON_GROUP_FLAG(jw, je)) e.epiphyton(run, je);
}

}  // namespace kinetics

void constituent_kinetics(Run& run) {
  ModelState& s = run.state;
  if (!s.CONSTITUENTS_ON) return;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      kinetics::set_branch_position(s, jw, jb);
      kinetics::kinetics_dispatch(run);
      // The entries may have moved the position on; the terms need it again.
      kinetics::set_branch_position(s, jw, jb);
      kinetics::constituent_boundary_terms(run);
    }
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    if (!s.FLUX_OUTPUT_ON(jw)) continue;
    s.WATERBODY_INDEX = jw;
    s.SURFACE_LAYER = s.KT(jw);
    kinetics::accumulate_kinetic_fluxes(run);
  }
}

}  // namespace kv
