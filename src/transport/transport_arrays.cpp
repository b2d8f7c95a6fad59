// The transport family's arrays: sized once at start-up from the dimensions
// (an extent below 0 counts as 0) with every value 0, and
// HORIZONTAL_TRANSPORT_FLUX of the state cleared, so that the faces before the
// first and after the last active segment of a branch, which no pass writes,
// hold a zero flux.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "run/stages.hpp"
#include "transport/transport.hpp"

namespace kv {

// Builds the storage that the passes of a branch share: start-up multipliers feed the face
// weights, and the weights and vertical system formed in the temperature pass are read again by
// the constituent passes. The set is filled in locally and handed to the run last;
// transport_arrays then looks it up there. Allocation has to come before the joins' start-up,
// which sets its function pointers in this same object.
void allocate_transport_arrays(Run& run) {
  ModelState& s = run.state;
  auto t = std::make_unique<transport::TransportArrays>();
  const Index ns = s.SEGMENT_COUNT, nl = s.LAYER_COUNT, nw = s.WATERBODY_COUNT;

  for (auto* a : {&t->SPACING_RATIO_H, &t->CURVATURE_WEIGHT_H_PREVIOUS, &t->CURVATURE_WEIGHT_H_CENTRE,
                  &t->CURVATURE_WEIGHT_H_NEXT})
    a->resize(ns);
  t->FACE_SPACING_H.resize(nl, ns);
  // UNIT_CURVATURE_V has the same shape but is sized where the weights are set.
  for (auto* a : {&t->FACE_SPACING_V, &t->SPACING_RATIO_V, &t->SPACING_RATIO_INVERSE_V,
                  &t->CURVATURE_WEIGHT_V_PREVIOUS, &t->CURVATURE_WEIGHT_V_CENTRE, &t->CURVATURE_WEIGHT_V_NEXT})
    a->resize(nl, nw);
  for (auto* a :
       {&t->IMPLICIT_BELOW_COEFF, &t->IMPLICIT_ABOVE_COEFF, &t->SOLVE_FORWARD_DIAGONAL, &t->IMPLICIT_DIAGONAL_COEFF,
        &t->SOLVE_ELIMINATION_FACTOR, &t->FACE_DIFFUSION_WEIGHT_1, &t->FACE_DIFFUSION_WEIGHT_2,
        &t->FACE_DIFFUSION_WEIGHT_3, &t->FACE_VALUE_WEIGHT_H_1, &t->FACE_VALUE_WEIGHT_H_2, &t->FACE_VALUE_WEIGHT_H_3,
        &t->FACE_FLUX_WEIGHT_H_1, &t->FACE_FLUX_WEIGHT_H_2, &t->FACE_FLUX_WEIGHT_H_3, &t->FACE_VALUE_WEIGHT_V_1,
        &t->FACE_VALUE_WEIGHT_V_2, &t->FACE_VALUE_WEIGHT_V_3, &t->VERTICAL_COURANT_NUMBER, &t->VERTICAL_ADVECTIVE_FLUX})
    a->resize(nl, ns);
  t->HORIZONTAL_STENCIL.resize(nl, ns);
  // The last extent is the flow direction, 1 toward increasing index and 2 toward decreasing.
  for (auto* a : {&t->LINEAR_WEIGHT_H_DOWNWIND, &t->UPWIND_LENGTH_SQUARED_H, &t->LINEAR_WEIGHT_H_UPWIND,
                  &t->CURVATURE_DENOMINATOR_H_1, &t->CURVATURE_DENOMINATOR_H_2, &t->CURVATURE_DENOMINATOR_H_3,
                  &t->GRADIENT_NUMERATOR_H_1, &t->GRADIENT_NUMERATOR_H_2, &t->GRADIENT_NUMERATOR_H_3,
                  &t->DIFFUSION_MULTIPLIER_H_1, &t->DIFFUSION_MULTIPLIER_H_2, &t->DIFFUSION_MULTIPLIER_H_3})
    a->resize(nl, ns, 2);
  // Here the direction comes before the waterbody, so a column is (:, direction, jw).
  for (auto* a : {&t->UPWIND_HEIGHT_SQUARED_V, &t->LINEAR_WEIGHT_V_DOWNWIND, &t->LINEAR_WEIGHT_V_UPWIND,
                  &t->CURVATURE_DENOMINATOR_V_1, &t->CURVATURE_DENOMINATOR_V_2, &t->CURVATURE_DENOMINATOR_V_3,
                  &t->GRADIENT_NUMERATOR_V_1, &t->GRADIENT_NUMERATOR_V_2, &t->GRADIENT_NUMERATOR_V_3})
    a->resize(nl, 2, nw);

  // Without the floor, a count of -1 would wrap to a huge size in the cast below.
  const Index nc = std::max<Index>(s.CONSTITUENT_COUNT, 0);
  // Two face columns suffice: faces i-1 and i always differ in parity.
  t->CONSTITUENT_FACE_FLUX.resize(nl, 2, nc);
  t->CONSTITUENT_VERTICAL_FLUX.resize(nl, nc);
  t->CONSTITUENT_COLUMNS.resize(static_cast<std::size_t>(nc));

  s.HORIZONTAL_TRANSPORT_FLUX.fill(0.0);
  // Replaces any earlier set, so references into that one dangle and its join sources are lost.
  run.transport = std::move(t);
}

namespace transport {

TransportArrays& transport_arrays(Run& run) {
  if (!run.transport) throw std::logic_error("the transport arrays of this run have not been allocated");
  // The cast is unchecked and relies on run.transport holding a TransportArrays, as stored above.
  return static_cast<TransportArrays&>(*run.transport);
}

}  // namespace transport
}  // namespace kv
