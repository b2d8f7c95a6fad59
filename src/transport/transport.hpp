// The transport family: advection and diffusion of temperature and of every
// active constituent over one branch at a time. Horizontally the face values
// are third order on the non-uniform grid (the QUICKEST interpolation with a
// diffusion correction), optionally bounded by the ULTIMATE limiter, or first
// order upwind, by the waterbody's transport scheme; the horizontal fluxes and
// a share 1 - theta of the vertical advection are explicit; the rest of the
// vertical advection and all vertical diffusion are implicit, one tridiagonal
// system per column.
//
// What does not depend on the transported quantity is computed once per branch
// and step, in the temperature pass: the stencil and weights of every face and
// the vertical system with the forward elimination of its diagonal. Every
// quantity then only forms its fluxes and its explicit update, and eliminates
// and substitutes its own right-hand side in place, a column at a time down
// the branch. The constituents of a branch go down it together, every active
// constituent at each segment, so that the weights and the system of a column
// are read from memory once for all of them.
//
// Units: the quantity in its own unit (deg C, g/m^3); fluxes per face area in
// that unit times m/s; the source or sink in that unit times m^3/s; the
// kinetic rate in that unit per second; lengths in m, velocities in m/s,
// diffusivities in m^2/s, the step DLT in s.
#pragma once

#include <cstdint>
#include <vector>

#include "run/run.hpp"
#include "state/types.hpp"
#include "transport/columns.hpp"

namespace kv::transport {

// How the cells of a horizontal face stencil are taken, for the third-order
// scheme: the flow direction and the substitutions of the far cells. Slots
// 1..3 are the cells i-1, i, i+1 toward increasing index (u >= 0) and i, i+1,
// i+2 toward decreasing index (u < 0), before substitution.
enum class Stencil : std::uint8_t {
  increasing,          // i-1, i, i+1
  increasing_no_far,   // i, i, i+1: no upwind neighbour to take
  increasing_barrier,  // i-1, i, i: barrier at the face
  increasing_no_far_barrier,
  decreasing,          // i, i+1, i+2
  decreasing_no_far,   // i, i+1, i+1: no upwind neighbour to take
  decreasing_barrier,  // i, i, i: barrier in cell i
};

// The columns of one quantity at segment i. `cells` holds the old values of
// segments i-1 .. i+2 as one stretch of storage: layer k of segment i+o is
// cells[k + (1 + o) x layers]. flux_in and flux_out are the horizontal fluxes
// across faces i-1 and i, vertical the vertical advective fluxes of segment
// i; kinetic, the kinetic rate, is read only when kinetic_term is set.
struct QuantityColumns {
  Column<real> cells, old_value, new_value, source, kinetic, flux_in, flux_out, vertical;
  bool kinetic_term = false;
};

struct TransportArrays final : FamilyData {
  // ---- start-up multipliers of the face interpolation ----
  // Limiter: ratio of neighbouring centre spacings and curvature weights of
  // cells i-1, i, i+1 (segment), and the same down a column (layer, waterbody).
  Array<real, 1> SPACING_RATIO_H, CURVATURE_WEIGHT_H_PREVIOUS, CURVATURE_WEIGHT_H_CENTRE, CURVATURE_WEIGHT_H_NEXT;
  Array<real, 2> SPACING_RATIO_V, CURVATURE_WEIGHT_V_PREVIOUS, CURVATURE_WEIGHT_V_CENTRE, CURVATURE_WEIGHT_V_NEXT;
  Array<real, 2> SPACING_RATIO_INVERSE_V;  // 1 / SPACING_RATIO_V, formed once for the limiter
  // 1 where a layer's weights are unit (CurvatureWeights::unit), else 0
  // (layer, waterbody); sized and set with the weights.
  Array<std::uint8_t, 2> UNIT_CURVATURE_V;
  // Centre spacing across a face, m: (layer, segment) and (layer, waterbody).
  Array<real, 2> FACE_SPACING_H, FACE_SPACING_V;
  // Horizontal multipliers (layer, segment, flow direction): m, m^2, -.
  Array<real, 3> LINEAR_WEIGHT_H_DOWNWIND, LINEAR_WEIGHT_H_UPWIND, UPWIND_LENGTH_SQUARED_H;
  Array<real, 3> CURVATURE_DENOMINATOR_H_1, CURVATURE_DENOMINATOR_H_2, CURVATURE_DENOMINATOR_H_3;
  Array<real, 3> GRADIENT_NUMERATOR_H_1, GRADIENT_NUMERATOR_H_2, GRADIENT_NUMERATOR_H_3;
  Array<real, 3> DIFFUSION_MULTIPLIER_H_1, DIFFUSION_MULTIPLIER_H_2, DIFFUSION_MULTIPLIER_H_3;  // 1/m
  // Vertical multipliers (layer, flow direction, waterbody), the start-up
  // values; a column's surface faces use its own surface thickness instead.
  Array<real, 3> UPWIND_HEIGHT_SQUARED_V, LINEAR_WEIGHT_V_DOWNWIND, LINEAR_WEIGHT_V_UPWIND;
  Array<real, 3> CURVATURE_DENOMINATOR_V_1, CURVATURE_DENOMINATOR_V_2, CURVATURE_DENOMINATOR_V_3;
  Array<real, 3> GRADIENT_NUMERATOR_V_1, GRADIENT_NUMERATOR_V_2, GRADIENT_NUMERATOR_V_3;

  // ---- per branch and step: face weights (layer, segment) ----
  // Third order: the stencil of each horizontal face and the weights of its
  // slots 1..3: with the limiter in the diffusive flux (m/s) and in the face
  // value (-) apart, without it in the whole flux, diffusion weight - u x
  // face-value weight (m/s). Upwind: the flux weights of cells i and i+1 in
  // FACE_FLUX_WEIGHT_H_1 and _2.
  Array<Stencil, 2> HORIZONTAL_STENCIL;
  Array<real, 2> FACE_DIFFUSION_WEIGHT_1, FACE_DIFFUSION_WEIGHT_2, FACE_DIFFUSION_WEIGHT_3;
  Array<real, 2> FACE_VALUE_WEIGHT_H_1, FACE_VALUE_WEIGHT_H_2, FACE_VALUE_WEIGHT_H_3;
  Array<real, 2> FACE_FLUX_WEIGHT_H_1, FACE_FLUX_WEIGHT_H_2, FACE_FLUX_WEIGHT_H_3;
  // Third order: the weights of slots 1..3 in the value at the bottom face of
  // each cell, and the Courant number there (-).
  Array<real, 2> FACE_VALUE_WEIGHT_V_1, FACE_VALUE_WEIGHT_V_2, FACE_VALUE_WEIGHT_V_3;
  Array<real, 2> VERTICAL_COURANT_NUMBER;
  // The vertical system of every column (-) and its forward elimination: the
  // eliminated diagonal and the factor above / eliminated diagonal of the row
  // above, by which each row takes off the row above.
  Array<real, 2> IMPLICIT_ABOVE_COEFF, IMPLICIT_DIAGONAL_COEFF, IMPLICIT_BELOW_COEFF;
  Array<real, 2> SOLVE_FORWARD_DIAGONAL, SOLVE_ELIMINATION_FACTOR;

  // ---- per quantity ----
  // Minus the vertical velocity times the face value at the bottom face of
  // each cell, positive upward, quantity x m/s (layer, segment).
  Array<real, 2> VERTICAL_ADVECTIVE_FLUX;
  // The constituent passes: the horizontal fluxes of each constituent but
  // the last across the faces i-1 and i of the current segment i (layer,
  // face parity, constituent) and its vertical advective fluxes (layer,
  // constituent), g/m^2/s; and the columns of every active constituent at
  // segment i, sized at start-up.
  Array<real, 3> CONSTITUENT_FACE_FLUX;
  Array<real, 2> CONSTITUENT_VERTICAL_FLUX;
  std::vector<QuantityColumns> CONSTITUENT_COLUMNS;

  // ---- the joins' temperature sources ----
  // At the upstream (downstream) end of the current branch when it takes its
  // head in another waterbody: adds to `sources` at the head segment the
  // water that crossed the end times its value in `values`. The joins set
  // them at their own start-up (the joins build on the transport, not the
  // other way); none is called while they are unset.
  using JoinSource = void (*)(Run& run, const ArrayRef<real, 2>& values, const ArrayRef<real, 2>& sources);
  JoinSource upstream_join_source = nullptr;
  JoinSource downstream_join_source = nullptr;
};

// The run's transport arrays; a std::logic_error before allocate_transport_arrays.
TransportArrays& transport_arrays(Run& run);

// The entries. Each works on the current branch: WATERBODY_INDEX,
// SURFACE_LAYER (the waterbody's KT), BRANCH_FIRST_SEGMENT (its current
// upstream segment), BRANCH_LAST_SEGMENT (its downstream segment) and DLT,
// which the caller sets; none of them changes the current position.
//
// Once per branch and step, before the first quantity (the temperature pass):
// the horizontal and vertical face weights, from the velocities, the
// diffusivities, the geometry and DLT; and the vertical system with its
// forward elimination.
void horizontal_transport_weights(Run& run);
void vertical_transport_weights(Run& run);
void vertical_implicit_coefficients(Run& run);

// The two passes of a branch. Both go down the branch a segment at a time:
// the horizontal flux across its downstream face (HORIZONTAL_TRANSPORT_FLUX,
// but at the branch's last segment) and its vertical advective fluxes, of the
// old values; its explicit new values; then the implicit vertical solve of
// every column with more than one active cell and its skip flag clear. The
// temperature pass (TEMPERATURE, TEMPERATURE_SOURCE_SINK into T2) forms the
// weights and the vertical system first; then, after the kinetics, the
// constituent passes reuse them, every active constituent in list order at
// each segment (CONSTITUENT_CONC_UNCLIPPED, CONSTITUENT_BOUNDARY_SOURCE_SINK
// into CONSTITUENT_CONC_NEW), with its kinetic rate CONSTITUENT_SS when
// CONSTITUENTS_ON is set. Each value is the one a pass of the whole branch
// per constituent gives, and so are HORIZONTAL_TRANSPORT_FLUX,
// VERTICAL_ADVECTIVE_FLUX and CONSTITUENT_INDEX, which they leave at the last
// constituent's.
void temperature_pass(Run& run);
void constituent_passes(Run& run);

}  // namespace kv::transport
