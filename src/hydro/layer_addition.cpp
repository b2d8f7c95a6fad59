// Layer and segment addition. When the lowest surface of a waterbody lies
// more than 0.85 of the height of layer KT - 1 above the top of KT (0.8 for
// each further layer in the same step), KT moves up by one: in every column
// of every branch Z is measured from the new top, the old surface cell keeps
// its lower part as a full cell and the new surface cell the water above
// it, with the temperature, concentrations, kinetic sources and horizontal
// velocity of the cell below; its vertical velocity closes the continuity of
// the cell below; the layer flows of a head end are split between the two top
// layers by their face areas. Then, per branch, a sloping branch raises back
// by one layer the bottoms that an earlier removal lowered, and the segments
// upstream of the first active one that now hold enough layers are added:
// they take the surface of the old first segment and, layer by layer, its
// temperature, concentrations and velocities, their heat and mass entering
// the balances.
//
// Reads and writes Z and the surface-cell values (m, m^2, m^3), T2 (deg C),
// CONSTITUENT_CONC_NEW (g/m^3), CONSTITUENT_SS (g/m^3/s), DENSITY (kg/m^3),
// the epiphyton (g/m^3, g/m^2), HORIZONTAL_VELOCITY and VERTICAL_VELOCITY
// (m/s), the branch-end layer flows (m^3/s) and fluxes (deg C m^3/s, g/s),
// CELL_HORIZONTAL_DIFFUSIVITY and VERTICAL_VISCOSITY (m^2/s), BOTTOM_LAYER,
// FACE_BOTTOM_LAYER, CUS, the ice of added segments (m), and adds the heat
// (deg C m^3) and mass (g) of added columns to BRANCH_REAL_RESTART_A and
// MASS_BALANCE_TEMPORAL; the active-cell count. The raised bottoms are
// noted in "kv.wrn" without counting as warnings.
#include <algorithm>

#include "hydro/branch_range.hpp"
#include "hydro/moving_surface.hpp"
#include "io/record.hpp"
#include "properties/water_density.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"
#include "transport/surface_heat.hpp"

namespace kv::hydro {

namespace {

// Vertical viscosity of the faces of a new surface layer, m^2/s: the
// molecular floor.
constexpr real kNewLayerViscosity = 1.4e-6;
// Concentration of each epiphyton group in the cells of an added segment,
// g/m^3.
constexpr real kAddedEpiphyton = 0.01;

// The layer KT of the current branch after KT has moved up: the new surface
// cells, their velocities and the split of the head-end layer flows.
class NewSurfaceLayer {
 public:
  explicit NewSurfaceLayer(ModelState& s)
      : s_(s), r_(current_branch(s)), jw_(r_.jw), jb_(r_.jb), kt_(r_.kt), cus_(r_.cus), ds_(r_.ds) {}

  void add() {
    for (integer i = cus_ - 1; i <= ds_ + 1; ++i) surface_cell(i);
    for (integer i = cus_ - 1; i <= ds_; ++i) {
      s_.SEGMENT_WORK_F(i) = 0.5 * (s_.SEGMENT_WORK_D(i) + s_.SEGMENT_WORK_D(i + 1));
      s_.HORIZONTAL_VELOCITY(kt_, i) = s_.HORIZONTAL_VELOCITY(kt_ + 1, i);
    }
    for (integer i = cus_; i <= ds_; ++i) vertical_velocity(i);
    head_ends();
    diffusivity_and_viscosity();
  }

 private:
  real H(integer k) const { return s_.LAYER_HEIGHT(k, jw_); }

  void surface_cell(integer i) {
    const integer kt = kt_;
    s_.Z(i) = s_.Z(i) + H(kt);
    s_.SURFACE_LAYER_THICKNESS(i) = H(kt) - s_.Z(i);
    layer_depths(s_, i);
    s_.SEGMENT_WORK_D(i) = s_.SEGMENT_WORK_D(i) - s_.CELL_AREA(kt + 1, i);
    s_.SEGMENT_WORK_H(i) = s_.SEGMENT_WORK_D(i) * s_.SEGMENT_LENGTH(i);
    s_.SEGMENT_WORK_C(i) = s_.SEGMENT_WORK_D(i) / s_.SURFACE_LAYER_THICKNESS(i);

    s_.T2(kt, i) = s_.T2(kt + 1, i);
    for (integer n = 1; n <= s_.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s_.ACTIVE_CONSTITUENT_LIST(n);
      s_.CONSTITUENT_CONC_NEW(kt, i, c) = s_.CONSTITUENT_CONC_NEW(kt + 1, i, c);
      s_.CONSTITUENT_SS(kt, i, c) = s_.CONSTITUENT_SS(kt + 1, i, c);
    }
    real solids = 0.0;
    for (integer c = s_.SUSPENDED_SOLIDS_FIRST_INDEX; c <= s_.SUSPENDED_SOLIDS_LAST_INDEX; ++c)
      solids += s_.CONSTITUENT_CONC_NEW(kt, i, c);
    s_.DENSITY(kt, i) =
        water_density(s_, s_.T2(kt, i), std::max(s_.CONSTITUENT_CONC_NEW(kt, i, DISSOLVED_SOLIDS_INDEX), 0.0),
                      std::max(solids, 0.0));
    epiphyton(i);
  }

  // The epiphyton of the old surface cell spread evenly over the wetted
  // perimeter of the new surface cell and the cell below it.
  void epiphyton(integer i) {
    if (s_.EPIPHYTON_GROUP_COUNT <= 0) return;
    const integer kt = kt_;
    const real top = s_.WIDTH(s_.SEGMENT_SURFACE_LAYER(i), i);
    const real b1 = s_.WIDTH(kt + 1, i);
    const real b2 = kt + 1 != s_.BOTTOM_LAYER(i) ? s_.WIDTH(kt + 2, i) : 0.0;
    const real pt = top - b1 + 2.0 * s_.SURFACE_LAYER_THICKNESS(i);
    const real pb = b1 - b2 + 2.0 * H(kt + 1);
    const real d = s_.SEGMENT_WORK_D(i);
    const real a = s_.CELL_AREA(kt + 1, i);
    for (integer e = 1; e <= s_.EPIPHYTON_GROUP_COUNT; ++e) {
      const real amount = s_.EPIPHYTON_CONC(kt + 1, i, e) * (d + a);
      const real biomass = amount / (pt + pb);
      s_.EPIPHYTON_BIOMASS(kt, i, e) = biomass;
      s_.EPIPHYTON_BIOMASS(kt + 1, i, e) = biomass;
      s_.EPIPHYTON_CONC(kt, i, e) = biomass * pt / d;
      s_.EPIPHYTON_CONC(kt + 1, i, e) = biomass * pb / a;
    }
  }

  // Continuity of the cell below the new surface cell, with its share of the
  // old surface cell's source flow.
  void vertical_velocity(integer i) {
    const integer kt = kt_;
    auto& w = s_.VERTICAL_VELOCITY;
    if (s_.SEGMENT_SKIP_FLAG(i)) {
      w(kt, i) = 0.0;
      return;
    }
    const auto& u = s_.HORIZONTAL_VELOCITY;
    const auto& fa = s_.CELL_FACE_AREA;
    const real a = s_.CELL_AREA(kt + 1, i);
    w(kt, i) = (w(kt + 1, i) * s_.CELL_BOTTOM_WIDTH(kt + 1, i) +
                (u(kt + 1, i) * fa(kt + 1, i) - u(kt + 1, i - 1) * fa(kt + 1, i - 1) -
                 s_.CELL_SOURCE_FLOW(kt + 1, i) * a / (a + s_.SEGMENT_WORK_D(i))) /
                    s_.SEGMENT_LENGTH(i)) /
               s_.CELL_BOTTOM_WIDTH(kt, i);
  }

  // v(kt) = v(kt + 1) f / (e + f) and v(kt + 1) = v(kt + 1) e / (e + f): the
  // share of the new surface cell's face area f and of the cell below's e.
  void split(ArrayRef<real, 1> v, real e, real f) const {
    const real old = v(kt_ + 1);
    v(kt_) = old * f / (e + f);
    v(kt_ + 1) = old * e / (e + f);
  }
  void split_end(Array<real, 2>& flow, Array<real, 2>& heat, Array<real, 3>& constituents, integer face) {
    const real e = s_.CELL_FACE_AREA(kt_ + 1, face);
    const real f = s_.SEGMENT_WORK_F(face);
    split(flow.plane(jb_), e, f);
    split(heat.plane(jb_), e, f);
    for (integer n = 1; n <= s_.ACTIVE_CONSTITUENT_COUNT; ++n)
      split(constituents.plane(jb_).plane(s_.ACTIVE_CONSTITUENT_LIST(n)), e, f);
  }
  void head_ends() {
    if (s_.UP_HEAD(jb_))
      split_end(s_.UPSTREAM_LAYER_FLOW, s_.UPSTREAM_LAYER_HEAT_FLUX, s_.UPSTREAM_LAYER_CONSTITUENT_FLUX, cus_ - 1);
    if (s_.DN_HEAD(jb_))
      split_end(s_.DOWNSTREAM_LAYER_FLOW, s_.DOWNSTREAM_LAYER_HEAT_FLUX, s_.DOWNSTREAM_LAYER_CONSTITUENT_FLUX, ds_);
  }

  void diffusivity_and_viscosity() {
    const integer kt = kt_;
    const auto& barrier = s_.INTERNAL_BARRIER_CELL;
    for (integer i = cus_; i <= ds_ - 1; ++i)
      s_.CELL_HORIZONTAL_DIFFUSIVITY(kt, i) = barrier(kt, i) ? 0.0 : s_.HORIZONTAL_DIFFUSIVITY(jw_);
    const integer first = s_.UP_HEAD(jb_) ? cus_ - 1 : cus_;
    const integer last = s_.DN_HEAD(jb_) ? ds_ : ds_ - 1;
    for (integer i = first; i <= last; ++i) {
      const real nu = barrier(kt, i) ? 0.0 : kNewLayerViscosity;
      s_.VERTICAL_VISCOSITY(kt, i) = nu;
      s_.RESTART_CELL_FIELD_3(kt, i) = nu;
    }
  }

  ModelState& s_;
  const BranchRange r_;
  const integer jw_, jb_, kt_, cus_, ds_;
};

// The segments first..CUS - 1 of the current branch join it; first - 1
// becomes its upstream boundary column.
void add_segments(Run& run, integer first) {
  ModelState& s = run.state;
  const integer jw = s.WATERBODY_INDEX;
  const integer jb = s.BRANCH_INDEX;
  const integer kt = s.SURFACE_LAYER;
  const integer cus = s.BRANCH_FIRST_SEGMENT;
  if (io::LineOutput* out = snapshot_file(run))
    io::write_record(*out, io::layout("(/17X,2(A,I0))"), {" Add segments ", first, " through ", cus - 1});

  for (integer i = first - 1; i <= cus - 1; ++i) {
    s.Z(i) = s.Z(cus);
    s.SEGMENT_SURFACE_LAYER(i) = s.SEGMENT_SURFACE_LAYER(cus);
    boundary_column_surface(s, i);
  }
  for (integer i = first - 1; i <= cus - 1; ++i)
    s.SEGMENT_WORK_F(i) = 0.5 * (s.SEGMENT_WORK_D(i) + s.SEGMENT_WORK_D(i + 1));

  const auto& barrier = s.INTERNAL_BARRIER_CELL;
  for (integer i = first; i <= cus - 1; ++i) {
    s.ICE_COVERED(i) = s.ICE_COVERED(cus);
    s.ICETH(i) = s.ICETH(cus);
    if (s.DYNAMIC_SHADE(i)) {
      s.SEGMENT_INDEX = i;
      shading(s);
    }
    // The volumes of the column, which its removal cleared.
    const real length = s.SEGMENT_LENGTH(i);
    for (integer k = 1; k <= s.LAYER_COUNT - 1; ++k) s.CELL_VOLUME(k, i) = s.CELL_AREA(k, i) * length;
    for (integer k = kt; k <= s.BOTTOM_LAYER(i); ++k) {
      s.CELL_HORIZONTAL_DIFFUSIVITY(k, i) = barrier(k, i) ? 0.0 : s.HORIZONTAL_DIFFUSIVITY(jw);
      const real t = s.T2(k, cus);
      s.T2(k, i) = t;
      s.TEMPERATURE(k, i) = t;
      s.HORIZONTAL_VELOCITY(k, i) = s.HORIZONTAL_VELOCITY(k, cus);
      s.RESTART_CELL_FIELD_1(k, i) = s.HORIZONTAL_VELOCITY(k, cus);
      const real area = k == kt ? s.SEGMENT_WORK_D(i) : s.CELL_AREA(k, i);
      s.BRANCH_REAL_RESTART_A(jb) += t * length * area;
      for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
        const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
        const real conc = s.CONSTITUENT_CONC_NEW(k, cus, c);
        s.CONSTITUENT_CONC_NEW(k, i, c) = conc;
        s.CONSTITUENT_CONC(k, i, c) = conc;
        s.MASS_BALANCE_TEMPORAL(c, jb) += conc * length * area;
      }
      for (integer e = 1; e <= s.EPIPHYTON_GROUP_COUNT; ++e) s.EPIPHYTON_CONC(k, i, e) = kAddedEpiphyton;
    }
    for (integer k = kt; k <= s.BOTTOM_LAYER(i) - 1; ++k) {
      const real nu = barrier(k, i) ? 0.0 : s.VERTICAL_VISCOSITY(k, cus);
      s.VERTICAL_VISCOSITY(k, i) = nu;
      s.RESTART_CELL_FIELD_3(k, i) = nu;
    }
  }
  // The face between the last added segment and the old first one.
  for (integer k = s.BOTTOM_LAYER(first); k <= s.BOTTOM_LAYER(cus); ++k) {
    s.HORIZONTAL_VELOCITY(k, cus - 1) = 0.0;
    s.RESTART_CELL_FIELD_1(k, cus - 1) = 0.0;
  }
  move_upstream_end(run, first);
}

}  // namespace

void segment_addition(Run& run) {
  ModelState& s = run.state;
  const integer jb = s.BRANCH_INDEX;
  const integer kt = s.SURFACE_LAYER;
  const integer us = s.BR_UPSTREAM_SEGMENT(jb);
  const integer ds = s.BR_DOWNSTREAM_SEGMENT(jb);
  const integer fewest = s.MIN_LAYERS_FOR_SEGMENT(jb) - 1;
  auto& kb = s.BOTTOM_LAYER;

  // The new first segment: one past the last of the branch's segments that
  // holds too few layers. A sloping branch first raises back by one layer
  // the bottoms that a removal lowered; its boundary columns are never first
  // segments.
  integer first = us;
  if (s.BRANCH_SLOPE(jb) != 0.0) {
    for (integer i = us - 1; i <= ds + 1; ++i) {
      if (s.SEGMENT_AUX_INTEGER(i) < kb(i)) {
        s.CELL_HORIZONTAL_DIFFUSIVITY(kb(i), i) = 0.0;
        kb(i) = kb(i) - 1;
        if (i != ds + 1) s.FACE_BOTTOM_LAYER(i) = std::min(kb(i + 1), kb(i));
        if (i + 1 != us) s.FACE_BOTTOM_LAYER(i - 1) = std::min(kb(i), kb(i - 1));
        io::write_record(run.diagnostics.notices(), io::layout("(2(A,I8),A,F0.3)"),
                         {"Raising bottom layer at segment ", i, " on iteration ", s.NIT, " at Julian day ", s.JDAY});
      }
      if (i >= us && i <= ds && kb(i) - kt < fewest) first = i + 1;
    }
  } else {
    for (integer i = us; i <= ds; ++i)
      if (kb(i) - kt < fewest) first = i + 1;
  }
  if (first < s.CUS(jb)) add_segments(run, first);

  const integer cus = s.CUS(jb);
  for (integer i = cus; i <= ds; ++i) s.SEGMENT_SKIP_FLAG(i) = kb(i) == kt;
  s.ACTIVE_CELL_COUNT += std::max(0, ds - cus + 1);
  s.MAX_ACTIVE_CELLS = std::max(s.MAX_ACTIVE_CELLS, s.ACTIVE_CELL_COUNT);
}

void layer_addition(Run& run) {
  ModelState& s = run.state;
  const integer jw = s.WATERBODY_INDEX;
  integer& kt = s.KT(jw);
  while (s.ADD_LAYER) {
    if (io::LineOutput* out = snapshot_file(run))
      io::write_record(*out, io::layout("(/1X,13('*'),A,I0,A,F0.3,A,I0,13('*'))"),
                       {"   Add layer ", kt - 1, " at Julian day = ", s.JDAY, "    NIT = ", s.NIT});
    kt = kt - 1;
    s.SURFACE_LAYER = kt;
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      set_branch_position(s, jw, jb);
      NewSurfaceLayer(s).add();
      branch_rates(run);
      segment_addition(run);
    }
    s.WB_LOWEST_SURFACE(jw) = lowest_surface(s);
    s.ADD_LAYER = s.WB_LOWEST_SURFACE(jw) < -ADD_LAYER_REPEAT_SHARE * s.LAYER_HEIGHT(kt - 1, jw) && kt != 2;
  }
}

}  // namespace kv::hydro
