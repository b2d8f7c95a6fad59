// Branch-end boundary columns and densities: the first work of the first
// hydrodynamic pass for each branch, in every attempt of a step. The column
// before the branch's current upstream segment (CUS - 1) and the column after
// its last segment (DS + 1) take the temperature, concentrations and, at a
// head end, density that the end condition prescribes:
// - an upstream flow end takes the branch inflow: the file inflow and the
//   water other branches and devices deliver to it (the fed inflow), mixed by
//   flow into QIN, TIN and CIN; a branch fed by another branch takes the fed
//   inflow alone; a branch joined end to end takes the other branch's last
//   column; while water is pumped out of the end, the column repeats the
//   first one;
// - a downstream flow end repeats the last column, or holds the pumped-back
//   water while water is pumped into the end;
// - a head end takes the other branch's column at an internal head, or the
//   head-boundary file's profile at an external one.
// Then the density of every cell of the branch's computational range (with the
// boundary column at a head end) follows from its temperature, dissolved
// solids and suspended solids (solids cut at 0 for the density only).
//
// Works on the current position: WATERBODY_INDEX, BRANCH_INDEX,
// SURFACE_LAYER (KT), BRANCH_FIRST_SEGMENT (CUS) and BRANCH_LAST_SEGMENT (DS);
// sets SEGMENT_INDEX. Flows m^3/s, temperatures deg C, concentrations g/m^3
// of the active constituents, densities kg/m^3.
#include <algorithm>

#include "hydro/joins.hpp"
#include "properties/water_density.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kv {

namespace {

// The current branch and its ends.
struct Branch {
  integer jw;
  integer jb;
  integer kt;
  integer cus;
  integer ds;
};

bool in_waterbody(const ModelState& s, integer jw, integer jb) {
  return s.WB_FIRST_BRANCH(jw) <= jb && jb <= s.WB_LAST_BRANCH(jw);
}

// Column `to` takes the temperature t in layers kt..bottom.
void set_temperature(ModelState& s, integer to, integer kt, integer bottom, real t) {
  for (integer k = kt; k <= bottom; ++k) {
    s.T2(k, to) = t;
    s.TEMPERATURE(k, to) = t;
  }
}

// Column `to` takes the uncut concentrations conc(c) in layers kt..bottom.
void set_concentrations(ModelState& s, integer to, integer kt, integer bottom, const ArrayRef<real, 1>& conc) {
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    for (integer k = kt; k <= bottom; ++k) s.CONSTITUENT_CONC_UNCLIPPED(k, to, c) = conc(c);
  }
}

// Column `to` takes the three concentration levels from the uncut
// concentrations of column `from`, layers kt..bottom.
void copy_all_concentrations(ModelState& s, integer from, integer to, integer kt, integer bottom) {
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    for (integer k = kt; k <= bottom; ++k) {
      const real v = s.CONSTITUENT_CONC_UNCLIPPED(k, from, c);
      s.CONSTITUENT_CONC_UNCLIPPED(k, to, c) = v;
      s.CONSTITUENT_CONC_NEW(k, to, c) = v;
      s.CONSTITUENT_CONC(k, to, c) = v;
    }
  }
}

// Column `to` repeats column `from`: both temperature levels and the uncut
// concentrations, layers kt..bottom.
void repeat_column(ModelState& s, integer from, integer to, integer kt, integer bottom, bool both_levels) {
  for (integer k = kt; k <= bottom; ++k) {
    s.T2(k, to) = both_levels ? s.T2(k, from) : s.TEMPERATURE(k, from);
    s.TEMPERATURE(k, to) = s.TEMPERATURE(k, from);
  }
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
    for (integer k = kt; k <= bottom; ++k) s.CONSTITUENT_CONC_UNCLIPPED(k, to, c) = s.CONSTITUENT_CONC_UNCLIPPED(k, from, c);
  }
}

// The density of cells kt..bottom of column i, each from its own temperature
// and solids.
void densities(ModelState& s, integer i, integer kt, integer bottom) {
  const WaterDensity density(s);
  auto cells = [&] {
    for (integer k = kt; k <= bottom; ++k)
      s.DENSITY(k, i) = density(s.TEMPERATURE(k, i), std::max(0.0, s.DISSOLVED_SOLIDS(k, i)),
                                std::max(0.0, s.INORGANIC_SUSPENDED_SOLIDS(k, i)));
  };
  // The same loop in both branches on purpose: in each the compiler knows
  // whether the water is salt, so the loop of other water takes no call and
  // vectorises.
  if (density.salt_water())
    cells();
  else
    cells();
}

// The file inflow and the fed inflow, mixed by flow; no inflow leaves the
// column at the file's temperature and concentrations.
void branch_inflow(ModelState& s, const Branch& b) {
  const integer jb = b.jb;
  const integer column = b.cus - 1;
  const integer bottom = s.BOTTOM_LAYER(b.cus);
  const real file_flow = s.BRANCH_INFLOW_VALUE_B(jb);
  const real fed_flow = s.BRANCH_STEP_VALUE_A(jb);
  const real q = file_flow + fed_flow;
  if (q > 0.0) {
    s.TIN(jb) = (s.BRANCH_INFLOW_VALUE_A(jb) * file_flow + s.BRANCH_STEP_VALUE_B(jb) * fed_flow) / q;
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      s.CIN(c, jb) = (s.BRANCH_CONSTITUENT_VALUE(c, jb) * fed_flow + s.BRANCH_INFLOW_CONCENTRATION(c, jb) * file_flow) / q;
    }
    set_temperature(s, column, b.kt, bottom, s.TIN(jb));
    set_concentrations(s, column, b.kt, bottom, s.CIN.plane(jb));
    s.QIN(jb) = q;
  } else {
    // No inflow, or one that is not a number.
    s.QIN(jb) = 0.0;
    s.TIN(jb) = s.BRANCH_INFLOW_VALUE_A(jb);
    set_temperature(s, column, b.kt, bottom, s.BRANCH_INFLOW_VALUE_A(jb));
    set_concentrations(s, column, b.kt, bottom, s.BRANCH_INFLOW_CONCENTRATION.plane(jb));
  }
}

void upstream_flow_end(Run& run, const Branch& b) {
  ModelState& s = run.state;
  const integer jb = b.jb;
  const integer column = b.cus - 1;
  if (!s.UP_JOINED(jb)) {
    // While water is pumped out of the end, the column repeats the first one.
    if (s.DN_HEAD_FLAG_B(jb))
      repeat_column(s, b.cus, column, b.kt, s.BOTTOM_LAYER(b.cus), true);
    else
      branch_inflow(s, b);
    return;
  }
  if (s.UP_FED_BY_BRANCH(jb)) {
    s.TIN(jb) = s.BRANCH_STEP_VALUE_B(jb);
    s.QIN(jb) = s.BRANCH_STEP_VALUE_A(jb);
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      s.CIN(c, jb) = s.BRANCH_CONSTITUENT_VALUE(c, jb);
    }
    const integer bottom = s.BOTTOM_LAYER(b.ds);
    set_temperature(s, column, b.kt, bottom, s.BRANCH_STEP_VALUE_B(jb));
    set_concentrations(s, column, b.kt, bottom, s.CIN.plane(jb));
    return;
  }
  // Joined end to end: QIN stays as it is.
  const integer uhs = s.UP_HEAD_SEGMENT(jb);
  if (in_waterbody(s, b.jw, s.UP_END_INDEX(jb))) {
    s.TIN(jb) = s.T2(b.kt, uhs);
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      s.CIN(c, jb) = s.CONSTITUENT_CONC_UNCLIPPED(b.kt, uhs, c);
    }
    const integer bottom = s.BOTTOM_LAYER(b.cus);
    for (integer k = b.kt; k <= bottom; ++k) {
      s.T2(k, column) = s.T2(k, uhs);
      s.TEMPERATURE(k, column) = s.T2(k, uhs);
    }
    copy_all_concentrations(s, uhs, column, b.kt, bottom);
  } else {
    hydro::interpolate_upstream_join_transport(run);
    s.TIN(jb) = s.T2(b.kt, column);
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      s.CIN(c, jb) = s.CONSTITUENT_CONC_NEW(b.kt, column, c);
    }
  }
}

void downstream_flow_end(ModelState& s, const Branch& b) {
  const integer jb = b.jb;
  const integer column = b.ds + 1;
  const integer bottom = s.BOTTOM_LAYER(b.ds);
  if (s.DN_JOINED(jb)) {
    set_temperature(s, column, b.kt, bottom, s.BRANCH_END_WORK_A(jb));
    set_concentrations(s, column, b.kt, bottom, s.BRANCH_STRUCTURE_INFLOW_CONC.plane(jb));
  } else {
    repeat_column(s, b.ds, column, b.kt, bottom, false);
  }
}

// One head end: the boundary column `column` at the other branch's head
// segment `head` (internal) or from the head-boundary profile (external).
struct HeadEnd {
  integer column;
  integer head;
  integer other_branch;
  bool internal;
  bool external;
  const Array<real, 2>& temperature;    // (layer, branch)
  const Array<real, 3>& concentration;  // (layer, constituent, branch)
};

void head_end(Run& run, const Branch& b, const HeadEnd& h, void (*interpolate)(Run&), integer interpolated_bottom) {
  ModelState& s = run.state;
  const integer bottom = s.BOTTOM_LAYER(h.column);
  if (h.internal && in_waterbody(s, b.jw, h.other_branch)) {
    for (integer k = b.kt; k <= bottom; ++k) {
      s.DENSITY(k, h.column) = s.DENSITY(k, h.head);
      s.T2(k, h.column) = s.TEMPERATURE(k, h.head);
      s.TEMPERATURE(k, h.column) = s.TEMPERATURE(k, h.head);
    }
    copy_all_concentrations(s, h.head, h.column, b.kt, bottom);
  } else if (h.internal) {
    interpolate(run);
    densities(s, h.column, b.kt, interpolated_bottom);
  } else if (h.external) {
    // The density from the head's temperature with the solids the column
    // held before this step.
    for (integer k = b.kt; k <= bottom; ++k) {
      const real t = h.temperature(k, b.jb);
      s.DENSITY(k, h.column) = water_density(s, t, std::max(0.0, s.DISSOLVED_SOLIDS(k, h.column)),
                                             std::max(0.0, s.INORGANIC_SUSPENDED_SOLIDS(k, h.column)));
      s.T2(k, h.column) = t;
      s.TEMPERATURE(k, h.column) = t;
    }
    for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s.ACTIVE_CONSTITUENT_LIST(n);
      for (integer k = b.kt; k <= bottom; ++k) {
        const real v = h.concentration(k, c, b.jb);
        s.CONSTITUENT_CONC_UNCLIPPED(k, h.column, c) = v;
        s.CONSTITUENT_CONC_NEW(k, h.column, c) = v;
        s.CONSTITUENT_CONC(k, h.column, c) = v;
      }
    }
  }
}

}  // namespace

void branch_end_columns(Run& run) {
  ModelState& s = run.state;
  const Branch b{s.WATERBODY_INDEX, s.BRANCH_INDEX, s.SURFACE_LAYER, s.BRANCH_FIRST_SEGMENT, s.BRANCH_LAST_SEGMENT};
  const integer jb = b.jb;

  if (s.UP_FLOW(jb)) upstream_flow_end(run, b);
  if (s.DN_FLOW(jb)) downstream_flow_end(s, b);
  if (s.UP_HEAD(jb))
    head_end(run, b,
             {b.cus - 1, s.UP_HEAD_SEGMENT(jb), s.UP_END_INDEX(jb), s.UP_HEAD_INTERNAL(jb), s.UP_HEAD_EXTERNAL(jb),
              s.UPSTREAM_HEAD_TEMPERATURE, s.UPSTREAM_HEAD_CONCENTRATION},
             hydro::interpolate_upstream_join_transport, s.BOTTOM_LAYER(b.cus - 1));
  if (s.DN_HEAD(jb))
    head_end(run, b,
             {b.ds + 1, s.DN_HEAD_SEGMENT(jb), s.DN_END_INDEX(jb), s.DN_HEAD_INTERNAL(jb), s.DN_HEAD_EXTERNAL(jb),
              s.DOWNSTREAM_HEAD_TEMPERATURE, s.DOWNSTREAM_HEAD_CONCENTRATION},
             hydro::interpolate_downstream_join_transport, s.BOTTOM_LAYER(b.ds));

  const integer first = s.UP_HEAD(jb) ? b.cus - 1 : b.cus;
  const integer last = s.DN_HEAD(jb) ? b.ds + 1 : b.ds;
  for (integer i = first; i <= last; ++i) {
    s.SEGMENT_INDEX = i;
    densities(s, i, b.kt, s.BOTTOM_LAYER(i));
  }
}

}  // namespace kv
