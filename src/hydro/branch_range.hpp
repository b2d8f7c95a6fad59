// The current branch of the hydrodynamic passes as the routines of src/hydro
// use it: its waterbody, surface layer, first active and last segment, and
// its computational range IU..ID, which takes in the boundary column of a head
// end. Read from the current-position scalars; changes no state.
#pragma once

#include "state/model_state.hpp"

namespace kv::hydro {

struct BranchRange {
  integer jw = 0;   // waterbody
  integer jb = 0;   // branch
  integer kt = 0;   // surface layer of the waterbody
  integer cus = 0;  // first active segment
  integer ds = 0;   // last segment
  integer iu = 0;   // CUS - 1 at a head upstream end, else CUS
  integer id = 0;   // DS + 1 at a head downstream end, else DS
};

inline BranchRange current_branch(const ModelState& s) {
  BranchRange r;
  r.jw = s.WATERBODY_INDEX;
  r.jb = s.BRANCH_INDEX;
  r.kt = s.SURFACE_LAYER;
  r.cus = s.BRANCH_FIRST_SEGMENT;
  r.ds = s.BRANCH_LAST_SEGMENT;
  r.iu = s.UP_HEAD(r.jb) ? r.cus - 1 : r.cus;
  r.id = s.DN_HEAD(r.jb) ? r.ds + 1 : r.ds;
  return r;
}

// Branch j belongs to waterbody jw.
inline bool in_waterbody(const ModelState& s, integer jw, integer j) {
  return s.WB_FIRST_BRANCH(jw) <= j && j <= s.WB_LAST_BRANCH(jw);
}

// The first waterbody that holds branch j (the partner of a joined or
// internal-head end); 0 when none does.
inline integer waterbody_of(const ModelState& s, integer j) {
  for (integer w = 1; w <= s.WATERBODY_COUNT; ++w)
    if (in_waterbody(s, w, j)) return w;
  return 0;
}

// Flow area of layer k at the downstream face of segment i at the new level:
// the surface cell's from the new surface, the others fixed.
inline real face_area_new(const ModelState& s, integer kt, integer k, integer i) {
  return k == kt ? s.SEGMENT_WORK_F(i) : s.CELL_FACE_AREA(k, i);
}
// The same at the start of the step.
inline real face_area_old(const ModelState& s, integer kt, integer k, integer i) {
  return k == kt ? s.SEGMENT_WORK_G(i) : s.CELL_FACE_AREA(k, i);
}

}  // namespace kv::hydro
