// Checks shared by the time-control, structure and point cards: numbers that
// later stages use as indices, and values the time step divides by.
#pragma once

#include <string>
#include <string_view>

#include "input/cards.hpp"
#include "io/record.hpp"
#include "state/model_state.hpp"

namespace kv::input {

// The field of list entry i on its line: nine values to a line.
inline int list_field(Index i) { return static_cast<int>((i - 1) % 9 + 1); }

// The first branch whose segment range holds segment i, or 0 when none does.
inline Index branch_of_segment(const ModelState& s, long i) {
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb)
    if (s.BR_UPSTREAM_SEGMENT(jb) <= i && i <= s.BR_DOWNSTREAM_SEGMENT(jb)) return jb;
  return 0;
}

// The set-up stages look a device's, tributary's or withdrawal's segment up
// among the branches and index branch arrays with what they find, so the
// segment must lie inside a branch (0 only where it means "out of the model").
inline void require_branch_segment(const CardReader& cards, const ModelState& s, long segment, int field,
                                   std::string_view name, long item, bool zero_is_none) {
  if (zero_is_none && segment == 0) return;
  cards.require(branch_of_segment(s, segment) != 0, segment, field, name,
                zero_is_none ? "is neither 0 (out of the model) nor a segment of any branch"
                             : "is not a segment of any branch",
                item);
}

// A real the run divides by or steps with: it must be above 0.
inline void require_positive(const CardReader& cards, double value, int field, std::string_view name,
                             long item = 0) {
  cards.require_real(value > 0.0, value, field, name, "must be greater than 0", item);
}

// A real that must not exceed `most`, for the reason given.
inline void require_at_most(const CardReader& cards, double value, double most, int field, std::string_view name,
                            std::string_view why, long item = 0) {
  cards.require_real(value <= most, value, field, name,
                     "must not exceed " + io::real_text(most).str() + ": " + std::string(why), item);
}

}  // namespace kv::input
