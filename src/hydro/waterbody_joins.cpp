// Joins between waterbodies at start-up: every branch end that takes its head
// at, or is joined end to end to, a branch of another waterbody stops the run
// through "kv.err", naming the branch and the other waterbody, until the
// exchange across such a join (hydro/joins.hpp) is carried through the whole
// step: a run without it would lose or invent the water that crosses the join.
#include "io/record.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kv {

namespace {

// The waterbody whose branch range holds branch jb (0 when none does).
integer waterbody_of(const ModelState& s, integer jb) {
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    if (s.WB_FIRST_BRANCH(jw) <= jb && jb <= s.WB_LAST_BRANCH(jw)) return jw;
  return 0;
}

void refuse_join(Run& run, integer jb, integer jw, const char* end, integer other, integer other_waterbody) {
  io::write_record(run.diagnostics.error(), io::layout("(A,I0,A,I0,3A,I0,A,I0,A)"),
                   {"Branch ", jb, " of waterbody ", jw, ": its ", end, " end is joined to branch ", other,
                    " of waterbody ", other_waterbody, "; joins between two waterbodies are not computed"});
  run.diagnostics.fatal_stop("join between waterbodies");
}

}  // namespace

void check_waterbody_joins(Run& run) {
  const ModelState& s = run.state;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      if (s.UP_HEAD_INTERNAL(jb) || s.UP_JOIN_END_TO_END(jb)) {
        const integer other = s.UP_END_INDEX(jb);
        const integer wb = waterbody_of(s, other);
        if (wb != jw) refuse_join(run, jb, jw, "upstream", other, wb);
      }
      if (s.DN_HEAD_INTERNAL(jb)) {
        const integer other = s.DN_END_INDEX(jb);
        const integer wb = waterbody_of(s, other);
        if (wb != jw) refuse_join(run, jb, jw, "downstream", other, wb);
      }
    }
  }
}

}  // namespace kv
