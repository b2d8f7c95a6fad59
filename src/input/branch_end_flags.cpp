// Branch ends. Each branch has an upstream and a downstream end code from its
// branch card: 0 is a flow boundary, -1 an external head (an elevation file),
// a positive value an internal head at that segment of another branch, and an
// upstream code -s (s other than 1) an end fed by the downstream end of the
// branch whose last segment is s. The stages of the step test the flags built
// here, never the codes.
#include <cstdlib>

#include "input/option_flags.hpp"
#include "run/run.hpp"

namespace kv {

void classify_branch_ends(Run& run) {
  ModelState& s = run.state;
  const Index nb = s.BRANCH_COUNT;

  s.UP_JOINED.fill(false);
  s.UP_FED_BY_BRANCH.fill(false);
  s.UP_JOIN_END_TO_END.fill(false);
  s.DN_JOINED.fill(false);
  s.DN_HEAD_FLAG_B.fill(false);
  s.DN_HEAD_FLAG_C.fill(false);
  s.FEEDS_BRANCH.fill(0);
  s.EXTERNAL_HEAD_IN_WATERBODY.fill(false);
  // The joins between waterbodies read the downstream codes from this copy,
  // and later stages adjust it.
  for (Index jb = 1; jb <= nb; ++jb) s.DN_CONNECTION_SEGMENT(jb) = s.DN_HEAD_SEGMENT(jb);

  for (Index jb = 1; jb <= nb; ++jb) {
    const integer u = s.UP_HEAD_SEGMENT(jb);
    const integer d = s.DN_HEAD_SEGMENT(jb);
    s.UP_FLOW(jb) = u == 0;
    s.DN_FLOW(jb) = d == 0;
    s.UP_HEAD(jb) = u != 0;
    s.UP_HEAD_INTERNAL(jb) = u > 0;

    if (u != 0) {
      const integer seg = std::abs(u);
      // The first branch whose segment range holds the segment.
      Index jj = 1;
      while (jj <= nb && !(s.BR_UPSTREAM_SEGMENT(jj) <= seg && seg <= s.BR_DOWNSTREAM_SEGMENT(jj))) ++jj;
      s.JOIN_BRANCH_INDEX = static_cast<integer>(jj);
      // Only the last segment of a branch makes a join.
      if (jj <= nb && seg == s.BR_DOWNSTREAM_SEGMENT(jj)) {
        if (s.DN_HEAD_SEGMENT(jj) == s.BR_UPSTREAM_SEGMENT(jb)) {
          // Branch jj's downstream end names this branch's first segment.
          s.UP_FLOW(jb) = true;
          s.UP_JOIN_END_TO_END(jb) = true;
          s.UP_JOINED(jb) = true;
          s.UP_HEAD(jb) = false;
          s.UP_HEAD_INTERNAL(jb) = false;
        }
        if (u < 0) {
          s.UP_FLOW(jb) = true;
          s.UP_FED_BY_BRANCH(jb) = true;
          s.UP_JOINED(jb) = true;
          s.UP_HEAD(jb) = false;
          s.UP_HEAD_SEGMENT(jb) = seg;
          for (Index l = 1; l <= nb; ++l) {
            if (s.BR_DOWNSTREAM_SEGMENT(l) != seg) continue;
            s.FEEDS_BRANCH(l) = static_cast<integer>(jb);
            break;
          }
        }
      }
    }

    const integer up = s.UP_HEAD_SEGMENT(jb);  // as rewritten above
    s.DN_HEAD_INTERNAL(jb) = d > 0;
    s.DN_HEAD(jb) = d != 0;
    s.UP_HEAD_EXTERNAL(jb) = up == -1;
    s.DN_HEAD_EXTERNAL(jb) = d == -1;
    s.DN_FLOW_SPECIFIED(jb) = d == 0;
    s.UP_FLOW_SPECIFIED(jb) = up == 0;
    s.DN_INTERNAL_FLOW(jb) = s.BRANCH_CARD_ITEM6(jb) > 0;
    s.UP_INTERNAL_FLOW(jb) = s.BRANCH_CARD_ITEM5(jb) > 0 && !s.UP_FED_BY_BRANCH(jb);
  }

  for (Index w = 1; w <= s.WATERBODY_COUNT; ++w)
    for (Index jb = s.WB_FIRST_BRANCH(w); jb <= s.WB_LAST_BRANCH(w); ++jb)
      if (s.UP_HEAD_EXTERNAL(jb) || s.DN_HEAD_EXTERNAL(jb)) s.EXTERNAL_HEAD_IN_WATERBODY(w) = true;
}

}  // namespace kv
