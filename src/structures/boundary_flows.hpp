// The boundary-flow stage of a time step, in the order the stage runs them
// (hydraulic_devices.cpp): the outlet structures of every branch, the device
// entries, the surface and lateral flows of every branch with the placement of
// its inflow entries, and the spreading of the inflow entries. The steps
// share the entry lists of the state (QWD, IWD, QSW ... for the outflow
// entries, QTR, TTR, CTR ... for the inflow entries), the per-branch outlet
// outflow QOUT_LAYER and the fed inflow BRANCH_STEP_VALUE_A/B and
// BRANCH_CONSTITUENT_VALUE. Flows m^3/s, temperatures deg C, concentrations
// g/m^3; heat is flow times temperature, deg C m^3/s.
#pragma once

#include "state/model_state.hpp"

namespace kv {
struct Run;
}

namespace kv::structures {

// ---- outlet_structures.cpp ---------------------------------------------------

// The step entry (fed inflows and the cell inflows cleared) and the outlet
// structures of every branch: their layer flows, the branch's outflow with its
// temperature and concentrations, the hand-on to a branch the outlet feeds,
// and the water pumped back between the pair of branches of the layer-range
// card.
void outlet_structures(Run& run);

// The outflow of branch jb through its outlet layers (surface layer kt down to
// the bottom layer of its last segment): QOUT and, while QOUT is not 0, the
// flow-weighted OUTFLOW_TEMPERATURE and BRANCH_OUTFLOW_CONC_SUM. Returns the
// heat of the outflow and leaves its constituent masses (g/s) in
// CONSTITUENT_STEP_VALUE. In a step in which the branch takes pumped-back
// water, its outflow carries the temperature and concentrations of that water.
real branch_outflow(ModelState& s, integer jb, integer kt);

// Whether an outlet structure of branch jb pumps water back in this step.
bool takes_pumped_back_water(const ModelState& s, integer jb);

// Mixes a flow with its heat and the masses in CONSTITUENT_STEP_VALUE into the
// fed inflow of branch r, the water delivered to its upstream end; a flow of 0
// changes nothing.
void join_fed_inflow(ModelState& s, integer r, real flow, real heat);

// The flow, heat and constituent masses (into CONSTITUENT_STEP_VALUE) of water
// taken from segment `segment` with the layer flows q(k), k = top..bottom, at
// the cells' temperatures and concentrations.
struct DrawnWater {
  real flow;
  real heat;
};
DrawnWater drawn_water(ModelState& s, const ArrayRef<real, 1>& q, integer segment, integer top, integer bottom);

// The plain mean temperature of the cells of segment `segment`, layers
// top..bottom (at least one), returned; their mean concentrations go to
// concentrations(c).
real mean_water(const ModelState& s, integer segment, integer top, integer bottom, const ArrayRef<real, 1>& concentrations);

// ---- device_entries.cpp ------------------------------------------------------

// The device part of the entry lists starts empty: only the lateral
// withdrawals and the tributaries, and only the card structures of every
// branch; the marks of the previous step are cleared.
void reset_device_entries(ModelState& s);

// One end of a device: its segment (0 for a downstream end that leaves the
// model) with the branch and waterbody found at start-up; the elevation and
// layer limits of a withdrawal at this end; the placement of water entering
// here.
struct DeviceEnd {
  integer segment = 0;
  integer branch = 0;
  integer waterbody = 0;
  real intake_elevation = 0.0;
  integer top_layer_limit = 0;
  integer bottom_layer_limit = 0;
  bool placed_by_density = false;
  bool placed_specified = false;
  real top_elevation = 0.0;
  real bottom_elevation = 0.0;
};

// The gas_kind of a device whose water keeps its dissolved oxygen.
inline constexpr integer NO_GAS_TRANSFER = -1;

// A device of the step: kind and number name it; `flow` runs from the
// upstream to the downstream end when positive and back when negative;
// `lateral` is false for a device set "    DOWN". A spillway or gate whose
// water takes up or loses gas as it passes has gas_kind SPILLWAY_KIND or
// GATE_KIND (structures.hpp), and `number` is then its spillway or gate
// number.
struct Device {
  const char* kind = "";
  integer number = 0;
  real flow = 0.0;
  bool lateral = true;
  integer gas_kind = NO_GAS_TRANSFER;
  DeviceEnd up;
  DeviceEnd dn;
};

// The entries of one device by the device rule: the water is taken as one
// more outlet structure of its branch (a "    DOWN" device at the last segment
// of a branch without a downstream head) or through a new outflow entry, and
// delivered into the fed inflow of a branch whose upstream end it reaches or
// through a new inflow entry. A negative flow always takes a new outflow
// entry at the downstream end and a new inflow entry at the upstream end. The
// caller skips the devices whose flow makes no entry.
//
// The gas transfer of a device with a gas kind and a positive flow replaces
// the dissolved oxygen of its water by that below it (gas_below_structure, at
// the water surface of its upstream segment): taken as a structure, in the
// branch's outflow layer by layer and in the fed inflow it delivers; its
// inflow entry once, at the entry's temperature, from the oxygen of the water
// reaching the device, and an outflow entry whose water enters an inflow
// entry is marked for the withdrawal outputs. Water taken through an outflow
// entry into a fed inflow or out of the model keeps its oxygen.
void device_entries(Run& run, const Device& device);

// ---- device_steps.cpp --------------------------------------------------------

// The flows of the pumps, pipes, spillways and gates of the step turned into
// entries by device_entries, each kind in device order.
void pump_entries(Run& run);
void pipe_entries(Run& run);
void spillway_entries(Run& run);
void gate_entries(Run& run);

// ---- surface_and_lateral_flows.cpp -------------------------------------------

// Per waterbody and branch: evaporation, precipitation, the placement of the
// branch's inflow entries, the distributed tributary, the lateral withdrawals
// and the flows exchanged at internal heads, all into CELL_SOURCE_FLOW.
void surface_and_lateral_flows(Run& run);

// ---- evaporation.cpp ---------------------------------------------------------

// The evaporation of segment i of waterbody jw, surface layer kt, m^3/s
// (never negative; 0 under ice).
real evaporation_flow(const ModelState& s, integer jw, integer i, integer kt);

// ---- inflow_placement.cpp ----------------------------------------------------

// The layer range and fractions of every inflow entry of branch jb (the
// current waterbody and surface layer set), and the placed flow added to
// CELL_SOURCE_FLOW.
void place_inflow_entries(ModelState& s, integer jb);
// Every inflow entry spread into CELL_INFLOW over the faces of its segment.
void spread_inflow_entries(ModelState& s);

}  // namespace kv::structures
