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
// Between updates the kinetic sources of the last update stand. The entries
// take the branch a part of SEGMENTS_PER_PART consecutive segments at a
// time, each part through all of them in that order before the next part:
// every entry works column by column and reads no other column's results,
// so each column sees the same operations in the same order as with the
// whole branch at once, and the columns stay in the cache from one entry to
// the next. Reads the switches and the current state; writes
// ALTITUDE_PRESSURE_FACTOR, the current position (the branch's segments
// again at the end) and what the entries write.
#include <algorithm>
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

// The segments the dispatch hands to the entries at a time: few enough that
// the columns one entry writes are still in the cache when the next reads
// them.
constexpr integer SEGMENTS_PER_PART = 8;

// The entries of the dispatch over the current segments.
void part_kinetics(Run& run, const Entries& e, Index jw) {
  ModelState& s = run.state;
  if (s.KINETICS_UPDATE) {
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

}  // namespace

void kinetics_dispatch(Run& run) {
  ModelState& s = run.state;
  const Entries& e = family(run).entries;
  const Index jw = s.WATERBODY_INDEX;
  if (s.KINETICS_UPDATE) set_altitude_pressure_factor(s);
  // The branch in parts of consecutive segments, each part through every
  // entry; an empty branch goes through them once.
  const integer first = s.BRANCH_FIRST_SEGMENT;
  const integer last = s.BRANCH_LAST_SEGMENT;
  integer part = first;
  do {
    s.BRANCH_FIRST_SEGMENT = part;
    s.BRANCH_LAST_SEGMENT = std::min(last, part + SEGMENTS_PER_PART - 1);
    part_kinetics(run, e, jw);
    part += SEGMENTS_PER_PART;
  } while (part <= last);
  s.BRANCH_FIRST_SEGMENT = first;
  s.BRANCH_LAST_SEGMENT = last;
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
