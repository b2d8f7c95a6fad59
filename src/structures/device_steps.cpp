// The device steps of the boundary-flow stage: the pumps, then the pipes, the
// spillways and the gates, each kind only when the model has one. Each step
// finds the flow of every device of its kind for the step and hands the
// devices that carry water, in device order, to the device rule
// (device_entries), which appends their outflow and inflow entries or makes
// them outlet structures of their branches.
//
// - A pump that runs (pump_runs) moves its fixed flow forward, drawn at its
//   intake elevation within its layer limits and placed by its one end card.
// - A pipe takes its entries whatever its flow, 0 included: forward from its
//   upstream invert, or back from its downstream invert. Its state is saved
//   before the solver runs, so that a repeated attempt of the step starts it
//   again from the same state.
// - A spillway (at its crest) or a gate (at its sill in force) with a flow
//   other than 0 takes its entries forward or back. Running forward with its
//   gas switch "      ON" while dissolved oxygen is simulated, its water
//   takes the oxygen below the structure.
// Each end of a device takes water with its own layer limits and places the
// water that enters there by its own placement text (" DENSITY", " SPECIFY"
// with its two elevations, or any other text over the column).
//
// Flows m^3/s, elevations m.
#include "run/run.hpp"
#include "structures/boundary_flows.hpp"
#include "structures/structures.hpp"

namespace kv::structures {

namespace {

// The card arrays of one end of a kind of device: its segment (0 out of the
// model) with the branch and waterbody found at start-up, the layer limits of
// water taken there and the placement of water entering there.
struct EndCards {
  const Array<integer, 1>& segment;
  const Array<integer, 1>& branch;
  const Array<integer, 1>& waterbody;
  const Array<integer, 1>& top_limit;
  const Array<integer, 1>& bottom_limit;
  const Array<text8, 1>& placement;
  const Array<real, 1>& top;
  const Array<real, 1>& bottom;
};

// End j of the cards, taking water at elevation `intake`.
DeviceEnd device_end(const EndCards& c, integer j, real intake) {
  DeviceEnd e;
  e.segment = c.segment(j);
  e.branch = c.branch(j);
  e.waterbody = c.waterbody(j);
  e.intake_elevation = intake;
  e.top_layer_limit = c.top_limit(j);
  e.bottom_layer_limit = c.bottom_limit(j);
  e.placed_by_density = c.placement(j) == " DENSITY";
  e.placed_specified = c.placement(j) == " SPECIFY";
  e.top_elevation = c.top(j);
  e.bottom_elevation = c.bottom(j);
  return e;
}

// Spillways and gates: the flows of the step, the crest or sill both ends
// take water at, the gas switches.
struct CrestDevices {
  const char* name;
  integer gas_kind;
  const Array<real, 1>& flow;
  const Array<logical, 1>& lateral;
  const Array<real, 1>& crest;
  const Array<text8, 1>& gas_switch;
  EndCards up;
  EndCards dn;
};

// Every spillway or gate with a flow other than 0 in device order.
void crest_device_entries(Run& run, const CrestDevices& kind, integer count) {
  const ModelState& s = run.state;
  for (integer j = 1; j <= count; ++j) {
    const real q = kind.flow(j);
    if (q == 0.0) continue;
    Device d;
    d.kind = kind.name;
    d.number = j;
    d.flow = q;
    d.lateral = kind.lateral(j);
    if (s.DISSOLVED_OXYGEN_ON && kind.gas_switch(j) == "      ON") d.gas_kind = kind.gas_kind;
    d.up = device_end(kind.up, j, kind.crest(j));
    d.dn = device_end(kind.dn, j, kind.crest(j));
    device_entries(run, d);
  }
}

}  // namespace

// Pumps: a fixed flow while the day lies in the operating period and the
// water surface at the intake is high enough.
void pump_entries(Run& run) {
  const ModelState& s = run.state;
  for (integer jp = 1; jp <= s.PUMP_COUNT; ++jp) {
    if (!pump_runs(s, jp)) continue;
    Device d;
    d.kind = "Pump";
    d.number = jp;
    d.flow = s.PUMP_PARAMETER_6(jp);
    d.lateral = s.PUMP_LATERAL(jp);
    d.up.segment = s.PUMP_UP_SEGMENT(jp);
    d.up.branch = s.PUMP_UP_BRANCH(jp);
    d.up.waterbody = s.PUMP_UP_WATERBODY(jp);
    d.up.intake_elevation = s.PUMP_PARAMETER_1(jp);
    d.up.top_layer_limit = s.PUMP_TOP_LAYER_LIMIT(jp);
    d.up.bottom_layer_limit = s.PUMP_BOTTOM_LAYER_LIMIT(jp);
    d.dn.segment = s.PUMP_DN_SEGMENT(jp);
    d.dn.branch = s.PUMP_DN_BRANCH(jp);
    d.dn.waterbody = s.PUMP_DN_WATERBODY(jp);
    d.dn.placed_by_density = s.PUMP_PLACEMENT(jp) == " DENSITY";
    d.dn.placed_specified = s.PUMP_PLACEMENT(jp) == " SPECIFY";
    d.dn.top_elevation = s.PUMP_TOP_ELEVATION(jp);
    d.dn.bottom_elevation = s.PUMP_BOTTOM_ELEVATION(jp);
    device_entries(run, d);
  }
}

// Pipes and culverts: the flow the pipe solver finds from the water levels at
// both ends; a pipe takes its entries even at zero flow.
void pipe_entries(Run& run) {
  ModelState& s = run.state;
  save_pipe_step_start(s);
  pipe_flow(run, s.NIT, s.JDAY);
  const EndCards up{s.PIPE_UP_SEGMENT,          s.PIPE_UP_BRANCH,           s.PIPE_UP_WATERBODY,
                    s.PIPE_UP_TOP_LAYER_LIMIT,  s.PIPE_UP_BOTTOM_LAYER_LIMIT, s.PIPE_UP_PLACEMENT,
                    s.PIPE_UP_TOP_ELEVATION,    s.PIPE_UP_BOTTOM_ELEVATION};
  const EndCards dn{s.PIPE_DN_SEGMENT,          s.PIPE_DN_BRANCH,           s.PIPE_DN_WATERBODY,
                    s.PIPE_DN_TOP_LAYER_LIMIT,  s.PIPE_DN_BOTTOM_LAYER_LIMIT, s.PIPE_DN_PLACEMENT,
                    s.PIPE_DN_TOP_ELEVATION,    s.PIPE_DN_BOTTOM_ELEVATION};
  for (integer jp = 1; jp <= s.PIPE_COUNT; ++jp) {
    Device d;
    d.kind = "Pipe";
    d.number = jp;
    d.flow = s.PIPE_FLOW_RATE(jp);
    d.lateral = s.PIPE_LATERAL(jp);
    d.up = device_end(up, jp, s.PIPE_UP_INVERT(jp));
    d.dn = device_end(dn, jp, s.PIPE_DN_INVERT(jp));
    device_entries(run, d);
  }
}

// Spillways: the flow over the crest, either way, with the gas transfer of the
// water that falls over it.
void spillway_entries(Run& run) {
  ModelState& s = run.state;
  spillway_flow(s);
  crest_device_entries(
      run,
      {"Spillway", SPILLWAY_KIND, s.SPILLWAY_FLOW_RATE, s.SPILLWAY_LATERAL, s.SPILLWAY_CREST, s.SPILLWAY_GAS_SWITCH,
       {s.SPILLWAY_UP_SEGMENT, s.SPILLWAY_UP_BRANCH, s.SPILLWAY_UP_WATERBODY, s.SPILLWAY_UP_TOP_LAYER_LIMIT,
        s.SPILLWAY_UP_BOTTOM_LAYER_LIMIT, s.SPILLWAY_UP_PLACEMENT, s.SPILLWAY_UP_TOP_ELEVATION,
        s.SPILLWAY_UP_BOTTOM_ELEVATION},
       {s.SPILLWAY_DN_SEGMENT, s.SPILLWAY_DN_BRANCH, s.SPILLWAY_DN_WATERBODY, s.SPILLWAY_DN_TOP_LAYER_LIMIT,
        s.SPILLWAY_DN_BOTTOM_LAYER_LIMIT, s.SPILLWAY_DN_PLACEMENT, s.SPILLWAY_DN_TOP_ELEVATION,
        s.SPILLWAY_DN_BOTTOM_ELEVATION}},
      s.SPILLWAY_COUNT);
}

// Gates: the flow under the leaf or over the sill in force, either way, with
// the gas transfer of the water passing the gate.
void gate_entries(Run& run) {
  ModelState& s = run.state;
  gate_flow(s);
  crest_device_entries(
      run,
      {"Gate", GATE_KIND, s.GATE_FLOW_RATE, s.GATE_LATERAL, s.GATE_SILL, s.GATE_GAS_SWITCH,
       {s.GATE_UP_SEGMENT, s.GATE_UP_BRANCH, s.GATE_UP_WATERBODY, s.GATE_UP_TOP_LAYER_LIMIT,
        s.GATE_UP_BOTTOM_LAYER_LIMIT, s.GATE_UP_PLACEMENT, s.GATE_UP_TOP_ELEVATION, s.GATE_UP_BOTTOM_ELEVATION},
       {s.GATE_DN_SEGMENT, s.GATE_DN_BRANCH, s.GATE_DN_WATERBODY, s.GATE_DN_TOP_LAYER_LIMIT,
        s.GATE_DN_BOTTOM_LAYER_LIMIT, s.GATE_DN_PLACEMENT, s.GATE_DN_TOP_ELEVATION, s.GATE_DN_BOTTOM_ELEVATION}},
      s.GATE_COUNT);
}

}  // namespace kv::structures
