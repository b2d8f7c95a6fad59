// The heat that the inflows and outflows of the step bring to or take from
// the cells of the current branch, each flow carrying a temperature, added to
// TEMPERATURE_SOURCE_SINK (deg C m^3/s) and booked, times DLT, with the
// flow's water (m^3) into the branch's heat and volume balances. In this
// order: evaporation, precipitation, the tributary and device inflow
// entries, the distributed tributary, the withdrawal entries, the upstream
// flow boundary, the outlet outflow at a downstream flow boundary, and the
// external and internal heads at both ends.
//
// Water that enters carries its own temperature; water that leaves carries
// the old-level temperature of its cell (TEMPERATURE), a face flow the
// temperature upwind of it. Exceptions, as the method has them: a branch fed
// by a linked device takes its inflow at the temperature of its first
// segment; a branch joined end to end takes the flow through its upstream
// face at the new-level temperature (T2) upwind of it; the outlet outflow
// leaves at the temperature of the boundary column past the last segment.
// A head records its heat flux per layer (UPSTREAM/DOWNSTREAM_LAYER_HEAT_FLUX);
// an internal head in the same waterbody returns to the head segment the heat
// that crossed the end in the previous step (the stored heat volume over DLT)
// and charges the partner branch with it and its water; one whose head lies
// in another waterbody charges the partner and has the joins add the heat at
// the head segment, once for the end; the two halves of an end-to-end pair
// add nothing (the upstream flow boundary of the downstream branch carries
// their exchange).
//
// Reads the current position, the flows of the step (EV, PR,
// DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW, QIN, QOUT_LAYER, QTR, QWD, QSW, the
// layer flows of the branch ends, HORIZONTAL_VELOCITY; m^3/s and m/s), their
// temperatures (deg C), the inflow and withdrawal entries and the branch-end
// flags. Writes TEMPERATURE_SOURCE_SINK, the heat fluxes of the heads and the
// balance terms.
#include "run/balances.hpp"
#include "state/branch_entries.hpp"
#include "transport/heat_source.hpp"
#include "transport/temperature_step.hpp"
#include "transport/transport.hpp"

namespace kv {

namespace {

using balance::Heat;
using balance::Water;

struct BranchHeat {
  ModelState& s;
  integer jw, jb;
  Index kt, i1, i2;
  ArrayRef<real, 2> t;  // old level

  explicit BranchHeat(ModelState& state)
      : s(state),
        jw(state.WATERBODY_INDEX),
        jb(state.BRANCH_INDEX),
        kt(state.SURFACE_LAYER),
        i1(state.BRANCH_FIRST_SEGMENT),
        i2(state.BRANCH_LAST_SEGMENT),
        t(state.TEMPERATURE) {}

  void source(Heat term, Index k, Index i, real h) { add_heat_source(s, term, k, i, h); }
  void water(Water term, real q) { balance::add_water(s, term, jb, q * s.DLT); }

  void evaporation() {
    for (Index i = i1; i <= i2; ++i) {
      source(Heat::Evaporation, kt, i, -(s.EV(i) * t(kt, i)));
      water(Water::Evaporation, -s.EV(i));
    }
  }

  void precipitation() {
    for (Index i = i1; i <= i2; ++i) {
      source(Heat::Precipitation, kt, i, s.PR(i) * s.PRECIPITATION_TEMPERATURE(jb));
      water(Water::Precipitation, s.PR(i));
    }
  }

  void tributaries() {
    for_each_inflow_entry(s, jb, i1, [&](Index j, Index i) {
      const real q = s.QTR(j);
      for (Index k = s.INFLOW_ENTRY_TOP_LAYER(j); k <= s.KTWB(j); ++k)
        source(Heat::Tributaries, k, i, q * s.INFLOW_LAYER_FRACTION(k, j) * (q >= 0.0 ? s.TTR(j) : t(k, i)));
      water(Water::Tributaries, q);
    });
  }

  void distributed_tributary() {
    for (Index i = i1; i <= i2; ++i) {
      const real q = s.DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW(i);
      source(Heat::DistributedTributary, kt, i, q * (q >= 0.0 ? s.TDTR(jb) : t(kt, i)));
      water(Water::DistributedTributary, q);
    }
  }

  void withdrawals() {
    for_each_outflow_entry(s, jb, i1, [&](Index e, Index i) {
      for (Index k = s.WITHDRAWAL_TOP_LAYER(e); k <= s.WITHDRAWAL_BOTTOM_LAYER(e); ++k)
        source(Heat::Withdrawals, k, i, -(t(k, i) * s.QSW(k, e)));
      water(Water::Withdrawals, -s.QWD(e));
    });
  }

  void upstream_flow() {
    for (Index k = kt; k <= s.BOTTOM_LAYER(i1); ++k) {
      real h;
      if (s.DN_HEAD_FLAG_B(jb)) {
        h = s.BRANCH_INFLOW_LAYER_FRACTION(k, jb) * s.QIN(jb) * t(k, i1);
      } else if (!s.UP_JOIN_END_TO_END(jb)) {
        h = s.BRANCH_INFLOW_LAYER_FRACTION(k, jb) * s.QIN(jb) * s.TIN(jb);
      } else {
        const real u = s.HORIZONTAL_VELOCITY(k, i1 - 1);
        const real area = k == kt ? s.SEGMENT_WORK_F(i1 - 1) : s.CELL_FACE_AREA(k, i1 - 1);
        h = u * area * (u >= 0.0 ? s.T2(k, i1 - 1) : s.T2(k, i1));
      }
      source(Heat::BranchInflow, k, i1, h);
    }
    water(Water::BranchInflow, s.QIN(jb));
  }

  void downstream_flow() {
    for (Index k = kt; k <= s.BOTTOM_LAYER(i2); ++k) {
      source(Heat::Outflow, k, i2, -(s.QOUT_LAYER(k, jb) * t(k, i2 + 1)));
      water(Water::Outflow, -s.QOUT_LAYER(k, jb));
    }
  }

  void upstream_head() {
    for (Index k = kt; k <= s.BOTTOM_LAYER(i1); ++k) {
      const real q = s.UPSTREAM_LAYER_FLOW(k, jb);
      const real h = q * (q >= 0.0 ? t(k, i1 - 1) : t(k, i1));
      s.UPSTREAM_LAYER_HEAT_FLUX(k, jb) = h;
      source(Heat::UpstreamHead, k, i1, h);
      water(Water::UpstreamHead, q);
    }
  }

  void downstream_head() {
    for (Index k = kt; k <= s.BOTTOM_LAYER(i2 + 1); ++k) {
      const real q = s.DOWNSTREAM_LAYER_FLOW(k, jb);
      const real h = q * (q >= 0.0 ? t(k, i2) : t(k, i2 + 1));
      s.DOWNSTREAM_LAYER_HEAT_FLUX(k, jb) = h;
      source(Heat::DownstreamHead, k, i2, -h);
      water(Water::DownstreamHead, -q);
    }
  }

  bool in_waterbody(integer branch) const { return s.WB_FIRST_BRANCH(jw) <= branch && branch <= s.WB_LAST_BRANCH(jw); }

  // The heat and water that crossed the upstream end in the previous step
  // leave partner branch jj, at head segment UP_HEAD_SEGMENT; the joins add
  // the heat there when jj lies in another waterbody.
  void internal_upstream_head(Run& run) {
    const integer jj = s.UP_END_INDEX(jb);
    if (end_to_end_pair(s, jj, jb)) return;
    const bool same_waterbody = in_waterbody(jj);
    if (!same_waterbody) join_source(run, transport::transport_arrays(run).upstream_join_source);
    const Index head = s.UP_HEAD_SEGMENT(jb);
    for (Index k = kt; k <= s.BOTTOM_LAYER(i1 - 1); ++k) {
      const real heat = s.UPSTREAM_LAYER_HEAT_VOLUME(k, jb);
      if (same_waterbody) s.TEMPERATURE_SOURCE_SINK(k, head) -= heat / s.DLT;
      balance::add_heat(s, Heat::UpstreamHead, jj, -heat);
      balance::add_water(s, Water::UpstreamHead, jj, -s.UPSTREAM_LAYER_VOLUME(k, jb));
    }
  }

  // The mirror at the downstream end: the heat and water enter partner jj at
  // head segment DN_HEAD_SEGMENT.
  void internal_downstream_head(Run& run) {
    const integer jj = s.DN_END_INDEX(jb);
    if (end_to_end_pair(s, jb, jj)) return;
    const bool same_waterbody = in_waterbody(jj);
    if (!same_waterbody) join_source(run, transport::transport_arrays(run).downstream_join_source);
    const Index head = s.DN_HEAD_SEGMENT(jb);
    for (Index k = kt; k <= s.BOTTOM_LAYER(i2 + 1); ++k) {
      const real heat = s.DOWNSTREAM_LAYER_HEAT_VOLUME(k, jb);
      if (same_waterbody) s.TEMPERATURE_SOURCE_SINK(k, head) += heat / s.DLT;
      balance::add_heat(s, Heat::DownstreamHead, jj, heat);
      balance::add_water(s, Water::DownstreamHead, jj, s.DOWNSTREAM_LAYER_VOLUME(k, jb));
    }
  }

  // Once per branch end and step: the joins add the end's heat at the head
  // segment of the other waterbody.
  void join_source(Run& run, transport::TransportArrays::JoinSource entry) {
    if (entry != nullptr) entry(run, s.TEMPERATURE, s.TEMPERATURE_SOURCE_SINK);
  }
};

}  // namespace

void inflow_outflow_heat_of_branch(Run& run) {
  ModelState& s = run.state;
  BranchHeat b(s);
  if (s.EVAPORATION_ON(b.jw)) b.evaporation();
  if (s.PRECIPITATION_ON(b.jw)) b.precipitation();
  if (s.TRIBUTARIES_PRESENT) b.tributaries();
  if (s.DISTRIBUTED_TRIBUTARY_ON(b.jb)) b.distributed_tributary();
  if (s.WITHDRAWALS_PRESENT) b.withdrawals();
  if (s.UP_FLOW(b.jb)) b.upstream_flow();
  if (s.DN_FLOW(b.jb)) b.downstream_flow();
  if (s.UP_HEAD(b.jb)) b.upstream_head();
  if (s.UP_HEAD_INTERNAL(b.jb)) b.internal_upstream_head(run);
  if (s.DN_HEAD(b.jb)) b.downstream_head();
  if (s.DN_HEAD_INTERNAL(b.jb)) b.internal_downstream_head(run);
}

}  // namespace kv
