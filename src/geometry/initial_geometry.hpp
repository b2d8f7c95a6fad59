// Parts of the initial geometry that are steps of their own: the walk of the
// layer elevations over the branches of a sloping waterbody, and the bottom
// layers of the boundary segments beyond internal-head branch ends.
#pragma once

#include "state/types.hpp"

namespace kv {
struct Run;
struct ModelState;

// Layer-face elevations (LAYER_ELEVATION) of every segment of waterbody jw,
// boundary segments included, for a waterbody with a sloping branch: from the
// base elevation at the last segment of the reference branch, branch by branch
// along the connections between the waterbody's branches. Expects
// BRANCH_INT_WORK_A cleared for the waterbody's branches. A reference branch
// outside the waterbody, or a branch that no connection reaches, stops the run
// with a record in "kv.err".
void sloped_layer_elevations(Run& run, Index jw);

// The bottom layers of the boundary segments beyond the internal-head ends of
// branch jb of waterbody jw (CUS - 1 upstream, the last segment + 1
// downstream). Expects CUS, UP_END_INDEX and DN_END_INDEX of the branch set.
void internal_head_bottom_layers(ModelState& s, Index jw, Index jb);

}  // namespace kv
