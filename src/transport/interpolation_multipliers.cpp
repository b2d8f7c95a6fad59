// The multipliers of the third-order face interpolation on the non-uniform
// grid, computed once at start-up when the geometry is final (QUICKEST written
// for segment lengths and layer heights that vary from cell to cell; formulas
// in face_multipliers.hpp):
// - horizontally for every segment and layer of the model, per flow direction,
//   with the far-upwind length replaced by the upwind one where the far cell
//   does not exist at the layer (below its bottom; toward increasing index
//   also at an internal barrier);
// - vertically per waterbody and flow direction, from the layer heights;
// - for waterbodies with the ULTIMATE limiter, the curvature weights of every
//   segment of their branches and of every layer, and whether a layer's
//   weights are unit (all 1 but the centre one, as on a uniform grid).
// Reads SEGMENT_LENGTH, SEGMENT_LENGTH_DERIVED_A, BOTTOM_LAYER,
// INTERNAL_BARRIER_CELL, LAYER_HEIGHT, LAYER_CENTRE_SPACING (m) and
// ULTIMATE_LIMITER; writes only the transport family's multiplier arrays.
#include "run/stages.hpp"
#include "transport/face_multipliers.hpp"
#include "transport/transport.hpp"

namespace kv {

namespace {

using transport::FaceMultipliers;
using transport::LinearWeights;
using transport::MultiplierArrays;
using transport::TransportArrays;

constexpr Index kIncreasing = 1;  // flow direction toward increasing index
constexpr Index kDecreasing = 2;

// One face's multipliers into the arrays, with the diffusion multipliers
// (gradient numerator over curvature denominator times face spacing) where
// the arrays have them.
void store(const MultiplierArrays& m, Index k, Index place, Index a, Index b, const FaceMultipliers& f) {
  (*m.face_spacing)(k, place) = f.face_spacing;
  (*m.upwind_size_squared)(k, a, b) = f.upwind_size_squared;
  (*m.linear_downwind)(k, a, b) = f.linear_downwind;
  (*m.linear_upwind)(k, a, b) = f.linear_upwind;
  for (int n = 0; n < 3; ++n) {
    (*m.curvature_denominator[n])(k, a, b) = f.curvature_denominator[n];
    (*m.gradient_numerator[n])(k, a, b) = f.gradient_numerator[n];
    if (m.diffusion_multiplier[n])
      (*m.diffusion_multiplier[n])(k, a, b) = f.gradient_numerator[n] / (f.curvature_denominator[n] * f.face_spacing);
  }
}

}  // namespace

void interpolation_multipliers(Run& run) {
  const ModelState& s = run.state;
  TransportArrays& t = transport::transport_arrays(run);
  const Index ns = s.SEGMENT_COUNT, nl = s.LAYER_COUNT;
  const auto& L = s.SEGMENT_LENGTH;
  const auto& S = s.SEGMENT_LENGTH_DERIVED_A;
  const MultiplierArrays horizontal = transport::horizontal_multiplier_arrays(t);
  const MultiplierArrays vertical = transport::vertical_multiplier_arrays(t);

  // Horizontal, every segment of the model whatever its branch.
  for (Index i = 2; i <= ns - 1; ++i)
    for (Index k = 2; k <= nl - 1; ++k) {
      const bool no_far = s.BOTTOM_LAYER(i - 1) < k || s.INTERNAL_BARRIER_CELL(k, i);
      const real U = no_far ? L(i) : L(i - 1);
      store(horizontal, k, i, i, kIncreasing,
            transport::toward_increasing(U, L(i), L(i + 1), LinearWeights::by_reciprocal));
    }
  for (Index i = 2; i <= ns - 2; ++i)
    for (Index k = 2; k <= nl - 1; ++k) {
      const real C = s.BOTTOM_LAYER(i + 2) < k ? L(i + 1) : L(i + 2);
      store(horizontal, k, i, i, kDecreasing, transport::toward_decreasing(L(i), L(i + 1), C));
    }

  // Horizontal limiter weights, over the whole of every branch.
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    if (!s.ULTIMATE_LIMITER(jw)) continue;
    for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb)
      for (Index i = s.BR_UPSTREAM_SEGMENT(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
        const transport::CurvatureWeights w = transport::curvature_weights(S(i - 1), S(i), L(i));
        t.SPACING_RATIO_H(i) = w.ratio;
        t.CURVATURE_WEIGHT_H_NEXT(i) = w.next;
        t.CURVATURE_WEIGHT_H_CENTRE(i) = w.centre;
        t.CURVATURE_WEIGHT_H_PREVIOUS(i) = w.previous;
      }
  }

  // Vertical, per waterbody; no bottom or barrier substitution.
  t.UNIT_CURVATURE_V.resize(nl, s.WATERBODY_COUNT);
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    auto H = [&](Index k) { return s.LAYER_HEIGHT(k, jw); };
    auto A = [&](Index k) { return s.LAYER_CENTRE_SPACING(k, jw); };
    for (Index k = 2; k <= nl - 1; ++k)
      store(vertical, k, jw, kIncreasing, jw,
            transport::toward_increasing(H(k - 1), H(k), H(k + 1), LinearWeights::by_division));
    for (Index k = 2; k <= nl - 2; ++k)
      store(vertical, k, jw, kDecreasing, jw, transport::toward_decreasing(H(k), H(k + 1), H(k + 2)));
    if (!s.ULTIMATE_LIMITER(jw)) continue;
    for (Index k = 2; k <= nl - 1; ++k) {
      const transport::CurvatureWeights w = transport::curvature_weights(A(k - 1), A(k), H(k));
      t.SPACING_RATIO_V(k, jw) = w.ratio;
      t.CURVATURE_WEIGHT_V_NEXT(k, jw) = w.next;
      t.CURVATURE_WEIGHT_V_CENTRE(k, jw) = w.centre;
      t.CURVATURE_WEIGHT_V_PREVIOUS(k, jw) = w.previous;
    }
    // Over the whole column, as the limiter would form it from the ratio.
    for (Index k = 1; k <= nl; ++k) {
      t.SPACING_RATIO_INVERSE_V(k, jw) = 1.0 / t.SPACING_RATIO_V(k, jw);
      const transport::CurvatureWeights w{t.SPACING_RATIO_V(k, jw), t.CURVATURE_WEIGHT_V_PREVIOUS(k, jw),
                                          t.CURVATURE_WEIGHT_V_CENTRE(k, jw), t.CURVATURE_WEIGHT_V_NEXT(k, jw),
                                          t.SPACING_RATIO_INVERSE_V(k, jw)};
      t.UNIT_CURVATURE_V(k, jw) = w.unit() ? 1 : 0;
    }
  }
}

}  // namespace kv
