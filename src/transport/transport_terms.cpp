// The advective and diffusive fluxes of each quantity over the current branch
// (the temperature, or the active constituents together): across every
// horizontal face (HORIZONTAL_TRANSPORT_FLUX, per unit face area,
// positive toward the lower segment: diffusive part minus advective part) and
// the advective flux across the bottom face of every cell
// (VERTICAL_ADVECTIVE_FLUX, minus w times the face value, positive upward).
// Vertical diffusion is left to the implicit solve.
//
// Face values are, by the waterbody's scheme, first-order upwind ("  UPWIND"),
// or third order: the QUICKEST interpolation with the multipliers of the
// non-uniform grid, a Courant-number correction and a diffusion correction,
// bounded by the ULTIMATE limiter when the scheme is "ULTIMATE". The weights
// of the stencil cells depend on the velocities, diffusivities, geometry and
// the step only, so they are formed once per branch and step (the *_weights
// entries) and every quantity sums its own values with them, a face or a
// column at a time (face_fluxes, vertical_fluxes). Stencil cells are tested
// before they are read: a cell that the scheme replaces (a missing upwind
// neighbour, a cell above the surface or below the bottom, a barrier) is
// never read.
//
// Reads HORIZONTAL_VELOCITY, VERTICAL_VELOCITY (m/s), CELL_HORIZONTAL_DIFFUSIVITY,
// TRANSPORT_VERTICAL_DIFFUSIVITY_CAPPED (m^2/s), BOTTOM_LAYER,
// INTERNAL_BARRIER_CELL, SEGMENT_LENGTH_DERIVED_A, LAYER_HEIGHT,
// LAYER_CENTRE_SPACING, SURFACE_LAYER_THICKNESS, SEGMENT_WORK_B (m), the
// scheme flags, DLT (s) and the quantities' old values; writes the weight
// arrays and the quantities' flux columns. The start-up multipliers are only
// read: a column's surface faces take multipliers of its own surface
// thickness, formed here.
#include <algorithm>
#include <cmath>

#include "transport/transport_columns.hpp"

namespace kv::transport {

namespace {

constexpr real kSixth = 0.16666666666666666;

// The cells of each stencil as offsets from the face's segment i, slots 1..3.
constexpr int kSlotOffset[7][3] = {
    {-1, 0, 1},  // increasing
    {0, 0, 1},   // increasing_no_far
    {-1, 0, 0},  // increasing_barrier
    {0, 0, 0},   // increasing_no_far_barrier
    {0, 1, 2},   // decreasing
    {0, 1, 1},   // decreasing_no_far
    {0, 0, 0},   // decreasing_barrier
};

bool toward_increasing_index(Stencil code) { return code < Stencil::decreasing; }

// What the ULTIMATE limiter takes at one face that is the same for every
// quantity: the curvature weights of the upwind cell, the difference of its
// spacing ratios (inverse - ratio) and the magnitude of the Courant number.
// `unit` marks a cell whose weights are unit (CurvatureWeights::unit): a
// value times a weight of exactly 1 is that very value, so the quantities'
// loop leaves those four products out.
struct FaceLimiter {
  real ratio, inverse_ratio, ratio_difference, previous, centre, next, courant;
  bool unit;
  FaceLimiter(const CurvatureWeights& w, real c, bool unit_weights)
      : ratio(w.ratio),
        inverse_ratio(w.inverse_ratio),
        ratio_difference(w.inverse_ratio - w.ratio),
        previous(w.previous),
        centre(w.centre),
        next(w.next),
        courant(std::fabs(c)),
        unit(unit_weights) {}
};

// The ULTIMATE limiter: the bounded face value from the stencil values
// p1, p2, p3 (upwind value p2), the unlimited face value q, toward increasing
// index or not (the sign of the upwind difference and which neighbour is
// downwind), with the unit weights left out (kUnit) or not.
template <bool kIncreasing, bool kUnit>
inline real ultimate_face_value(real p1, real p2, real p3, real q, const FaceLimiter& w) {
  const real up = p2;
  const real down = kIncreasing ? p3 : p1;
  const real far = kIncreasing ? p1 : p3;
  const real difference = kUnit ? w.ratio_difference * p2 + p3 - p1
                                : w.ratio_difference * p2 + w.ratio * p3 - w.inverse_ratio * p1;
  const real del = kIncreasing ? difference : -difference;
  const real curv = std::fabs(kUnit ? p3 + w.centre * p2 + p1 : w.next * p3 + w.centre * p2 + w.previous * p1);
  // The two common outcomes, the unlimited value where the profile is smooth
  // and the upwind value at an extremum, share one branch (on the count of
  // the two tests, which the compiler keeps as one) and a selection: which of
  // the two comes is near random from face to face, whether either comes is
  // much less so, and one branch on that is mispredicted far less often.
  const bool smooth = 0.6 * std::fabs(del) >= curv;
  const bool extremum = curv >= std::fabs(del);
  if (int{smooth} + int{extremum} > 0) return smooth ? q : up;
  if (w.courant <= 0.0) return 0.0;
  const real ref = far + (up - far) / w.courant;
  if (del > 0.0) {
    const real bound = up > ref ? down : std::min(down, ref);
    if (up <= q && q <= bound) return q;
    return (up + bound) * 0.5;
  }
  const real bound = up < ref ? down : std::max(down, ref);
  if (bound <= q && q <= up) return q;
  return q <= 0.0 ? 0.0 : (up + bound) * 0.5;
}

// The limited face values of the n quantities at one face from their cells
// at1, at2, at3 (slots 1..3) and the face-value weights v: store(j, p1, p2,
// p3, face) takes each. The flow direction and the unit weights are fixed
// for the whole loop.
template <bool kIncreasing, bool kUnit, class Store>
inline void limited_face_values(const QuantityColumns* q, int n, Index at1, Index at2, Index at3, real v1, real v2,
                                real v3, const FaceLimiter& w, Store store) {
  for (int j = 0; j < n; ++j) {
    const Column<real>& cells = q[j].cells;
    const real p1 = cells[at1], p2 = cells[at2], p3 = cells[at3];
    store(j, p1, p2, p3, ultimate_face_value<kIncreasing, kUnit>(p1, p2, p3, v1 * p1 + v2 * p2 + v3 * p3, w));
  }
}

// The same with the direction and the unit weights chosen at run time, once
// for the face.
template <class Store>
inline void limited_face_values(bool increasing, const QuantityColumns* q, int n, Index at1, Index at2, Index at3,
                                real v1, real v2, real v3, const FaceLimiter& w, Store store) {
  if (increasing) {
    if (w.unit)
      limited_face_values<true, true>(q, n, at1, at2, at3, v1, v2, v3, w, store);
    else
      limited_face_values<true, false>(q, n, at1, at2, at3, v1, v2, v3, w, store);
  } else if (w.unit) {
    limited_face_values<false, true>(q, n, at1, at2, at3, v1, v2, v3, w, store);
  } else {
    limited_face_values<false, false>(q, n, at1, at2, at3, v1, v2, v3, w, store);
  }
}

// The third-order face-value weights of slots 1..3 from the multipliers, the
// Courant number c and the diffusion number (DLT x diffusivity / spacing^2).
void face_value_weights(const FaceMultipliers& f, real c, real diffusion_number, bool increasing, real weight[3]) {
  const real t = ((c * c * kSixth + diffusion_number) - kSixth) * f.upwind_size_squared * 2.0;
  for (int n = 0; n < 3; ++n) weight[n] = (t - c * f.gradient_numerator[n] * 0.5) / f.curvature_denominator[n];
  weight[1] += f.linear_upwind;
  weight[increasing ? 2 : 0] += f.linear_downwind;
}

// The multipliers of one flow direction along a column: horizontal ones at
// a segment, or the start-up vertical ones of a waterbody.
struct MultiplierColumns {
  Column<real> face_spacing, upwind_size_squared, linear_downwind, linear_upwind;
  Column<real> curvature_denominator[3], gradient_numerator[3], diffusion_multiplier[3];

  FaceMultipliers at(Index k) const {
    FaceMultipliers f;
    f.face_spacing = face_spacing[k];
    f.upwind_size_squared = upwind_size_squared[k];
    f.linear_downwind = linear_downwind[k];
    f.linear_upwind = linear_upwind[k];
    for (int n = 0; n < 3; ++n) {
      f.curvature_denominator[n] = curvature_denominator[n][k];
      f.gradient_numerator[n] = gradient_numerator[n][k];
    }
    return f;
  }
};

// The columns of one face's multipliers: (:, place) and (:, a, b), as in
// MultiplierArrays.
MultiplierColumns multiplier_columns(const MultiplierArrays& a, Index place, Index i1, Index i2) {
  MultiplierColumns m;
  m.face_spacing = column(*a.face_spacing, place);
  m.upwind_size_squared = column(*a.upwind_size_squared, i1, i2);
  m.linear_downwind = column(*a.linear_downwind, i1, i2);
  m.linear_upwind = column(*a.linear_upwind, i1, i2);
  for (int n = 0; n < 3; ++n) {
    m.curvature_denominator[n] = column(*a.curvature_denominator[n], i1, i2);
    m.gradient_numerator[n] = column(*a.gradient_numerator[n], i1, i2);
    if (a.diffusion_multiplier[n]) m.diffusion_multiplier[n] = column(*a.diffusion_multiplier[n], i1, i2);
  }
  return m;
}

// The three weight columns of a segment.
struct WeightColumns {
  Column<real> slot[3];
};
WeightColumns weight_columns(const Array<real, 2>& w1, const Array<real, 2>& w2, const Array<real, 2>& w3, Index i) {
  return {{column(w1, i), column(w2, i), column(w3, i)}};
}

}  // namespace

void horizontal_transport_weights(Run& run) {
  const ModelState& s = run.state;
  TransportArrays& t = transport_arrays(run);
  const Index jw = s.WATERBODY_INDEX, kt = s.SURFACE_LAYER;
  const Index first = s.BRANCH_FIRST_SEGMENT, last = s.BRANCH_LAST_SEGMENT;
  const real dlt = s.DLT;
  const auto& kb = s.BOTTOM_LAYER;

  if (s.UPWIND_SCHEME(jw)) {
    for (Index i = first; i <= last - 1; ++i) {
      const auto u = column(s.HORIZONTAL_VELOCITY, i);
      const auto dx = column(s.CELL_HORIZONTAL_DIFFUSIVITY, i);
      const auto fs = column(t.FACE_SPACING_H, i);
      const auto this_cell = column(t.FACE_FLUX_WEIGHT_H_1, i);
      const auto next_cell = column(t.FACE_FLUX_WEIGHT_H_2, i);
      for (Index k = kt; k <= kb(i); ++k) {
        const real g = dx[k] / fs[k];
        const real uk = u[k];
        this_cell[k] = uk < 0.0 ? -g : -g - uk;
        next_cell[k] = uk < 0.0 ? g - uk : g;
      }
    }
    return;
  }

  // The limiter needs the diffusive and the advective weights apart; the
  // unlimited flux only their sum.
  const bool limited = s.ULTIMATE_LIMITER(jw);
  const MultiplierArrays horizontal = horizontal_multiplier_arrays(t);
  for (Index i = first; i <= last - 1; ++i) {
    const real inverse_spacing = 1.0 / s.SEGMENT_LENGTH_DERIVED_A(i);
    const auto u_before = column(s.HORIZONTAL_VELOCITY, i - 1);
    const auto u = column(s.HORIZONTAL_VELOCITY, i);
    const auto u_far = column(s.HORIZONTAL_VELOCITY, i + 2);
    const auto barrier_before = column(s.INTERNAL_BARRIER_CELL, i - 1);
    const auto barrier = column(s.INTERNAL_BARRIER_CELL, i);
    const auto barrier_next = column(s.INTERNAL_BARRIER_CELL, i + 1);
    const auto dx = column(s.CELL_HORIZONTAL_DIFFUSIVITY, i);
    const auto stencil = column(t.HORIZONTAL_STENCIL, i);
    const MultiplierColumns multipliers[2] = {multiplier_columns(horizontal, i, i, 1),
                                              multiplier_columns(horizontal, i, i, 2)};
    const WeightColumns fdw =
        weight_columns(t.FACE_DIFFUSION_WEIGHT_1, t.FACE_DIFFUSION_WEIGHT_2, t.FACE_DIFFUSION_WEIGHT_3, i);
    const WeightColumns fvh =
        weight_columns(t.FACE_VALUE_WEIGHT_H_1, t.FACE_VALUE_WEIGHT_H_2, t.FACE_VALUE_WEIGHT_H_3, i);
    const WeightColumns ffw = weight_columns(t.FACE_FLUX_WEIGHT_H_1, t.FACE_FLUX_WEIGHT_H_2, t.FACE_FLUX_WEIGHT_H_3, i);
    const Index bottom_before = kb(i - 1), bottom_far = kb(i + 2);
    const bool last_face = i == last - 1;

    for (Index k = kt; k <= kb(i); ++k) {
      const real uk = u[k];
      const bool increasing = uk >= 0.0;
      Stencil code;
      if (increasing) {
        const bool no_far = barrier_before[k] || bottom_before < k || u_before[k] <= 0.0;
        if (barrier[k])
          code = no_far ? Stencil::increasing_no_far_barrier : Stencil::increasing_barrier;
        else
          code = no_far ? Stencil::increasing_no_far : Stencil::increasing;
      } else if (barrier[k]) {
        code = Stencil::decreasing_barrier;
      } else {
        const bool no_far = barrier_next[k] || last_face || bottom_far < k || u_far[k] >= 0.0;
        code = no_far ? Stencil::decreasing_no_far : Stencil::decreasing;
      }
      stencil[k] = code;

      const MultiplierColumns& m = multipliers[increasing ? 0 : 1];
      const FaceMultipliers f = m.at(k);
      const real c = dlt * uk * inverse_spacing;
      const real diffusivity = dx[k];
      real value[3];
      face_value_weights(f, c, (dlt * diffusivity) / (f.face_spacing * f.face_spacing), increasing, value);
      for (int n = 0; n < 3; ++n) {
        const real diffusion = diffusivity * m.diffusion_multiplier[n][k];
        if (limited) {
          fdw.slot[n][k] = diffusion;
          fvh.slot[n][k] = value[n];
        } else {
          ffw.slot[n][k] = diffusion - uk * value[n];
        }
      }
    }
  }
}

void vertical_transport_weights(Run& run) {
  const ModelState& s = run.state;
  TransportArrays& t = transport_arrays(run);
  const Index jw = s.WATERBODY_INDEX, kt = s.SURFACE_LAYER;
  if (s.UPWIND_SCHEME(jw)) return;  // upwind face values need no weights
  const real dlt = s.DLT;
  const auto H = column(s.LAYER_HEIGHT, jw);
  const MultiplierArrays vertical = vertical_multiplier_arrays(t);
  const MultiplierColumns stored[2] = {multiplier_columns(vertical, jw, 1, jw),
                                       multiplier_columns(vertical, jw, 2, jw)};

  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    const Index kb = s.BOTTOM_LAYER(i);
    if (kb <= kt) continue;  // a single active cell has no interior face
    // The faces nearest the surface take this column's surface thickness:
    // toward increasing index at the surface layer and the layer below,
    // toward decreasing index at the surface layer.
    const real hs = s.SURFACE_LAYER_THICKNESS(i);
    const FaceMultipliers surface_down = toward_increasing(hs, hs, H[kt + 1], LinearWeights::by_division);
    const FaceMultipliers below_down = toward_increasing(hs, H[kt + 1], H[kt + 2], LinearWeights::by_division);
    const FaceMultipliers surface_up = toward_decreasing(hs, H[kt + 1], H[kt + 2]);
    const auto w = column(s.VERTICAL_VELOCITY, i);
    const auto az = column(s.TRANSPORT_VERTICAL_DIFFUSIVITY_CAPPED, i);
    const WeightColumns fvv =
        weight_columns(t.FACE_VALUE_WEIGHT_V_1, t.FACE_VALUE_WEIGHT_V_2, t.FACE_VALUE_WEIGHT_V_3, i);
    const auto courant = column(t.VERTICAL_COURANT_NUMBER, i);

    for (Index k = kt; k <= kb - 1; ++k) {
      const bool increasing = w[k] >= 0.0;
      const FaceMultipliers f = increasing ? (k == kt       ? surface_down
                                              : k == kt + 1 ? below_down
                                                            : stored[0].at(k))
                                           : (k == kt ? surface_up : stored[1].at(k));
      const real fv = f.face_spacing;
      const real c = (dlt * w[k]) / fv;
      real value[3];
      face_value_weights(f, c, (dlt * az[k]) / (fv * fv), increasing, value);
      for (int n = 0; n < 3; ++n) fvv.slot[n][k] = value[n];
      courant[k] = c;
    }
  }
}

void set_scheme_column(SchemeColumn& c, const ModelState& s, Index i) {
  const Index jw = s.WATERBODY_INDEX;
  c.layers = s.LAYER_COUNT;
  c.kt = s.SURFACE_LAYER;
  c.kb = s.BOTTOM_LAYER(i);
  c.upwind = s.UPWIND_SCHEME(jw);
  c.limited = s.ULTIMATE_LIMITER(jw);
}

FaceColumn face_column(const ModelState& s, const TransportArrays& t, Index i) {
  FaceColumn f;
  set_scheme_column(f, s, i);
  if (f.upwind) {
    f.weight[0] = column(t.FACE_FLUX_WEIGHT_H_1, i);
    f.weight[1] = column(t.FACE_FLUX_WEIGHT_H_2, i);
    return f;
  }
  f.stencil = column(t.HORIZONTAL_STENCIL, i);
  if (!f.limited) {
    f.weight[0] = column(t.FACE_FLUX_WEIGHT_H_1, i);
    f.weight[1] = column(t.FACE_FLUX_WEIGHT_H_2, i);
    f.weight[2] = column(t.FACE_FLUX_WEIGHT_H_3, i);
    return f;
  }
  f.weight[0] = column(t.FACE_DIFFUSION_WEIGHT_1, i);
  f.weight[1] = column(t.FACE_DIFFUSION_WEIGHT_2, i);
  f.weight[2] = column(t.FACE_DIFFUSION_WEIGHT_3, i);
  f.value_weight[0] = column(t.FACE_VALUE_WEIGHT_H_1, i);
  f.value_weight[1] = column(t.FACE_VALUE_WEIGHT_H_2, i);
  f.value_weight[2] = column(t.FACE_VALUE_WEIGHT_H_3, i);
  f.u = column(s.HORIZONTAL_VELOCITY, i);
  f.dlt = s.DLT;
  f.inverse_spacing = 1.0 / s.SEGMENT_LENGTH_DERIVED_A(i);
  for (int n = 0; n < 2; ++n) {
    const Index cell = i + n;
    f.upwind_cell[n] = {t.SPACING_RATIO_H(cell), t.CURVATURE_WEIGHT_H_PREVIOUS(cell), t.CURVATURE_WEIGHT_H_CENTRE(cell),
                        t.CURVATURE_WEIGHT_H_NEXT(cell), 1.0 / t.SPACING_RATIO_H(cell)};
    f.upwind_cell_unit[n] = f.upwind_cell[n].unit();
  }
  return f;
}

void face_fluxes(const FaceColumn& f, const QuantityColumns* q, int n) {
  const Index kt = f.kt, kb = f.kb, nl = f.layers;
  if (f.upwind) {
    for (int j = 0; j < n; ++j) {
      const Column<real>&cells = q[j].cells, &flux = q[j].flux_out;
      for (Index k = kt; k <= kb; ++k) flux[k] = f.weight[0][k] * cells[k + nl] + f.weight[1][k] * cells[k + 2 * nl];
    }
    return;
  }
  // The place of each stencil's slots in a quantity's cells, less the layer.
  Index slot_at[7][3];
  for (int code = 0; code < 7; ++code)
    for (int slot = 0; slot < 3; ++slot) slot_at[code][slot] = (1 + kSlotOffset[code][slot]) * nl;
  // Per layer the stencil and the weights, then every quantity in turn.
  for (Index k = kt; k <= kb; ++k) {
    const Stencil code = f.stencil[k];
    const Index* at = slot_at[static_cast<int>(code)];
    const Index at1 = k + at[0], at2 = k + at[1], at3 = k + at[2];
    const real w1 = f.weight[0][k], w2 = f.weight[1][k], w3 = f.weight[2][k];
    if (!f.limited) {
      for (int j = 0; j < n; ++j) {
        const Column<real>& cells = q[j].cells;
        q[j].flux_out[k] = w1 * cells[at1] + w2 * cells[at2] + w3 * cells[at3];
      }
      continue;
    }
    const real uk = f.u[k];
    const bool increasing = toward_increasing_index(code);
    const int upwind = increasing ? 0 : 1;
    const FaceLimiter limiter(f.upwind_cell[upwind], f.dlt * uk * f.inverse_spacing, f.upwind_cell_unit[upwind]);
    const real v1 = f.value_weight[0][k], v2 = f.value_weight[1][k], v3 = f.value_weight[2][k];
    const auto store = [&](int j, real p1, real p2, real p3, real face) {
      q[j].flux_out[k] = w1 * p1 + w2 * p2 + w3 * p3 - uk * face;
    };
    limited_face_values(increasing, q, n, at1, at2, at3, v1, v2, v3, limiter, store);
  }
}

VerticalColumn vertical_column(const ModelState& s, const TransportArrays& t, Index i) {
  const Index jw = s.WATERBODY_INDEX;
  VerticalColumn v;
  set_scheme_column(v, s, i);
  v.w = column(s.VERTICAL_VELOCITY, i);
  if (v.upwind) return v;
  v.value_weight[0] = column(t.FACE_VALUE_WEIGHT_V_1, i);
  v.value_weight[1] = column(t.FACE_VALUE_WEIGHT_V_2, i);
  v.value_weight[2] = column(t.FACE_VALUE_WEIGHT_V_3, i);
  v.courant = column(t.VERTICAL_COURANT_NUMBER, i);
  if (!v.limited) return v;
  v.curvature = {column(t.SPACING_RATIO_V, jw),           column(t.CURVATURE_WEIGHT_V_PREVIOUS, jw),
                 column(t.CURVATURE_WEIGHT_V_CENTRE, jw), column(t.CURVATURE_WEIGHT_V_NEXT, jw),
                 column(t.SPACING_RATIO_INVERSE_V, jw),   column(t.UNIT_CURVATURE_V, jw)};
  // The limiter's weights of the cell below the surface cell, the upwind
  // cell of the face below the surface layer for upward flow and of the
  // face below it for downward flow, take the column's surface spacing; the
  // surface cell itself, upwind for downward flow, takes the uniform weights.
  if (v.kb > v.kt) {
    v.below_surface =
        curvature_weights(s.SEGMENT_WORK_B(i), s.LAYER_CENTRE_SPACING(v.kt + 1, jw), s.LAYER_HEIGHT(v.kt + 1, jw));
    v.below_surface_unit = v.below_surface.unit();
  }
  return v;
}

void prefetch_flux_inputs(const ModelState& s, const TransportArrays& t, Index i) {
  const Index jw = s.WATERBODY_INDEX, kt = s.SURFACE_LAYER, rows = s.BOTTOM_LAYER(i) - kt + 1;
  if (s.UPWIND_SCHEME(jw)) {
    for (const auto* a : {&t.FACE_FLUX_WEIGHT_H_1, &t.FACE_FLUX_WEIGHT_H_2}) prefetch_values(&(*a)(kt, i), rows);
    prefetch_values(&s.VERTICAL_VELOCITY(kt, i), rows);
    return;
  }
  prefetch_values(&t.HORIZONTAL_STENCIL(kt, i), rows);
  for (const auto* a : {&t.FACE_VALUE_WEIGHT_V_1, &t.FACE_VALUE_WEIGHT_V_2, &t.FACE_VALUE_WEIGHT_V_3})
    prefetch_values(&(*a)(kt, i), rows);
  prefetch_values(&s.VERTICAL_VELOCITY(kt, i), rows);
  if (!s.ULTIMATE_LIMITER(jw)) {
    for (const auto* a : {&t.FACE_FLUX_WEIGHT_H_1, &t.FACE_FLUX_WEIGHT_H_2, &t.FACE_FLUX_WEIGHT_H_3})
      prefetch_values(&(*a)(kt, i), rows);
    return;
  }
  for (const auto* a : {&t.FACE_DIFFUSION_WEIGHT_1, &t.FACE_DIFFUSION_WEIGHT_2, &t.FACE_DIFFUSION_WEIGHT_3,
                        &t.FACE_VALUE_WEIGHT_H_1, &t.FACE_VALUE_WEIGHT_H_2, &t.FACE_VALUE_WEIGHT_H_3,
                        &t.VERTICAL_COURANT_NUMBER})
    prefetch_values(&(*a)(kt, i), rows);
  prefetch_values(&s.HORIZONTAL_VELOCITY(kt, i), rows);
}

void vertical_fluxes(const VerticalColumn& v, const QuantityColumns* q, int n) {
  const Index kt = v.kt, kb = v.kb, nl = v.layers;
  const Column<real>& w = v.w;
  // The old values of segment i are at layer + nl in the quantity's cells.
  if (v.upwind) {
    for (int j = 0; j < n; ++j) {
      const Column<real>&cells = q[j].cells, &flux = q[j].vertical;
      for (Index k = kt; k <= kb - 1; ++k) flux[k] = -((w[k] >= 0.0 ? cells[k + nl] : cells[k + 1 + nl]) * w[k]);
    }
    return;
  }
  for (Index k = kt; k <= kb - 1; ++k) {
    const real wk = w[k];
    const bool increasing = wk >= 0.0;
    // Above the surface and below the bottom the nearest active cell stands in.
    const Index at1 = nl + (increasing ? (k <= kt + 1 ? kt : k - 1) : k);
    const Index at2 = nl + (increasing ? k : k + 1);
    const Index at3 = nl + (increasing || k == kb - 1 ? k + 1 : k + 2);
    const real v1 = v.value_weight[0][k], v2 = v.value_weight[1][k], v3 = v.value_weight[2][k];
    if (!v.limited) {
      for (int j = 0; j < n; ++j) {
        const Column<real>& cells = q[j].cells;
        q[j].vertical[k] = -(wk * (v1 * cells[at1] + v2 * cells[at2] + v3 * cells[at3]));
      }
      continue;
    }
    const CurvatureWeights cw = increasing ? (k == kt       ? CurvatureWeights{}
                                              : k == kt + 1 ? v.below_surface
                                                            : v.curvature.at(k))
                                           : (k == kt ? v.below_surface : v.curvature.at(k + 1));
    const bool unit = increasing ? (k == kt ? true : k == kt + 1 ? v.below_surface_unit : v.curvature.unit[k] != 0)
                                 : (k == kt ? v.below_surface_unit : v.curvature.unit[k + 1] != 0);
    const FaceLimiter limiter(cw, v.courant[k], unit);
    const auto store = [&](int j, real, real, real, real face) { q[j].vertical[k] = -(face * wk); };
    limited_face_values(increasing, q, n, at1, at2, at3, v1, v2, v3, limiter, store);
  }
}

}  // namespace kv::transport
