// The layer elevations of a waterbody with a sloping branch. The walk starts
// at the reference branch, whose downstream boundary segment carries the base
// elevation, computes one branch at a time from a single start value on the
// lowest layer face, and then moves on to the lowest-numbered branch not yet
// reached that is connected to a reached one.
#include "geometry/initial_geometry.hpp"

#include "io/record.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

// The elevation walk over the branches of one waterbody.
class ElevationWalk {
 public:
  ElevationWalk(Run& run, Index jw)
      : run_(run), s_(run.state), jw_(jw), n_(s_.LAYER_COUNT), first_(s_.WB_FIRST_BRANCH(jw)),
        last_(s_.WB_LAST_BRANCH(jw)) {}

  void run() {
    const integer jr = s_.WATERBODY_GEOMETRY_INDEX(jw_);
    if (jr < first_ || jr > last_) refuse_reference(jr);

    s_.LAYER_ELEVATION(n_, s_.BR_DOWNSTREAM_SEGMENT(jr) + 1) = s_.WATERBODY_BASE_ELEVATION(jw_);
    s_.ELEVATION_BRANCHES_REACHED = 1;
    s_.BRANCH_INT_WORK_A(jr) = 1;
    s_.ELEVATION_WALK_FROM_JOIN = 0;
    s_.ELEVATION_WALK_DOWNSTREAM = 0;
    const integer branch_count = last_ - first_ + 1;

    Index jb = jr;
    while (s_.ELEVATION_BRANCHES_REACHED <= branch_count) {
      const bool branches_left = s_.ELEVATION_BRANCHES_REACHED != branch_count;
      if (s_.ELEVATION_WALK_FROM_JOIN == 1) {
        junction_pass(jb, s_.JOIN_BRANCH_INDEX);
      } else if (s_.ELEVATION_WALK_DOWNSTREAM == 1) {
        downstream_pass(jb);
      } else {
        upstream_pass(jb);
      }
      boundary_columns(jb);
      if (!branches_left) break;
      jb = next_branch();
    }
  }

 private:
  real E(Index k, Index i) const { return s_.LAYER_ELEVATION(k, i); }
  real& E(Index k, Index i) { return s_.LAYER_ELEVATION(k, i); }
  real L(Index i) const { return s_.SEGMENT_LENGTH(i); }
  real sine(Index jb) const { return s_.BRANCH_SIN_ANGLE(jb); }

  // Rows N - 1 up to 1 of column i from its lowest face, with branch jb's
  // cosine.
  void column_fill(Index jb, Index i) {
    const real c = s_.BRANCH_COS_ANGLE(jb);
    for (Index k = n_ - 1; k >= 1; --k) E(k, i) = E(k + 1, i) + s_.LAYER_HEIGHT(k, jw_) * c;
  }

  // From the start value at the downstream boundary segment towards the
  // upstream end; the last segment takes the start value unchanged.
  void upstream_pass(Index jb) {
    const Index u = s_.BR_UPSTREAM_SEGMENT(jb);
    const Index d = s_.BR_DOWNSTREAM_SEGMENT(jb);
    const real sb = sine(jb);
    for (Index i = d; i >= u; --i) {
      E(n_, i) = i == d ? E(n_, i + 1) : E(n_, i + 1) + (L(i) + L(i + 1)) * sb * 0.5;
      column_fill(jb, i);
    }
  }

  // From the start value at the upstream boundary segment towards the
  // downstream end.
  void downstream_pass(Index jb) {
    const Index u = s_.BR_UPSTREAM_SEGMENT(jb);
    const Index d = s_.BR_DOWNSTREAM_SEGMENT(jb);
    const real sb = sine(jb);
    for (Index i = u; i <= d; ++i) {
      E(n_, i) = i == u ? E(n_, i - 1) : E(n_, i - 1) - (L(i) + L(i - 1)) * sb * 0.5;
      column_fill(jb, i);
    }
    s_.ELEVATION_WALK_DOWNSTREAM = 0;
  }

  // Both ways from the inner segment where the upstream end of branch p joins
  // branch jb, which holds the start value.
  void junction_pass(Index jb, Index p) {
    const Index u = s_.BR_UPSTREAM_SEGMENT(jb);
    const Index d = s_.BR_DOWNSTREAM_SEGMENT(jb);
    const Index j = s_.UP_HEAD_SEGMENT(p);
    const real sb = sine(jb);
    column_fill(jb, j);
    for (Index i = j + 1; i <= d; ++i) {
      E(n_, i) = E(n_, i - 1) - (L(i) + L(i - 1)) * sb * 0.5;
      column_fill(jb, i);
    }
    for (Index i = j - 1; i >= u; --i) {
      E(n_, i) = E(n_, i + 1) + (L(i) + L(i + 1)) * sb * 0.5;
      column_fill(jb, i);
    }
    s_.ELEVATION_WALK_FROM_JOIN = 0;
  }

  // The two boundary columns: shifted by a whole segment length times the sine
  // at a head boundary, a copy of the neighbour column otherwise. They follow
  // every pass, the junction pass too, so no branch is left with boundary
  // columns at 0.
  void boundary_columns(Index jb) {
    const Index u = s_.BR_UPSTREAM_SEGMENT(jb);
    const Index d = s_.BR_DOWNSTREAM_SEGMENT(jb);
    const real sb = sine(jb);
    for (Index k = n_; k >= 1; --k) {
      E(k, u - 1) = s_.UP_HEAD(jb) ? E(k, u) + sb * L(u) : E(k, u);
      E(k, d + 1) = s_.DN_HEAD(jb) ? E(k, d) - sb * L(d) : E(k, d);
    }
  }

  // The lowest-numbered unreached branch connected to a reached one (its
  // lowest-numbered reached partner and the first connection that holds
  // decide): writes its start value, chooses its pass and marks it reached.
  Index next_branch() {
    for (Index b = first_; b <= last_; ++b) {
      if (s_.BRANCH_INT_WORK_A(b) == 1) continue;
      for (Index p = first_; p <= last_; ++p) {
        if (s_.BRANCH_INT_WORK_A(p) != 1) continue;
        if (connect(b, p)) {
          s_.BRANCH_INT_WORK_A(b) = 1;
          ++s_.ELEVATION_BRANCHES_REACHED;
          s_.JOIN_BRANCH_INDEX = static_cast<integer>(p);
          return b;
        }
      }
    }
    refuse_unreached();
  }

  // The four connections of candidate b with reached partner p, in order.
  bool connect(Index b, Index p) {
    const integer first_b = s_.BR_UPSTREAM_SEGMENT(b);
    const integer last_b = s_.BR_DOWNSTREAM_SEGMENT(b);
    const integer first_p = s_.BR_UPSTREAM_SEGMENT(p);
    const integer last_p = s_.BR_DOWNSTREAM_SEGMENT(p);
    const integer up_b = s_.UP_HEAD_SEGMENT(b);
    const integer down_b = s_.DN_HEAD_SEGMENT(b);
    const integer up_p = s_.UP_HEAD_SEGMENT(p);

    // b's downstream end takes its head at a segment of p.
    if (first_p <= down_b && down_b <= last_p) {
      E(n_, last_b + 1) = E(n_, down_b) + (L(last_b) + L(down_b)) * sine(b) * 0.5;
      return true;
    }
    // p's upstream end takes its head at b's last segment.
    if (up_p == last_b) {
      E(n_, last_b + 1) = E(n_, first_p) + (sine(p) * L(first_p) + sine(b) * L(last_b)) * 0.5;
      return true;
    }
    // p's upstream end takes its head at another segment of b.
    if (first_b <= up_p && up_p <= last_b) {
      E(n_, up_p) = E(n_, first_p) + sine(p) * L(first_p) * 0.5;
      s_.ELEVATION_WALK_FROM_JOIN = 1;
      return true;
    }
    // b's upstream end takes its head at a segment of p.
    if (first_p <= up_b && up_b <= last_p) {
      E(n_, first_b - 1) = E(n_, up_b) - sine(b) * L(first_b) * 0.5;
      s_.ELEVATION_WALK_DOWNSTREAM = 1;
      return true;
    }
    return false;
  }

  [[noreturn]] void refuse_reference(integer jr) {
    io::write_record(run_.diagnostics.error(), io::layout("(A,I0,A,I0,A,I0,A,I0,A)"),
                     {"Waterbody ", jw_, ": its reference branch ", jr, " is not one of its branches ", first_,
                      " to ", last_, ", so the layer elevations of its sloping branches have no start"});
    run_.diagnostics.fatal_stop("reference branch outside its waterbody");
  }

  // Names the lowest-numbered branch the walk cannot reach.
  [[noreturn]] void refuse_unreached() {
    Index b = first_;
    while (b < last_ && s_.BRANCH_INT_WORK_A(b) == 1) ++b;
    io::write_record(run_.diagnostics.error(), io::layout("(A,I0,A,I0,A,I0,A)"),
                     {"Waterbody ", jw_, ": branch ", b,
                      " is connected by its end codes to no branch whose layer elevations are known (the walk "
                      "starts at reference branch ",
                      s_.WATERBODY_GEOMETRY_INDEX(jw_), "), so its layer elevations cannot be found"});
    run_.diagnostics.fatal_stop("branch not reached by the elevation walk");
  }

  Run& run_;
  ModelState& s_;
  const Index jw_;
  const Index n_;
  const integer first_;
  const integer last_;
};

}  // namespace

void sloped_layer_elevations(Run& run, Index jw) { ElevationWalk(run, jw).run(); }

}  // namespace kv
