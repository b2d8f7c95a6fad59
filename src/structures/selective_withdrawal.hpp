// Selective withdrawal: the vertical zone from which an outlet draws its
// water in a stratified column, and the split of the outlet's flow over the
// layers of that zone. Two entries share one method (see the .cpp):
// - the outlet structure at the downstream face of a branch's last segment;
// - the lateral withdrawal of an outflow entry at a segment anywhere.
// Both work on the current position of the state, which the caller sets
// first, and keep nothing between calls.
#pragma once

#include "state/model_state.hpp"

namespace kv {
struct Run;
}

namespace kv::structures {

// The layer of segment i that holds an outlet at `elevation` (m): the layer
// above the first layer top below it, kept within the column kt..kb; the
// column's elevations are taken `face_drop` m lower (at the segment's
// downstream face for a structure, 0 at its centre).
integer outlet_layer(const ModelState& s, integer i, integer kt, integer kb, real face_drop, real elevation);

// Structure js of branch BRANCH_INDEX at the downstream face of segment
// BRANCH_LAST_SEGMENT, the surface layer SURFACE_LAYER; the caller has filled
// slot (js, branch) of QSTR, STRUCTURE_ELEVATION, STRUCTURE_WIDTH, the two
// limit layers and STRUCTURE_POINT_SINK. Writes WITHDRAWAL_LAYER_WEIGHT and
// STRUCTURE_LAYER_WEIGHT (the structure's flow per layer, m^3/s, 0 outside its
// zone) and adds the layer flows into QOUT_LAYER(., branch). Structure
// BRANCH_STRUCTURE_MAX also zeroes HORIZONTAL_VELOCITY of the outflow face in
// every layer that carries no outflow.
void structure_withdrawal_zone(Run& run, integer js);

// Outflow entry e at segment SEGMENT_INDEX, the surface layer SURFACE_LAYER;
// the caller has filled QWD, WITHDRAWAL_ELEVATION and the two limit layers of
// the entry. Writes WITHDRAWAL_LAYER_WEIGHT, the zone WITHDRAWAL_TOP_LAYER and
// WITHDRAWAL_BOTTOM_LAYER of the entry and its layer flows QSW(., e), m^3/s,
// which sum to QWD(e).
void lateral_withdrawal_zone(Run& run, integer e);

}  // namespace kv::structures
