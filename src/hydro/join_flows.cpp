// Flows and transport sources at the head segment h of another waterbody
// where a branch end takes its head. Water that crossed the branch end in the
// last step must leave (upstream end) or enter (downstream end) h, and it
// carries heat and constituents with it.
//
// Distribution: the layer flows of the branch end (the stored end-layer
// volumes over the current DLT) are spread over the layers of h by the
// layer-matching walk, h at its centre as the outer column and the branch's
// end segment e as the inner one (upstream: CUS at its upstream face;
// downstream: the last segment at its downstream face). Each cell's flow is
// stored per branch end and taken from (upstream) or added to (downstream)
// CELL_SOURCE_FLOW of h. The stored flows of the branch end are cleared
// first, so a cell the walk does not reach holds no flow of an earlier step,
// and two branch ends at the same head segment keep their flows apart.
//
// Sources: each stored cell flow times the value of the water it carries,
// upwind: upstream, the boundary column CUS - 1 (which holds h's values) for
// flow out of h and e for flow into it; downstream, e for flow into h and the
// boundary column for flow out of it. A cell spanning several layers of e
// takes their mean weighted by overlap thickness times width (e's surface
// layer by its surface-cell area in h's surface layer); a zero weight sum
// takes the layer the walk stands on. The downstream walk matches e at its
// upstream face and ends once it reaches e's bottom layer; every cell of h
// with a stored flow beyond the end of either walk takes the value of e's
// bottom layer, so no cell gains water without its heat and mass. Values
// never come from below e's bottom layer.
//
// Reads UPSTREAM_LAYER_VOLUME or DOWNSTREAM_LAYER_VOLUME (m^3), DLT (s),
// LAYER_HEIGHT, SURFACE_CELL_WORK_A, Z and the layer elevations (m), WIDTH (m)
// and SURFACE_CELL_WORK_B (m^2) of e. Writes the stored cell flows (m^3/s),
// CELL_SOURCE_FLOW of h (m^3/s), the caller's source field at h (flow times
// value: deg C m^3/s or g/s) and JOIN_BRANCH_INDEX.
#include <algorithm>

#include "hydro/branch_range.hpp"
#include "hydro/join_walk.hpp"

namespace kv::hydro {

namespace {

// A branch end with its head segment and the walk over the two columns.
struct JoinedEnd {
  BranchRange b;  // the branch whose end is joined
  integer h = 0;  // head segment of the other waterbody
  integer e = 0;  // the branch's end segment
  join::Joined j;
  join::Walk walk{{}, {}, 0.0};
};

// Upstream end: h = UP_HEAD_SEGMENT, e = CUS at its upstream face. Downstream
// end: h = DN_CONNECTION_SEGMENT, e = the last segment at the face `e_shift`
// names (+1: upstream face, -1: downstream face). h at its centre is the
// outer column; the walk starts at the branch's own surface at that face.
JoinedEnd joined_end(ModelState& s, JoinFamily& f, bool upstream, real e_shift) {
  JoinedEnd r;
  const BranchRange& b = r.b = current_branch(s);
  r.h = upstream ? s.UP_HEAD_SEGMENT(b.jb) : s.DN_CONNECTION_SEGMENT(b.jb);
  r.e = upstream ? b.cus : b.ds;
  r.j = join::locate(s, r.h);
  if (r.j.branch == 0) return r;
  const real shift = e_shift * join::half_drop(s, b.jb, r.e);
  r.walk = join::match(s, {r.h, r.j.kt, 0.0, upstream ? f.JOIN_FACE_ELEVATION_A : f.JOIN_FACE_ELEVATION_B},
                       {r.e, b.kt, shift, upstream ? f.JOIN_FACE_ELEVATION_B : f.JOIN_FACE_ELEVATION_A},
                       join::surface_elevation(s, b.kt, r.e, b.jb, shift));
  return r;
}

// Spreads the branch end's layer flows over the layers of h; sign -1 takes
// them from CELL_SOURCE_FLOW, +1 adds them.
void distribute(Run& run, bool upstream, const Array<real, 2>& volumes, const ArrayRef<real, 2>& stored,
                real sign) {
  ModelState& s = run.state;
  JoinedEnd r = joined_end(s, join_family(run), upstream, upstream ? 1.0 : -1.0);
  if (r.j.branch == 0) return;
  join::Walk& w = r.walk;
  const join::Column& outer = w.outer();
  const integer branch = r.b.jb;
  const integer kt = r.b.kt;
  const integer jw = r.b.jw;
  for (integer p = outer.top; p <= outer.bottom; ++p) stored(p, branch) = 0.0;

  auto flow = [&](integer q) { return volumes(q, branch) / s.DLT; };
  auto height = [&](integer q) { return q == kt ? s.SURFACE_CELL_WORK_A(r.e) : s.LAYER_HEIGHT(q, jw); };
  auto store = [&](integer p, real cell) {
    stored(p, branch) = cell;
    s.CELL_SOURCE_FLOW(p, r.h) += sign * cell;
  };

  for (integer p = outer.top; p <= outer.bottom; ++p) {
    if (!w.inner_left()) return;
    if (w.spanning(p)) {
      real cell = 0.0;
      w.take_layers(p, w.inner().bottom, [&](integer q, real dz) { cell += dz / height(q) * flow(q); });
      const integer q = w.q;
      const real layer_height = s.LAYER_HEIGHT(q, jw);
      if (layer_height != 0.0) cell += w.share(p) / layer_height * flow(q);
      store(p, cell);
      if (!w.inner_left()) return;
    } else {
      store(p, w.share(p) / height(w.q) * flow(w.q));
      w.contained_done(p);
    }
    w.next(p);
  }
}

// Adds sign x stored flow x upwind value to the sources at h. The upstream
// walk takes inner layers down to e's bottom layer and ends past it; the
// downstream one ends as soon as it reaches e's bottom layer.
void join_sources(Run& run, bool upstream, const ArrayRef<real, 2>& values, const ArrayRef<real, 2>& sources) {
  ModelState& s = run.state;
  JoinFamily& f = join_family(run);
  JoinedEnd r = joined_end(s, f, upstream, 1.0);
  if (r.j.branch == 0) return;
  join::Walk& w = r.walk;
  const join::Column& outer = w.outer();
  const integer bottom = w.inner().bottom;
  const integer branch = r.b.jb;
  const integer e = r.e;
  const ArrayRef<real, 2> stored = upstream ? f.JOIN_UPSTREAM_FLOW : f.JOIN_DOWNSTREAM_FLOW;
  const real sign = upstream ? -1.0 : 1.0;
  const integer last_whole = upstream ? bottom : bottom - 1;
  // The column the water of flow qp comes from.
  auto upwind = [&](real qp) {
    if (upstream) return qp >= 0.0 ? e - 1 : e;
    return qp >= 0.0 ? e : e + 1;
  };
  auto add = [&](integer p, real value, real qp) { sources(p, r.h) += sign * value * qp; };

  integer p = outer.top;
  for (; p <= outer.bottom; ++p) {
    if (!w.inner_left()) break;
    const real qp = stored(p, branch);
    const integer column = upwind(qp);
    if (w.spanning(p)) {
      real weight = 0.0;
      real sum = 0.0;
      w.take_layers(p, last_whole, [&](integer q, real dz) {
        const real wq = q == r.b.kt && p == outer.top ? s.SURFACE_CELL_WORK_B(e) : dz * s.WIDTH(q, e);
        weight += wq;
        sum += wq * values(q, column);
      });
      const integer q = w.q;
      const integer matching = std::min(q, bottom);
      const real ws = q <= bottom ? w.share(p) * s.WIDTH(q, e) : 0.0;
      const real total = ws + weight;
      add(p, total > 0.0 ? (ws * values(matching, column) + sum) / total : values(matching, column), qp);
      if (upstream ? q > bottom : q >= bottom) {
        ++p;
        break;
      }
    } else {
      add(p, values(w.q, column), qp);
      w.contained_done(p);
    }
    w.next(p);
  }

  const integer last = std::min(w.q, bottom);
  for (; p <= outer.bottom; ++p) {
    const real qp = stored(p, branch);
    if (qp != 0.0) add(p, values(last, upwind(qp)), qp);
  }
}

}  // namespace

void distribute_upstream_join_flow(Run& run) {
  distribute(run, true, run.state.UPSTREAM_LAYER_VOLUME, join_family(run).JOIN_UPSTREAM_FLOW, -1.0);
}

void distribute_downstream_join_flow(Run& run) {
  distribute(run, false, run.state.DOWNSTREAM_LAYER_VOLUME, join_family(run).JOIN_DOWNSTREAM_FLOW, 1.0);
}

void interpolate_upstream_join_concentration(Run& run, const ArrayRef<real, 2>& values,
                                             const ArrayRef<real, 2>& sources) {
  join_sources(run, true, values, sources);
}

void interpolate_downstream_join_concentration(Run& run, const ArrayRef<real, 2>& values,
                                               const ArrayRef<real, 2>& sources) {
  join_sources(run, false, values, sources);
}

}  // namespace kv::hydro
