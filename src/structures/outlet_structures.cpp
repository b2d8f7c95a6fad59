// Outlet structures: the first work of every attempt of a time step. It clears
// the fed inflows and the cell inflows of the step, then for every branch
// spreads the flow QSTR of each of its outlet structures over the layers of
// the branch's last segment (selective withdrawal), forms the branch's outflow
// QOUT with its flow-weighted temperature and concentrations, and hands that
// outflow on to the branch whose upstream end it feeds.
//
// The pair of branches of the layer-range card: while the structures of
// UNIFORM_OUTFLOW_BRANCH release water, its outlet feeds FIXED_INFLOW_BRANCH;
// a negative structure flow pumps water back from the upstream end of the
// fixed-inflow branch into the downstream end of the structure's branch. The
// water returns in equal shares over the uniform layer range (from the
// surface layer down, at most to the bottom layer of the last segment), at
// the mean temperature and concentrations of the fixed range of layers at the
// fixed-inflow branch's upstream segment (its whole wet depth when the surface
// lies below that range); the fixed-inflow branch gives up the same water as
// a negative inflow, so the pair's water and heat balances close. In such a
// step the branch's outflow carries that temperature and those
// concentrations, which its boundary column past the last segment holds.
//
// Flows m^3/s, temperatures deg C (TEMPERATURE), concentrations g/m^3
// (CONSTITUENT_CONC); only the active constituents are summed and set.
#include <algorithm>

#include "io/record.hpp"
#include "run/run.hpp"
#include "structures/boundary_flows.hpp"
#include "structures/selective_withdrawal.hpp"

namespace kv::structures {

namespace {

bool is_branch(const ModelState& s, integer jb) { return jb >= 1 && jb <= s.BRANCH_COUNT; }

// A structure that pumps water back needs the branch it takes the water from.
void require_fixed_inflow_branch(Run& run, integer jb, integer js) {
  const ModelState& s = run.state;
  if (is_branch(s, s.FIXED_INFLOW_BRANCH)) return;
  io::write_record(run.diagnostics.error(), io::layout("(A,I0,A,I0,A,F0.3,A,I0,A,I0,A)"),
                   {"Branch ", jb, ", outlet structure ", js, ": its flow of ", s.QSTR(js, jb),
                    " m^3/s pumps water back from the fixed-inflow branch of the layer-range card, ",
                    s.FIXED_INFLOW_BRANCH, ", which is not a branch of the model (1 to ", s.BRANCH_COUNT, ")"});
  run.diagnostics.fatal_stop("pumped-back water without a fixed-inflow branch");
}

// The water pumped back is taken from the fixed range of layers at the
// fixed-inflow branch's upstream segment, or from its whole wet depth when the
// surface lies below that range. Sets KQIN and KQIN_BOTTOM of the branch to
// the layers used and returns their mean temperature; their mean
// concentrations go to BRANCH_STRUCTURE_INFLOW_CONC(., jb).
real pumped_back_intake(ModelState& s, integer jb, integer f) {
  const integer seg = s.BR_UPSTREAM_SEGMENT(f);
  const integer kt = s.KT(s.REFERENCE_WATERBODY);
  integer top = std::max(s.FIXED_INFLOW_TOP_LAYER, kt);
  integer bottom = s.FIXED_INFLOW_BOTTOM_LAYER;
  if (bottom < top) {
    top = kt;
    bottom = s.BOTTOM_LAYER(seg);
  }
  // A column without water keeps its bottom cell.
  if (bottom < top) top = bottom;
  s.KQIN(f) = top;
  s.KQIN_BOTTOM(f) = bottom;

  return mean_water(s, seg, top, bottom, s.BRANCH_STRUCTURE_INFLOW_CONC.plane(jb));
}

// A negative flow q of a structure of branch jb (surface layer kt): water
// pumped back from the fixed-inflow branch f into the branch's downstream end.
// Returns the flow that enters the branch's outlet layers.
real pump_back(ModelState& s, integer jb, integer kt, integer f, real q) {
  s.DN_JOINED(jb) = true;
  s.DN_HEAD_FLAG_B(f) = true;
  s.DN_HEAD_FLAG_C(f) = false;

  const integer top = std::max(s.UNIFORM_OUTFLOW_TOP_LAYER, kt);
  const integer bottom = std::min(s.UNIFORM_OUTFLOW_BOTTOM_LAYER, s.BOTTOM_LAYER(s.BR_DOWNSTREAM_SEGMENT(jb)));
  real returned = 0.0;
  if (bottom >= top) {
    const real share = q / static_cast<real>(bottom - top + 1);
    for (integer k = top; k <= bottom; ++k) s.QOUT_LAYER(k, jb) += share;
    returned = q;
  }

  const real temperature = pumped_back_intake(s, jb, f);
  s.BRANCH_END_WORK_A(jb) = temperature;
  s.OUTFLOW_TEMPERATURE(jb) = temperature;
  s.TIN(f) = temperature;
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    s.BRANCH_OUTFLOW_CONC_SUM(c, jb) = s.BRANCH_STRUCTURE_INFLOW_CONC(c, jb);
    s.CIN(c, f) = s.BRANCH_STRUCTURE_INFLOW_CONC(c, jb);
  }
  return returned;
}

// The outlet structures of branch jb (the current position set); returns the
// pumped-back flow that entered its outlet layers.
real branch_outlets(Run& run, integer jb, integer kt) {
  ModelState& s = run.state;
  s.QOUT(jb) = 0.0;
  for (integer k = 1; k <= s.LAYER_COUNT; ++k) s.QOUT_LAYER(k, jb) = 0.0;

  real returned = 0.0;
  for (integer js = 1; js <= s.BRANCH_STRUCTURE_COUNT(jb); ++js) {
    const real q = s.QSTR(js, jb);
    if (q > 0.0) {
      structure_withdrawal_zone(run, js);
      // The outlet of the uniform-outflow branch feeds the fixed-inflow
      // branch, with the outflow last formed for it.
      const integer f = s.FIXED_INFLOW_BRANCH;
      if (jb == s.UNIFORM_OUTFLOW_BRANCH && is_branch(s, f)) {
        s.DN_JOINED(jb) = false;
        s.DN_HEAD_FLAG_B(f) = false;
        s.DN_HEAD_FLAG_C(f) = true;
        s.TIN(f) = s.OUTFLOW_TEMPERATURE(jb);
        for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
          const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
          s.CIN(c, f) = s.BRANCH_OUTFLOW_CONC_SUM(c, jb);
        }
      }
    } else if (q < 0.0) {
      require_fixed_inflow_branch(run, jb, js);
      returned += pump_back(s, jb, kt, s.FIXED_INFLOW_BRANCH, q);
    }
  }

  const real heat = branch_outflow(s, jb, kt);
  const integer r = s.FEEDS_BRANCH(jb);
  if (r != 0) join_fed_inflow(s, r, s.QOUT(jb), heat);
  return returned;
}

}  // namespace

bool takes_pumped_back_water(const ModelState& s, integer jb) {
  for (integer js = 1; js <= s.BRANCH_STRUCTURE_COUNT(jb); ++js)
    if (s.QSTR(js, jb) < 0.0) return true;
  return false;
}

DrawnWater drawn_water(ModelState& s, const ArrayRef<real, 1>& q, integer segment, integer top, integer bottom) {
  DrawnWater w{0.0, 0.0};
  for (integer k = top; k <= bottom; ++k) {
    w.flow += q(k);
    w.heat += q(k) * s.TEMPERATURE(k, segment);
  }
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    real mass = 0.0;
    for (integer k = top; k <= bottom; ++k) mass += q(k) * s.CONSTITUENT_CONC(k, segment, c);
    s.CONSTITUENT_STEP_VALUE(c) = mass;
  }
  return w;
}

real mean_water(const ModelState& s, integer segment, integer top, integer bottom, const ArrayRef<real, 1>& concentrations) {
  const real layers = static_cast<real>(bottom - top + 1);
  real heat = 0.0;
  for (integer k = top; k <= bottom; ++k) heat += s.TEMPERATURE(k, segment);
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    real mass = 0.0;
    for (integer k = top; k <= bottom; ++k) mass += s.CONSTITUENT_CONC(k, segment, c);
    concentrations(c) = mass / layers;
  }
  return heat / layers;
}

real branch_outflow(ModelState& s, integer jb, integer kt) {
  const integer ds = s.BR_DOWNSTREAM_SEGMENT(jb);
  const DrawnWater w = drawn_water(s, s.QOUT_LAYER.plane(jb), ds, kt, s.BOTTOM_LAYER(ds));
  const real flow = w.flow;
  s.QOUT(jb) = flow;

  if (takes_pumped_back_water(s, jb)) {
    // The outflow carries the pumped-back water's temperature and
    // concentrations, set with it.
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      s.CONSTITUENT_STEP_VALUE(c) = flow * s.BRANCH_OUTFLOW_CONC_SUM(c, jb);
    }
    return flow * s.OUTFLOW_TEMPERATURE(jb);
  }
  if (flow != 0.0) {
    s.OUTFLOW_TEMPERATURE(jb) = w.heat / flow;
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      s.BRANCH_OUTFLOW_CONC_SUM(c, jb) = s.CONSTITUENT_STEP_VALUE(c) / flow;
    }
  }
  return w.heat;
}

void join_fed_inflow(ModelState& s, integer r, real flow, real heat) {
  if (flow == 0.0) return;
  const real before = s.BRANCH_STEP_VALUE_A(r);
  const real after = before + flow;
  s.BRANCH_STEP_VALUE_B(r) = (before * s.BRANCH_STEP_VALUE_B(r) + heat) / after;
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    s.BRANCH_CONSTITUENT_VALUE(c, r) = (before * s.BRANCH_CONSTITUENT_VALUE(c, r) + s.CONSTITUENT_STEP_VALUE(c)) / after;
  }
  s.BRANCH_STEP_VALUE_A(r) = after;
}

void outlet_structures(Run& run) {
  ModelState& s = run.state;
  s.BRANCH_STEP_VALUE_A.fill(0.0);
  s.BRANCH_STEP_VALUE_B.fill(0.0);
  s.BRANCH_CONSTITUENT_VALUE.fill(0.0);
  s.CELL_INFLOW_MOMENTUM.fill(0.0);
  s.CELL_INFLOW.fill(0.0);

  real returned = 0.0;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      s.set_branch_position(jw, jb);
      returned += branch_outlets(run, jb, s.KT(jw));
    }
  }

  // The fixed-inflow branch gives up, through its upstream end, the water
  // pumped back this step.
  const integer f = s.FIXED_INFLOW_BRANCH;
  if (is_branch(s, f) && s.DN_HEAD_FLAG_B(f)) s.QIN(f) = returned;
}

}  // namespace kv::structures
