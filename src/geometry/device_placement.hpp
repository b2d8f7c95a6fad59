// Placement of the hydraulic devices (spillways, pipes, gates, pumps) on the
// branches and waterbodies of the grid: the last step of the start-time set-up,
// on every start.
#pragma once

namespace kv {
struct Run;

// Finds the branch and waterbody of every device's upstream segment and, when
// it delivers into the model, of its downstream segment; switches on the
// inflow and withdrawal machinery for the devices' entries; raises
// BRANCH_STRUCTURE_MAX once for every device set "    DOWN" at the last
// segment of a branch (it may act as one more outlet structure there); sets
// REFERENCE_WATERBODY from FIXED_INFLOW_BRANCH. A device segment in no branch,
// or a branch in no waterbody, stops the run with a record in "kv.err".
void place_devices(Run& run);
}  // namespace kv
