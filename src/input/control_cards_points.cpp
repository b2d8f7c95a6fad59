// The internal barriers, the lateral withdrawals and the tributaries, the
// distributed-tributary switches and the two fixed layer ranges.
#include <string>
#include <string_view>

#include "input/cards.hpp"
#include "input/control_cards.hpp"
#include "input/control_cards_checks.hpp"
#include "run/run.hpp"

namespace kv::input {

// Fills the model state from thirteen cards, taken from the one card reader in the order they
// stand in the control file, so the reads cannot be reordered. The list lengths come from counts
// already in the state, and the segment checks also need the branches' segment ranges, so the
// dimension and branch cards must be read first. Each check follows the read whose values it tests
// and comes before the next one, because the reader reports a refusal against the card it read
// last.
void read_barrier_withdrawal_tributary_cards(Run& run, CardReader& cards) {
  ModelState& s = run.state;
  // The two slashes pass the blank and heading lines, then the inner group repeats with nine
  // values to a line: 12 entries take two lines, 9 and 3. The colon ends the read when no entry is
  // left, so a count of 0 stops after the headings.
  constexpr std::string_view kList = "(//(:8X,9I8))";
  constexpr std::string_view kTexts = "(//(:8X,9A8))";
  constexpr std::string_view kReals = "(//(:8X,9F8.0))";

  const Index barriers = s.INTERNAL_BARRIER_COUNT;
  cards.read("INTERNAL_BARRIER_SEGMENT_CARD", kList, CardTargets().list(barriers, s.INTERNAL_BARRIER_SEGMENT));
  cards.read("INTERNAL_BARRIER_TOP_LAYER_CARD", kList, CardTargets().list(barriers, s.INTERNAL_BARRIER_TOP_LAYER));
  cards.read("INTERNAL_BARRIER_BOTTOM_LAYER_CARD", kList,
             CardTargets().list(barriers, s.INTERNAL_BARRIER_BOTTOM_LAYER));

  const Index withdrawals = s.WITHDRAWAL_COUNT;
  cards.read("WITHDRAWAL_INTERPOLATE_CARD", kTexts,
             CardTargets().list(withdrawals, s.WITHDRAWAL_INTERPOLATE_SWITCH));
  cards.read("WITHDRAWAL_SEGMENT_CARD", kList, CardTargets().list(withdrawals, s.IWD));
  // The final false refuses a segment of 0, which is allowed only at the downstream end of a
  // device.
  for (Index j = 1; j <= withdrawals; ++j) require_branch_segment(cards, s, s.IWD(j), list_field(j), "IWD", j, false);
  cards.read("WITHDRAWAL_ELEVATION_CARD", kReals, CardTargets().list(withdrawals, s.WITHDRAWAL_ELEVATION));
  cards.read("WITHDRAWAL_TOP_LAYER_CARD", kList, CardTargets().list(withdrawals, s.WITHDRAWAL_TOP_LAYER_LIMIT));
  cards.read("WITHDRAWAL_BOTTOM_LAYER_CARD", kList,
             CardTargets().list(withdrawals, s.WITHDRAWAL_BOTTOM_LAYER_LIMIT));

  const Index tributaries = s.TRIBUTARY_COUNT;
  cards.read("TRIBUTARY_PLACEMENT_CARD", kTexts, CardTargets().list(tributaries, s.TRIBUTARY_PLACEMENT));
  cards.read("TRIBUTARY_INTERPOLATE_CARD", kTexts,
             CardTargets().list(tributaries, s.TRIBUTARY_INTERPOLATE_SWITCH));
  cards.read("TRIBUTARY_SEGMENT_CARD", kList, CardTargets().list(tributaries, s.TRIBUTARY_SEGMENT));
  // Stops at the card's own count, since entries past it keep the 0 they were cleared to and would
  // be refused.
  for (Index j = 1; j <= tributaries; ++j)
    require_branch_segment(cards, s, s.TRIBUTARY_SEGMENT(j), list_field(j), "TRIBUTARY_SEGMENT", j, false);
  cards.read("TRIBUTARY_TOP_ELEVATION_CARD", kReals, CardTargets().list(tributaries, s.TRIBUTARY_TOP_ELEVATION));
  cards.read("TRIBUTARY_BOTTOM_ELEVATION_CARD", kReals,
             CardTargets().list(tributaries, s.TRIBUTARY_BOTTOM_ELEVATION));

  // Counted by branch and not by tributary: one switch to a line, one line per branch.
  cards.read("DISTRIBUTED_TRIBUTARY_SWITCH_CARD", "(//(8X,A8))",
             CardTargets().per_item(s.BRANCH_COUNT, s.DISTRIBUTED_TRIBUTARY_SWITCH));

  // Two triples of branch, top layer and bottom layer on one line, which makes the uniform bottom
  // layer field 3 and the fixed-inflow branch field 4 in the checks below.
  cards.read("LAYER_RANGE_CARD", kList,
             CardTargets().once(&s.UNIFORM_OUTFLOW_BRANCH, &s.UNIFORM_OUTFLOW_TOP_LAYER, &s.UNIFORM_OUTFLOW_BOTTOM_LAYER,
                                &s.FIXED_INFLOW_BRANCH, &s.FIXED_INFLOW_TOP_LAYER, &s.FIXED_INFLOW_BOTTOM_LAYER));
  // Water pumped back through an outlet is returned over the uniform range
  // down to its bottom layer as written, and taken from the fixed-inflow branch.
  cards.require(s.UNIFORM_OUTFLOW_BOTTOM_LAYER <= s.LAYER_COUNT, s.UNIFORM_OUTFLOW_BOTTOM_LAYER, 3,
                "UNIFORM_OUTFLOW_BOTTOM_LAYER", "lies below the last layer " + std::to_string(s.LAYER_COUNT));
  // With 4 branches, 0 to 4 pass and 5 is refused.
  cards.require(s.FIXED_INFLOW_BRANCH, 0, s.BRANCH_COUNT, 4, "FIXED_INFLOW_BRANCH");
}

}  // namespace kv::input
