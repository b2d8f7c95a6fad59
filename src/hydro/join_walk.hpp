// The layer matching shared by the joins between waterbodies: the branch and
// waterbody that hold a head segment, the face elevations of a column (at a
// segment's centre, or shifted half the segment's bed drop to its upstream or
// downstream face), and the walk that pairs the layers of an outer column,
// visited once each from the top down, with the layers of an inner column,
// advanced as the outer layers need them. Elevations in m.
//
// The walk never reads a face elevation it has not formed: a column's faces
// run from its surface layer to one below its bottom layer, and the walk ends
// as soon as the inner layer in hand lies below the inner column's bottom.
#pragma once

#include <algorithm>

#include "hydro/joins.hpp"

namespace kv::hydro::join {

// The branch whose end is joined's partner: the branch, its waterbody and
// that waterbody's surface layer; branch 0 when no branch holds the segment.
struct Joined {
  integer branch = 0;
  integer waterbody = 0;
  integer kt = 0;
};

// The branch that holds head segment h: the first whose active range
// CUS..last segment holds it or, when none does (a branch that has lost its
// upstream segments), the first whose whole range holds it; sets
// JOIN_BRANCH_INDEX to it.
Joined locate(ModelState& s, integer h);
// Branch jb given: its waterbody and surface layer.
Joined of_branch(const ModelState& s, integer jb);

// The segment after i, within the grid (a branch with no active segment has
// its CUS at the boundary segment after its last one).
inline integer next_segment(const ModelState& s, integer i) { return std::min(i + 1, s.SEGMENT_COUNT); }

// Half the bed drop across segment i seen from branch b, m.
inline real half_drop(const ModelState& s, integer b, integer i) {
  return s.BRANCH_SIN_ANGLE(b) * s.SEGMENT_LENGTH(i) * 0.5;
}

// The water-surface elevation of segment i of branch b (surface layer kt of
// its waterbody), shifted by `shift` to one of its faces.
inline real surface_elevation(const ModelState& s, integer kt, integer i, integer b, real shift) {
  return s.LAYER_ELEVATION(kt, i) - s.Z(i) * s.BRANCH_COS_ANGLE(b) + shift;
}

// One column of the walk: faces(k) is the elevation of the top of layer k,
// formed for k = top .. bottom + 1.
struct Column {
  ArrayRef<real, 1> faces;
  integer top = 0;
  integer bottom = 0;
};

// Forms the faces of segment i from surface layer kt down to one below its
// bottom layer (within the grid), each shifted by `shift`.
Column column(const ArrayRef<real, 1>& faces, const ModelState& s, integer i, integer kt, real shift);

// One side of a join: segment i with surface layer kt, its faces shifted by
// `shift` (m) and held in `faces`.
struct Side {
  integer i;
  integer kt;
  real shift;
  ArrayRef<real, 1> faces;
};

class Walk {
 public:
  Walk(const Column& outer, const Column& inner, real first_top)
      : q(inner.top), top(first_top), outer_(outer), inner_(inner) {}

  const Column& outer() const { return outer_; }
  const Column& inner() const { return inner_; }
  real ep(integer k) const { return outer_.faces(k); }
  real eq(integer k) const { return inner_.faces(k); }

  // The inner layer in hand lies within the inner column.
  bool inner_left() const { return q <= inner_.bottom; }
  // Outer layer p reaches below the inner layer in hand.
  bool spanning(integer p) const { return ep(p + 1) < eq(q + 1); }

  // Spanning case of outer layer p: takes the inner layer in hand whole, then
  // every next one while it is at most `last` (never below the inner
  // column's bottom) and ends at or above the bottom of p; take(q, dz) gets
  // each layer with its thickness from `top` down to its bottom face. Leaves
  // q at the straddling layer and top at its top face.
  template <class Take>
  void take_layers(integer p, integer last, Take take) {
    const integer bound = std::min(last, inner_.bottom);
    do {
      take(q, top - eq(q + 1));
      top = eq(q + 1);
      ++q;
    } while (q <= bound && eq(q + 1) >= ep(p + 1));
  }

  // The part of the layer in hand above the bottom of outer layer p.
  real share(integer p) const { return top - ep(p + 1); }
  // Contained case: the next inner layer when the two bottoms coincide exactly.
  void contained_done(integer p) {
    if (ep(p + 1) == eq(q + 1)) ++q;
  }
  // On to the next outer layer.
  void next(integer p) { top = ep(p + 1); }

  integer q;  // inner layer in hand
  real top;   // running elevation, m

 private:
  Column outer_;
  Column inner_;
};

// The walk of a join: forms the faces of both sides and starts at first_top.
inline Walk match(const ModelState& s, const Side& outer, const Side& inner, real first_top) {
  return Walk(column(outer.faces, s, outer.i, outer.kt, outer.shift),
              column(inner.faces, s, inner.i, inner.kt, inner.shift), first_top);
}

}  // namespace kv::hydro::join
