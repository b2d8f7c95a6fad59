// The device steps of the boundary-flow stage: the pumps, then the pipes, the
// spillways and the gates, each kind only when the model has one. Each step
// finds the flow of every device of its kind for the step and hands the
// devices that carry water, in device order, to the device rule
// (device_entries), which appends their outflow and inflow entries or makes
// them outlet structures of their branches.
//
// The flow laws of the four kinds are not computed yet: the steps hand in no
// device, so the entry lists hold the lateral withdrawals and the tributaries
// alone.
#include "structures/boundary_flows.hpp"

namespace kv::structures {

// Pumps: a fixed flow while the day lies in the operating period and the
// water surface at the intake is high enough.
void pump_entries(Run&) {}

// Pipes and culverts: the flow the pipe solver finds from the water levels at
// both ends; a pipe takes its entries even at zero flow.
void pipe_entries(Run&) {}

// Spillways: the flow over the crest, either way, with the gas transfer of the
// water that falls over it.
void spillway_entries(Run&) {}

// Gates: the flow under the leaf or over the sill, either way, with the gas
// transfer of the water passing the gate.
void gate_entries(Run&) {}

}  // namespace kv::structures
