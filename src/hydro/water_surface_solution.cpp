// The new water surface of the current branch. Method: the depth-integrated
// continuity of every segment column joined with the depth-integrated
// momentum of its two faces, the surface slope wholly at the new time level
// and every other term at the start of the step, gives one tridiagonal row per
// segment in the surface deviations Z (m below the top of layer KT, positive
// down); the system is solved by forward elimination and back substitution
// without pivoting. A head end's known boundary surface moves to the
// right-hand side; a flow end contributes its flow.
//
// Then the surfaces of the boundary columns, the layer that holds each
// segment's surface (a surface crossing a layer face is rescaled by the width
// ratio, so that its volume does not change), the new surface-cell thickness,
// width, area (m^2) and volume (m^3), the face values, the branch's volume
// change over the step (m^3) and the warning, once a run, of a surface above
// the top of layer 2.
//
// Reads the depth sums of the explicit momentum (WATER_SURFACE_RHS on entry,
// m^3/s; FACE_MOMENTUM_SUM, m^3/s^2; FACE_AREA_OVER_DENSITY, m^5/kg), QIN
// (m^3/s), ELUH/ELDH (m), DLT (s). Writes Z, SEGMENT_SURFACE_LAYER, ELWS
// (internal-head boundary columns), SURFACE_LAYER_THICKNESS, SEGMENT_WORK_B,
// C, D, F, H, SURFACE_FACE_THICKNESS, the system's coefficients and
// BRANCH_SURFACE_VOLUME_CHANGE; QIN at an end joined end to end (from the
// partner's HORIZONTAL_VELOCITY, m/s, and face areas SEGMENT_WORK_F and
// CELL_FACE_AREA, m^2).
#include <algorithm>

#include "hydro/branch_range.hpp"
#include "io/record.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "state/constants.hpp"

namespace kv::hydro {

namespace {

class WaterSurface {
 public:
  WaterSurface(Run& run, const BranchRange& r)
      : run_(run), s_(run.state), r_(r), cosa_(s_.BRANCH_COS_ANGLE(r.jb)), sina_(s_.BRANCH_SIN_ANGLE(r.jb)) {}

  void solve() {
    joined_inflow();
    if (s_.UP_FLOW(r_.jb)) s_.WATER_SURFACE_RHS(r_.cus) -= s_.QIN(r_.jb);
    head_surfaces();
    coefficients();
    tridiagonal();
    flow_end_surfaces();
    for (integer i = r_.cus - 1; i <= r_.ds + 1; ++i) surface_cell(i);
    faces();
    volume_change();
  }

 private:
  real EL(integer k, integer i) const { return s_.LAYER_ELEVATION(k, i); }
  real H(integer k) const { return s_.LAYER_HEIGHT(k, r_.jw); }
  integer kt_of(integer j) const { return s_.KT(waterbody_of(s_, j)); }

  // The inflow of an end joined end to end: the flow through the partner's
  // last face. The partner, in this waterbody or another, hands over its
  // layer flows as its velocities carry them, through its face areas as they
  // stand: the new-level surface face area once the partner's new surface is
  // solved earlier in this pass (the flow its books charge), the step-start
  // one, equal to it, before (the flow its books charged in the step before).
  void joined_inflow() {
    const integer jb = r_.jb;
    if (!s_.UP_JOINED(jb) || s_.UP_FED_BY_BRANCH(jb)) return;
    const integer uhs = s_.UP_HEAD_SEGMENT(jb);
    const integer ktj = kt_of(s_.UP_END_INDEX(jb));
    real q = 0.0;
    for (integer k = ktj; k <= s_.BOTTOM_LAYER(uhs); ++k)
      q += s_.HORIZONTAL_VELOCITY(k, uhs) * face_area_new(s_, ktj, k, uhs);
    s_.QIN(jb) = q;
  }

  // The layer whose top is the first at or below the surface of boundary
  // column i, less one (at least 2); the search stops below the bottom layer.
  void surface_layer_of_head(integer i) {
    s_.ELWS(i) = EL(r_.kt, i) - s_.Z(i) * cosa_;
    integer k = 2;
    while (k <= s_.BOTTOM_LAYER(i) && EL(k, i) > s_.ELWS(i)) ++k;
    s_.SEGMENT_SURFACE_LAYER(i) = std::max(integer{2}, k - 1);
  }

  void head_surfaces() {
    const integer jb = r_.jb;
    const integer up = r_.cus - 1;
    const integer down = r_.ds + 1;
    if (s_.UP_HEAD_INTERNAL(jb)) {
      const integer j = s_.UP_END_INDEX(jb);
      const integer uhs = s_.UP_HEAD_SEGMENT(jb);
      s_.Z(up) = (s_.Z(uhs) * s_.BRANCH_COS_ANGLE(j) - EL(kt_of(j), uhs) + EL(r_.kt, up) +
                  sina_ * s_.SEGMENT_LENGTH_DERIVED_A(up)) /
                 cosa_;
      surface_layer_of_head(up);
    }
    if (s_.UP_HEAD_EXTERNAL(jb))
      s_.Z(up) = (EL(r_.kt, up) - (sina_ * s_.SEGMENT_LENGTH(r_.cus) * 0.5 + s_.ELUH(jb))) / cosa_;
    if (s_.DN_HEAD_INTERNAL(jb)) {
      const integer j = s_.DN_END_INDEX(jb);
      const integer dhs = s_.DN_HEAD_SEGMENT(jb);
      s_.Z(down) = (s_.Z(dhs) * s_.BRANCH_COS_ANGLE(j) - EL(kt_of(j), dhs) + EL(r_.kt, down)) / cosa_;
      surface_layer_of_head(down);
    }
    if (s_.DN_HEAD_EXTERNAL(jb))
      s_.Z(down) = (EL(r_.kt, down) - (s_.ELDH(jb) - sina_ * s_.SEGMENT_LENGTH(r_.ds) * 0.5)) / cosa_;
  }

  void coefficients() {
    const integer kt = r_.kt;
    const real dlt = s_.DLT;
    const real g = GRAVITY * cosa_ * dlt * dlt;
    const auto& rho = s_.DENSITY;
    auto S = [&](integer i) { return s_.FACE_AREA_OVER_DENSITY(i) / s_.SEGMENT_LENGTH_DERIVED_A(i); };
    for (integer i = r_.cus; i <= r_.ds; ++i) {
      const real top = s_.SEGMENT_LENGTH(i) * s_.WIDTH(s_.SEGMENT_SURFACE_LAYER(i), i);
      s_.WATER_SURFACE_LOWER(i) = -0.5 * g * rho(kt, i - 1) * S(i - 1);
      s_.WATER_SURFACE_UPPER(i) = -0.5 * g * rho(kt, i + 1) * S(i);
      s_.WATER_SURFACE_DIAGONAL(i) = 0.5 * g * rho(kt, i) * (S(i - 1) + S(i)) + top;
      s_.WATER_SURFACE_RHS(i) =
          dlt * (s_.WATER_SURFACE_RHS(i) + dlt * (s_.FACE_MOMENTUM_SUM(i) - s_.FACE_MOMENTUM_SUM(i - 1))) +
          top * s_.Z(i);
    }
    if (s_.UP_HEAD(r_.jb)) s_.WATER_SURFACE_RHS(r_.cus) -= s_.WATER_SURFACE_LOWER(r_.cus) * s_.Z(r_.cus - 1);
    if (s_.DN_HEAD(r_.jb)) s_.WATER_SURFACE_RHS(r_.ds) -= s_.WATER_SURFACE_UPPER(r_.ds) * s_.Z(r_.ds + 1);
  }

  void tridiagonal() {
    const integer cus = r_.cus;
    const integer ds = r_.ds;
    if (ds < cus) return;
    auto& pivot = s_.WATER_SURFACE_PIVOT;
    auto& reduced = s_.WATER_SURFACE_REDUCED_RHS;
    const auto& lower = s_.WATER_SURFACE_LOWER;
    const auto& upper = s_.WATER_SURFACE_UPPER;
    pivot(cus) = s_.WATER_SURFACE_DIAGONAL(cus);
    reduced(cus) = s_.WATER_SURFACE_RHS(cus) / s_.WATER_SURFACE_DIAGONAL(cus);
    for (integer i = cus + 1; i <= ds; ++i) {
      pivot(i) = s_.WATER_SURFACE_DIAGONAL(i) - lower(i) * upper(i - 1) / pivot(i - 1);
      reduced(i) = (s_.WATER_SURFACE_RHS(i) - lower(i) * reduced(i - 1)) / pivot(i);
    }
    s_.Z(ds) = reduced(ds);
    for (integer i = ds - 1; i >= cus; --i) s_.Z(i) = reduced(i) - upper(i) * s_.Z(i + 1) / pivot(i);
  }

  void flow_end_surfaces() {
    const integer jb = r_.jb;
    if (s_.UP_FLOW(jb)) {
      const integer up = r_.cus - 1;
      if (!s_.UP_JOIN_END_TO_END(jb)) {
        s_.Z(up) = s_.Z(r_.cus);
      } else {
        const integer j = s_.UP_END_INDEX(jb);
        const integer uhs = s_.UP_HEAD_SEGMENT(jb);
        const real cosj = s_.BRANCH_COS_ANGLE(j);
        s_.Z(up) = (s_.BRANCH_SIN_ANGLE(j) * s_.SEGMENT_LENGTH_DERIVED_A(up) + s_.Z(uhs) * cosj - EL(kt_of(j), uhs) +
                    EL(r_.kt, up)) /
                   cosj;
      }
    }
    if (s_.DN_FLOW(jb)) s_.Z(r_.ds + 1) = s_.Z(r_.ds);
  }

  // The layer of segment i's surface, moved with a volume-keeping rescale
  // where the surface crosses a layer face, and the surface cell.
  void surface_cell(integer i) {
    const integer kt = r_.kt;
    const auto& b = s_.WIDTH;
    real& z = s_.Z(i);
    integer& kti = s_.SEGMENT_SURFACE_LAYER(i);
    integer k = kti;
    auto elevation = [&] { return EL(kt, i) - z * cosa_; };
    if (k > 2 && elevation() > EL(k, i)) {
      while (k > 2 && elevation() > EL(k, i)) {
        z = (EL(kt, i) - EL(k, i) - (EL(kt, i) - EL(k, i) - z * cosa_) * b(k, i) / b(k - 1, i)) / cosa_;
        k = std::max(integer{2}, k - 1);
        kti = k;
      }
    } else if (elevation() < EL(k + 1, i)) {
      do {
        z = (EL(kt, i) - EL(k + 1, i) - (EL(kt, i) - EL(k + 1, i) - z * cosa_) * b(k, i) / b(k + 1, i)) / cosa_;
        k = k + 1;
        kti = k;
      } while (k < s_.BOTTOM_LAYER(i) && elevation() < EL(k + 1, i));
    }

    const real thickness = H(kt) - z;
    s_.SURFACE_LAYER_THICKNESS(i) = thickness;
    s_.SEGMENT_WORK_B(i) = 0.5 * (H(kt) - z + H(kt + 1));
    real area;
    if (k == kt || k >= s_.BOTTOM_LAYER(i)) {
      area = b(kt, i) * (H(kt) - z);
    } else {
      area = (elevation() - EL(k + 1, i)) * b(k, i) / cosa_;
      for (integer kk = k + 1; kk <= kt; ++kk) area += s_.CELL_AREA(kk, i);
    }
    s_.SEGMENT_WORK_D(i) = area;
    s_.SEGMENT_WORK_C(i) = area / thickness;
    s_.SEGMENT_WORK_H(i) = area * s_.SEGMENT_LENGTH(i);
  }

  void faces() {
    for (integer i = r_.cus - 1; i <= r_.ds; ++i) {
      s_.SURFACE_FACE_THICKNESS(i) = 0.5 * (s_.SURFACE_LAYER_THICKNESS(i) + s_.SURFACE_LAYER_THICKNESS(i + 1));
      s_.SEGMENT_WORK_F(i) = 0.5 * (s_.SEGMENT_WORK_D(i) + s_.SEGMENT_WORK_D(i + 1));
    }
    s_.SURFACE_FACE_THICKNESS(r_.ds + 1) = s_.SURFACE_LAYER_THICKNESS(r_.ds + 1);
    s_.SEGMENT_WORK_F(r_.ds + 1) = s_.SEGMENT_WORK_D(r_.ds + 1);
  }

  void volume_change() {
    real change = 0.0;
    for (integer i = r_.cus; i <= r_.ds; ++i) {
      change += (s_.SEGMENT_WORK_D(i) - s_.SURFACE_CELL_WORK_B(i)) * s_.SEGMENT_LENGTH(i);
      if (r_.kt == 2 && !s_.LAYER2_WARNING_GIVEN && s_.SURFACE_LAYER_THICKNESS(i) > H(2)) {
        s_.SEGMENT_INDEX = i;
        io::write_record(run_.diagnostics.warnings(), io::layout("(A,I0,A,F0.3)"),
                         {"Water surface is above the top of layer 2 in segment ", i, " at day ", s_.JDAY});
        s_.LAYER2_WARNING_GIVEN = true;
      }
    }
    s_.BRANCH_SURFACE_VOLUME_CHANGE(r_.jb) = change;
  }

  Run& run_;
  ModelState& s_;
  const BranchRange& r_;
  const real cosa_;
  const real sina_;
};

}  // namespace

}  // namespace kv::hydro

namespace kv {

void water_surface_solution(Run& run) {
  const hydro::BranchRange r = hydro::current_branch(run.state);
  hydro::WaterSurface(run, r).solve();
}

}  // namespace kv
