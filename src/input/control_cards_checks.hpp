// Checks shared by the control cards: numbers that later stages use as
// indices, and reals the run divides by or takes the logarithm of.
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

// Refuses a real value, quoted as read, with the reason in words.
inline void refuse_real(const CardReader& cards, double value, int field, std::string_view name,
                        std::string_view reason, long item) {
  cards.require_real(false, value, field, name, reason, item);
}

// A real that must meet a condition, with the reason in words.
inline void require_real(const CardReader& cards, bool ok, double value, int field, std::string_view name,
                         std::string_view why, long item = 0) {
  cards.require_real(ok, value, field, name, why, item);
}

// A real that must lie above a bound (a divisor, a step, a height whose
// logarithm the run takes), with the reason after it (may be empty).
inline void require_greater(const CardReader& cards, double value, double bound, int field, std::string_view name,
                            long item = 0, std::string_view reason = {}) {
  if (value > bound) return;
  std::string why = "must be greater than " + io::real_text(bound).str();
  if (!reason.empty()) why += ": " + std::string(reason);
  refuse_real(cards, value, field, name, why, item);
}

// A real the run divides by or steps with: it must be above 0 (`when` names
// the case in which it must, if not always).
inline void require_positive(const CardReader& cards, double value, int field, std::string_view name,
                             long item = 0, std::string_view when = {}) {
  if (value > 0.0) return;
  std::string why = "must be greater than 0";
  if (!when.empty()) why += " " + std::string(when);
  refuse_real(cards, value, field, name, why, item);
}

// A real that must not exceed `most`, for the reason given.
inline void require_at_most(const CardReader& cards, double value, double most, int field, std::string_view name,
                            std::string_view why, long item = 0) {
  cards.require_real(value <= most, value, field, name,
                     "must not exceed " + io::real_text(most).str() + ": " + std::string(why), item);
}

}  // namespace kv::input
