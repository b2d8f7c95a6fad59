// Joins between waterbodies: the exchange across a branch end that is a head
// at a segment of a branch of another waterbody (an internal head, or the
// upstream half of an end-to-end pair). The two columns that meet have their
// own layer heights and surface layers, so every entry pairs their layers by
// the elevations of the layer faces (join_walk.hpp) and either interpolates
// values from one column onto the other or spreads flows from one onto the
// other. Joins inside one waterbody are handled layer by layer by their
// callers and never come here.
//
// Every entry works on the current position its caller sets: WATERBODY_INDEX,
// BRANCH_INDEX, SURFACE_LAYER (KT of the waterbody), BRANCH_FIRST_SEGMENT (CUS
// of the branch) and BRANCH_LAST_SEGMENT, for the branch whose end is joined;
// the two momentum entries instead work on the receiving segment
// SEGMENT_INDEX with the joined branch in JOIN_BRANCH_INDEX. Every other
// entry sets JOIN_BRANCH_INDEX to the branch that holds the head segment.
// Elevations are in m, flows in m^3/s, velocities in m/s.
#pragma once

#include "run/run.hpp"

namespace kv::hydro {

// The private work arrays of the joins, created once at start-up and zeroed.
// Only the face elevations and the constituent sums are scratch; the stored
// cell flows of a branch end live from its distribution to its source terms.
struct JoinFamily final : FamilyData {
  Array<real, 1> JOIN_FACE_ELEVATION_A;  // m, element k the top face of layer k of one column
  Array<real, 1> JOIN_FACE_ELEVATION_B;  // m, the same for the other column
  Array<real, 1> JOIN_CONSTITUENT_SUM;   // g/m^3 x m^2, weighted sums per constituent
  // m^3/s per layer of the head segment (layer, branch whose end is joined):
  // the flow out of the head segment into the branch's upstream end, and into
  // the head segment from the branch's downstream end.
  Array<real, 2> JOIN_UPSTREAM_FLOW;
  Array<real, 2> JOIN_DOWNSTREAM_FLOW;
};

// The family data of the run; a std::logic_error when the start-up sizing has
// not created it.
JoinFamily& join_family(Run& run);

// ---- Boundary velocities (after the new water surface) ------------------

// For a branch whose upstream end is joined end to end with the last segment
// (UP_HEAD_SEGMENT) of a branch of another waterbody: the velocities of the
// upstream boundary face (HORIZONTAL_VELOCITY of column CUS - 1) from the
// partner's layer flows through its last face, shared out by overlap.
void upstream_join_velocities(Run& run);

// ---- Boundary columns (with the branch-end columns and densities) -------

// T2, TEMPERATURE and, for every active constituent, the three concentration
// fields of the upstream boundary column CUS - 1 from head segment
// UP_HEAD_SEGMENT, as means weighted by overlap; the downstream twin fills
// column BRANCH_LAST_SEGMENT + 1 from DN_CONNECTION_SEGMENT.
void interpolate_upstream_join_transport(Run& run);
void interpolate_downstream_join_transport(Run& run);

// ---- Junction inflow and momentum (in the forcing stage) ----------------

// At the receiving segment SEGMENT_INDEX, the lateral inflow and momentum
// brought by branch JOIN_BRANCH_INDEX of another waterbody through its
// upstream (downstream) end, JUNCTION_ANGLE (rad) set by the caller: adds to
// CELL_INFLOW (m^3/s) and CELL_INFLOW_MOMENTUM (m^3/s^2).
void interpolate_upstream_join_momentum(Run& run);
void interpolate_downstream_join_momentum(Run& run);

// ---- Flows and transport sources at head segments -----------------------

// Once per step attempt: the flow that crossed the branch's upstream
// (downstream) end in the last step (the stored end-layer volumes over DLT),
// spread over the layers of head segment UP_HEAD_SEGMENT (DN_CONNECTION_SEGMENT)
// and kept per cell; the upstream entry subtracts it from CELL_SOURCE_FLOW
// there, the downstream entry adds it.
void distribute_upstream_join_flow(Run& run);
void distribute_downstream_join_flow(Run& run);

// Once per quantity and step attempt, after the distribution of the same
// branch end and before the quantity is transported: adds to `sources` at the
// head segment each stored cell flow times the quantity's value in `values`
// (old level, read only), taken upwind: the boundary column or the branch's
// end segment. Temperature: (TEMPERATURE, TEMPERATURE_SOURCE_SINK), deg C and
// deg C m^3/s; constituent j: the planes j of CONSTITUENT_CONC and
// CONSTITUENT_BOUNDARY_SOURCE_SINK, g/m^3 and g/s.
void interpolate_upstream_join_concentration(Run& run, const ArrayRef<real, 2>& values,
                                             const ArrayRef<real, 2>& sources);
void interpolate_downstream_join_concentration(Run& run, const ArrayRef<real, 2>& values,
                                               const ArrayRef<real, 2>& sources);

}  // namespace kv::hydro
