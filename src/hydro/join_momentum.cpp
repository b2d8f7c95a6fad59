// The lateral inflow and its momentum at a receiving segment i where the
// upstream or downstream end of a branch jb of another waterbody is a head,
// as at a junction. jb's layer flows through its end face (the stored
// end-layer volumes of the previous step over the current step) are spread
// over the layers of i by the layer-matching walk, i at its centre as the
// outer column and jb's end segment at its end face as the inner one. Per
// receiving layer, with the flow Q it takes and the velocity u formed from
// the inner layers it takes whole (over its own face area):
//   CELL_INFLOW_MOMENTUM += |cos(JUNCTION_ANGLE) u Q| / SEGMENT_LENGTH(i),
//   CELL_INFLOW          += |sin(JUNCTION_ANGLE) Q|,
// every contribution as an absolute value. The straddling layer of a
// spanning walk adds its share of flow, never more than its whole flow, and
// nothing to u. The walk goes no deeper than the end segment's bottom layer
// and the bottom of the segment beyond it.
//
// Reads UPSTREAM_LAYER_VOLUME or DOWNSTREAM_LAYER_VOLUME (m^3), DLT (s),
// HORIZONTAL_VELOCITY (m/s), CELL_FACE_AREA and SEGMENT_WORK_G (m^2),
// SURFACE_CELL_WORK_A, LAYER_HEIGHT, Z and the layer elevations (m),
// SEGMENT_LENGTH (m) and JUNCTION_ANGLE (rad); adds to CELL_INFLOW (m^3/s) and
// CELL_INFLOW_MOMENTUM (m^3/s^2) of segment i.
#include <algorithm>
#include <cmath>

#include "hydro/join_walk.hpp"

namespace kv::hydro {

namespace {

// The junction inflow of joined branch j's upstream or downstream end at the
// current segment.
void junction_inflow(Run& run, bool upstream) {
  ModelState& s = run.state;
  JoinFamily& f = join_family(run);
  const join::Joined j = join::of_branch(s, s.JOIN_BRANCH_INDEX);
  if (j.waterbody == 0) return;
  const integer i = s.SEGMENT_INDEX;
  const integer kt = s.SURFACE_LAYER;
  const integer jb = j.branch;
  // The joined branch's end segment e and the column whose downstream face is
  // its end face: upstream CUS and CUS - 1, downstream the last segment
  // itself. The walk is bounded by the bottom of the segment after e.
  const integer e = upstream ? s.CUS(jb) : s.BR_DOWNSTREAM_SEGMENT(jb);
  const integer face_column = upstream ? e - 1 : e;
  const Array<real, 2>& volumes = upstream ? s.UPSTREAM_LAYER_VOLUME : s.DOWNSTREAM_LAYER_VOLUME;
  const real shift = (upstream ? 1.0 : -1.0) * join::half_drop(s, jb, e);
  join::Walk w = join::match(s, {i, kt, 0.0, upstream ? f.JOIN_FACE_ELEVATION_A : f.JOIN_FACE_ELEVATION_B},
                             {e, j.kt, shift, upstream ? f.JOIN_FACE_ELEVATION_B : f.JOIN_FACE_ELEVATION_A},
                             join::surface_elevation(s, j.kt, e, jb, shift));

  const real along = std::cos(s.JUNCTION_ANGLE);
  const real side = std::sin(s.JUNCTION_ANGLE);
  const real length = s.SEGMENT_LENGTH(i);
  const integer bound_bottom = s.BOTTOM_LAYER(join::next_segment(s, e));
  auto area = [&](integer q) {
    return q == j.kt ? s.SEGMENT_WORK_G(face_column) : s.CELL_FACE_AREA(q, face_column);
  };
  auto height = [&](integer q) { return q == j.kt ? s.SURFACE_CELL_WORK_A(e) : s.LAYER_HEIGHT(q, j.waterbody); };
  auto velocity = [&](integer q) { return s.HORIZONTAL_VELOCITY(q, face_column); };
  auto flow = [&](integer q) { return volumes(q, jb) / s.DLT; };
  auto add = [&](integer p, real u, real q) {
    s.CELL_INFLOW_MOMENTUM(p, i) += std::fabs(along * u * q) / length;
    s.CELL_INFLOW(p, i) += std::fabs(q * side);
  };

  for (integer p = kt; p <= w.outer().bottom; ++p) {
    if (!w.inner_left()) return;
    const real ap = p == kt ? s.SEGMENT_WORK_G(i) : s.CELL_FACE_AREA(p, i);
    if (w.spanning(p)) {
      real v = 0.0;
      real q_sum = 0.0;
      w.take_layers(p, bound_bottom - 1, [&](integer q, real dz) {
        const real fraction = dz / height(q);
        v += area(q) * velocity(q) * fraction;
        q_sum += flow(q) * fraction;
      });
      const integer q = w.q;
      const real layer_height = s.LAYER_HEIGHT(q, j.waterbody);
      if (layer_height != 0.0) {
        q_sum += std::min(1.0, w.share(p) / layer_height) * flow(q);
        add(p, v / ap, q_sum);
      }
      if (q >= bound_bottom || !w.inner_left()) return;
    } else {
      const integer q = w.q;
      add(p, velocity(q) * area(q) / ap, w.share(p) / height(q) * flow(q));
      w.contained_done(p);
    }
    w.next(p);
  }
}

}  // namespace

void interpolate_upstream_join_momentum(Run& run) { junction_inflow(run, true); }
void interpolate_downstream_join_momentum(Run& run) { junction_inflow(run, false); }

}  // namespace kv::hydro
