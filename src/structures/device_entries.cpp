// The device rule of the entry lists: how a pump, pipe, spillway or gate with
// a flow for the step takes its water and delivers it again.
//
// Taking (a positive flow, at the device's upstream end):
// - a "    DOWN" device at the last segment of its branch, whose downstream
//   end is no head boundary, becomes one more outlet structure of the branch
//   (a point sink at its intake elevation with the end's layer limits); the
//   branch's outflow is formed again over all its outlet layers;
// - any other device appends an outflow entry at its segment (a lateral
//   withdrawal zone), and the cells lose the entry's layer flows.
// Delivering (nothing when the downstream segment is 0, out of the model):
// - at the upstream segment of a branch whose upstream end is a flow end not
//   joined end to end, the water joins that branch's fed inflow with the
//   temperature and concentrations of the cells it was drawn from;
// - anywhere else it appends an inflow entry, placed by the downstream end's
//   rule, with the flow-weighted temperature and concentrations of its zone
//   (or, taken as a structure, the mixed outflow of its branch).
// A negative flow runs back: an outflow entry at the downstream end and an
// inflow entry at the upstream end, whatever the device's placement.
//
// The outflow entries follow the lateral withdrawals and the inflow entries
// the tributaries, in the order the devices are handed in; every attempt of a
// step builds them anew. Flows m^3/s, elevations m, temperatures deg C
// (TEMPERATURE), concentrations g/m^3 (CONSTITUENT_CONC).
#include <algorithm>

#include "io/record.hpp"
#include "run/run.hpp"
#include "structures/boundary_flows.hpp"
#include "structures/selective_withdrawal.hpp"

namespace kv::structures {

namespace {

// The water a device took: the outflow entry, or 0 and the structure slot.
struct Taken {
  integer entry;
  integer structure;
};

// A new outflow entry for flow q at end `from`: its zone, and its layer flows
// leave the cells.
integer take_laterally(Run& run, const DeviceEnd& from, real q) {
  ModelState& s = run.state;
  const integer e = ++s.WITHDRAWAL_ENTRY_COUNT;
  s.WITHDRAWAL_ENTRY_BRANCH(e) = from.branch;
  s.IWD(e) = from.segment;
  s.QWD(e) = q;
  s.WITHDRAWAL_TOP_LAYER_LIMIT(e) = from.top_layer_limit;
  s.WITHDRAWAL_BOTTOM_LAYER_LIMIT(e) = from.bottom_layer_limit;
  s.WITHDRAWAL_ELEVATION(e) = from.intake_elevation;

  const integer i = std::max(s.CUS(from.branch), from.segment);
  s.WATERBODY_INDEX = from.waterbody;
  s.BRANCH_INDEX = from.branch;
  s.SURFACE_LAYER = s.KT(from.waterbody);
  s.SEGMENT_INDEX = i;
  lateral_withdrawal_zone(run, e);
  for (integer k = s.WITHDRAWAL_TOP_LAYER(e); k <= s.WITHDRAWAL_BOTTOM_LAYER(e); ++k)
    s.CELL_SOURCE_FLOW(k, i) -= s.QSW(k, e);
  return e;
}

// One more outlet structure of the branch of end `from` for flow q.
integer take_as_structure(Run& run, const DeviceEnd& from, real q) {
  ModelState& s = run.state;
  const integer jb = from.branch;
  const integer js = ++s.BRANCH_STEP_INDEX(jb);
  s.STRUCTURE_TOP_LIMIT_LAYER(js, jb) = from.top_layer_limit;
  s.STRUCTURE_BOTTOM_LIMIT_LAYER(js, jb) = from.bottom_layer_limit;
  s.STRUCTURE_POINT_SINK(js, jb) = true;
  s.QSTR(js, jb) = q;
  s.STRUCTURE_ELEVATION(js, jb) = from.intake_elevation;

  const integer kt = s.KT(from.waterbody);
  s.WATERBODY_INDEX = from.waterbody;
  s.BRANCH_INDEX = jb;
  s.BRANCH_LAST_SEGMENT = from.segment;
  s.SURFACE_LAYER = kt;
  structure_withdrawal_zone(run, js);
  branch_outflow(s, jb, kt);
  return js;
}

// The water of a taken flow as drawn from its cells.
DrawnWater water_of(ModelState& s, const DeviceEnd& from, const Taken& t) {
  if (t.entry == 0)
    return drawn_water(s, s.STRUCTURE_LAYER_WEIGHT, from.segment, s.KT(from.waterbody), s.BOTTOM_LAYER(from.segment));
  return drawn_water(s, s.QSW.plane(t.entry), s.IWD(t.entry), s.WITHDRAWAL_TOP_LAYER(t.entry),
                     s.WITHDRAWAL_BOTTOM_LAYER(t.entry));
}

// Whether water delivered at end `to` reaches the upstream end of its branch
// as fed inflow.
bool feeds_upstream_end(const ModelState& s, const DeviceEnd& to) {
  const integer r = to.branch;
  return to.segment == s.BR_UPSTREAM_SEGMENT(r) && !s.UP_HEAD(r) && !s.UP_JOIN_END_TO_END(r);
}

// A new inflow entry for flow q at end `to`.
integer new_inflow_entry(ModelState& s, const DeviceEnd& to, real q) {
  const integer j = ++s.TRIBUTARY_ENTRY_COUNT;
  s.QTR(j) = q;
  s.TRIBUTARY_SEGMENT(j) = to.segment;
  s.INFLOW_ENTRY_BRANCH(j) = to.branch;
  s.INFLOW_PLACED_BY_DENSITY(j) = to.placed_by_density;
  s.INFLOW_PLACED_SPECIFIED(j) = to.placed_specified;
  if (to.placed_specified) {
    s.TRIBUTARY_TOP_ELEVATION(j) = to.top_elevation;
    s.TRIBUTARY_BOTTOM_ELEVATION(j) = to.bottom_elevation;
  }
  return j;
}

// The temperature and concentrations of inflow entry j carrying the water of
// outflow entry e: flow-weighted over e's zone; an entry without flow takes
// the plain mean of the zone's cells, so that its values stay finite.
void entry_water(ModelState& s, integer j, integer e) {
  const DrawnWater w = drawn_water(s, s.QSW.plane(e), s.IWD(e), s.WITHDRAWAL_TOP_LAYER(e), s.WITHDRAWAL_BOTTOM_LAYER(e));
  if (w.flow > 0.0) {
    s.TTR(j) = w.heat / w.flow;
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      s.CTR(c, j) = s.CONSTITUENT_STEP_VALUE(c) / w.flow;
    }
    return;
  }
  s.TTR(j) = mean_water(s, s.IWD(e), s.WITHDRAWAL_TOP_LAYER(e), s.WITHDRAWAL_BOTTOM_LAYER(e), s.CTR.plane(j));
}

// Water that runs back can only be taken from a segment of the model.
void require_reverse_source(Run& run, const Device& d) {
  if (d.dn.segment != 0) return;
  io::write_record(run.diagnostics.error(), io::layout("(2A,I0,A,F0.3,A)"),
                   {d.kind, " ", d.number, ": its flow of ", d.flow,
                    " m^3/s runs back from its downstream end, which lies out of the model"});
  run.diagnostics.fatal_stop("reverse device flow from out of the model");
}

void reverse_entries(Run& run, const Device& d) {
  ModelState& s = run.state;
  require_reverse_source(run, d);
  const real q = -d.flow;
  const integer e = take_laterally(run, d.dn, q);
  const integer j = new_inflow_entry(s, d.up, q);
  entry_water(s, j, e);
}

void forward_entries(Run& run, const Device& d) {
  ModelState& s = run.state;
  const integer up_branch = d.up.branch;
  const bool as_structure =
      !d.lateral && d.up.segment == s.BR_DOWNSTREAM_SEGMENT(up_branch) && !s.DN_HEAD(up_branch);
  const Taken taken = as_structure ? Taken{0, take_as_structure(run, d.up, d.flow)}
                                   : Taken{take_laterally(run, d.up, d.flow), 0};
  if (d.dn.segment == 0) return;

  if (feeds_upstream_end(s, d.dn)) {
    // Only the device's own water, as drawn from its cells.
    const DrawnWater w = water_of(s, d.up, taken);
    join_fed_inflow(s, d.dn.branch, w.flow, w.heat);
    if (taken.entry != 0) s.OUTFLOW_POINT_INDEX(taken.entry) = 1;
    return;
  }

  const integer j = new_inflow_entry(s, d.dn, d.flow);
  if (taken.entry != 0) {
    entry_water(s, j, taken.entry);
    return;
  }
  // Taken as a structure, the water is the mixed outflow of its branch.
  s.TTR(j) = s.OUTFLOW_TEMPERATURE(up_branch);
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    s.CTR(c, j) = s.BRANCH_OUTFLOW_CONC_SUM(c, up_branch);
  }
}

}  // namespace

void reset_device_entries(ModelState& s) {
  s.OUTFLOW_POINT_INDEX.fill(0);
  s.SPILLWAY_WITHDRAWAL_FLAG.fill(false);
  s.GATE_WITHDRAWAL_FLAG.fill(false);
  s.WITHDRAWAL_ENTRY_COUNT = s.WITHDRAWAL_COUNT;
  s.TRIBUTARY_ENTRY_COUNT = s.TRIBUTARY_COUNT;
  for (integer jb = 1; jb <= s.BRANCH_COUNT; ++jb) s.BRANCH_STEP_INDEX(jb) = s.BRANCH_STRUCTURE_COUNT(jb);
}

void device_entries(Run& run, const Device& device) {
  if (device.flow < 0.0)
    reverse_entries(run, device);
  else
    forward_entries(run, device);
}

}  // namespace kv::structures
