// Joins between waterbodies: the exchange of water, heat and constituents
// where a branch end takes its head at, or is joined end to end to, a branch
// of another waterbody, whose layers do not line up with its own. The
// exchange is not computed yet: a model with such a join stops at start-up
// (check_waterbody_joins, run/stages.hpp), so the stages never reach these
// services, which do nothing.
#pragma once

namespace kv {
struct Run;
}

namespace kv::hydro {

// The upstream (downstream) boundary column of the current branch filled with
// T2, TEMPERATURE and the active constituents from the joined segment of the
// other waterbody, matched by layer elevation.
void interpolate_upstream_join_transport(Run& run);
void interpolate_downstream_join_transport(Run& run);

// The layer volumes that crossed the current branch's upstream (downstream)
// face in the last step taken from (added to) CELL_SOURCE_FLOW of the joined
// segment of the other waterbody.
void distribute_upstream_join_flow(Run& run);
void distribute_downstream_join_flow(Run& run);

}  // namespace kv::hydro
