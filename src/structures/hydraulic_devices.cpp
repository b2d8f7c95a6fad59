// The boundary-flow stage, the first work of every attempt of a time step: it
// rebuilds the point flows through which water enters and leaves the grid in
// this order:
// 1. the outlet structures of every branch (outlet_structures.cpp);
// 2. the device part of the entry lists emptied (device_entries.cpp);
// 3. the pumps, pipes, spillways and gates, each kind when the model has one
//    (device_steps.cpp);
// 4. per waterbody and branch, evaporation, precipitation, the placement of
//    the inflow entries, the distributed tributary, the lateral withdrawals
//    and the flows at internal heads (surface_and_lateral_flows.cpp);
// 5. every inflow entry spread into CELL_INFLOW (inflow_placement.cpp).
// A repeated attempt starts again from 1 and builds the same lists anew; the
// time-step control has cleared CELL_SOURCE_FLOW before it.
#include "run/run.hpp"
#include "run/stages.hpp"
#include "structures/boundary_flows.hpp"

namespace kv {

void hydraulic_devices(Run& run) {
  ModelState& s = run.state;
  structures::outlet_structures(run);
  structures::reset_device_entries(s);
  if (s.PUMPS_PRESENT) structures::pump_entries(run);
  if (s.PIPES_PRESENT) structures::pipe_entries(run);
  if (s.SPILLWAYS_PRESENT) structures::spillway_entries(run);
  if (s.GATES_PRESENT) structures::gate_entries(run);
  structures::surface_and_lateral_flows(run);
  structures::spread_inflow_entries(s);
}

}  // namespace kv
