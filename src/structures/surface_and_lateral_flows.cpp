// Surface and lateral flows of every branch: after the devices, each branch of
// each waterbody adds to the net lateral flow of its cells (CELL_SOURCE_FLOW),
// in this order:
// - evaporation from the surface cell of each segment (EV, its branch sum
//   EVAPORATION_WORK_A);
// - precipitation onto it, the rate times the width of the segment's own
//   surface layer times its length (PR, PRECIPITATION_WORK_A);
// - the placement of the branch's inflow entries (inflow_placement.cpp);
// - the distributed tributary, spread over the surface cells in proportion to
//   their surface areas (DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW);
// - the lateral withdrawals of the branch through their withdrawal zones;
// - at an internal upstream head, the water that entered the branch through
//   its upstream face in the last step leaves the other branch's segment; at
//   an internal downstream head, the water that left through the downstream
//   face enters the connected segment. A pair joined end to end both ways
//   exchanges its water in the momentum solution instead.
// Flows m^3/s; PRECIPITATION_RATE m/s, widths and lengths m, the layer
// volumes through the end faces m^3 over DLT s.
#include <algorithm>

#include "hydro/joins.hpp"
#include "run/run.hpp"
#include "structures/boundary_flows.hpp"
#include "structures/selective_withdrawal.hpp"

namespace kv::structures {

namespace {

void evaporation(ModelState& s, integer jw, integer jb, integer kt) {
  real sum = 0.0;
  for (integer i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
    const real ev = evaporation_flow(s, jw, i, kt);
    s.EV(i) = ev;
    s.CELL_SOURCE_FLOW(kt, i) -= ev;
    sum += ev;
  }
  s.EVAPORATION_WORK_A(jb) = sum;
}

// The surface area of segment i, from the width of its own surface layer.
real surface_area(const ModelState& s, integer i) { return s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i) * s.SEGMENT_LENGTH(i); }

void precipitation(ModelState& s, integer jb, integer kt) {
  real sum = 0.0;
  for (integer i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
    const real pr = s.PRECIPITATION_RATE(jb) * surface_area(s, i);
    s.PR(i) = pr;
    s.CELL_SOURCE_FLOW(kt, i) += pr;
    sum += pr;
  }
  s.PRECIPITATION_WORK_A(jb) = sum;
}

void distributed_tributary(ModelState& s, integer jb, integer kt) {
  const integer first = s.CUS(jb);
  const integer last = s.BR_DOWNSTREAM_SEGMENT(jb);
  real total = 0.0;
  for (integer i = first; i <= last; ++i) total += surface_area(s, i);
  for (integer i = first; i <= last; ++i) {
    const real q = s.QDTR(jb) * surface_area(s, i) / total;
    s.DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW(i) = q;
    s.CELL_SOURCE_FLOW(kt, i) += q;
  }
}

// A withdrawal upstream of the current upstream segment acts on that segment.
void lateral_withdrawals(Run& run, integer jb) {
  ModelState& s = run.state;
  for (integer j = 1; j <= s.WITHDRAWAL_COUNT; ++j) {
    if (s.WITHDRAWAL_ENTRY_BRANCH(j) != jb) continue;
    const integer i = std::max(s.CUS(jb), s.IWD(j));
    s.SEGMENT_INDEX = i;
    lateral_withdrawal_zone(run, j);
    for (integer k = s.WITHDRAWAL_TOP_LAYER(j); k <= s.WITHDRAWAL_BOTTOM_LAYER(j); ++k)
      s.CELL_SOURCE_FLOW(k, i) -= s.QSW(k, j);
  }
}

bool in_waterbody(const ModelState& s, integer jw, integer jb) {
  return s.WB_FIRST_BRANCH(jw) <= jb && jb <= s.WB_LAST_BRANCH(jw);
}

void upstream_internal_head(Run& run, integer jw, integer jb, integer kt) {
  ModelState& s = run.state;
  const integer jo = s.UP_END_INDEX(jb);
  if (s.UP_HEAD_SEGMENT(jb) == s.BR_DOWNSTREAM_SEGMENT(jo) && s.DN_HEAD_SEGMENT(jo) == s.BR_UPSTREAM_SEGMENT(jb))
    return;
  if (!in_waterbody(s, jw, jo)) {
    hydro::distribute_upstream_join_flow(run);
    return;
  }
  const integer other = s.UP_HEAD_SEGMENT(jb);
  for (integer k = kt; k <= s.BOTTOM_LAYER(s.CUS(jb) - 1); ++k)
    s.CELL_SOURCE_FLOW(k, other) -= s.UPSTREAM_LAYER_VOLUME(k, jb) / s.DLT;
}

void downstream_internal_head(Run& run, integer jw, integer jb, integer kt) {
  ModelState& s = run.state;
  const integer jo = s.DN_END_INDEX(jb);
  const integer ds = s.BR_DOWNSTREAM_SEGMENT(jb);
  if (s.DN_HEAD_SEGMENT(jb) == s.BR_UPSTREAM_SEGMENT(jo) && s.UP_HEAD_SEGMENT(jo) == ds) return;
  if (!in_waterbody(s, jw, jo)) {
    hydro::distribute_downstream_join_flow(run);
    return;
  }
  const integer other = s.DN_CONNECTION_SEGMENT(jb);
  for (integer k = kt; k <= s.BOTTOM_LAYER(ds + 1); ++k)
    s.CELL_SOURCE_FLOW(k, other) += s.DOWNSTREAM_LAYER_VOLUME(k, jb) / s.DLT;
}

}  // namespace

void surface_and_lateral_flows(Run& run) {
  ModelState& s = run.state;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const integer kt = s.KT(jw);
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      s.set_branch_position(jw, jb);
      if (s.EVAPORATION_ON(jw)) evaporation(s, jw, jb, kt);
      if (s.PRECIPITATION_ON(jw)) precipitation(s, jb, kt);
      place_inflow_entries(s, jb);
      if (s.DISTRIBUTED_TRIBUTARY_ON(jb)) distributed_tributary(s, jb, kt);
      if (s.WITHDRAWALS_PRESENT) lateral_withdrawals(run, jb);
      if (s.UP_HEAD_INTERNAL(jb)) upstream_internal_head(run, jw, jb, kt);
      if (s.DN_HEAD_INTERNAL(jb)) downstream_internal_head(run, jw, jb, kt);
    }
  }
}

}  // namespace kv::structures
