// The inflow and outflow entries of one branch as the terms of the heat and
// of every constituent walk them, and the test of the two halves of an
// end-to-end pair. Reads the entry lists of the step and the branch ranges;
// changes no state.
#pragma once

#include <algorithm>

#include "state/model_state.hpp"

namespace kv {

// Calls f(j, i) for every inflow entry j of branch jb, i the segment it
// enters: its own, or the branch's first active segment `first` when the
// entry's segment lies above it.
template <class F>
void for_each_inflow_entry(const ModelState& s, integer jb, Index first, F&& f) {
  for (Index j = 1; j <= s.TRIBUTARY_ENTRY_COUNT; ++j)
    if (s.INFLOW_ENTRY_BRANCH(j) == jb) f(j, std::max<Index>(s.TRIBUTARY_SEGMENT(j), first));
}

// Calls f(e, i) for every outflow entry e of branch jb whose flow is not 0,
// i as above.
template <class F>
void for_each_outflow_entry(const ModelState& s, integer jb, Index first, F&& f) {
  for (Index e = 1; e <= s.WITHDRAWAL_ENTRY_COUNT; ++e)
    if (s.QWD(e) != 0.0 && s.WITHDRAWAL_ENTRY_BRANCH(e) == jb) f(e, std::max<Index>(s.IWD(e), first));
}

// The downstream end of branch `upper` and the upstream end of branch
// `lower` are an end-to-end pair: each takes its head at the other's end
// segment.
inline bool end_to_end_pair(const ModelState& s, integer upper, integer lower) {
  return s.UP_HEAD_SEGMENT(lower) == s.BR_DOWNSTREAM_SEGMENT(upper) &&
         s.DN_HEAD_SEGMENT(upper) == s.BR_UPSTREAM_SEGMENT(lower);
}

}  // namespace kv
