// The temperature of an accepted step, in one loop over the waterbodies and
// their branches that the frame runs as two stages:
//   surface_heat_and_ice: per waterbody (SURFACE_LAYER = KT) the radiation;
//     per branch (BRANCH_FIRST_SEGMENT = CUS, BRANCH_LAST_SEGMENT = its
//     downstream segment) the surface heat exchange, the ice, then the heat
//     of its inflows and outflows (inflow_outflow_heat_of_branch);
//   temperature_sources_and_transport: once every branch of every waterbody
//     has its sources, the transport of temperature of every branch into T2.
// A branch may add heat to a cell of another branch (an internal head), so
// every source of the step is in place before any branch is transported, and
// the additions into one cell come in the order of the branches.
#pragma once

#include "run/run.hpp"

namespace kv {

// The heat of every inflow and outflow of the current branch, booked with its
// water into the branch balances (see inflow_outflow_heat.cpp).
void inflow_outflow_heat_of_branch(Run& run);

}  // namespace kv
