// The temperatures and concentrations of the boundary column beside a branch
// end that is a head at segment h of another waterbody, so that transport
// across the end sees the water on the other side. Each boundary layer takes
// the values of the head-segment layer it lies in or, when it spans several,
// their mean weighted by overlap thickness times width (the head segment's
// surface layer by its surface-cell area in the first boundary layer); the
// layers are paired by the layer-matching walk with the boundary column's
// branch as the outer column. Upstream the boundary column is CUS - 1, filled
// from UP_HEAD_SEGMENT matched at its downstream face against the upstream
// face of CUS; downstream it is the last segment + 1, filled from
// DN_CONNECTION_SEGMENT matched at its upstream face against the downstream
// face of the last segment. A boundary layer whose walk passes the head
// segment's bottom takes the mean of the layers it took, at both ends, and
// the walk ends there. Values never come from below the head segment's bottom
// layer: a zero weight sum upstream copies the layer the walk stands on (the
// bottom layer once past it); downstream it leaves the layer and the rest of
// the column as they are.
//
// Reads T2 and TEMPERATURE (deg C), CONSTITUENT_CONC_UNCLIPPED (g/m^3) of the
// active constituents, WIDTH, SURFACE_CELL_WORK_B (m^2), Z and the layer
// elevations (m); writes in the boundary column T2, TEMPERATURE and, per
// active constituent, CONSTITUENT_CONC_UNCLIPPED, CONSTITUENT_CONC_NEW and
// CONSTITUENT_CONC (the same value, not clipped at zero), and
// JOIN_BRANCH_INDEX.
#include "hydro/branch_range.hpp"
#include "hydro/join_walk.hpp"

namespace kv::hydro {

namespace {

// The weighted sums of the head segment's values over the layers a boundary
// layer spans, and the writing of a boundary layer.
class BoundaryValues {
 public:
  BoundaryValues(ModelState& s, JoinFamily& f, integer head, integer column)
      : s_(s), sums_(f.JOIN_CONSTITUENT_SUM), head_(head), column_(column) {}

  void clear() {
    weight = t2_ = t_ = 0.0;
    sums_.fill(0.0);
  }
  void add(integer q, real w) {
    weight += w;
    t2_ += w * s_.T2(q, head_);
    t_ += w * s_.TEMPERATURE(q, head_);
    for (integer n = 1; n <= s_.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s_.ACTIVE_CONSTITUENT_LIST(n);
      sums_(c) += w * s_.CONSTITUENT_CONC_UNCLIPPED(q, head_, c);
    }
  }
  // Layer p of the boundary column takes the mean of the sums.
  void write_mean(integer p) {
    const real inverse = 1.0 / weight;
    s_.T2(p, column_) = t2_ * inverse;
    s_.TEMPERATURE(p, column_) = t_ * inverse;
    for (integer n = 1; n <= s_.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s_.ACTIVE_CONSTITUENT_LIST(n);
      write_constituent(p, c, sums_(c) * inverse);
    }
  }
  // Layer p of the boundary column takes layer q of the head segment.
  void copy(integer q, integer p) {
    s_.T2(p, column_) = s_.T2(q, head_);
    s_.TEMPERATURE(p, column_) = s_.TEMPERATURE(q, head_);
    for (integer n = 1; n <= s_.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const integer c = s_.ACTIVE_CONSTITUENT_LIST(n);
      write_constituent(p, c, s_.CONSTITUENT_CONC_UNCLIPPED(q, head_, c));
    }
  }

  real weight = 0.0;

 private:
  void write_constituent(integer p, integer c, real value) {
    s_.CONSTITUENT_CONC_UNCLIPPED(p, column_, c) = value;
    s_.CONSTITUENT_CONC_NEW(p, column_, c) = value;
    s_.CONSTITUENT_CONC(p, column_, c) = value;
  }

  ModelState& s_;
  ArrayRef<real, 1> sums_;
  integer head_;
  integer column_;
  real t2_ = 0.0;
  real t_ = 0.0;
};

// The boundary column of the current branch's upstream or downstream end.
void fill_boundary_column(Run& run, bool upstream) {
  ModelState& s = run.state;
  JoinFamily& f = join_family(run);
  const BranchRange r = current_branch(s);
  const integer h = upstream ? s.UP_HEAD_SEGMENT(r.jb) : s.DN_CONNECTION_SEGMENT(r.jb);
  const join::Joined j = join::locate(s, h);
  if (j.branch == 0) return;

  // Upstream: the head's downstream face (inner, faces A) against the
  // upstream face of CUS (outer, faces B), from the head's surface. Downstream:
  // the last segment's downstream face (outer, A) against the head's upstream
  // face (inner, B), from the branch's own surface.
  const integer e = upstream ? r.cus : r.ds;
  const real e_shift = (upstream ? 1.0 : -1.0) * join::half_drop(s, r.jb, e);
  const real h_shift = (upstream ? -1.0 : 1.0) * join::half_drop(s, j.branch, h);
  const join::Side end_side{e, r.kt, e_shift, upstream ? f.JOIN_FACE_ELEVATION_B : f.JOIN_FACE_ELEVATION_A};
  const join::Side head_side{h, j.kt, h_shift, upstream ? f.JOIN_FACE_ELEVATION_A : f.JOIN_FACE_ELEVATION_B};
  const real first_top = upstream ? join::surface_elevation(s, j.kt, h, j.branch, h_shift)
                                  : join::surface_elevation(s, r.kt, e, r.jb, e_shift);
  join::Walk w = join::match(s, end_side, head_side, first_top);
  const integer bottom = w.inner().bottom;
  BoundaryValues v(s, f, h, upstream ? e - 1 : e + 1);

  for (integer p = r.kt; p <= w.outer().bottom; ++p) {
    if (!w.inner_left()) return;
    if (!w.spanning(p)) {
      v.copy(w.q, p);
      w.contained_done(p);
      w.next(p);
      continue;
    }
    v.clear();
    w.take_layers(p, bottom, [&](integer q, real dz) {
      v.add(q, q == j.kt && p == r.kt ? s.SURFACE_CELL_WORK_B(h) : dz * s.WIDTH(q, h));
    });
    if (!w.inner_left()) {
      // Past the head segment's bottom: the mean of what the walk took.
      if (v.weight > 0.0) {
        v.write_mean(p);
      } else if (upstream) {
        v.copy(bottom, p);
      }
      return;
    }
    // Downstream, a straddling layer at or below the bottom of the segment
    // after the head segment adds no weight.
    const integer q = w.q;
    const bool weighed = upstream || q < s.BOTTOM_LAYER(join::next_segment(s, h));
    v.add(q, weighed ? w.share(p) * s.WIDTH(q, h) : 0.0);
    if (v.weight > 0.0) {
      v.write_mean(p);
    } else if (upstream) {
      v.copy(q, p);
    } else {
      return;
    }
    w.next(p);
  }
}

}  // namespace

void interpolate_upstream_join_transport(Run& run) { fill_boundary_column(run, true); }
void interpolate_downstream_join_transport(Run& run) { fill_boundary_column(run, false); }

}  // namespace kv::hydro
