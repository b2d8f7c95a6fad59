// The initial geometry and state: layer-face elevations, surface and bottom
// layers, the first active segment of every branch and its connections, the
// widths of the boundary segments, cell and face areas, volumes and depths.
// A continued run has its surface position (KT, Z, SEGMENT_SURFACE_LAYER,
// SURFACE_LAYER_THICKNESS, the lowest surface) from the restart file and
// rebuilds everything else from the bathymetry around it.
#include <algorithm>
#include <vector>

#include "geometry/initial_geometry.hpp"
#include "run/stages.hpp"
#include "io/record.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

// ---- conditions that stop the run ------------------------------------------

// Layer 1 and the last layer are boundary layers that never hold water at the
// start, so the grid needs one layer between them.
void check_layer_count(Run& run) {
  const ModelState& s = run.state;
  if (s.WATERBODY_COUNT < 1 || s.LAYER_COUNT >= 3) return;
  io::write_record(run.diagnostics.error(), io::layout("(A,I0,A)"),
                   {"The grid has ", s.LAYER_COUNT,
                    " layers, but at least 3 are needed: a boundary layer on top, a layer that holds water and a "
                    "boundary layer at the bottom"});
  run.diagnostics.fatal_stop("too few layers for the grid");
}

// The surface position restored from the restart file indexes the layers.
void check_restored_surface(Run& run) {
  const ModelState& s = run.state;
  const integer kmx = s.LAYER_COUNT;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const integer kt = s.KT(jw);
    if (kt >= 2 && kt <= kmx - 1) continue;
    io::write_record(run.diagnostics.error(), io::layout("(A,I0,A,I0,A,I0,A)"),
                     {"Waterbody ", jw, ": the surface layer ", kt,
                      " restored from the restart file is not one of the layers 2 to ", kmx - 1,
                      " that can hold the water surface"});
    run.diagnostics.fatal_stop("restored surface layer outside the grid");
  }
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      for (Index i = s.BR_UPSTREAM_SEGMENT(jb) - 1; i <= s.BR_DOWNSTREAM_SEGMENT(jb) + 1; ++i) {
        const integer kti = s.SEGMENT_SURFACE_LAYER(i);
        if (kti >= 1 && kti <= kmx - 1) continue;
        io::write_record(run.diagnostics.error(), io::layout("(A,I0,A,I0,A,I0,A,I0)"),
                         {"Segment ", i, " of branch ", jb, ": the layer of its water surface, ", kti,
                          ", restored from the restart file is not a layer of the grid from 1 to ", kmx - 1});
        run.diagnostics.fatal_stop("restored surface layer outside the grid");
      }
    }
  }
}

// The surface of a segment must lie within the layers that can hold it: at or
// below the top of layer 1 and at or above the top of the last layer above
// the bottom boundary layer.
[[noreturn]] void refuse_surface(Run& run, Index jb, Index i) {
  const ModelState& s = run.state;
  const integer lowest = s.LAYER_COUNT - 1;
  io::write_record(run.diagnostics.error(), io::layout("(A,F0.3,A,I0,A,I0,A,F0.3,A,I0,A,F0.3,A)"),
                   {"The initial water surface ", s.ELWS(i), " of segment ", i, " (branch ", jb,
                    ") lies outside the grid, which can hold a surface from ", s.LAYER_ELEVATION(lowest, i),
                    " (the top of layer ", lowest, ") up to ", s.LAYER_ELEVATION(1, i), " (the top of layer 1)"});
  run.diagnostics.fatal_stop("initial water surface outside the grid");
}

// A segment of a branch without a bottom layer would have its widths read
// from layer 0 further on.
[[noreturn]] void refuse_no_bottom(Run& run, Index jb, Index i) {
  io::write_record(run.diagnostics.error(), io::layout("(A,I0,A,I0,A,F0.3,A)"),
                   {"Segment ", i, " of branch ", jb, " holds no water: its width in layer 2 is ",
                    run.state.WIDTH(2, i), ", so it has no bottom layer"});
  run.diagnostics.fatal_stop("segment without a bottom layer");
}

// The bottom layer of the grid is a boundary layer: the bottom-layer search
// ends above it, so a column whose widths run on into it would lose that water
// unseen.
[[noreturn]] void refuse_width_at_grid_bottom(Run& run, Index jb, Index i) {
  const ModelState& s = run.state;
  io::write_record(run.diagnostics.error(), io::layout("(A,I0,A,I0,A,F0.3,A,I0,A,I0,A)"),
                   {"Segment ", i, " of branch ", jb, " has the width ", s.WIDTH(s.LAYER_COUNT, i), " in layer ",
                    s.LAYER_COUNT, ", the bottom boundary layer of the grid, below positive widths in every layer "
                    "from 2 on: the bottom layer of a segment is at most layer ", s.LAYER_COUNT - 1,
                    ", so the last layer must have the width 0 where the layer above it holds water"});
  run.diagnostics.fatal_stop("positive width in the bottom boundary layer");
}

// The first branch whose segment range holds the segment, or 0.
integer branch_holding(const ModelState& s, integer segment) {
  for (integer jb = 1; jb <= s.BRANCH_COUNT; ++jb)
    if (s.BR_UPSTREAM_SEGMENT(jb) <= segment && segment <= s.BR_DOWNSTREAM_SEGMENT(jb)) return jb;
  return 0;
}

// The branch that holds an end code's segment; a code in no branch stops the
// run, the branch arrays being indexed by the result.
integer head_branch(Run& run, Index jb, const char* end, integer segment) {
  const integer found = branch_holding(run.state, segment);
  if (found != 0) return found;
  io::write_record(run.diagnostics.error(), io::layout("(A,I0,3A,I0,A)"),
                   {"Branch ", jb, ": its ", end, " end code ", segment, " names no segment of any branch"});
  run.diagnostics.fatal_stop("branch end code in no branch");
}

// ---- step by step ------------------------------------------------------------

// A level waterbody: every column from the base elevation up, without slope.
void level_elevations(ModelState& s, Index jw) {
  const Index kmx = s.LAYER_COUNT;
  const Index from = s.BR_UPSTREAM_SEGMENT(s.WB_FIRST_BRANCH(jw)) - 1;
  const Index to = s.BR_DOWNSTREAM_SEGMENT(s.WB_LAST_BRANCH(jw)) + 1;
  for (Index i = from; i <= to; ++i) {
    s.LAYER_ELEVATION(kmx, i) = s.WATERBODY_BASE_ELEVATION(jw);
    for (Index k = kmx - 1; k >= 1; --k)
      s.LAYER_ELEVATION(k, i) = s.LAYER_ELEVATION(k + 1, i) + s.LAYER_HEIGHT(k, jw);
  }
}

void layer_extremes(ModelState& s) {
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (Index k = 1; k <= s.LAYER_COUNT - 1; ++k) {
      s.LAYER_HEIGHT_MIN = std::min(s.LAYER_HEIGHT_MIN, s.LAYER_HEIGHT(k, jw));
      s.LAYER_HEIGHT_MAX = std::max(s.LAYER_HEIGHT_MAX, s.LAYER_HEIGHT(k, jw));
    }
  }
  s.LAYER_HEIGHT_MAX_SQUARED = s.LAYER_HEIGHT_MAX * s.LAYER_HEIGHT_MAX;
}

// Surface and bottom layers of waterbody jw. face_below(i) receives, on a fresh
// run, the layer whose top face the first-pass Z(i) is measured from.
void surface_and_bottom_layers(Run& run, Index jw, std::vector<Index>& face_below) {
  ModelState& s = run.state;
  const bool fresh = !s.RESTART_IN;
  const Index kmx = s.LAYER_COUNT;
  const Index bs = s.WB_FIRST_BRANCH(jw);
  const Index be = s.WB_LAST_BRANCH(jw);
  integer& kt = s.KT(jw);
  auto H = [&](Index k) { return s.LAYER_HEIGHT(k, jw); };

  s.WATERBODY_INDEX = static_cast<integer>(jw);
  for (Index jb = bs; jb <= be; ++jb) {
    s.BRANCH_INDEX = static_cast<integer>(jb);
    const Index us = s.BR_UPSTREAM_SEGMENT(jb);
    const Index ds = s.BR_DOWNSTREAM_SEGMENT(jb);
    const real cosa = s.BRANCH_COS_ANGLE(jb);
    for (Index i = us - 1; i <= ds + 1; ++i) {
      s.SEGMENT_INDEX = static_cast<integer>(i);
      if (fresh) {
        // The first face at or below the surface, among the faces that can
        // have water above them.
        Index k0 = 0;
        for (Index k = 2; k <= kmx - 1 && k0 == 0; ++k)
          if (s.LAYER_ELEVATION(k, i) <= s.ELWS(i)) k0 = k;
        if (k0 == 0 || s.ELWS(i) > s.LAYER_ELEVATION(1, i)) refuse_surface(run, jb, i);
        face_below[static_cast<std::size_t>(i)] = k0;
        s.Z(i) = (s.LAYER_ELEVATION(k0, i) - s.ELWS(i)) / cosa;
        if (s.Z(i) > s.WB_LOWEST_SURFACE(jw)) {
          s.WB_LOWEST_SURFACE_SEGMENT(jw) = static_cast<integer>(i);
          s.WB_LOWEST_SURFACE(jw) = s.Z(i);
        }
        kt = std::max({kt, static_cast<integer>(k0), integer{2}});
        s.SURFACE_LAYER_THICKNESS(i) = H(kt) - s.Z(i);
        s.SEGMENT_SURFACE_LAYER(i) = std::max(integer{2}, static_cast<integer>(k0 - 1));
      }
      // The run of positive widths from layer 2 down; the last layer is the
      // grid's bottom boundary layer and never a bottom layer.
      Index kb = 0;
      for (Index k = 2; k <= kmx - 1 && s.WIDTH(k, i) > 0.0; ++k) kb = k;
      if (kb == kmx - 1 && s.WIDTH(kmx, i) > 0.0) refuse_width_at_grid_bottom(run, jb, i);
      if (kb != 0) {
        s.BOTTOM_LAYER(i) = static_cast<integer>(kb);
      } else if (i >= us && i <= ds) {
        refuse_no_bottom(run, jb, i);
      }
      s.WB_MAX_BOTTOM_LAYER(jw) = std::max(s.WB_MAX_BOTTOM_LAYER(jw), s.BOTTOM_LAYER(i));
    }
    s.BOTTOM_LAYER(us - 1) = s.BOTTOM_LAYER(us);
    s.BOTTOM_LAYER(ds + 1) = s.BOTTOM_LAYER(ds);
  }

  for (Index i = 1; i <= s.SEGMENT_COUNT; ++i) s.SEGMENT_AUX_INTEGER(i) = s.BOTTOM_LAYER(i);
  s.SURFACE_LAYER = kt;

  if (fresh) {
    // Z from the top of layer KT: every face between the one Z was measured
    // from and KT is passed (also layer 2 where the surface lies above its top
    // face, so that segment's Z is not left one layer off).
    for (Index jb = bs; jb <= be; ++jb) {
      for (Index i = s.BR_UPSTREAM_SEGMENT(jb) - 1; i <= s.BR_DOWNSTREAM_SEGMENT(jb) + 1; ++i) {
        for (Index k = face_below[static_cast<std::size_t>(i)]; k <= kt - 1; ++k) {
          s.Z(i) -= H(k);
          s.SURFACE_LAYER_THICKNESS(i) = H(kt) - s.Z(i);
        }
      }
    }
    // A surface far up in layer KT - 1 starts the waterbody one layer higher;
    // layer 1 being a boundary layer, a surface layer of 2 stays.
    if (!s.VERTICAL_PROFILE_FILE_USED(jw) && kt > 2 && s.WB_LOWEST_SURFACE(jw) < -0.8 * H(kt - 1)) {
      kt = kt - 1;
      s.SURFACE_LAYER = kt;
      for (Index jb = bs; jb <= be; ++jb) {
        for (Index i = s.BR_UPSTREAM_SEGMENT(jb) - 1; i <= s.BR_DOWNSTREAM_SEGMENT(jb) + 1; ++i) {
          s.Z(i) += H(kt);
          s.SURFACE_LAYER_THICKNESS(i) = H(kt) - s.Z(i);
        }
      }
    }
  }

  const Index last = s.BR_DOWNSTREAM_SEGMENT(be);
  s.ELKT(jw) = s.LAYER_ELEVATION(kt, last) - s.Z(last) * s.BRANCH_COS_ANGLE(be);
}

// First active segment, end bottom layers, connections, boundary lengths and
// face values of branch jb.
void active_segments_and_connections(Run& run, Index jw, Index jb) {
  ModelState& s = run.state;
  const integer kt = s.KT(jw);
  const Index us = s.BR_UPSTREAM_SEGMENT(jb);
  const Index ds = s.BR_DOWNSTREAM_SEGMENT(jb);
  s.BRANCH_INDEX = static_cast<integer>(jb);
  s.BRANCH_FIRST_SEGMENT = static_cast<integer>(us);
  s.BRANCH_LAST_SEGMENT = static_cast<integer>(ds);

  integer& cus = s.CUS(jb);
  cus = static_cast<integer>(us);
  for (Index i = us; i <= ds; ++i)
    if (s.BOTTOM_LAYER(i) - kt < s.MIN_LAYERS_FOR_SEGMENT(jb) - 1) cus = static_cast<integer>(i + 1);
  for (Index i = us; i <= ds; ++i) s.SEGMENT_SKIP_FLAG(i) = s.BOTTOM_LAYER(i) == kt;

  if (s.UP_HEAD_EXTERNAL(jb)) s.BOTTOM_LAYER(cus - 1) = s.BOTTOM_LAYER(cus);
  if (s.DN_HEAD_EXTERNAL(jb)) s.BOTTOM_LAYER(ds + 1) = s.BOTTOM_LAYER(ds);

  if (s.TRIBUTARIES_PRESENT)
    for (Index j = 1; j <= s.TRIBUTARY_COUNT; ++j)
      if (us <= s.TRIBUTARY_SEGMENT(j) && s.TRIBUTARY_SEGMENT(j) <= ds)
        s.INFLOW_ENTRY_BRANCH(j) = static_cast<integer>(jb);
  if (s.WITHDRAWALS_PRESENT)
    for (Index j = 1; j <= s.WITHDRAWAL_COUNT; ++j)
      if (us <= s.IWD(j) && s.IWD(j) <= ds) s.WITHDRAWAL_ENTRY_BRANCH(j) = static_cast<integer>(jb);

  if (s.UP_HEAD_INTERNAL(jb) || s.UP_JOIN_END_TO_END(jb))
    s.UP_END_INDEX(jb) = head_branch(run, jb, "upstream", s.UP_HEAD_SEGMENT(jb));
  if (s.DN_HEAD_INTERNAL(jb)) s.DN_END_INDEX(jb) = head_branch(run, jb, "downstream", s.DN_HEAD_SEGMENT(jb));

  internal_head_bottom_layers(s, jw, jb);

  s.SEGMENT_LENGTH(us - 1) = s.SEGMENT_LENGTH(us);
  s.SEGMENT_LENGTH(ds + 1) = s.SEGMENT_LENGTH(ds);

  for (Index i = us - 1; i <= ds; ++i) {
    s.FACE_BOTTOM_LAYER(i) = std::min(s.BOTTOM_LAYER(i), s.BOTTOM_LAYER(i + 1));
    s.SEGMENT_LENGTH_DERIVED_A(i) = 0.5 * (s.SEGMENT_LENGTH(i) + s.SEGMENT_LENGTH(i + 1));
  }
  s.FACE_BOTTOM_LAYER(ds + 1) = s.FACE_BOTTOM_LAYER(ds);
  s.SEGMENT_LENGTH_DERIVED_A(ds + 1) = s.SEGMENT_LENGTH(ds);

  for (Index i = us; i <= ds; ++i) {
    s.SEGMENT_LENGTH_MIN = std::min(s.SEGMENT_LENGTH_MIN, s.SEGMENT_LENGTH(i));
    s.SEGMENT_LENGTH_MAX = std::max(s.SEGMENT_LENGTH_MAX, s.SEGMENT_LENGTH(i));
  }
}

// Layer 1 takes layer 2's width; the layers below the bottom take the bottom
// cell's width on a level branch and a thin 0.01 m on a sloping one.
void widths_below_bottom(ModelState& s) {
  const Index kmx = s.LAYER_COUNT;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      for (Index i = s.BR_UPSTREAM_SEGMENT(jb) - 1; i <= s.BR_DOWNSTREAM_SEGMENT(jb) + 1; ++i) {
        s.WIDTH(1, i) = s.WIDTH(2, i);
        const Index kb = s.BOTTOM_LAYER(i);
        const real filler = s.BRANCH_SLOPE(jb) == 0.0 ? s.WIDTH(kb, i) : 0.01;
        for (Index k = kb + 1; k <= kmx; ++k) s.WIDTH(k, i) = filler;
      }
    }
  }
}

// The width of layer k of boundary segment q beyond end segment p of branch
// jb, whose head segment hs lies in branch hb of another waterbody: the other
// segment's widths weighted by how their layers overlap this layer at the
// shared face.
real overlap_width(const ModelState& s, Index jw, Index jb, Index k, Index p, Index q, Index hs, Index hb,
                   bool upstream) {
  const Index kmx = s.LAYER_COUNT;
  const real s1 = 0.5 * s.BRANCH_SIN_ANGLE(jb) * s.SEGMENT_LENGTH(p);
  const real s2 = 0.5 * s.BRANCH_SIN_ANGLE(hb) * s.SEGMENT_LENGTH(hs);
  // The face lies half a segment upstream of the end segment's centre and
  // half a segment downstream of the head segment's (mirrored downstream).
  const real own_shift = upstream ? s1 : -s1;
  const real head_shift = upstream ? -s2 : s2;
  const real top = s.LAYER_ELEVATION(k, p) + own_shift;
  const real bot = s.LAYER_ELEVATION(k + 1, p) + own_shift;
  auto etop = [&](Index j) { return s.LAYER_ELEVATION(j, hs) + head_shift; };
  auto ebot = [&](Index j) { return s.LAYER_ELEVATION(j + 1, hs) + head_shift; };

  if (top >= etop(2)) return s.WIDTH(2, hs);

  real b = s.WIDTH(k, q);
  Index kk = 0;
  for (Index j = 2; j <= kmx - 1 && kk == 0; ++j) {
    const bool holds = upstream ? ebot(j) <= top && top < etop(j) : ebot(j) < top && top <= etop(j);
    if (holds) kk = j;
  }
  if (kk != 0) {
    if (bot >= ebot(kk)) {
      b = s.WIDTH(kk, hs);
    } else {
      real sum = 0.0;
      for (Index j = kk; j <= kmx - 1; ++j) {
        const real upper = j == kk ? top : etop(j);
        const real lower = std::max(bot, ebot(j));
        sum += s.WIDTH(j, hs) * (upper - lower);
        if (ebot(j) <= bot) break;
      }
      b = sum / s.LAYER_HEIGHT(k, jw);
    }
  }
  // Layer 1 has no layer above it to copy from and keeps what it has. The
  // other segment's grid bottom is compared with this layer's top at the
  // shared face, as every elevation above.
  if (k > 1) {
    if (ebot(kmx - 1) > top) b = s.WIDTH(k - 1, q);
    if (b == 0.0) b = s.WIDTH(k - 1, q);
  }
  return b;
}

// Widths of the two boundary segments of branch jb.
void boundary_widths(ModelState& s, Index jw, Index jb) {
  const Index kmx = s.LAYER_COUNT;
  const Index bs = s.WB_FIRST_BRANCH(jw);
  const Index be = s.WB_LAST_BRANCH(jw);
  const Index us = s.BR_UPSTREAM_SEGMENT(jb);
  const Index ds = s.BR_DOWNSTREAM_SEGMENT(jb);
  const bool up_joined = s.UP_HEAD_INTERNAL(jb) || s.UP_JOIN_END_TO_END(jb);
  for (Index k = 1; k <= kmx - 1; ++k) {
    s.WIDTH(k, us - 1) = s.WIDTH(k, us);
    if (!up_joined) continue;
    const Index uhs = s.UP_HEAD_SEGMENT(jb);
    const Index uhb = s.UP_END_INDEX(jb);
    s.WIDTH(k, us - 1) = bs <= uhb && uhb <= be ? s.WIDTH(k, uhs)
                                                : overlap_width(s, jw, jb, k, us, us - 1, uhs, uhb, true);
  }
  // A head end whose first active segment lies below the branch's first
  // segment has a segment of the branch itself as its boundary column. That
  // column takes CUS's bottom layer, so below its own bottom it takes CUS's
  // widths, as the boundary segment does: its cells, faces and surface cell
  // are then as wide as the column it bounds.
  const Index cus = s.CUS(jb);
  if (s.UP_HEAD(jb) && cus > us) {
    const Index head = cus - 1;
    for (Index k = s.SEGMENT_AUX_INTEGER(head) + 1; k <= kmx; ++k) s.WIDTH(k, head) = s.WIDTH(k, cus);
  }
  for (Index k = 1; k <= kmx - 1; ++k) {
    s.WIDTH(k, ds + 1) = s.WIDTH(k, ds);
    if (!s.DN_HEAD_INTERNAL(jb)) continue;
    const Index dhs = s.DN_HEAD_SEGMENT(jb);
    const Index dhb = s.DN_END_INDEX(jb);
    s.WIDTH(k, ds + 1) = bs <= dhb && dhb <= be ? s.WIDTH(k, dhs)
                                                : overlap_width(s, jw, jb, k, ds, ds + 1, dhs, dhb, false);
  }
}

// Cell areas, the surface cell and the face values of branch jb.
void cells_and_faces(ModelState& s, Index jw, Index jb) {
  const Index kmx = s.LAYER_COUNT;
  const Index kt = s.KT(jw);
  const Index us = s.BR_UPSTREAM_SEGMENT(jb);
  const Index ds = s.BR_DOWNSTREAM_SEGMENT(jb);
  const real cosa = s.BRANCH_COS_ANGLE(jb);
  auto H = [&](Index k) { return s.LAYER_HEIGHT(k, jw); };

  for (Index i = us - 1; i <= ds + 1; ++i) {
    for (Index k = 1; k <= kmx - 1; ++k) {
      s.CELL_AREA(k, i) = s.WIDTH(k, i) * H(k);
      s.CELL_BOTTOM_WIDTH(k, i) = 0.5 * (s.WIDTH(k, i) + s.WIDTH(k + 1, i));
    }
    s.CELL_AREA(kmx, i) = s.CELL_AREA(kmx - 1, i);
  }

  for (Index i = us - 1; i <= ds + 1; ++i) {
    const real t = H(kt) - s.Z(i);
    const Index kti = s.SEGMENT_SURFACE_LAYER(i);
    s.SURFACE_CELL_WORK_A(i) = t;
    s.SEGMENT_WORK_B(i) = 0.5 * (t + H(kt + 1));
    real area;
    if (kti == kt) {
      area = t * s.WIDTH(kt, i);
    } else {
      area = (s.LAYER_ELEVATION(kt, i) - s.LAYER_ELEVATION(kti + 1, i) - s.Z(i) * cosa) * s.WIDTH(kti, i) / cosa;
      for (Index k = kti + 1; k <= kt; ++k) area += s.CELL_AREA(k, i);
    }
    s.SURFACE_CELL_WORK_B(i) = area;
    s.SEGMENT_WORK_D(i) = area;
    s.SEGMENT_WORK_C(i) = area / t;
  }

  for (Index i = us - 1; i <= ds; ++i) {
    s.SURFACE_FACE_THICKNESS(i) = 0.5 * (s.SURFACE_CELL_WORK_A(i) + s.SURFACE_CELL_WORK_A(i + 1));
    s.SEGMENT_WORK_G(i) = 0.5 * (s.SURFACE_CELL_WORK_B(i) + s.SURFACE_CELL_WORK_B(i + 1));
    for (Index k = 1; k <= kmx; ++k) {
      s.CELL_FACE_WIDTH(k, i) = 0.5 * (s.WIDTH(k, i) + s.WIDTH(k, i + 1));
      s.CELL_FACE_AREA(k, i) = 0.5 * (s.CELL_AREA(k, i) + s.CELL_AREA(k, i + 1));
    }
  }
  s.SURFACE_FACE_THICKNESS(ds + 1) = s.SURFACE_CELL_WORK_A(ds + 1);
  s.SEGMENT_WORK_G(ds + 1) = s.SURFACE_CELL_WORK_B(ds + 1);
  for (Index k = 1; k <= kmx - 1; ++k) {
    s.CELL_FACE_WIDTH(k, ds + 1) = s.WIDTH(k, ds + 1);
    s.CELL_FACE_AREA(k, ds + 1) = s.CELL_AREA(k, ds + 1);
    s.LAYER_CENTRE_SPACING(k, jw) = 0.5 * (H(k) + H(k + 1));
  }
}

// Volumes and depths from the surface, from the upstream boundary segment on
// at a head boundary.
void volumes_and_depths(ModelState& s, Index jw, Index jb) {
  const Index kmx = s.LAYER_COUNT;
  const Index kt = s.KT(jw);
  const Index us = s.BR_UPSTREAM_SEGMENT(jb);
  const Index ds = s.BR_DOWNSTREAM_SEGMENT(jb);
  auto H = [&](Index k) { return s.LAYER_HEIGHT(k, jw); };
  for (Index i = s.UP_HEAD(jb) ? us - 1 : us; i <= ds; ++i) {
    const real dlx = s.SEGMENT_LENGTH(i);
    s.SEGMENT_WORK_H(i) = s.SURFACE_CELL_WORK_B(i) * dlx;
    for (Index k = 1; k <= kmx - 1; ++k) s.CELL_VOLUME(k, i) = s.CELL_AREA(k, i) * dlx;
    const real t = s.SURFACE_CELL_WORK_A(i);
    s.LAYER_BOTTOM_DEPTH(kt, i) = t;
    s.LAYER_MID_DEPTH(kt, i) = 0.5 * t;
    s.LAYER_BOTTOM_DEPTH(kt + 1, i) = t + H(kt + 1);
    s.LAYER_MID_DEPTH(kt + 1, i) = t + 0.5 * H(kt + 1);
    for (Index k = kt + 2; k <= kmx; ++k) {
      s.LAYER_BOTTOM_DEPTH(k, i) = s.LAYER_BOTTOM_DEPTH(k - 1, i) + H(k);
      s.LAYER_MID_DEPTH(k, i) = s.LAYER_MID_DEPTH(k - 1, i) + 0.5 * (H(k - 1) + H(k));
    }
  }
}

// New-level copies, downstream connections, active cells, along-branch
// distances, snapshot depth and the pressure-gradient factor.
void after_all_waterbodies(Run& run) {
  ModelState& s = run.state;
  for (Index i = 1; i <= s.SEGMENT_COUNT; ++i) {
    s.SURFACE_LAYER_THICKNESS(i) = s.SURFACE_CELL_WORK_A(i);
    s.SEGMENT_WORK_D(i) = s.SURFACE_CELL_WORK_B(i);
    s.SEGMENT_WORK_F(i) = s.SEGMENT_WORK_G(i);
  }

  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    const integer dhs = s.DN_HEAD_SEGMENT(jb);
    if (dhs <= 0) continue;
    const integer jj = head_branch(run, jb, "downstream", dhs);
    if (s.CUS(jj) > dhs) s.DN_CONNECTION_SEGMENT(jb) = s.CUS(jj);
  }

  integer& cells = s.ACTIVE_CELL_COUNT;
  cells = 0;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const integer kt = s.KT(jw);
    for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      const Index us = s.BR_UPSTREAM_SEGMENT(jb);
      const Index ds = s.BR_DOWNSTREAM_SEGMENT(jb);
      for (Index i = s.CUS(jb); i <= ds; ++i)
        if (s.BOTTOM_LAYER(i) >= kt) cells += s.BOTTOM_LAYER(i) - kt + 1;
      real from_upstream = 0.0;
      for (Index i = us; i <= ds; ++i) {
        from_upstream += s.SEGMENT_LENGTH(i);
        s.DISTANCE_FROM_UPSTREAM_END(i, jb) = from_upstream;
      }
      real to_downstream = 0.0;
      for (Index i = ds; i >= us; --i) {
        to_downstream += s.SEGMENT_LENGTH(i);
        s.DISTANCE_TO_DOWNSTREAM_END(i, jb) = to_downstream;
      }
    }
  }
  s.MAX_ACTIVE_CELLS = cells;
  s.MIN_ACTIVE_CELLS = cells;

  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    for (Index j = 1; j <= s.SNAPSHOT_SEGMENT_COUNT(jw); ++j)
      s.SNAPSHOT_MAX_BOTTOM_LAYER(jw) =
          std::max(s.SNAPSHOT_MAX_BOTTOM_LAYER(jw), s.BOTTOM_LAYER(s.SNAPSHOT_SEGMENTS(j, jw)));

  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.WATERBODY_INDEX = static_cast<integer>(jw);
    s.SURFACE_LAYER = s.KT(jw);
    for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      const Index us = s.BR_UPSTREAM_SEGMENT(jb);
      const Index ds = s.BR_DOWNSTREAM_SEGMENT(jb);
      s.BRANCH_INDEX = static_cast<integer>(jb);
      s.BRANCH_FIRST_SEGMENT = static_cast<integer>(us);
      s.BRANCH_LAST_SEGMENT = static_cast<integer>(ds);
      for (Index i = s.UP_HEAD(jb) ? us - 1 : us; i <= ds; ++i) {
        s.SEGMENT_INDEX = static_cast<integer>(i);
        s.PRESSURE_GRADIENT_FACTOR(i) = 0.5 / (1000.0 * s.SEGMENT_LENGTH_DERIVED_A(i));
      }
    }
  }
}

}  // namespace

void initial_state_setup(Run& run) {
  ModelState& s = run.state;
  check_layer_count(run);
  if (s.RESTART_IN) check_restored_surface(run);

  s.BRANCH_INT_WORK_A.fill(0);
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.WATERBODY_INDEX = static_cast<integer>(jw);
    if (s.LEVEL_WATERBODY(jw)) {
      level_elevations(s, jw);
    } else {
      sloped_layer_elevations(run, jw);
    }
  }

  layer_extremes(s);

  std::vector<Index> face_below(static_cast<std::size_t>(std::max(s.SEGMENT_COUNT, 0)) + 1, 0);
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) surface_and_bottom_layers(run, jw, face_below);

  if (s.FIXED_INFLOW_BRANCH > 0)
    s.FIXED_INFLOW_BOTTOM_LAYER =
        std::min(s.FIXED_INFLOW_BOTTOM_LAYER, s.BOTTOM_LAYER(s.BR_UPSTREAM_SEGMENT(s.FIXED_INFLOW_BRANCH)));

  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.WATERBODY_INDEX = static_cast<integer>(jw);
    s.SURFACE_LAYER = s.KT(jw);
    for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb)
      active_segments_and_connections(run, jw, jb);
  }

  widths_below_bottom(s);

  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      boundary_widths(s, jw, jb);
      cells_and_faces(s, jw, jb);
      volumes_and_depths(s, jw, jb);
    }
  }

  after_all_waterbodies(run);
}

// ---- bottom layers at internal-head branch ends ---------------------------

namespace {

// Boundary segment q beyond end segment p of branch jb, whose connected
// segment c lies in branch cb of another waterbody, every elevation taken at
// the shared face (upstream: p's upstream face and c's downstream face;
// mirrored downstream). q takes p's bottom layer when c reaches at least as
// low; otherwise the first of p's layers from the surface down whose top lies
// at or below the top of c's bottom layer, or the layer above it when that
// one lies wholly below c's bottom (thicker layers than c's), down to the
// surface layer at most; nothing when no layer qualifies.
void bottom_layer_by_elevation(ModelState& s, integer kt, Index jb, Index p, Index q, Index cb, Index c,
                               bool upstream) {
  const real own_shift = (upstream ? 0.5 : -0.5) * s.BRANCH_SIN_ANGLE(jb) * s.SEGMENT_LENGTH(p);
  const real other_shift = (upstream ? -0.5 : 0.5) * s.BRANCH_SIN_ANGLE(cb) * s.SEGMENT_LENGTH(c);
  auto own_top = [&](Index k) { return s.LAYER_ELEVATION(k, p) + own_shift; };
  const Index cb_layer = s.BOTTOM_LAYER(c);
  const real x = s.LAYER_ELEVATION(cb_layer, c) + other_shift;
  const real x_bottom = s.LAYER_ELEVATION(cb_layer + 1, c) + other_shift;
  if (own_top(s.BOTTOM_LAYER(p)) >= x) {
    s.BOTTOM_LAYER(q) = s.BOTTOM_LAYER(p);
    return;
  }
  for (Index k = kt; k <= s.BOTTOM_LAYER(p); ++k) {
    if (own_top(k) <= x) {
      s.BOTTOM_LAYER(q) = static_cast<integer>(k > kt && own_top(k) <= x_bottom ? k - 1 : k);
      return;
    }
  }
}

}  // namespace

void internal_head_bottom_layers(ModelState& s, Index jw, Index jb) {
  const integer kt = s.KT(jw);
  const integer bs = s.WB_FIRST_BRANCH(jw);
  const integer be = s.WB_LAST_BRANCH(jw);
  const Index c = s.CUS(jb);
  const Index d = s.BR_DOWNSTREAM_SEGMENT(jb);

  if (s.UP_HEAD_INTERNAL(jb)) {
    const Index su = s.UP_HEAD_SEGMENT(jb);
    const integer ub = s.UP_END_INDEX(jb);
    if (bs <= ub && ub <= be) {
      s.BOTTOM_LAYER(c - 1) = std::min(s.BOTTOM_LAYER(su), s.BOTTOM_LAYER(c));
    } else {
      bottom_layer_by_elevation(s, kt, jb, c, c - 1, ub, su, true);
    }
  }
  if (s.DN_HEAD_INTERNAL(jb)) {
    const Index sd = s.DN_HEAD_SEGMENT(jb);
    const integer db = s.DN_END_INDEX(jb);
    if (bs <= db && db <= be) {
      s.BOTTOM_LAYER(d + 1) = std::min(s.BOTTOM_LAYER(sd), s.BOTTOM_LAYER(d));
    } else {
      bottom_layer_by_elevation(s, kt, jb, d, d + 1, db, sd, false);
    }
  }
}

}  // namespace kv
