// The new velocities of the current branch. Method:
// 1. the downstream flow-boundary face from the outlet outflows;
// 2. the head-end faces and the inner faces from the momentum balance: the
//    old velocity times the old face area plus the step's impulse (the
//    explicit terms and the pressure gradient of the new surface), over the
//    new face area; cells closed by an internal barrier stay at rest;
// 3. with implicit vertical viscosity, one tridiagonal system per face
//    column (Thomas algorithm), from the surface to the face's bottom;
// 4. a correction that makes each face carry the flow continuity demands:
//    the flow of the neighbour face less the rate of change of the surface
//    cell between them plus that segment's lateral sources, the difference
//    spread over the face's open cells as one velocity increment, swept from
//    the upstream end down (from the downstream end up at a head upstream
//    end); a downstream flow end keeps its outlet velocities;
// 5. the face flows Q, the layer flows of head ends and, from the bottom up,
//    the vertical velocities of the fixed-volume cells.
//
// Reads the explicit terms of this step (m^3/s^2), CELL_SOURCE_FLOW and
// QOUT_LAYER (m^3/s), VERTICAL_VISCOSITY (m^2/s), the face and cell geometry
// at both levels (m, m^2), DLT (s). Writes HORIZONTAL_VELOCITY and
// VERTICAL_VELOCITY (m/s), Q, FACE_FLOW_UNCORRECTED, SEGMENT_SOURCE_FLOW,
// UPSTREAM_LAYER_FLOW and DOWNSTREAM_LAYER_FLOW (m^3/s), and the work arrays
// of the viscosity system.
#include <algorithm>

#include "hydro/branch_range.hpp"
#include "hydro/hydrodynamics.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kv::hydro {

namespace {

class Velocities {
 public:
  Velocities(ModelState& s, const BranchRange& r) : s_(s), r_(r), kt_(r.kt), dlt_(s.DLT) {}

  void run() {
    const integer jb = r_.jb;
    if (s_.UP_HEAD(jb)) boundary_face(r_.cus - 1, s_.BOTTOM_LAYER(r_.cus - 1));
    if (s_.DN_HEAD(jb)) boundary_face(r_.ds, s_.BOTTOM_LAYER(r_.ds + 1));
    for (integer i = r_.cus; i <= r_.ds - 1; ++i) inner_face(i);
    if (s_.VISCOSITY_IMPLICIT(r_.jw)) implicit_viscosity();
    flow_correction();
    head_layer_flows();
    vertical_velocities();
  }

 private:
  real U(integer k, integer i) const { return s_.HORIZONTAL_VELOCITY(k, i); }
  real& Uref(integer k, integer i) { return s_.HORIZONTAL_VELOCITY(k, i); }
  real area_new(integer k, integer i) const { return face_area_new(s_, kt_, k, i); }

  // Shear, friction, pressure and slope at a boundary face: no advection,
  // diffusion or junction term acts there.
  real boundary_impulse(integer k, integer i) const {
    return s_.VERTICAL_SHEAR_STRESS(k, i) - s_.BOTTOM_FRICTION_TERM(k, i) - s_.HORIZONTAL_PRESSURE_GRADIENT_NEW(k, i) +
           s_.SLOPE_GRAVITY_TERM(k, i);
  }

  void boundary_face(integer i, integer bottom) {
    Uref(kt_, i) = (s_.SEGMENT_WORK_G(i) * U(kt_, i) + boundary_impulse(kt_, i) * dlt_) / s_.SEGMENT_WORK_F(i);
    for (integer k = kt_ + 1; k <= bottom; ++k) {
      const real a = s_.CELL_FACE_AREA(k, i);
      Uref(k, i) = (a * U(k, i) + boundary_impulse(k, i) * dlt_) / a;
    }
  }

  void inner_face(integer i) {
    const auto& vst = s_.VERTICAL_SHEAR_STRESS;
    const auto& bft = s_.BOTTOM_FRICTION_TERM;
    const auto& adz = s_.VERTICAL_MOMENTUM_ADVECTION;
    const auto& dfx = s_.HORIZONTAL_MOMENTUM_DIFFUSION;
    const auto& adx = s_.HORIZONTAL_MOMENTUM_ADVECTION;
    const auto& hpg = s_.HORIZONTAL_PRESSURE_GRADIENT_NEW;
    const auto& grv = s_.SLOPE_GRAVITY_TERM;
    const auto& cim = s_.CELL_INFLOW_MOMENTUM;
    const auto& barrier = s_.INTERNAL_BARRIER_CELL;
    const integer kt = kt_;

    const real surface = cim(kt, i) / s_.SURFACE_CELL_WORK_A(i) + vst(kt, i) - bft(kt, i) - adz(kt, i) + dfx(kt, i) -
                         adx(kt, i) - hpg(kt, i) + grv(kt, i);
    Uref(kt, i) = (s_.SEGMENT_WORK_G(i) * U(kt, i) + surface * dlt_) / s_.SEGMENT_WORK_F(i);
    if (barrier(kt, i)) Uref(kt, i) = 0.0;
    // The cells below in a loop without a branch, which vectorises (the step
    // and the waterbody as locals), then a barrier's cells set to 0.
    const integer kbf = s_.FACE_BOTTOM_LAYER(i);
    const real dlt = dlt_;
    const integer jw = r_.jw;
    auto& u = s_.HORIZONTAL_VELOCITY;
    for (integer k = kt + 1; k <= kbf; ++k) {
      const real impulse = vst(k, i) - bft(k, i) - adz(k, i) + adz(k - 1, i) - adx(k, i) + dfx(k, i) - hpg(k, i) +
                           grv(k, i) + cim(k, i) / s_.LAYER_HEIGHT(k, jw);
      u(k, i) = dlt / s_.CELL_FACE_AREA(k, i) * impulse + u(k, i);
    }
    for (integer k = kt + 1; k <= kbf; ++k)
      if (barrier(k, i)) u(k, i) = 0.0;
  }

  // Two columns' rows side by side: the sweeps of independent columns are
  // chains of divisions, and two of them overlap. `step(n, k)` does row k of
  // column n (0 or 1). Upward over first..last of each column, downward from
  // the first of each to `last`.
  template <class Step>
  static void rows_up(integer first, integer last_0, integer last_1, Step step) {
    const integer both = std::max(std::min(last_0, last_1), first - 1);
    for (integer k = first; k <= both; ++k) {
      step(0, k);
      step(1, k);
    }
    for (integer k = both + 1; k <= last_0; ++k) step(0, k);
    for (integer k = both + 1; k <= last_1; ++k) step(1, k);
  }
  template <class Step>
  static void rows_down(integer first_0, integer first_1, integer last, Step step) {
    const integer both = std::max(std::min(first_0, first_1), last - 1);
    for (integer k = first_0; k > both; --k) step(0, k);
    for (integer k = first_1; k > both; --k) step(1, k);
    for (integer k = both; k >= last; --k) {
      step(0, k);
      step(1, k);
    }
  }

  // The vertical viscosity of every face implicitly: face i's rows of layers
  // KT..KB(i), solved over KT..KBF(i) by the Thomas algorithm. The faces'
  // systems are independent: two faces are solved side by side, and the work
  // columns end as after solving one face after the other. A face whose
  // bottom lies above KT is dealt with alone, in its turn.
  void implicit_viscosity() {
    integer waiting = 0;  // a face with its rows formed, not yet solved
    for (integer i = r_.iu; i <= r_.id - 1; ++i) {
      if (s_.SEGMENT_SKIP_FLAG(i)) continue;
      if (s_.FACE_BOTTOM_LAYER(i) < kt_) {
        if (waiting != 0) solve_faces(waiting, 0);
        waiting = 0;
        viscosity_rows(i);
        face_above_surface(i);
        continue;
      }
      viscosity_rows(i);
      if (waiting == 0) {
        waiting = i;
        continue;
      }
      solve_faces(waiting, i);
      waiting = 0;
    }
    if (waiting != 0) solve_faces(waiting, 0);
  }

  // The rows of face i's system.
  void viscosity_rows(integer i) {
    const integer kt = kt_;
    // The step as a local: a member could be changed by the rows' stores as
    // far as the compiler knows, which keeps the rows' loop from vectorising.
    const real dlt = dlt_;
    const integer kb = s_.BOTTOM_LAYER(i);
    const auto& b = s_.CELL_FACE_WIDTH;
    const auto& nu = s_.VERTICAL_VISCOSITY;
    auto& lower = s_.VELOCITY_TRIDIAG_LOWER;
    auto& upper = s_.VELOCITY_TRIDIAG_UPPER;
    auto& diagonal = s_.VELOCITY_TRIDIAG_DIAGONAL;
    auto& rhs = s_.VELOCITY_TRIDIAG_RHS;
    const real t = s_.SEGMENT_WORK_F(i) / s_.SURFACE_FACE_THICKNESS(i);  // mean width of the surface face
    const real spacing = s_.SEGMENT_WORK_B(i) + s_.SEGMENT_WORK_B(i + 1);
    auto d = [&](integer k) { return 2.0 * s_.LAYER_CENTRE_SPACING(k, r_.jw); };
    auto a = [&](integer k) { return s_.CELL_FACE_AREA(k, i); };

    lower(kt, i) = 0.0;
    upper(kt, i) = -(dlt / s_.SEGMENT_WORK_F(i) * (t + b(kt + 1, i)) * nu(kt, i) / spacing);
    // The rows below the surface: the first one's upper interface is the
    // surface cell's, the bottom row has no lower neighbour; the rows between
    // form one loop without branches.
    if (kb >= kt + 2) {
      const integer k = kt + 1;
      lower(k, i) = -((t + b(kt + 1, i)) * dlt / a(k) * nu(kt, i) / spacing);
      upper(k, i) = -((b(k, i) + b(k + 1, i)) * dlt / a(k) * nu(k, i) / d(k));
    }
    for (integer k = kt + 2; k <= kb - 1; ++k) {
      lower(k, i) = -((b(k - 1, i) + b(k, i)) * dlt / a(k) * nu(k - 1, i) / d(k - 1));
      upper(k, i) = -((b(k, i) + b(k + 1, i)) * dlt / a(k) * nu(k, i) / d(k));
    }
    if (kb >= kt + 1) {
      upper(kb, i) = 0.0;
      lower(kb, i) = kb >= kt + 2 ? -(dlt / a(kb) * (b(kb - 1, i) + b(kb, i)) * nu(kb - 1, i) / d(kb - 1))
                                  : -(dlt / a(kb) * (b(kt, i) + b(kt + 1, i)) * nu(kt, i) / spacing);
    }
    for (integer k = kt; k <= kb; ++k) {
      diagonal(k) = 1.0 - (lower(k, i) + upper(k, i));
      rhs(k) = U(k, i);
    }
  }

  // A face whose bottom lies above KT has no rows below its surface row: that
  // row's pivot and right-hand side are set as for any face, and the face's
  // bottom cell takes the shared reduced column's value there over its pivot.
  void face_above_surface(integer i) {
    const integer kbf = s_.FACE_BOTTOM_LAYER(i);
    auto& pivot = s_.VELOCITY_TRIDIAG_PIVOT;
    auto& reduced = s_.VELOCITY_TRIDIAG_REDUCED_RHS;
    pivot(kt_, i) = s_.VELOCITY_TRIDIAG_DIAGONAL(kt_);
    reduced(kt_) = s_.VELOCITY_TRIDIAG_RHS(kt_);
    Uref(kbf, i) = reduced(kbf) / pivot(kbf, i);
  }

  // Faces i0 and i1 (bottoms at KT or below; i1 0 for none) solved side by
  // side from their rows: the pivot and right-hand side of the row above are
  // carried in registers, each face's diagonal formed again as viscosity_rows
  // formed it, its reduced right-hand side kept in its own velocities until
  // the back substitution; the shared reduced column gets each row's value of
  // the later face, as after solving the two in turn.
  void solve_faces(integer i0, integer i1) {
    const integer kt = kt_;
    const auto& lower = s_.VELOCITY_TRIDIAG_LOWER;
    const auto& upper = s_.VELOCITY_TRIDIAG_UPPER;
    auto& pivot = s_.VELOCITY_TRIDIAG_PIVOT;
    auto& reduced = s_.VELOCITY_TRIDIAG_REDUCED_RHS;
    struct Sweep {
      integer i;
      integer kbf;
      real p;  // pivot of the row above
      real r;  // reduced right-hand side of the row above
    };
    // Without a second face the second sweep has no rows.
    const int faces = i1 != 0 ? 2 : 1;
    Sweep c[2] = {{i0, s_.FACE_BOTTOM_LAYER(i0), 0.0, 0.0},
                  {i1 != 0 ? i1 : i0, i1 != 0 ? s_.FACE_BOTTOM_LAYER(i1) : kt - 1, 0.0, 0.0}};
    for (int n = 0; n < faces; ++n) {
      Sweep& w = c[n];
      w.p = 1.0 - (lower(kt, w.i) + upper(kt, w.i));
      w.r = U(kt, w.i);
      pivot(kt, w.i) = w.p;
      reduced(kt) = w.r;
    }
    rows_up(kt + 1, c[0].kbf, c[1].kbf, [&](int n, integer k) {
      Sweep& w = c[n];
      const real m = lower(k, w.i) / w.p;
      w.p = (1.0 - (lower(k, w.i) + upper(k, w.i))) - m * upper(k - 1, w.i);
      w.r = U(k, w.i) - m * w.r;
      pivot(k, w.i) = w.p;
      reduced(k) = w.r;
      Uref(k, w.i) = w.r;
    });
    // Back substitution: w.r becomes the velocity of the row below.
    for (int n = 0; n < faces; ++n) {
      Sweep& w = c[n];
      w.r = w.r / w.p;
      Uref(w.kbf, w.i) = w.r;
    }
    rows_down(c[0].kbf - 1, c[1].kbf - 1, kt, [&](int n, integer k) {
      Sweep& w = c[n];
      w.r = (U(k, w.i) - upper(k, w.i) * w.r) / pivot(k, w.i);
      Uref(k, w.i) = w.r;
    });
  }

  real source_flow(integer i) const {
    real sum = 0.0;
    for (integer k = kt_; k <= s_.BOTTOM_LAYER(i); ++k) sum += s_.CELL_SOURCE_FLOW(k, i);
    return sum;
  }
  // Flow through the downstream face of segment i over layers KT..bottom.
  real face_flow(integer i, integer bottom) const {
    real sum = 0.0;
    for (integer k = kt_; k <= bottom; ++k) sum += U(k, i) * area_new(k, i);
    return sum;
  }
  // Rate of change of the surface-cell volume of segment i over the step.
  real surface_volume_rate(integer i) const {
    return (s_.SEGMENT_WORK_D(i) - s_.SURFACE_CELL_WORK_B(i)) * s_.SEGMENT_LENGTH(i) / dlt_;
  }

  // Face i carries Q(i): the difference from its momentum flow, spread over
  // its open cells.
  void correct_face(integer i) {
    const auto& barrier = s_.INTERNAL_BARRIER_CELL;
    const integer kbf = s_.FACE_BOTTOM_LAYER(i);
    real flow = 0.0;
    real open = 0.0;
    bool any_open = false;
    for (integer k = kt_; k <= kbf; ++k) {
      if (barrier(k, i)) continue;
      const real a = area_new(k, i);
      flow += U(k, i) * a;
      open += a;
      any_open = true;
    }
    s_.FACE_FLOW_UNCORRECTED(i) = flow;
    const real q = s_.Q(i);
    const real increment = any_open ? (q - flow) / open : 0.0;
    // Every cell corrected in a loop without a branch, which vectorises,
    // then a barrier's cells set to 0.
    auto& u = s_.HORIZONTAL_VELOCITY;
    for (integer k = kt_; k <= kbf; ++k) u(k, i) = u(k, i) + increment;
    for (integer k = kt_; k <= kbf; ++k)
      if (barrier(k, i)) u(k, i) = 0.0;
  }

  void flow_correction() {
    const integer cus = r_.cus;
    const integer ds = r_.ds;
    auto& q = s_.Q;
    if (s_.UP_HEAD(r_.jb)) {
      s_.FACE_FLOW_UNCORRECTED(ds) = face_flow(ds, s_.BOTTOM_LAYER(ds));
      s_.SEGMENT_SOURCE_FLOW(ds) = source_flow(ds);
      q(ds) = s_.FACE_FLOW_UNCORRECTED(ds);
      for (integer i = ds - 1; i >= cus - 1; --i) {
        s_.SEGMENT_SOURCE_FLOW(i) = source_flow(i);
        q(i) = surface_volume_rate(i + 1) + q(i + 1) - s_.SEGMENT_SOURCE_FLOW(i + 1);
        correct_face(i);
      }
      return;
    }
    s_.FACE_FLOW_UNCORRECTED(cus - 1) = face_flow(cus - 1, s_.BOTTOM_LAYER(cus));
    q(cus - 1) = s_.FACE_FLOW_UNCORRECTED(cus - 1);
    const integer last = s_.DN_FLOW(r_.jb) ? ds - 1 : ds;
    for (integer i = cus; i <= last; ++i) {
      s_.SEGMENT_SOURCE_FLOW(i) = source_flow(i);
      q(i) = q(i - 1) - surface_volume_rate(i) + s_.SEGMENT_SOURCE_FLOW(i);
      correct_face(i);
    }
    // A downstream flow end: the face carries the outlet flows, which no
    // sweep forms.
    if (s_.DN_FLOW(r_.jb)) {
      s_.FACE_FLOW_UNCORRECTED(ds) = face_flow(ds, s_.BOTTOM_LAYER(ds));
      q(ds) = s_.FACE_FLOW_UNCORRECTED(ds);
    }
  }

  void head_layer_flows() {
    const integer jb = r_.jb;
    if (s_.UP_HEAD(jb)) {
      const integer i = r_.cus - 1;
      for (integer k = kt_; k <= s_.BOTTOM_LAYER(i); ++k) s_.UPSTREAM_LAYER_FLOW(k, jb) = U(k, i) * area_new(k, i);
    }
    if (s_.DN_HEAD(jb)) {
      const integer i = r_.ds;
      for (integer k = kt_; k <= s_.BOTTOM_LAYER(i + 1); ++k) s_.DOWNSTREAM_LAYER_FLOW(k, jb) = U(k, i) * area_new(k, i);
    }
  }

  // The volume balance of each fixed-volume cell below the surface, from the
  // bottom up: what leaves downstream and through the bottom is what enters
  // upstream, from the sources and through the top. First the net horizontal
  // and source flow of each cell, which needs no other cell; then the sweep up
  // the column carries the flow through the cell's bottom, two segments'
  // sweeps side by side (the columns are independent).
  void vertical_velocities() {
    auto& w = s_.VERTICAL_VELOCITY;
    const auto& fa = s_.CELL_FACE_AREA;
    const auto& bw = s_.CELL_BOTTOM_WIDTH;
    for (integer i = r_.cus; i <= r_.ds; ++i) {
      const real length = s_.SEGMENT_LENGTH(i);
      for (integer k = kt_; k <= s_.BOTTOM_LAYER(i) - 1; ++k)
        w(k, i) =
            (fa(k + 1, i) * U(k + 1, i) - fa(k + 1, i - 1) * U(k + 1, i - 1) - s_.CELL_SOURCE_FLOW(k + 1, i)) / length;
    }
    for (integer i = r_.cus; i <= r_.ds; i += 2) {
      // A last segment of its own pairs with itself: its second sweep has no rows.
      const integer pair[2] = {i, i + 1 <= r_.ds ? i + 1 : i};
      const integer kb[2] = {s_.BOTTOM_LAYER(pair[0]), pair[1] != i ? s_.BOTTOM_LAYER(pair[1]) : kt_};
      // The flow through the bottom of the lowest cell that has a sweep.
      real below[2] = {kb[0] > kt_ ? w(kb[0], pair[0]) : 0.0, kb[1] > kt_ ? w(kb[1], pair[1]) : 0.0};
      rows_down(kb[0] - 1, kb[1] - 1, kt_, [&](int n, integer k) {
        below[n] = (w(k, pair[n]) + below[n] * bw(k + 1, pair[n])) / bw(k, pair[n]);
        w(k, pair[n]) = below[n];
      });
    }
    if (r_.cus <= r_.ds) s_.SEGMENT_INDEX = r_.ds;
  }

  ModelState& s_;
  const BranchRange& r_;
  const integer kt_;
  const real dlt_;
};

}  // namespace

}  // namespace kv::hydro

namespace kv {

void velocity_update(Run& run) {
  hydro::downstream_flow_boundary_velocities(run);
  ModelState& s = run.state;
  const hydro::BranchRange r = hydro::current_branch(s);
  hydro::Velocities(s, r).run();
}

}  // namespace kv
