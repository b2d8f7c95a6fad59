// The new values of the quantities over the current branch, and the order of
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
// flag set, keeps its explicit values. A pass goes down the branch a segment
// at a time, every step of a segment before the next; the constituent passes
// take all active constituents at each segment, through the same steps.
//
// Reads HORIZONTAL_TRANSPORT_FLUX, CELL_FACE_AREA, CELL_AREA,
// SEGMENT_WORK_F, SURFACE_CELL_WORK_B, SEGMENT_WORK_D (m^2), CELL_BOTTOM_WIDTH,
// SEGMENT_LENGTH, SEGMENT_WORK_B, LAYER_CENTRE_SPACING (m), VERTICAL_VELOCITY
// (m/s), TRANSPORT_VERTICAL_DIFFUSIVITY (m^2/s),
// VERTICAL_TRANSPORT_IMPLICITNESS, BOTTOM_LAYER, SEGMENT_SKIP_FLAG,
// CONSTITUENTS_ON, DLT (s) and the quantities (temperature: TEMPERATURE,
// TEMPERATURE_SOURCE_SINK; constituents: CONSTITUENT_CONC_UNCLIPPED,
// CONSTITUENT_BOUNDARY_SOURCE_SINK, CONSTITUENT_SS); writes their new values
// (T2, CONSTITUENT_CONC_NEW) and the family's system arrays.
#include <algorithm>

#include "transport/transport_columns.hpp"

namespace kv::transport {

UpdateColumn update_column(const ModelState& s, Index i) {
  const Index jw = s.WATERBODY_INDEX;
  UpdateColumn u;
  u.kt = s.SURFACE_LAYER;
  u.kb = s.BOTTOM_LAYER(i);
  u.dlt = s.DLT;
  u.explicit_share = 1.0 - s.VERTICAL_TRANSPORT_IMPLICITNESS(jw);
  u.inverse_length = 1.0 / s.SEGMENT_LENGTH(i);
  u.face_area_surface = s.SEGMENT_WORK_F(i);
  u.face_area_surface_before = s.SEGMENT_WORK_F(i - 1);
  u.surface_area_old = s.SURFACE_CELL_WORK_B(i);
  u.surface_area_new = s.SEGMENT_WORK_D(i);
  u.area_out = column(s.CELL_FACE_AREA, i);
  u.area_in = column(s.CELL_FACE_AREA, i - 1);
  u.area = column(s.CELL_AREA, i);
  u.bottom_width = column(s.CELL_BOTTOM_WIDTH, i);
  return u;
}

namespace {

// The explicit update with the kinetic rate added to each value as it is
// formed (kKinetic), or without it: one loop either way, which the compiler
// can take two layers at a time.
template <bool kKinetic>
void explicit_values(const UpdateColumn& u, const QuantityColumns& q) {
  const Index kt = u.kt, kb = u.kb;
  const real dlt = u.dlt, explicit_share = u.explicit_share, inverse_length = u.inverse_length;
  const Column<real>&area_out = u.area_out, &area_in = u.area_in, &area = u.area, &bottom_width = u.bottom_width;
  const Column<real>&old_value = q.old_value, &new_value = q.new_value, &source = q.source, &flux_in = q.flux_in,
                     &flux_out = q.flux_out, &vertical = q.vertical, &kinetic = q.kinetic;
  // The surface cell: only its bottom face carries a vertical flux.
  const real surface_flux = flux_out[kt] * u.face_area_surface - flux_in[kt] * u.face_area_surface_before;
  real value = ((surface_flux + source[kt]) * inverse_length + explicit_share * vertical[kt] * bottom_width[kt] +
                (1.0 / dlt) * old_value[kt] * u.surface_area_old) *
               dlt / u.surface_area_new;
  if constexpr (kKinetic) value += dlt * kinetic[kt];
  new_value[kt] = value;
  for (Index k = kt + 1; k <= kb; ++k) {
    real x = ((flux_out[k] * area_out[k] - flux_in[k] * area_in[k] + source[k]) * inverse_length +
              old_value[k] * area[k] * (1.0 / dlt) +
              explicit_share * (vertical[k] * bottom_width[k] - vertical[k - 1] * bottom_width[k - 1])) *
             dlt / area[k];
    if constexpr (kKinetic) x += dlt * kinetic[k];
    new_value[k] = x;
  }
}

}  // namespace

void explicit_update(const UpdateColumn& u, const QuantityColumns& q) {
  if (q.kinetic_term)
    explicit_values<true>(u, q);
  else
    explicit_values<false>(u, q);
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

// One right-hand side x of a column's eliminated system, solved in place.
struct ColumnSystem {
  Column<real> x, factor, eliminated, below;
  Index kb = 0;
};

// The temperature's systems that solve_in_step solves together: the
// elimination and the substitution of a system are chains of dependent
// operations, and those of neighbouring columns, taken in step, overlap.
constexpr int kSystemsInStep = 4;

// The Thomas algorithm on the right-hand sides x of up to kSystemsInStep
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

// The same on the new values of n quantities of one column, which share its
// system: each step of the chain is taken for all of them in turn.
void solve_together(const Column<real>& factor, const Column<real>& eliminated, const Column<real>& below, Index kt,
                    Index kb, const QuantityColumns* q, int n) {
  for (Index k = kt + 1; k <= kb; ++k) {
    const real f = factor[k];
    for (int j = 0; j < n; ++j) {
      const Column<real>& x = q[j].new_value;
      x[k] = x[k] - f * x[k - 1];
    }
  }
  for (int j = 0; j < n; ++j) {
    const Column<real>& x = q[j].new_value;
    x[kb] = x[kb] / eliminated[kb];
  }
  for (Index k = kb - 1; k >= kt; --k) {
    const real b = below[k], e = eliminated[k];
    for (int j = 0; j < n; ++j) {
      const Column<real>& x = q[j].new_value;
      x[k] = (x[k] - b * x[k + 1]) / e;
    }
  }
}

// How many segments ahead of its steps a sweep asks for their inputs.
constexpr Index kSegmentsAhead = 2;

// The steps of n quantities over the segments of the current branch, a
// column at a time: columns_at(i) points q[0 .. n-1] at segment i; then the
// fluxes of face i (all but the last segment) and of the column and the
// explicit update; then solve(i) solves the column, if it is solved. The
// weights and the geometry of segment i + kSegmentsAhead are asked for first
// (the quantities' own columns by columns_at).
template <class ColumnsAt, class Solve>
void transport_columns(Run& run, QuantityColumns* q, int n, ColumnsAt columns_at, Solve solve) {
  const ModelState& s = run.state;
  const TransportArrays& t = transport_arrays(run);
  const Index kt = s.SURFACE_LAYER, last = s.BRANCH_LAST_SEGMENT;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= last; ++i) {
    if (i + kSegmentsAhead <= last) {
      const Index j = i + kSegmentsAhead, rows = s.BOTTOM_LAYER(j) - kt + 1;
      prefetch_flux_inputs(s, t, j);
      for (const auto* a : {&t.SOLVE_ELIMINATION_FACTOR, &t.SOLVE_FORWARD_DIAGONAL, &t.IMPLICIT_BELOW_COEFF})
        prefetch_values(&(*a)(kt, j), rows);
      for (const auto* a : {&s.CELL_FACE_AREA, &s.CELL_AREA, &s.CELL_BOTTOM_WIDTH}) prefetch_values(&(*a)(kt, j), rows);
    }
    columns_at(i);
    if (i < last) face_fluxes(face_column(s, t, i), q, n);
    vertical_fluxes(vertical_column(s, t, i), q, n);
    const UpdateColumn update = update_column(s, i);
    for (int j = 0; j < n; ++j) explicit_update(update, q[j]);
    if (solved_column(s, i, kt)) solve(i);
  }
}

// The old values of segments i-1 .. i+2 of an array (layer, segment), as far
// as the array goes (the last segment's face takes no flux step).
template <class A>
Column<real> cells_around(const A& old_value, Index i) {
  return Column<real>(&old_value(1, i - 1), std::min<Index>(4, old_value.extent(1) - i + 2) * old_value.extent(0));
}

}  // namespace

void temperature_pass(Run& run) {
  ModelState& s = run.state;
  TransportArrays& t = transport_arrays(run);
  const Index kt = s.SURFACE_LAYER;
  horizontal_transport_weights(run);
  vertical_transport_weights(run);
  vertical_implicit_coefficients(run);
  QuantityColumns q[1];
  ColumnSystem systems[kSystemsInStep];
  int n = 0;
  transport_columns(
      run, q, 1,
      [&](Index i) {
        q[0] = {cells_around(s.TEMPERATURE, i), column(s.TEMPERATURE, i), column(s.T2, i),
                column(s.TEMPERATURE_SOURCE_SINK, i), {}, column(s.HORIZONTAL_TRANSPORT_FLUX, i - 1),
                column(s.HORIZONTAL_TRANSPORT_FLUX, i), column(t.VERTICAL_ADVECTIVE_FLUX, i), false};
      },
      [&](Index i) {
        systems[n++] = {q[0].new_value, column(t.SOLVE_ELIMINATION_FACTOR, i), column(t.SOLVE_FORWARD_DIAGONAL, i),
                        column(t.IMPLICIT_BELOW_COEFF, i), s.BOTTOM_LAYER(i)};
        if (n == kSystemsInStep) {
          solve_in_step(systems, n, kt);
          n = 0;
        }
      });
  if (n > 0) solve_in_step(systems, n, kt);
}

void constituent_passes(Run& run) {
  ModelState& s = run.state;
  TransportArrays& t = transport_arrays(run);
  const integer count = s.ACTIVE_CONSTITUENT_COUNT;
  if (count == 0) return;
  const Index first = s.BRANCH_FIRST_SEGMENT, last = s.BRANCH_LAST_SEGMENT, ns = s.SEGMENT_COUNT;
  const bool kinetic_term = s.CONSTITUENTS_ON;
  QuantityColumns* q = t.CONSTITUENT_COLUMNS.data();
  // The last constituent's fluxes go where a pass of each constituent in
  // turn leaves them, HORIZONTAL_TRANSPORT_FLUX and VERTICAL_ADVECTIVE_FLUX;
  // each other's into CONSTITUENT_FACE_FLUX (faces i-1 and i by the parity
  // of the face) and CONSTITUENT_VERTICAL_FLUX. The end faces first-1 and
  // last, which no pass writes, are read where they are. So that every
  // constituent reads what a pass of its own reads, its rows that the flux
  // steps leave alone, below the bottom of face i to that of segment i+1 and
  // at the bottom of the column, take the values of the state.
  auto face_flux = [&](bool own, integer jc, Index j) {
    if (!own || j == first - 1 || j == last) return column(s.HORIZONTAL_TRANSPORT_FLUX, j);
    return column(t.CONSTITUENT_FACE_FLUX, j % 2 + 1, jc);
  };
  const Index kt = s.SURFACE_LAYER;
  transport_columns(
      run, q, count,
      [&](Index i) {
        const Index kb = s.BOTTOM_LAYER(i), kb_next = i < last ? s.BOTTOM_LAYER(i + 1) : kb;
        // The rows asked for at segment j = i + kSegmentsAhead: its active
        // cells, and of the old values of segment j + 2 every row that the
        // faces j .. j + 3 read.
        const Index j = i + kSegmentsAhead;
        Index rows = 0, far_rows = 0;
        if (j <= last) {
          rows = s.BOTTOM_LAYER(j) - kt + 1;
          for (Index m = j; m <= std::min(j + 3, ns); ++m) far_rows = std::max(far_rows, s.BOTTOM_LAYER(m) - kt + 1);
        }
        for (integer n = 1; n <= count; ++n) {
          const integer jc = s.ACTIVE_CONSTITUENT_LIST(n);
          const bool own = n < count;
          QuantityColumns& c = q[n - 1];
          c = {cells_around(s.CONSTITUENT_CONC_UNCLIPPED.plane(jc), i),
               column(s.CONSTITUENT_CONC_UNCLIPPED, i, jc),
               column(s.CONSTITUENT_CONC_NEW, i, jc),
               column(s.CONSTITUENT_BOUNDARY_SOURCE_SINK, i, jc),
               column(s.CONSTITUENT_SS, i, jc),
               face_flux(own, jc, i - 1),
               face_flux(own, jc, i),
               own ? column(t.CONSTITUENT_VERTICAL_FLUX, jc) : column(t.VERTICAL_ADVECTIVE_FLUX, i),
               kinetic_term};
          // Its columns at segment i + kSegmentsAhead, asked for a constituent
          // at a time among the other work; of the old values segment i reads,
          // segments i-1 .. i+1 were asked for before.
          if (j <= last) {
            if (j + 2 <= ns) prefetch_values(&s.CONSTITUENT_CONC_UNCLIPPED(kt, j + 2, jc), far_rows);
            for (const auto* a : {&s.CONSTITUENT_CONC_NEW, &s.CONSTITUENT_BOUNDARY_SOURCE_SINK, &s.CONSTITUENT_SS})
              prefetch_values(&(*a)(kt, j, jc), rows);
          }
          if (!own) continue;
          if (i < last)
            for (Index k = kb + 1; k <= kb_next; ++k) c.flux_out[k] = s.HORIZONTAL_TRANSPORT_FLUX(k, i);
          const Index bottom = std::max(kb, kt);  // the row below the column's last face
          c.vertical[bottom] = t.VERTICAL_ADVECTIVE_FLUX(bottom, i);
        }
      },
      [&](Index i) {
        solve_together(column(t.SOLVE_ELIMINATION_FACTOR, i), column(t.SOLVE_FORWARD_DIAGONAL, i),
                       column(t.IMPLICIT_BELOW_COEFF, i), kt, s.BOTTOM_LAYER(i), q, count);
      });
  s.CONSTITUENT_INDEX = s.ACTIVE_CONSTITUENT_LIST(count);
}

}  // namespace kv::transport
