// The geometric multipliers of the third-order (QUICKEST) face interpolation
// on a grid whose cell sizes vary, for one face and one flow direction, from
// the sizes (m) of the three stencil cells: segment lengths along a branch or
// layer heights down a column. The start-up multipliers and the surface faces
// of each column are computed by these same formulas.
#pragma once

#include <algorithm>

#include "state/types.hpp"
#include "transport/transport.hpp"

namespace kv::transport {

struct FaceMultipliers {
  real face_spacing = 0.0;          // distance between the centres across the face, m
  real upwind_size_squared = 0.0;   // square of the upwind cell's size, m^2
  real linear_downwind = 0.0;       // linear-interpolation weight of the downwind cell, -
  real linear_upwind = 0.0;         // linear-interpolation weight of the upwind cell, -
  real curvature_denominator[3]{};  // of slots 1..3, m^2
  real gradient_numerator[3]{};     // of slots 1..3, m^2
};

// Where the multipliers of one direction of the grid are kept: horizontally
// by (layer, segment, flow direction) with the face spacing by (layer,
// segment); vertically by (layer, flow direction, waterbody) with the face
// spacing by (layer, waterbody) and no diffusion multipliers (the vertical
// diffusion is implicit). A face's multipliers at layer k are at (k, place)
// and (k, a, b): place = segment, (a, b) = (segment, direction) horizontally;
// place = waterbody, (a, b) = (direction, waterbody) vertically.
struct MultiplierArrays {
  const Array<real, 2>* face_spacing = nullptr;
  const Array<real, 3>* upwind_size_squared = nullptr;
  const Array<real, 3>* linear_downwind = nullptr;
  const Array<real, 3>* linear_upwind = nullptr;
  const Array<real, 3>* curvature_denominator[3]{};
  const Array<real, 3>* gradient_numerator[3]{};
  const Array<real, 3>* diffusion_multiplier[3]{};
};

inline MultiplierArrays horizontal_multiplier_arrays(const TransportArrays& t) {
  return {&t.FACE_SPACING_H,
          &t.UPWIND_LENGTH_SQUARED_H,
          &t.LINEAR_WEIGHT_H_DOWNWIND,
          &t.LINEAR_WEIGHT_H_UPWIND,
          {&t.CURVATURE_DENOMINATOR_H_1, &t.CURVATURE_DENOMINATOR_H_2, &t.CURVATURE_DENOMINATOR_H_3},
          {&t.GRADIENT_NUMERATOR_H_1, &t.GRADIENT_NUMERATOR_H_2, &t.GRADIENT_NUMERATOR_H_3},
          {&t.DIFFUSION_MULTIPLIER_H_1, &t.DIFFUSION_MULTIPLIER_H_2, &t.DIFFUSION_MULTIPLIER_H_3}};
}

inline MultiplierArrays vertical_multiplier_arrays(const TransportArrays& t) {
  return {&t.FACE_SPACING_V,
          &t.UPWIND_HEIGHT_SQUARED_V,
          &t.LINEAR_WEIGHT_V_DOWNWIND,
          &t.LINEAR_WEIGHT_V_UPWIND,
          {&t.CURVATURE_DENOMINATOR_V_1, &t.CURVATURE_DENOMINATOR_V_2, &t.CURVATURE_DENOMINATOR_V_3},
          {&t.GRADIENT_NUMERATOR_V_1, &t.GRADIENT_NUMERATOR_V_2, &t.GRADIENT_NUMERATOR_V_3},
          {}};
}

// Whether the linear weights are formed as size / sum or size x (1 / sum):
// the horizontal multipliers and the vertical ones toward decreasing index
// take the reciprocal, the vertical ones toward increasing index divide.
enum class LinearWeights { by_reciprocal, by_division };

// Flow toward increasing index: U, D, E the sizes of the far-upwind, upwind
// and downwind cells (slots 1, 2, 3).
inline FaceMultipliers toward_increasing(real U, real D, real E, LinearWeights form) {
  const real m = std::min(D, E);
  FaceMultipliers f;
  f.face_spacing = (D + E) / 2.0;
  f.upwind_size_squared = D * D;
  if (form == LinearWeights::by_division) {
    f.linear_downwind = D / (D + E);
    f.linear_upwind = E / (D + E);
  } else {
    f.linear_downwind = D * (1.0 / (D + E));
    f.linear_upwind = E * (1.0 / (D + E));
  }
  f.curvature_denominator[0] = (U + D) * (U + 2.0 * D + E) * 0.25;
  f.curvature_denominator[1] = -(D + E) * (U + D) * 0.25;
  f.curvature_denominator[2] = (D + E) * (U + 2.0 * D + E) * 0.25;
  f.gradient_numerator[0] = (D - E) * m * 0.5;
  f.gradient_numerator[1] = (U + 2.0 * D - E) * m * 0.5;
  f.gradient_numerator[2] = (U + 3.0 * D) * m * 0.5;
  return f;
}

// Flow toward decreasing index: B, A, C the sizes of the downwind, upwind and
// far-upwind cells (slots 1, 2, 3).
inline FaceMultipliers toward_decreasing(real B, real A, real C) {
  const real m = std::min(A, B);
  FaceMultipliers f;
  f.face_spacing = (A + B) / 2.0;
  f.upwind_size_squared = A * A;
  f.linear_downwind = A * (1.0 / (A + B));
  f.linear_upwind = B * (1.0 / (A + B));
  f.curvature_denominator[0] = (C + B + 2.0 * A) * (A + B) * 0.25;
  f.curvature_denominator[1] = -(C + A) * (A + B) * 0.25;
  f.curvature_denominator[2] = (C + A) * (C + B + 2.0 * A) * 0.25;
  f.gradient_numerator[0] = -(C + 3.0 * A) * m * 0.5;
  f.gradient_numerator[1] = (B - 2.0 * A - C) * m * 0.5;
  f.gradient_numerator[2] = (B - A) * m * 0.5;
  return f;
}

// The curvature weights of a cell and its two neighbours (limiter), from the
// centre spacings before (sp) and after (sn) the cell and its size h: the ratio
// sp / sn, then the weights of the previous, centre and next cell.
// The limiter also takes the inverse of the ratio, formed once with it.
struct CurvatureWeights {
  real ratio = 1.0, previous = 1.0, centre = -2.0, next = 1.0, inverse_ratio = 1.0;
  // The ratio, its inverse and the outer weights are exactly 1, as on a
  // uniform grid, so a value times any of them is that very value.
  bool unit() const { return ratio == 1.0 && inverse_ratio == 1.0 && previous == 1.0 && next == 1.0; }
};
inline CurvatureWeights curvature_weights(real sp, real sn, real h) {
  const real q = 2.0 * (h * h);
  CurvatureWeights w;
  w.ratio = sp / sn;
  w.inverse_ratio = 1.0 / w.ratio;
  w.next = q / ((sn + sp) * sn);
  w.centre = -q / (sn * sp);
  w.previous = q / ((sn + sp) * sp);
  return w;
}

}  // namespace kv::transport
