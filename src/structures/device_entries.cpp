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
// inflow entry at the upstream end, whatever the device's placement. An
// inflow entry without flow (a pipe at rest) takes the temperature and
// concentrations of the cell at its intake, so that its values stay finite.
//
// Gas transfer (a spillway or gate running forward with its gas switch on,
// oxygen simulated): the oxygen of its water is replaced by that below the
// device, with the barometric factor of the upstream segment's water surface.
// Taken as a structure, the branch's outflow carries the oxygen below the
// device layer by layer (the water of the branch's other outlets in the same
// layers with it), and so does the fed inflow it delivers; its inflow entry
// takes the oxygen below the device once, at the entry's temperature, from the
// mixed oxygen of the water reaching it, so that the water passes the fall
// only once. After an outflow entry the inflow entry takes it the same way
// and the outflow entry is marked for the withdrawal outputs; water of an
// outflow entry handed to a fed inflow or leaving the model keeps its oxygen.
//
// The outflow entries follow the lateral withdrawals and the inflow entries
// the tributaries, in the order the devices are handed in; every attempt of a
// step builds them anew. Flows m^3/s, elevations m, temperatures deg C
// (TEMPERATURE), concentrations g/m^3 (CONSTITUENT_CONC).
#include <algorithm>

#include "io/record.hpp"
#include "properties/oxygen_saturation.hpp"
#include "run/run.hpp"
#include "structures/boundary_flows.hpp"
#include "structures/device_levels.hpp"
#include "structures/selective_withdrawal.hpp"
#include "structures/structures.hpp"

namespace kv::structures {

namespace {

// The water a device took: the outflow entry, or 0 and the structure slot
// with the mixed oxygen of its branch's outflow before any gas transfer.
struct Taken {
  integer entry;
  integer structure;
  real oxygen_reaching = 0.0;
};

bool transfers_gas(const Device& d) { return d.gas_kind != NO_GAS_TRANSFER && d.flow > 0.0; }

// Oxygen c (g/m^3) of water at temperature t (deg C) as it leaves device d.
real oxygen_below(const ModelState& s, const Device& d, real t, real c) {
  gas_below_structure(s, d.gas_kind, d.number, t, c);
  return c;
}

// The oxygen (g/s) of the layer flows q(k), k = top..bottom, of segment i,
// each layer's oxygen as it leaves device d.
real oxygen_below(const ModelState& s, const Device& d, const ArrayRef<real, 1>& q, integer i, integer top,
                  integer bottom) {
  real mass = 0.0;
  for (integer k = top; k <= bottom; ++k)
    mass += q(k) * oxygen_below(s, d, s.TEMPERATURE(k, i), s.CONSTITUENT_CONC(k, i, s.DO_INDEX));
  return mass;
}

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

// One more outlet structure of the branch of end `from` for the flow of d.
Taken take_as_structure(Run& run, const Device& d) {
  ModelState& s = run.state;
  const DeviceEnd& from = d.up;
  const real q = d.flow;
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

  Taken taken{0, js};
  if (!transfers_gas(d)) return taken;
  const integer oxygen = s.DO_INDEX;
  taken.oxygen_reaching = s.BRANCH_OUTFLOW_CONC_SUM(oxygen, jb);
  // The outflow with pumped-back water carries that water's oxygen.
  if (s.QOUT(jb) != 0.0 && !takes_pumped_back_water(s, jb))
    s.BRANCH_OUTFLOW_CONC_SUM(oxygen, jb) =
        oxygen_below(s, d, s.QOUT_LAYER.plane(jb), from.segment, kt, s.BOTTOM_LAYER(from.segment)) / s.QOUT(jb);
  return taken;
}

// The water of a taken flow as drawn from its cells; taken as a structure,
// with the oxygen it leaves the device with.
DrawnWater water_of(ModelState& s, const Device& d, const Taken& t) {
  if (t.entry != 0)
    return drawn_water(s, s.QSW.plane(t.entry), s.IWD(t.entry), s.WITHDRAWAL_TOP_LAYER(t.entry),
                       s.WITHDRAWAL_BOTTOM_LAYER(t.entry));
  const integer i = d.up.segment;
  const integer kt = s.KT(d.up.waterbody);
  const DrawnWater w = drawn_water(s, s.STRUCTURE_LAYER_WEIGHT, i, kt, s.BOTTOM_LAYER(i));
  if (transfers_gas(d))
    s.CONSTITUENT_STEP_VALUE(s.DO_INDEX) = oxygen_below(s, d, s.STRUCTURE_LAYER_WEIGHT, i, kt, s.BOTTOM_LAYER(i));
  return w;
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
// outflow entry e, taken at end `from`: flow-weighted over e's zone; an entry
// without flow takes those of the zone's cell at its intake elevation.
void entry_water(ModelState& s, integer j, integer e, const DeviceEnd& from) {
  const integer i = s.IWD(e);
  const integer top = s.WITHDRAWAL_TOP_LAYER(e);
  const integer bottom = s.WITHDRAWAL_BOTTOM_LAYER(e);
  const DrawnWater w = drawn_water(s, s.QSW.plane(e), i, top, bottom);
  if (w.flow > 0.0) {
    s.TTR(j) = w.heat / w.flow;
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      s.CTR(c, j) = s.CONSTITUENT_STEP_VALUE(c) / w.flow;
    }
    return;
  }
  const integer intake = outlet_layer(s, i, s.KT(from.waterbody), s.BOTTOM_LAYER(i), 0.0, s.WITHDRAWAL_ELEVATION(e));
  const integer k = std::min(std::max(intake, top), bottom);
  s.TTR(j) = s.TEMPERATURE(k, i);
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    s.CTR(c, j) = s.CONSTITUENT_CONC(k, i, c);
  }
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
  entry_water(s, j, e, d.dn);
}

// Marks outflow entry e as carrying the water of spillway or gate d.
void mark_gas_transfer(ModelState& s, const Device& d, integer e) {
  if (d.gas_kind == SPILLWAY_KIND)
    s.SPILLWAY_WITHDRAWAL_FLAG(e, d.number) = true;
  else
    s.GATE_WITHDRAWAL_FLAG(e, d.number) = true;
}

void forward_entries(Run& run, const Device& d) {
  ModelState& s = run.state;
  const integer up_branch = d.up.branch;
  const bool gas = transfers_gas(d);
  if (gas)
    s.ALTITUDE_PRESSURE_FACTOR =
        altitude_pressure_factor(water_surface(s, d.up.segment, s.KT(d.up.waterbody), s.BRANCH_COS_ANGLE(up_branch)));
  const bool as_structure =
      !d.lateral && d.up.segment == s.BR_DOWNSTREAM_SEGMENT(up_branch) && !s.DN_HEAD(up_branch);
  const Taken taken = as_structure ? take_as_structure(run, d) : Taken{take_laterally(run, d.up, d.flow), 0};
  if (d.dn.segment == 0) return;

  if (feeds_upstream_end(s, d.dn)) {
    // Only the device's own water, as drawn from its cells.
    const DrawnWater w = water_of(s, d, taken);
    join_fed_inflow(s, d.dn.branch, w.flow, w.heat);
    if (taken.entry != 0) s.OUTFLOW_POINT_INDEX(taken.entry) = 1;
    return;
  }

  const integer j = new_inflow_entry(s, d.dn, d.flow);
  const integer oxygen = s.DO_INDEX;
  if (taken.entry != 0) {
    entry_water(s, j, taken.entry, d.up);
    if (!gas) return;
    s.CTR(oxygen, j) = oxygen_below(s, d, s.TTR(j), s.CTR(oxygen, j));
    mark_gas_transfer(s, d, taken.entry);
    return;
  }
  // Taken as a structure, the water is the mixed outflow of its branch.
  s.TTR(j) = s.OUTFLOW_TEMPERATURE(up_branch);
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    s.CTR(c, j) = s.BRANCH_OUTFLOW_CONC_SUM(c, up_branch);
  }
  if (gas) s.CTR(oxygen, j) = oxygen_below(s, d, s.TTR(j), taken.oxygen_reaching);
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
