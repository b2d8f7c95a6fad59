// The snapshot: the printer-paged report of one waterbody at one moment,
// appended to the waterbody's snapshot file (SNAPSHOT_FILE_UNIT) when its
// schedule falls due. snapshot_output (output/stages.hpp) writes the header
// blocks (time step, meteorology, inflows and outflows, inflow
// concentrations, surface terms, head boundaries, balances, geometry) and then
// has write_snapshot print the paged tables of the cell fields.
#pragma once

#include "state/model_state.hpp"

namespace kv {
struct Run;
}

namespace kv::output {

// The table rows hold at most this many columns, one per listed segment.
inline constexpr integer SNAPSHOT_MAX_COLUMNS = 1000;

// Stops the run through "kv.err" when the snapshot list of a waterbody whose
// snapshot is on has more entries than a table row has columns. Every such
// waterbody is recorded before the stop.
void check_snapshot_lists(Run& run);

// The paged tables of the current waterbody (WATERBODY_INDEX): the list walk
// (which listed segments lie upstream of their branch's current upstream
// segment), the surface tables, then one profile page per cell field switched
// on. In: the model day, the list's length, the deepest layer printed and the
// waterbody's column of SNAPSHOT_SEGMENTS. Out: the first printed list
// position, the positions of the inactive listed segments and their number.
void write_snapshot(Run& run, real jday, integer& first_position, integer segment_count, integer bottom_layer,
                    ArrayRef<integer, 1> segments, ArrayRef<integer, 1> print_segments, integer& inactive_count);

}  // namespace kv::output
