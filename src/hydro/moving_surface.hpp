// The moving surface: layers added on top of a waterbody when its surface has
// risen far into the layer above, and removed when it has fallen far below
// the top of its surface layer, with the segments at the upstream ends of its
// branches added or removed as their columns gain or lose layers. The stage
// layer_and_segment_changes (run/stages.hpp) makes one pass per waterbody:
//
//   surface_test; if ADD_LAYER, layer_addition (per added layer and branch
//   the layer work, the rates, then segment_addition); then, while
//   SUBTRACT_LAYER, layer_subtraction (per removed layer and branch the
//   layer work, the bottom layers of a sloping branch, the new first segment
//   with the insufficient-segments test, segment_subtraction, the rates).
//
// Every routine works on the current waterbody WATERBODY_INDEX; the branch
// routines also on BRANCH_INDEX, BRANCH_FIRST_SEGMENT (CUS) and
// BRANCH_LAST_SEGMENT, which the layer routines set for each branch in turn.
// Lengths in m, areas in m^2, volumes in m^3; heat in deg C m^3 and mass in g
// in the balances.
#pragma once

#include "state/types.hpp"

namespace kv {
struct Run;
struct ModelState;
namespace io {
class LineOutput;
}
}  // namespace kv

namespace kv::hydro {

// Share of the layer height above the top of KT that the lowest surface of a
// waterbody must exceed for a layer to be added: at the first test of a step
// and at the repeat test after each added layer.
inline constexpr real ADD_LAYER_FIRST_SHARE = 0.85;
inline constexpr real ADD_LAYER_REPEAT_SHARE = 0.8;
// Share of the height of KT below its top that the lowest surface must exceed
// for the layer to be removed.
inline constexpr real SUBTRACT_LAYER_SHARE = 0.6;
// Share of the height of KT beyond which the low-water guard also warns.
inline constexpr real LOW_WATER_WARNING_SHARE = 0.99;
// Start value of the search for the lowest surface, m.
inline constexpr real LOWEST_SURFACE_START = -1000.0;

// The first test of a step for the current waterbody: SURFACE_LAYER = KT, the
// lowest surface WB_LOWEST_SURFACE (largest Z over the active segments) with
// its segment WB_LOWEST_SURFACE_SEGMENT, ADD_LAYER and SUBTRACT_LAYER, and the
// low-water guard, which keeps the last water layer of a sloping branch whose
// lowest segment has a single layer (a "Low water in segment " warning when
// that surface is nearly at the layer's bottom).
void surface_test(Run& run);

// The largest Z over the active segments of the current waterbody, from
// LOWEST_SURFACE_START (the repeat tests: the segment is not recorded).
real lowest_surface(const ModelState& s);

// Adds layers to the current waterbody while the repeat test holds, the first
// when ADD_LAYER is set on entry.
void layer_addition(Run& run);

// The current branch after a layer has been added: the bottom layers raised
// back in a sloping branch, the new first segment, and the segments added
// upstream of the old one with the temperatures, concentrations and
// velocities of the old first segment.
void segment_addition(Run& run);

// Removes layers from the current waterbody while SUBTRACT_LAYER holds.
void layer_subtraction(Run& run);

// The current branch after a layer has been removed, when `first` (the new
// first segment) lies downstream of CUS: the removed columns cleared, their
// heat and mass taken out of the balances, CUS moved.
void segment_subtraction(Run& run, integer first);

// ---- shared by the addition and the subtraction --------------------------

// The current position of branch jb of waterbody jw.
void set_branch_position(ModelState& s, integer jw, integer jb);

// The temperature multipliers and process rates of the current branch, when
// constituents are computed; the position is set again afterwards.
void branch_rates(Run& run);

// Depths of the bottom and middle of every layer of segment i below the
// water surface, from the surface-cell thickness, m.
void layer_depths(ModelState& s, integer i);

// The cross-section of the surface cell of segment i from its surface Z and
// its surface layer SEGMENT_SURFACE_LAYER, m^2: the width of KT times the
// thickness where that layer is at or below the bottom, else the part of the
// surface layer under the surface plus the cells down to KT.
real surface_cell_area(const ModelState& s, integer i);

// The surface cell of boundary column i from its Z: thickness, area, mean
// width, volume and the layer depths.
void boundary_column_surface(ModelState& s, integer i);

// CUS of the current branch moved to `first`: the new upstream face starts
// without transport flux, and the new boundary column first - 1 gets its
// surface cell from its Z and the surface face to `first`. Under an upstream
// head that column is first set up as the start-up sets it: its bottom layer
// (CUS's at an external head, by the connection rule at an internal one),
// the face bottom layer to CUS, CUS's widths below its own bottom when it is
// a segment of the branch, and its cell and face geometry.
void move_upstream_end(Run& run, integer first);

// The cell and face geometry of boundary column i (outside CUS..DS of the
// current branch) from the widths it holds, after its bottom layer has been
// lowered: below its old bottom those are the widths the start-up copied
// into it, not the filler of the branch's own columns.
void boundary_column_geometry(ModelState& s, integer i);

// The current waterbody's snapshot file, or nothing when its snapshot is off.
io::LineOutput* snapshot_file(Run& run);

}  // namespace kv::hydro
