// Layer and segment subtraction. While the lowest surface of a waterbody lies
// more than 0.6 of the height of its surface layer below the top of that
// layer, the layer is removed: KT moves down by one and, in every column of
// every branch, the old surface cell merges into the cell below, each merged
// quantity weighted by the two cells' cross-sections (temperature and
// velocity only where the column has more than one layer); the layer flows of
// a head end are summed into the new top layer. Per branch, a sloping branch
// then lowers to KT the bottom of every column whose bottom lies above it
// (but that of the waterbody's lowest segment); the first segment of the
// branch becomes the one past the last that holds too few layers. A branch
// left with fewer than two active segments ends the run through the
// insufficient-segments stop; otherwise the columns upstream of the new first
// segment are cleared, their heat and mass leaving the balances.
//
// A single-layer column that merges into the layer below keeps its heat in
// the grid (a sloping branch copies it down with its bottom), so the energy
// balance changes only by the heat of water that leaves the active grid with
// a removed segment.
//
// Reads and writes Z and the surface-cell values (m, m^2, m^3), T2 (deg C),
// CONSTITUENT_CONC_NEW (g/m^3), CONSTITUENT_SS (g/m^3/s), the epiphyton
// (g/m^3, g/m^2), HORIZONTAL_VELOCITY (m/s), the branch-end layer flows
// (m^3/s) and fluxes (deg C m^3/s, g/s), AEROBIC_SWITCH, BOTTOM_LAYER,
// FACE_BOTTOM_LAYER, CUS, and the cells of removed columns; takes their heat
// (deg C m^3) out of BRANCH_REAL_RESTART_A and their mass (g) out of
// MASS_BALANCE_TEMPORAL, less the sources of the step; the active-cell
// count. The lowered bottoms are noted in "kv.wrn" without counting as
// warnings.
#include <algorithm>

#include "hydro/branch_range.hpp"
#include "hydro/moving_surface.hpp"
#include "io/record.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kv::hydro {

namespace {

// The old surface layer KT - 1 of the current branch merged into the new
// surface layer KT.
class MergedSurfaceLayer {
 public:
  explicit MergedSurfaceLayer(ModelState& s)
      : s_(s), r_(current_branch(s)), jw_(r_.jw), jb_(r_.jb), kt_(r_.kt), cus_(r_.cus), ds_(r_.ds) {}

  void merge() {
    if (s_.CONSTITUENTS_ON)
      for (integer i = cus_ - 1; i <= ds_ + 1; ++i) s_.AEROBIC_SWITCH(kt_ - 1, i) = 0.0;
    for (integer i = cus_ - 1; i <= ds_ + 1; ++i) surface_cell(i);
    // The merged velocities used the face areas of before.
    for (integer i = cus_ - 1; i <= ds_; ++i)
      s_.SEGMENT_WORK_F(i) = 0.5 * (s_.SEGMENT_WORK_D(i) + s_.SEGMENT_WORK_D(i + 1));
    if (s_.UP_HEAD(jb_))
      sum_end(s_.UPSTREAM_LAYER_FLOW, s_.UPSTREAM_LAYER_HEAT_FLUX, s_.UPSTREAM_LAYER_CONSTITUENT_FLUX);
    if (s_.DN_HEAD(jb_))
      sum_end(s_.DOWNSTREAM_LAYER_FLOW, s_.DOWNSTREAM_LAYER_HEAT_FLUX, s_.DOWNSTREAM_LAYER_CONSTITUENT_FLUX);
  }

 private:
  void surface_cell(integer i) {
    const integer kt = kt_;
    s_.Z(i) = s_.Z(i) - s_.LAYER_HEIGHT(kt - 1, jw_);
    s_.SURFACE_LAYER_THICKNESS(i) = s_.LAYER_HEIGHT(kt, jw_) - s_.Z(i);
    const real a = s_.CELL_AREA(kt, i);
    const real total = a + s_.SEGMENT_WORK_D(i);
    s_.SEGMENT_WORK_D(i) = total;
    s_.SEGMENT_WORK_C(i) = total / s_.SURFACE_LAYER_THICKNESS(i);
    s_.SEGMENT_WORK_H(i) = total * s_.SEGMENT_LENGTH(i);

    // q(KT) = (a q(KT) + (A - a) q(KT - 1)) / A, A the merged cross-section.
    auto merged = [&](real below, real above) { return (a * below + (total - a) * above) / total; };
    for (integer n = 1; n <= s_.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s_.ACTIVE_CONSTITUENT_LIST(n);
      auto& cn = s_.CONSTITUENT_CONC_NEW;
      auto& ss = s_.CONSTITUENT_SS;
      cn(kt, i, c) = merged(cn(kt, i, c), cn(kt - 1, i, c));
      ss(kt, i, c) = merged(ss(kt, i, c), ss(kt - 1, i, c));
    }
    if (!s_.SEGMENT_SKIP_FLAG(i)) {
      s_.T2(kt, i) = merged(s_.T2(kt, i), s_.T2(kt - 1, i));
      auto& u = s_.HORIZONTAL_VELOCITY;
      const real e = s_.CELL_FACE_AREA(kt, i);
      const real f = s_.SEGMENT_WORK_F(i);
      u(kt, i) = (u(kt, i) * e + u(kt - 1, i) * f) / (e + f);
    }
    epiphyton(i, a, total);
    layer_depths(s_, i);
  }

  // The epiphyton of the two merged cells over the wetted perimeter of the
  // merged cell.
  void epiphyton(integer i, real a, real total) {
    if (s_.EPIPHYTON_GROUP_COUNT <= 0) return;
    const integer kt = kt_;
    real perimeter = s_.WIDTH(s_.SEGMENT_SURFACE_LAYER(i), i) + 2.0 * s_.SURFACE_LAYER_THICKNESS(i);
    if (kt != s_.BOTTOM_LAYER(i)) perimeter = perimeter - s_.WIDTH(kt + 1, i);
    for (integer e = 1; e <= s_.EPIPHYTON_GROUP_COUNT; ++e) {
      const real amount = (total - a) * s_.EPIPHYTON_CONC(kt - 1, i, e) + a * s_.EPIPHYTON_CONC(kt, i, e);
      s_.EPIPHYTON_BIOMASS(kt, i, e) = amount / perimeter;
      s_.EPIPHYTON_CONC(kt, i, e) = amount / total;
    }
  }

  void sum_end(Array<real, 2>& flow, Array<real, 2>& heat, Array<real, 3>& constituents) {
    const integer kt = kt_;
    flow(kt, jb_) += flow(kt - 1, jb_);
    heat(kt, jb_) += heat(kt - 1, jb_);
    for (integer n = 1; n <= s_.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s_.ACTIVE_CONSTITUENT_LIST(n);
      constituents(kt, c, jb_) += constituents(kt - 1, c, jb_);
    }
  }

  ModelState& s_;
  const BranchRange r_;
  const integer jw_, jb_, kt_, cus_, ds_;
};

// A sloping branch: every column whose bottom lies above the new surface
// layer takes it as its bottom, with the values of the layer above, except
// the waterbody's lowest segment.
void lower_bottom_layers(Run& run) {
  ModelState& s = run.state;
  const integer jw = s.WATERBODY_INDEX;
  const integer jb = s.BRANCH_INDEX;
  const integer kt = s.SURFACE_LAYER;
  const integer us = s.BR_UPSTREAM_SEGMENT(jb);
  const integer ds = s.BR_DOWNSTREAM_SEGMENT(jb);
  auto& kb = s.BOTTOM_LAYER;
  for (integer i = us - 1; i <= ds + 1; ++i) {
    if (kb(i) >= kt || i == s.WB_LOWEST_SURFACE_SEGMENT(jw)) continue;
    kb(i) = kt;
    s.T2(kt, i) = s.T2(kt - 1, i);
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      s.CONSTITUENT_CONC_NEW(kt, i, c) = s.CONSTITUENT_CONC_NEW(kt - 1, i, c);
    }
    s.CELL_HORIZONTAL_DIFFUSIVITY(kt, i) = s.HORIZONTAL_DIFFUSIVITY(jw);
    if (i != ds + 1) s.FACE_BOTTOM_LAYER(i) = std::min(kb(i + 1), kt);
    if (i + 1 != us) s.FACE_BOTTOM_LAYER(i - 1) = std::min(kt, kb(i - 1));
    if (i < s.CUS(jb) || i > ds) boundary_column_geometry(s, i);
    io::write_record(run.diagnostics.notices(), io::layout("(2(A,I8),A,F0.3)"),
                     {"Lowering segment ", i, " on iteration ", s.NIT, " at Julian day ", s.JDAY});
  }
}

// One past the last segment of the current branch that holds fewer than its
// least number of layers below KT; the single-layer flags on the way.
integer new_first_segment(ModelState& s) {
  const integer jb = s.BRANCH_INDEX;
  const integer kt = s.SURFACE_LAYER;
  integer first = s.BR_UPSTREAM_SEGMENT(jb);
  for (integer i = s.BR_UPSTREAM_SEGMENT(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
    s.SEGMENT_SKIP_FLAG(i) = s.BOTTOM_LAYER(i) == kt;
    if (s.BOTTOM_LAYER(i) - kt < s.MIN_LAYERS_FOR_SEGMENT(jb) - 1) first = i + 1;
  }
  return first;
}

// The surface may not enter the grid's bottom boundary layer, which holds no
// water and has no layer below it: a removal that would take KT there leaves
// no active segment in the waterbody's first branch.
[[noreturn]] void no_layer_left(Run& run) {
  ModelState& s = run.state;
  const integer jw = s.WATERBODY_INDEX;
  s.KT(jw) = s.LAYER_COUNT;
  s.SURFACE_LAYER = s.KT(jw);
  set_branch_position(s, jw, s.WB_FIRST_BRANCH(jw));
  insufficient_segments_stop(run);
}

}  // namespace

void segment_subtraction(Run& run, integer first) {
  ModelState& s = run.state;
  const integer jb = s.BRANCH_INDEX;
  const integer kt = s.SURFACE_LAYER;
  const integer cus = s.BRANCH_FIRST_SEGMENT;
  const real dlt = s.DLT;
  if (io::LineOutput* out = snapshot_file(run))
    io::write_record(*out, io::layout("(/17X,A,I0,A,I0)"), {" Subtract segments ", cus, " through ", first - 1});

  for (integer i = cus; i <= first - 1; ++i) {
    const integer kb = s.BOTTOM_LAYER(i);
    // The heat and mass of the column leave the balances; the sources of
    // the step in its cells are still booked.
    real heat = s.T2(kt, i) * s.SEGMENT_WORK_H(i);
    for (integer k = kt + 1; k <= kb; ++k) heat += s.T2(k, i) * s.CELL_VOLUME(k, i);
    s.BRANCH_REAL_RESTART_A(jb) -= heat;
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      real& mass = s.MASS_BALANCE_TEMPORAL(c, jb);
      for (integer k = kt; k <= kb; ++k) {
        const real volume = k == kt ? s.SEGMENT_WORK_H(i) : s.CELL_VOLUME(k, i);
        mass -= s.CONSTITUENT_CONC_NEW(k, i, c) * volume;
        mass += (s.CONSTITUENT_SS(k, i, c) * volume + s.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, c)) * dlt;
      }
    }

    for (integer k = kt; k <= kb; ++k) {
      s.HORIZONTAL_VELOCITY(k, i) = 0.0;
      s.VERTICAL_VISCOSITY(k, i) = 0.0;
      s.RESTART_CELL_FIELD_1(k, i) = 0.0;
      s.RESTART_CELL_FIELD_3(k, i) = 0.0;
      s.CELL_SOURCE_FLOW(k, i) = 0.0;
      s.HORIZONTAL_TRANSPORT_FLUX(k, i) = 0.0;
      s.CELL_HORIZONTAL_DIFFUSIVITY(k, i) = 0.0;
      s.TEMPERATURE_SOURCE_SINK(k, i) = 0.0;
      s.T2(k, i) = 0.0;
      s.CELL_VOLUME(k, i) = 0.0;
    }
    for (integer c = 1; c <= s.CONSTITUENT_COUNT; ++c)
      for (integer k = kt; k <= kb; ++k) s.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, c) = 0.0;
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      for (integer k = kt; k <= kb; ++k) {
        s.CONSTITUENT_CONC_NEW(k, i, c) = 0.0;
        s.CONSTITUENT_CONC(k, i, c) = 0.0;
        s.CONSTITUENT_CONC_UNCLIPPED(k, i, c) = 0.0;
        s.CONSTITUENT_SS(k, i, c) = 0.0;
      }
    }
    s.SURFACE_LAYER_THICKNESS(i) = 0.0;
    s.SEGMENT_WORK_D(i) = 0.0;
    s.SEGMENT_WORK_C(i) = 0.0;
    s.SEGMENT_WORK_H(i) = 0.0;
    s.ICETH(i) = 0.0;
    s.ICE_COVERED(i) = false;
    // The face sums of the water-surface system: the row of the new first
    // segment reads those of the face before it.
    s.FACE_AREA_OVER_DENSITY(i) = 0.0;
    s.FACE_MOMENTUM_SUM(i) = 0.0;
  }
  // The last removed column is the branch's new upstream boundary column.
  move_upstream_end(run, first);
}

void layer_subtraction(Run& run) {
  ModelState& s = run.state;
  const integer jw = s.WATERBODY_INDEX;
  integer& kt = s.KT(jw);
  while (s.SUBTRACT_LAYER) {
    if (kt >= s.LAYER_COUNT - 1) no_layer_left(run);
    if (io::LineOutput* out = snapshot_file(run))
      io::write_record(*out, io::layout("(/1X,13('*'),2(A,I0,A,F0.3),1X,13('*'))"),
                       {"Subtract layer ", kt, " at Julian day = ", s.JDAY, " NIT = ", s.NIT});
    kt = kt + 1;
    s.SURFACE_LAYER = kt;
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      set_branch_position(s, jw, jb);
      MergedSurfaceLayer(s).merge();
      if (s.BRANCH_SLOPE(jb) != 0.0) lower_bottom_layers(run);
      const integer first = new_first_segment(s);
      const integer ds = s.BR_DOWNSTREAM_SEGMENT(jb);
      if (first > ds - 1) insufficient_segments_stop(run);
      // A first segment upstream of CUS (a head column deepened to CUS's
      // bottom counts as deep enough) removes nothing.
      if (first > s.CUS(jb)) segment_subtraction(run, first);
      s.ACTIVE_CELL_COUNT -= std::max(0, ds - s.CUS(jb) + 1);
      s.MIN_ACTIVE_CELLS = std::min(s.MIN_ACTIVE_CELLS, s.ACTIVE_CELL_COUNT);
      branch_rates(run);
    }
    s.WB_LOWEST_SURFACE(jw) = lowest_surface(s);
    s.SUBTRACT_LAYER = s.WB_LOWEST_SURFACE(jw) > SUBTRACT_LAYER_SHARE * s.LAYER_HEIGHT(kt, jw);
  }
}

}  // namespace kv::hydro
