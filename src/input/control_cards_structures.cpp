// The outlet structures of the branches and the cards of the pipes,
// spillways, gates and pumps.
#include <string>
#include <string_view>

#include "input/cards.hpp"
#include "input/control_cards.hpp"
#include "input/control_cards_checks.hpp"
#include "run/run.hpp"

namespace kv::input {

namespace {

// A structure list: the blank and heading lines, then one read per branch of
// that branch's structure count (a branch without structures still takes its
// line), each branch's values checked by check(jb) right after its line.
template <class A, class Check>
void read_structure_list(CardReader& cards, const ModelState& s, std::string_view card, std::string_view layout,
                         const A& array, Check&& check) {
  // Reads no values, only moves past the two lines. This is done once per card, so the layouts
  // passed in have no leading slashes; with them, every branch would lose lines of data.
  cards.read(card, "(/)", CardTargets());
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    // The count sets how many values go into the branch's plane, so it must already be known to
    // fit the array. Nine values go to a line: a branch with 11 structures takes two lines.
    cards.read(card, layout, CardTargets().list(s.BRANCH_STRUCTURE_COUNT(jb), array.plane(jb)));
    // Runs before the next branch is read, so that a refusal points at this branch's line and not
    // at a later one.
    check(jb);
  }
}
// For lists whose values are stored without a check: it hands the reader loop above a check that
// does nothing.
template <class A>
void read_structure_list(CardReader& cards, const ModelState& s, std::string_view card, std::string_view layout,
                         const A& array) {
  read_structure_list(cards, s, card, layout, array, [](Index) {});
}

// The two segments of each device of a kind: the upstream one inside a
// branch, the downstream one inside a branch or 0 (out of the model).
template <class A>
void check_device_segments(const CardReader& cards, const ModelState& s, Index count, const A& up, const A& dn,
                           std::string_view up_name, std::string_view dn_name) {
  // Call it right after the device's main card, where the two segments are fields 1 and 2; a later
  // read would make the refusal name the wrong card. A count of 0 checks nothing.
  for (Index d = 1; d <= count; ++d) {
    require_branch_segment(cards, s, up(d), 1, up_name, d, false);
    // The final true is what lets 0 through here, unlike the upstream segment.
    require_branch_segment(cards, s, dn(d), 2, dn_name, d, true);
  }
}

// The deficit-ratio gas equation (every equation number but 1 and 2) divides
// the oxygen deficit by r = 1 + 0.38 A B C (1 - 0.11 C)(1 + 0.046 T), which is
// 1 or more for every liquid-water temperature only when A, B and C are 0 or
// more and the fall height C is at most 1 / 0.11 m. A device whose gas
// adjustment is on must keep to that; the coefficients of one that is off are
// never used.
template <class E, class R, class W>
void check_gas_coefficients(const CardReader& cards, Index count, const W& gas_switch, const E& equation,
                            const R& a, const R& b, const R& c, std::string_view device) {
  // Above this height 1 - 0.11 C turns negative. With A = 1, B = 2, C = 10 and T = 20, r = 1 +
  // 0.38 * 2 * 10 * (-0.1) * 1.92 = -0.46, so r has passed through 0 on the way.
  constexpr double kLargestFall = 1.0 / 0.11;
  const std::string name = std::string(device) + "_GAS_COEFFICIENT_";
  for (Index d = 1; d <= count; ++d) {
    // The switch is compared with its leading blanks, so ON must stand at the right of its
    // eight-character field to count.
    if (gas_switch(d) != "      ON" || equation(d) == 1 || equation(d) == 2) continue;
    // Written as a negated comparison so that a NaN is refused too; a(d) < 0.0 would let it pass.
    // The field numbers 3, 4 and 5 follow the switch and the equation number on the gas card.
    if (!(a(d) >= 0.0))
      refuse_real(cards, a(d), 3, name + "A", "must be 0 or more for the deficit-ratio gas equation", d);
    if (!(b(d) >= 0.0))
      refuse_real(cards, b(d), 4, name + "B", "must be 0 or more for the deficit-ratio gas equation", d);
    // Both ends are allowed: at C = 0 and at C = 1 / 0.11 the added term is 0 and r is 1.
    if (!(c(d) >= 0.0 && c(d) <= kLargestFall))
      refuse_real(cards, c(d), 5, name + "C",
                  "must lie between 0 and 9.0909 m (1/0.11) for the deficit-ratio gas equation", d);
  }
}

// The withdrawal zone of a line sink divides its flow by the structure's
// width; a point sink does not use it.
void check_line_sink_widths(const CardReader& cards, const ModelState& s, Index jb) {
  // The structure is the first index and the branch the second, matching the plane that the list
  // read fills.
  for (Index js = 1; js <= s.BRANCH_STRUCTURE_COUNT(jb); ++js) {
    // Any text but this one, a blank field included, makes a line sink that needs a width. The
    // sink types must therefore be read before the widths.
    if (s.BRANCH_STRUCTURE_SWITCH_A(js, jb) == "   POINT") continue;
    require_positive(cards, s.BRANCH_STRUCTURE_VALUE_B(js, jb), list_field(js), "BRANCH_STRUCTURE_VALUE_B", jb,
                     "for a line sink (sink type not \"   POINT\")");
  }
}

}  // namespace

// Takes the structure counts and lists first, then the pipes, spillways, gates and pumps, in the
// order of the control file. The device counts come from the dimension cards and the segment
// checks look at the branches, so both must be in the state beforehand. Within each kind, a check
// stands directly after the card it concerns, and the next card is read only when it has passed.
void read_structure_cards(Run& run, CardReader& cards) {
  ModelState& s = run.state;

  cards.read("BRANCH_STRUCTURE_COUNT_CARD", "(//(8X,I8))",
             CardTargets().per_item(s.BRANCH_COUNT, s.BRANCH_STRUCTURE_COUNT));
  // These counts drive the six list reads below, whose arrays have room for BRANCH_STRUCTURE_MAX
  // structures per branch. With a maximum of 5, a count of 0 to 5 passes and 6 is refused before
  // any list is read.
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb)
    cards.require(s.BRANCH_STRUCTURE_COUNT(jb), 0, s.BRANCH_STRUCTURE_MAX, 1, "BRANCH_STRUCTURE_COUNT", jb);

  // The six lists share the same counts and differ in layout only by the kind of value: A8 for
  // text, I8 for whole numbers, F8.0 for reals.
  read_structure_list(cards, s, "STRUCTURE_LIST_CARD_1", "(:8X,9A8)", s.BRANCH_STRUCTURE_SWITCH_B);
  read_structure_list(cards, s, "STRUCTURE_LIST_CARD_2", "(:8X,9I8)", s.BRANCH_STRUCTURE_INDEX_A);
  read_structure_list(cards, s, "STRUCTURE_LIST_CARD_3", "(:8X,9I8)", s.BRANCH_STRUCTURE_INDEX_B);
  // Has to stay ahead of the sixth list, whose check asks for each structure's sink type.
  read_structure_list(cards, s, "STRUCTURE_SINK_TYPE_CARD", "(:8X,9A8)", s.BRANCH_STRUCTURE_SWITCH_A);
  read_structure_list(cards, s, "STRUCTURE_LIST_CARD_5", "(:8X,9F8.0)", s.BRANCH_STRUCTURE_VALUE_A);
  // The only list with a check, run once per branch after its line is read.
  read_structure_list(cards, s, "STRUCTURE_LIST_CARD_6", "(:8X,9F8.0)", s.BRANCH_STRUCTURE_VALUE_B,
                      [&](Index jb) { check_line_sink_widths(cards, s, jb); });

  // Pipes.
  cards.read("PIPE_CARD", "(//(:8X,2I8,6F8.0,A8))",
             CardTargets().per_item(s.PIPE_COUNT, s.PIPE_UP_SEGMENT, s.PIPE_DN_SEGMENT, s.PIPE_UP_INVERT,
                                    s.PIPE_DN_INVERT, s.PIPE_DIAMETER, s.PIPE_LENGTH, s.PIPE_MANNING_N,
                                    s.PIPE_MINOR_LOSS, s.PIPE_DOWN_SWITCH));
  check_device_segments(cards, s, s.PIPE_COUNT, s.PIPE_UP_SEGMENT, s.PIPE_DN_SEGMENT, "PIPE_UP_SEGMENT",
                        "PIPE_DN_SEGMENT");
  // The pipe's node spacing is its length over 6, and the scheme divides by it.
  for (Index jp = 1; jp <= s.PIPE_COUNT; ++jp) require_positive(cards, s.PIPE_LENGTH(jp), 6, "PIPE_LENGTH", jp);
  // Placement text, two elevations and two layer limits for the upstream end. Values are matched
  // to targets by position alone, so exchanging two targets of the same kind would load them
  // wrongly without an error.
  cards.read("PIPE_UPSTREAM_WITHDRAWAL_CARD", "(//(:8X,A8,2F8.0,2I8))",
             CardTargets().per_item(s.PIPE_COUNT, s.PIPE_UP_PLACEMENT, s.PIPE_UP_TOP_ELEVATION,
                                    s.PIPE_UP_BOTTOM_ELEVATION, s.PIPE_UP_TOP_LAYER_LIMIT,
                                    s.PIPE_UP_BOTTOM_LAYER_LIMIT));
  // The same five fields for the downstream end, on a card of its own.
  cards.read("PIPE_DOWNSTREAM_INFLOW_CARD", "(//(:8X,A8,2F8.0,2I8))",
             CardTargets().per_item(s.PIPE_COUNT, s.PIPE_DN_PLACEMENT, s.PIPE_DN_TOP_ELEVATION,
                                    s.PIPE_DN_BOTTOM_ELEVATION, s.PIPE_DN_TOP_LAYER_LIMIT,
                                    s.PIPE_DN_BOTTOM_LAYER_LIMIT));

  // Spillways.
  cards.read("SPILLWAY_CARD", "(//(:8X,2I8,5F8.0,A8))",
             CardTargets().per_item(s.SPILLWAY_COUNT, s.SPILLWAY_UP_SEGMENT, s.SPILLWAY_DN_SEGMENT,
                                    s.SPILLWAY_CREST, s.SPILLWAY_FLOW_PARAMETER_1, s.SPILLWAY_FLOW_PARAMETER_2,
                                    s.SPILLWAY_FLOW_PARAMETER_3, s.SPILLWAY_FLOW_PARAMETER_4,
                                    s.SPILLWAY_DOWN_SWITCH));
  // Comes before the two zone cards, since the segments belong to the main spillway card.
  check_device_segments(cards, s, s.SPILLWAY_COUNT, s.SPILLWAY_UP_SEGMENT, s.SPILLWAY_DN_SEGMENT,
                        "SPILLWAY_UP_SEGMENT", "SPILLWAY_DN_SEGMENT");
  cards.read("SPILLWAY_UPSTREAM_WITHDRAWAL_CARD", "(//(:8X,A8,2F8.0,2I8))",
             CardTargets().per_item(s.SPILLWAY_COUNT, s.SPILLWAY_UP_PLACEMENT, s.SPILLWAY_UP_TOP_ELEVATION,
                                    s.SPILLWAY_UP_BOTTOM_ELEVATION, s.SPILLWAY_UP_TOP_LAYER_LIMIT,
                                    s.SPILLWAY_UP_BOTTOM_LAYER_LIMIT));
  cards.read("SPILLWAY_DOWNSTREAM_INFLOW_CARD", "(//(:8X,A8,2F8.0,2I8))",
             CardTargets().per_item(s.SPILLWAY_COUNT, s.SPILLWAY_DN_PLACEMENT, s.SPILLWAY_DN_TOP_ELEVATION,
                                    s.SPILLWAY_DN_BOTTOM_ELEVATION, s.SPILLWAY_DN_TOP_LAYER_LIMIT,
                                    s.SPILLWAY_DN_BOTTOM_LAYER_LIMIT));
  // The order of targets puts A, B and C in fields 3, 4 and 5, the numbers the check reports; a
  // change here must be made there too.
  cards.read("SPILLWAY_GAS_CARD", "(//(:8X,A8,I8,3F8.0))",
             CardTargets().per_item(s.SPILLWAY_COUNT, s.SPILLWAY_GAS_SWITCH, s.SPILLWAY_GAS_EQUATION,
                                    s.SPILLWAY_GAS_COEFFICIENT_A, s.SPILLWAY_GAS_COEFFICIENT_B,
                                    s.SPILLWAY_GAS_COEFFICIENT_C));
  // The last argument only starts the field name in a refusal, as in SPILLWAY_GAS_COEFFICIENT_A.
  check_gas_coefficients(cards, s.SPILLWAY_COUNT, s.SPILLWAY_GAS_SWITCH, s.SPILLWAY_GAS_EQUATION,
                         s.SPILLWAY_GAS_COEFFICIENT_A, s.SPILLWAY_GAS_COEFFICIENT_B, s.SPILLWAY_GAS_COEFFICIENT_C,
                         "SPILLWAY");

  // Gates.
  cards.read("GATE_CARD", "(//(:8X,2I8,7F8.0,A8))",
             CardTargets().per_item(s.GATE_COUNT, s.GATE_UP_SEGMENT, s.GATE_DN_SEGMENT, s.GATE_SILL,
                                    s.GATE_FLOW_PARAMETER_1, s.GATE_FLOW_PARAMETER_2, s.GATE_FLOW_PARAMETER_3,
                                    s.GATE_FLOW_PARAMETER_4, s.GATE_FLOW_PARAMETER_5, s.GATE_FLOW_PARAMETER_6,
                                    s.GATE_DOWN_SWITCH));
  check_device_segments(cards, s, s.GATE_COUNT, s.GATE_UP_SEGMENT, s.GATE_DN_SEGMENT, "GATE_UP_SEGMENT",
                        "GATE_DN_SEGMENT");
  // A second card for each gate, with four opening values and a switch; it must be read even
  // though the main gate card already has ten fields.
  cards.read("GATE_WEIR_CARD", "(//(:8X,4F8.0,A8))",
             CardTargets().per_item(s.GATE_COUNT, s.GATE_OPENING_PARAMETER_1, s.GATE_OPENING_PARAMETER_2,
                                    s.GATE_OPENING_PARAMETER_3, s.GATE_OPENING_PARAMETER_4,
                                    s.GATE_DYNAMIC_SILL_SWITCH));
  cards.read("GATE_UPSTREAM_WITHDRAWAL_CARD", "(//(:8X,A8,2F8.0,2I8))",
             CardTargets().per_item(s.GATE_COUNT, s.GATE_UP_PLACEMENT, s.GATE_UP_TOP_ELEVATION,
                                    s.GATE_UP_BOTTOM_ELEVATION, s.GATE_UP_TOP_LAYER_LIMIT,
                                    s.GATE_UP_BOTTOM_LAYER_LIMIT));
  cards.read("GATE_DOWNSTREAM_INFLOW_CARD", "(//(:8X,A8,2F8.0,2I8))",
             CardTargets().per_item(s.GATE_COUNT, s.GATE_DN_PLACEMENT, s.GATE_DN_TOP_ELEVATION,
                                    s.GATE_DN_BOTTOM_ELEVATION, s.GATE_DN_TOP_LAYER_LIMIT,
                                    s.GATE_DN_BOTTOM_LAYER_LIMIT));
  cards.read("GATE_GAS_CARD", "(//(:8X,A8,I8,3F8.0))",
             CardTargets().per_item(s.GATE_COUNT, s.GATE_GAS_SWITCH, s.GATE_GAS_EQUATION, s.GATE_GAS_COEFFICIENT_A,
                                    s.GATE_GAS_COEFFICIENT_B, s.GATE_GAS_COEFFICIENT_C));
  // Applies the same limits as for spillways, and only to gates whose switch is on and whose
  // equation is neither 1 nor 2.
  check_gas_coefficients(cards, s.GATE_COUNT, s.GATE_GAS_SWITCH, s.GATE_GAS_EQUATION, s.GATE_GAS_COEFFICIENT_A,
                         s.GATE_GAS_COEFFICIENT_B, s.GATE_GAS_COEFFICIENT_C, "GATE");

  // Pumps.
  cards.read("PUMP_CARD", "(//(:8X,2I8,6F8.0,A8))",
             CardTargets().per_item(s.PUMP_COUNT, s.PUMP_UP_SEGMENT, s.PUMP_DN_SEGMENT, s.PUMP_PARAMETER_1,
                                    s.PUMP_PARAMETER_2, s.PUMP_PARAMETER_3, s.PUMP_PARAMETER_4, s.PUMP_PARAMETER_5,
                                    s.PUMP_PARAMETER_6, s.PUMP_DOWN_SWITCH));
  check_device_segments(cards, s, s.PUMP_COUNT, s.PUMP_UP_SEGMENT, s.PUMP_DN_SEGMENT, "PUMP_UP_SEGMENT",
                        "PUMP_DN_SEGMENT");
  // Pumps have one zone card, where the other three kinds have one for each end.
  cards.read("PUMP_WITHDRAWAL_CARD", "(//(:8X,A8,2F8.0,2I8))",
             CardTargets().per_item(s.PUMP_COUNT, s.PUMP_PLACEMENT, s.PUMP_TOP_ELEVATION, s.PUMP_BOTTOM_ELEVATION,
                                    s.PUMP_TOP_LAYER_LIMIT, s.PUMP_BOTTOM_LAYER_LIMIT));
}

}  // namespace kv::input
