// The inflow, outflow and branch-end terms of every active constituent of the
// current branch, in g/s per cell (flow in m^3/s times concentration in
// g/m^3), added to CONSTITUENT_BOUNDARY_SOURCE_SINK in this order: the
// tributary and device inflow entries, the distributed tributary, the
// withdrawal entries, precipitation, the upstream flow boundary (the branch
// inflow, or the face flow of a branch joined end to end), the outlet
// outflow at a downstream flow boundary, and the external and internal heads
// at both ends. Water that leaves carries the concentration of the old level
// as transported (CONSTITUENT_CONC_UNCLIPPED), except a tributary or
// distributed tributary of negative flow, which takes the new-level
// concentration of its cell (CONSTITUENT_CONC_NEW); a face flow takes the
// concentration upwind of it. Head boundaries record their flux per layer
// (UPSTREAM/DOWNSTREAM_LAYER_CONSTITUENT_FLUX, g/s); an internal head in the
// same waterbody returns the flux its partner recorded in the previous step
// (the stored volume, g, over DLT) to the head segment, one joined to another
// waterbody calls the join source instead, and the two halves of an end-to-end
// pair add nothing (the downstream branch's upstream flow boundary carries
// their exchange). Nothing is booked into a balance here.
#include "kinetics/kinetics.hpp"
#include "state/branch_entries.hpp"

namespace kv::kinetics {

namespace {

// The current branch and the fields of constituent c.
struct BranchTerms {
  ModelState& s;
  integer c;
  Index jw, jb, kt, i1, i2;
  ArrayRef<real, 2> old_level;  // C: old level as transported
  ArrayRef<real, 2> new_level;  // Cn
  ArrayRef<real, 2> terms;      // B

  BranchTerms(ModelState& state, integer constituent)
      : s(state),
        c(constituent),
        jw(state.WATERBODY_INDEX),
        jb(state.BRANCH_INDEX),
        kt(state.SURFACE_LAYER),
        i1(state.BRANCH_FIRST_SEGMENT),
        i2(state.BRANCH_LAST_SEGMENT),
        old_level(state.CONSTITUENT_CONC_UNCLIPPED.plane(constituent)),
        new_level(state.CONSTITUENT_CONC_NEW.plane(constituent)),
        terms(state.CONSTITUENT_BOUNDARY_SOURCE_SINK.plane(constituent)) {}

  void tributaries() {
    for_each_inflow_entry(s, static_cast<integer>(jb), i1, [&](Index j, Index i) {
      const real q = s.QTR(j);
      for (Index k = s.INFLOW_ENTRY_TOP_LAYER(j); k <= s.KTWB(j); ++k)
        terms(k, i) += q * s.INFLOW_LAYER_FRACTION(k, j) * (q >= 0.0 ? s.CTR(c, j) : new_level(k, i));
    });
  }

  void distributed_tributary() {
    for (Index i = i1; i <= i2; ++i) {
      const real q = s.DISTRIBUTED_TRIBUTARY_SEGMENT_FLOW(i);
      terms(kt, i) += q * (q >= 0.0 ? s.CDT(c, jb) : new_level(kt, i));
    }
  }

  void withdrawals() {
    for_each_outflow_entry(s, static_cast<integer>(jb), i1, [&](Index e, Index i) {
      for (Index k = s.WITHDRAWAL_TOP_LAYER(e); k <= s.WITHDRAWAL_BOTTOM_LAYER(e); ++k)
        terms(k, i) -= old_level(k, i) * s.QSW(k, e);
    });
  }

  void precipitation() {
    for (Index i = i1; i <= i2; ++i) terms(kt, i) += s.PRECIPITATION_CONCENTRATION(c, jb) * s.PR(i);
  }

  // The branch inflow; joined end to end, the flow through the face from the
  // boundary column, upwind.
  void upstream_flow() {
    for (Index k = kt; k <= s.BOTTOM_LAYER(i1); ++k) {
      if (!s.UP_JOIN_END_TO_END(jb)) {
        terms(k, i1) += s.BRANCH_INFLOW_LAYER_FRACTION(k, jb) * s.QIN(jb) * s.CIN(c, jb);
        continue;
      }
      const real u = s.HORIZONTAL_VELOCITY(k, i1 - 1);
      const real area = k == kt ? s.SEGMENT_WORK_F(i1 - 1) : s.CELL_FACE_AREA(k, i1 - 1);
      terms(k, i1) += u * area * (u >= 0.0 ? old_level(k, i1 - 1) : old_level(k, i1));
    }
  }

  // The outlet outflow carries the concentration of the last segment itself.
  void downstream_flow() {
    for (Index k = kt; k <= s.BOTTOM_LAYER(i2); ++k) terms(k, i2) -= s.QOUT_LAYER(k, jb) * old_level(k, i2);
  }

  void upstream_head() {
    for (Index k = kt; k <= s.BOTTOM_LAYER(i1); ++k) {
      const real q = s.UPSTREAM_LAYER_FLOW(k, jb);
      const real flux = q * (q >= 0.0 ? old_level(k, i1 - 1) : old_level(k, i1));
      s.UPSTREAM_LAYER_CONSTITUENT_FLUX(k, c, jb) = flux;
      terms(k, i1) += flux;
    }
  }

  void downstream_head() {
    for (Index k = kt; k <= s.BOTTOM_LAYER(i2 + 1); ++k) {
      const real q = s.DOWNSTREAM_LAYER_FLOW(k, jb);
      const real flux = q * (q >= 0.0 ? old_level(k, i2) : old_level(k, i2 + 1));
      s.DOWNSTREAM_LAYER_CONSTITUENT_FLUX(k, c, jb) = flux;
      terms(k, i2) -= flux;
    }
  }

  bool in_waterbody(Index branch) const { return s.WB_FIRST_BRANCH(jw) <= branch && branch <= s.WB_LAST_BRANCH(jw); }

  void internal_upstream_head(const Entries& e, Run& run) {
    const Index jj = s.UP_END_INDEX(jb);
    if (end_to_end_pair(s, static_cast<integer>(jj), static_cast<integer>(jb))) return;
    if (!in_waterbody(jj)) {
      e.upstream_join(run, c);
      return;
    }
    const Index head = s.UP_HEAD_SEGMENT(jb);
    for (Index k = kt; k <= s.BOTTOM_LAYER(i1); ++k)
      terms(k, head) -= s.UPSTREAM_LAYER_CONSTITUENT_VOLUME(k, c, jb) / s.DLT;
  }

  void internal_downstream_head(const Entries& e, Run& run) {
    const Index jj = s.DN_END_INDEX(jb);
    if (end_to_end_pair(s, static_cast<integer>(jb), static_cast<integer>(jj))) return;
    if (!in_waterbody(jj)) {
      e.downstream_join(run, c);
      return;
    }
    const Index head = s.DN_HEAD_SEGMENT(jb);
    for (Index k = kt; k <= s.BOTTOM_LAYER(i2 + 1); ++k)
      terms(k, head) += s.DOWNSTREAM_LAYER_CONSTITUENT_VOLUME(k, c, jb) / s.DLT;
  }
};

}  // namespace

void constituent_boundary_terms(Run& run) {
  ModelState& s = run.state;
  const Entries& e = family(run).entries;
  for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    s.CONSTITUENT_INDEX = c;
    BranchTerms b(s, c);
    if (s.TRIBUTARIES_PRESENT) b.tributaries();
    if (s.DISTRIBUTED_TRIBUTARY_ON(b.jb)) b.distributed_tributary();
    if (s.WITHDRAWALS_PRESENT) b.withdrawals();
    if (s.PRECIPITATION_ON(b.jw)) b.precipitation();
    if (s.UP_FLOW(b.jb)) b.upstream_flow();
    if (s.DN_FLOW(b.jb)) b.downstream_flow();
    if (s.UP_HEAD(b.jb)) b.upstream_head();
    if (s.UP_HEAD_INTERNAL(b.jb)) b.internal_upstream_head(e, run);
    if (s.DN_HEAD(b.jb)) b.downstream_head();
    if (s.DN_HEAD_INTERNAL(b.jb)) b.internal_downstream_head(e, run);
  }
}

}  // namespace kv::kinetics
