// The new values of one quantity over the current branch, and the order of
// the passes. The explicit update gives every active cell its old content plus
// one step of net horizontal transport (HORIZONTAL_TRANSPORT_FLUX times the
// face areas), of its source or sink (an amount per second for the whole cell,
// hence divided by the segment length and the cell area) and of the explicit
// share 1 - theta of the vertical advection; a constituent also gets its
// kinetic rate. The surface cell has its own geometry at the two time levels.
// Then the vertical advection's implicit share theta (both cells of a face
// weighted theta w / 2) and all vertical diffusion (diffusivity over the
// centre spacing) are solved per column as a tridiagonal system (Thomas
// algorithm). The system depends on velocities, diffusivities, geometry and
// the step only: it is built and eliminated forward once per branch and step
// in the temperature pass, and every quantity only eliminates its right-hand
// side and substitutes back. A column with one active cell, or with its skip
// flag set, keeps its explicit values.
//
// Reads HORIZONTAL_TRANSPORT_FLUX, CELL_FACE_AREA, CELL_AREA,
// SEGMENT_WORK_F, SURFACE_CELL_WORK_B, SEGMENT_WORK_D (m^2), CELL_BOTTOM_WIDTH,
// SEGMENT_LENGTH, SEGMENT_WORK_B, LAYER_CENTRE_SPACING (m), VERTICAL_VELOCITY
// (m/s), TRANSPORT_VERTICAL_DIFFUSIVITY (m^2/s),
// VERTICAL_TRANSPORT_IMPLICITNESS, BOTTOM_LAYER, SEGMENT_SKIP_FLAG,
// CONSTITUENTS_ON, DLT (s) and the argument views; writes the new-value view
// and the family's system arrays.
#include <algorithm>

#include "transport/columns.hpp"
#include "transport/transport.hpp"

namespace kv::transport {

namespace {

// The column's vertical system is solved: more than one active cell and the
// skip flag clear.
bool solved_column(const ModelState& s, Index i, Index kt) { return !s.SEGMENT_SKIP_FLAG(i) && s.BOTTOM_LAYER(i) > kt; }

}  // namespace

void explicit_transport_update(Run& run) {
  const ModelState& s = run.state;
  TransportArrays& t = transport_arrays(run);
  const Index jw = s.WATERBODY_INDEX, kt = s.SURFACE_LAYER;
  const real dlt = s.DLT;
  const real explicit_share = 1.0 - s.VERTICAL_TRANSPORT_IMPLICITNESS(jw);
  const ArrayRef<real, 2> kinetic_rate = t.TRANSPORT_KINETIC_RATE_VIEW;
  const bool kinetic_term = s.CONSTITUENTS_ON && !kinetic_rate.empty();

  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    const real inverse_length = 1.0 / s.SEGMENT_LENGTH(i);
    const Index kb = s.BOTTOM_LAYER(i);
    const auto old_value = column(t.TRANSPORT_OLD_VALUE_VIEW, i);
    const auto new_value = column(t.TRANSPORT_NEW_VALUE_VIEW, i);
    const auto source = column(t.TRANSPORT_SOURCE_SINK_VIEW, i);
    const auto flux_out = column(s.HORIZONTAL_TRANSPORT_FLUX, i);
    const auto flux_in = column(s.HORIZONTAL_TRANSPORT_FLUX, i - 1);
    const auto area_out = column(s.CELL_FACE_AREA, i);
    const auto area_in = column(s.CELL_FACE_AREA, i - 1);
    const auto area = column(s.CELL_AREA, i);
    const auto bottom_width = column(s.CELL_BOTTOM_WIDTH, i);
    const auto vertical = column(t.VERTICAL_ADVECTIVE_FLUX, i);
    // The surface cell: only its bottom face carries a vertical flux.
    new_value[kt] =
        ((flux_out[kt] * s.SEGMENT_WORK_F(i) - flux_in[kt] * s.SEGMENT_WORK_F(i - 1) + source[kt]) * inverse_length +
         explicit_share * vertical[kt] * bottom_width[kt] + (1.0 / dlt) * old_value[kt] * s.SURFACE_CELL_WORK_B(i)) *
        dlt / s.SEGMENT_WORK_D(i);
    for (Index k = kt + 1; k <= kb; ++k)
      new_value[k] = ((flux_out[k] * area_out[k] - flux_in[k] * area_in[k] + source[k]) * inverse_length +
                      old_value[k] * area[k] * (1.0 / dlt) +
                      explicit_share * (vertical[k] * bottom_width[k] - vertical[k - 1] * bottom_width[k - 1])) *
                     dlt / area[k];
    if (kinetic_term) {
      const auto kinetic = column(kinetic_rate, i);
      for (Index k = kt; k <= kb; ++k) new_value[k] += dlt * kinetic[k];
    }
  }
}

void vertical_implicit_coefficients(Run& run) {
  const ModelState& s = run.state;
  TransportArrays& t = transport_arrays(run);
  const Index jw = s.WATERBODY_INDEX, kt = s.SURFACE_LAYER;
  const real dlt = s.DLT;
  const real theta = s.VERTICAL_TRANSPORT_IMPLICITNESS(jw);
  const auto A = column(s.LAYER_CENTRE_SPACING, jw);

  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    const Index kb = s.BOTTOM_LAYER(i);
    const real sb = s.SEGMENT_WORK_B(i);
    const auto w = column(s.VERTICAL_VELOCITY, i);
    const auto az = column(s.TRANSPORT_VERTICAL_DIFFUSIVITY, i);
    const auto bw = column(s.CELL_BOTTOM_WIDTH, i);
    const auto area = column(s.CELL_AREA, i);
    const auto above = column(t.IMPLICIT_ABOVE_COEFF, i);
    const auto diagonal = column(t.IMPLICIT_DIAGONAL_COEFF, i);
    const auto below = column(t.IMPLICIT_BELOW_COEFF, i);
    // The diffusion and advection terms of the face below the surface cell,
    // spaced SEGMENT_WORK_B; the terms of a face serve the rows on both sides.
    real du = az[kt] * (1.0 / sb);
    real au = theta * w[kt] * 0.5;
    const real f_surface = dlt / s.SEGMENT_WORK_D(i);
    above[kt] = 0.0;
    below[kt] = (au - du) * bw[kt] * f_surface;
    diagonal[kt] = (du + au) * bw[kt] * f_surface + 1.0;
    if (!solved_column(s, i, kt)) continue;

    // Row by row down the column, each eliminated forward as soon as it is built.
    const auto eliminated = column(t.SOLVE_FORWARD_DIAGONAL, i);
    const auto factor = column(t.SOLVE_ELIMINATION_FACTOR, i);
    eliminated[kt] = diagonal[kt];
    for (Index k = kt + 1; k <= kb; ++k) {
      const real f = dlt / area[k];
      if (k < kb) {
        const real dd = az[k] / A[k];
        const real ad = theta * w[k] * 0.5;
        above[k] = -(du + au) * bw[k - 1] * f;
        below[k] = (ad - dd) * bw[k] * f;
        diagonal[k] = ((dd + ad) * bw[k] + (du - au) * bw[k - 1]) * f + 1.0;
        du = dd;
        au = ad;
      } else {
        above[k] = -bw[k - 1] * (du + au) * f;
        below[k] = 0.0;
        diagonal[k] = (du - au) * bw[k - 1] * f + 1.0;
      }
      factor[k] = above[k] / eliminated[k - 1];
      eliminated[k] = diagonal[k] - factor[k] * below[k - 1];
    }
  }
}

namespace {

// The columns whose systems one call of solve_in_step solves together: the
// elimination and the substitution of a column are chains of dependent
// operations, and those of neighbouring columns, taken in step, overlap.
constexpr int kColumnsInStep = 4;

struct ColumnSystem {
  Column<real> x, factor, eliminated, below;
  Index kb = 0;
};

// The Thomas algorithm on the right-hand sides x of up to kColumnsInStep
// columns with the same surface layer, eliminated forward in place, then
// substituted back: x(k) - factor(k) x(k-1), then x(kb) / eliminated(kb) and
// (x(k) - below(k) x(k+1)) / eliminated(k) upward. Layers below the shallowest
// bottom are done column by column.
void solve_in_step(const ColumnSystem* c, int n, Index kt) {
  Index common = c[0].kb;
  for (int j = 1; j < n; ++j) common = std::min(common, c[j].kb);
  for (Index k = kt + 1; k <= common; ++k)
    for (int j = 0; j < n; ++j) c[j].x[k] = c[j].x[k] - c[j].factor[k] * c[j].x[k - 1];
  for (int j = 0; j < n; ++j) {
    const ColumnSystem& s = c[j];
    for (Index k = common + 1; k <= s.kb; ++k) s.x[k] = s.x[k] - s.factor[k] * s.x[k - 1];
    s.x[s.kb] = s.x[s.kb] / s.eliminated[s.kb];
    for (Index k = s.kb - 1; k >= common; --k) s.x[k] = (s.x[k] - s.below[k] * s.x[k + 1]) / s.eliminated[k];
  }
  for (Index k = common - 1; k >= kt; --k)
    for (int j = 0; j < n; ++j) c[j].x[k] = (c[j].x[k] - c[j].below[k] * c[j].x[k + 1]) / c[j].eliminated[k];
}

}  // namespace

void tridiagonal_solve(Run& run) {
  const ModelState& s = run.state;
  TransportArrays& t = transport_arrays(run);
  const Index kt = s.SURFACE_LAYER;
  ColumnSystem columns[kColumnsInStep];
  int n = 0;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    if (!solved_column(s, i, kt)) continue;
    columns[n++] = {column(t.TRANSPORT_NEW_VALUE_VIEW, i), column(t.SOLVE_ELIMINATION_FACTOR, i),
                    column(t.SOLVE_FORWARD_DIAGONAL, i), column(t.IMPLICIT_BELOW_COEFF, i), s.BOTTOM_LAYER(i)};
    if (n == kColumnsInStep) {
      solve_in_step(columns, n, kt);
      n = 0;
    }
  }
  if (n > 0) solve_in_step(columns, n, kt);
}

void temperature_pass(Run& run) {
  point_views_at_temperature(run);
  horizontal_transport_weights(run);
  vertical_transport_weights(run);
  horizontal_transport_terms(run);
  vertical_transport_terms(run);
  explicit_transport_update(run);
  vertical_implicit_coefficients(run);
  tridiagonal_solve(run);
}

void constituent_pass(Run& run, Index jc) {
  point_views_at_constituent(run, jc);
  horizontal_transport_terms(run);
  vertical_transport_terms(run);
  explicit_transport_update(run);
  tridiagonal_solve(run);
}

}  // namespace kv::transport
