// The velocities of the upstream boundary face of a branch whose upstream end
// is joined end to end with the last segment h of a branch of another
// waterbody. The partner's layer flows through the downstream face of h
// (velocity times face area) are shared out over this branch's layers by the
// overlap of the two columns at the shared face (the layer-matching walk,
// with h's downstream face as the inner column and the upstream face of the
// first segment as the outer one), and each share is divided by this branch's
// face area there. A layer of the partner is never shared out beyond its own
// flow, and the flow of its bottom layer is always placed, in the branch layer
// it straddles and the one below. The face carries exactly the partner's
// flow, the branch's inflow QIN (the partner's velocities times its face
// areas as they stand: its new-level surface face area SEGMENT_WORK_F when
// its waterbody is solved before this one in the pass, the step-start one,
// equal to it, when after): the partner's surface layer is shared by its
// thickness at the face from the new surface the walk starts at, so that its
// shares add up to its flow whole however far the surface moved in the step;
// and the branch's surface layer divides by the new-level surface face area
// (SEGMENT_WORK_F), the area through which the new velocities carry the flow
// on, as at any inflow end. Where the partner's column ends above this
// branch's bottom, the layers below keep the velocities they have.
//
// Reads HORIZONTAL_VELOCITY (m/s), CELL_FACE_AREA and SEGMENT_WORK_F (the
// branch's boundary face and the partner's face) (m^2),
// LAYER_HEIGHT, Z (m) and the layer elevations; writes HORIZONTAL_VELOCITY of
// column CUS - 1 (m/s) and JOIN_BRANCH_INDEX.
#include <algorithm>

#include "hydro/branch_range.hpp"
#include "hydro/join_walk.hpp"

namespace kv::hydro {

void upstream_join_velocities(Run& run) {
  ModelState& s = run.state;
  JoinFamily& f = join_family(run);
  const BranchRange r = current_branch(s);
  const integer c = r.cus;
  const integer bc = c - 1;
  const integer h = s.UP_HEAD_SEGMENT(r.jb);
  const join::Joined j = join::locate(s, h);
  if (j.branch == 0) return;

  const real head_shift = -join::half_drop(s, j.branch, h);
  join::Walk w = join::match(s, {c, r.kt, join::half_drop(s, r.jb, c), f.JOIN_FACE_ELEVATION_B},
                             {h, j.kt, head_shift, f.JOIN_FACE_ELEVATION_A},
                             join::surface_elevation(s, j.kt, h, j.branch, head_shift));
  const join::Column& outer = w.outer();
  const join::Column& inner = w.inner();
  const real head_surface = w.top;
  // The partner's surface layer at the shared face, from the same new surface
  // the walk starts at: its shares of the surface layer's flow then add up to
  // that flow whole.
  const real surface_thickness = head_surface - w.eq(j.kt + 1);

  auto& u = s.HORIZONTAL_VELOCITY;
  auto height = [&](integer q) { return s.LAYER_HEIGHT(q, j.waterbody); };
  auto flow = [&](integer q) { return u(q, h) * s.CELL_FACE_AREA(q, h); };

  for (integer p = r.kt; p <= outer.bottom; ++p) {
    if (!w.inner_left()) return;
    const real ap = p == r.kt ? s.SEGMENT_WORK_F(bc) : s.CELL_FACE_AREA(p, bc);
    if (w.spanning(p)) {
      real sum = 0.0;
      w.take_layers(p, inner.bottom - 1, [&](integer q, real dz) {
        if (q == j.kt && p == r.kt) {
          sum += u(q, h) * s.SEGMENT_WORK_F(h);
        } else if (q == j.kt) {
          sum += dz / surface_thickness * u(q, h) * s.SEGMENT_WORK_F(h);
        } else {
          sum += dz / height(q) * flow(q);
        }
      });
      const integer q = w.q;
      // In the grid's last layer with water the whole flow is the share.
      const bool in_part = q + 1 < s.LAYER_COUNT;
      real fraction = 0.0;
      real share = flow(q);
      if (in_part) {
        // The partner's bottom layer may end above the bottom of p.
        fraction = std::min(1.0, w.share(p) / height(q));
        share = fraction * flow(q);
      }
      u(p, bc) = (sum + share) / ap;
      if (q >= inner.bottom) {
        // The rest of the partner's bottom layer goes to the layer below, or
        // to p itself when p is the branch's bottom layer; all of it when the
        // layer lies wholly below p.
        if (in_part && fraction < 1.0 && (fraction > 0.0 || q == inner.bottom)) {
          const real rest = (1.0 - fraction) * flow(q);
          if (p == outer.bottom) {
            u(p, bc) = (sum + share + rest) / ap;
          } else {
            u(p + 1, bc) = rest / s.CELL_FACE_AREA(p + 1, bc);
          }
        }
        return;
      }
    } else {
      const integer q = w.q;
      real layer_flow = flow(q);
      real thickness = height(q);
      if (q == j.kt) {
        layer_flow = u(q, h) * s.SEGMENT_WORK_F(h);
        thickness = surface_thickness;
        // A single-layer partner deeper than this branch: its flow spread
        // from its surface to this branch's bottom.
        const real bottom_face = w.ep(outer.bottom + 1);
        if (j.kt == inner.bottom && bottom_face > w.eq(q + 1)) thickness = head_surface - bottom_face;
      }
      u(p, bc) = (w.share(p) / thickness * layer_flow) / ap;
      w.contained_done(p);
    }
    w.next(p);
  }
}

}  // namespace kv::hydro
