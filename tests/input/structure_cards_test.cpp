// The outlet-structure lists of the branches and the pipe, spillway, gate and
// pump cards of the four fixture models, and the checks of structure counts
// and device segments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/card_groups.hpp"

namespace {

using kvtest::FieldCase;
using kvtest::GroupRead;
using kvtest::GroupRefusal;

// The text fills the whole eight-character field, so the comparison also shows that the value was
// taken from the right columns.
const std::string kOn = "      ON";
const std::string kOff = "     OFF";
// The gas card lines of the devices fixture.
constexpr const char* kSpillGas = "SP1           ON       2    1.05    0.35    0.12";
// After the label come the switch, the equation number and the three coefficients. The text serves
// as the search key for the edits below, so it must match the fixture's line blank for blank, and
// a change of that line has to be made here and in kFields as well.
constexpr const char* kGateGas = "GT1          OFF       1     0.8    0.25    0.05";

// Structure fields take the structure first and the branch second: BRANCH_STRUCTURE_VALUE_A(2, 1)
// = 35.25 is structure 2 of branch 1 in devices. Entries past a branch's count keep their empty
// value. Branch 2 of devices has no structure, so BRANCH_STRUCTURE_INDEX_A(1, 2) is 0, and branch
// 3 of twowaterbodies has one, so BRANCH_STRUCTURE_SWITCH_B(2, 3) is eight blanks.
// SPILLWAY_DN_SEGMENT(1) = 0 is a real input: the spillway leads out of the model.
const std::vector<FieldCase> kFields = {
    // reservoir: one structure, no devices (each device card one empty line).
    KV_FIELD("reservoir", BRANCH_STRUCTURE_COUNT(1), 1L),
    KV_FIELD("reservoir", BRANCH_STRUCTURE_SWITCH_B(1, 1), kOff),
    KV_FIELD("reservoir", BRANCH_STRUCTURE_INDEX_A(1, 1), 2L),
    KV_FIELD("reservoir", BRANCH_STRUCTURE_INDEX_B(1, 1), 9L),
    KV_FIELD("reservoir", BRANCH_STRUCTURE_SWITCH_A(1, 1), std::string("    LINE")),
    KV_FIELD("reservoir", BRANCH_STRUCTURE_VALUE_A(1, 1), 101.5),
    KV_FIELD("reservoir", BRANCH_STRUCTURE_VALUE_B(1, 1), 12.0),

    // nodevices: a branch without structures still takes one line per list.
    KV_FIELD("nodevices", BRANCH_STRUCTURE_COUNT(1), 0L),

    // devices: three structures on branch 1, none on branch 2, one device of each kind.
    KV_FIELD("devices", BRANCH_STRUCTURE_COUNT(1), 3L),
    KV_FIELD("devices", BRANCH_STRUCTURE_COUNT(2), 0L),
    KV_FIELD("devices", BRANCH_STRUCTURE_SWITCH_B(1, 1), kOn),
    KV_FIELD("devices", BRANCH_STRUCTURE_SWITCH_B(2, 1), kOff),
    KV_FIELD("devices", BRANCH_STRUCTURE_SWITCH_B(3, 1), kOn),
    KV_FIELD("devices", BRANCH_STRUCTURE_INDEX_A(1, 1), 2L),
    KV_FIELD("devices", BRANCH_STRUCTURE_INDEX_A(2, 1), 3L),
    KV_FIELD("devices", BRANCH_STRUCTURE_INDEX_A(3, 1), 4L),
    KV_FIELD("devices", BRANCH_STRUCTURE_INDEX_B(1, 1), 11L),
    KV_FIELD("devices", BRANCH_STRUCTURE_INDEX_B(2, 1), 10L),
    KV_FIELD("devices", BRANCH_STRUCTURE_INDEX_B(3, 1), 12L),
    KV_FIELD("devices", BRANCH_STRUCTURE_SWITCH_A(1, 1), std::string("   POINT")),
    KV_FIELD("devices", BRANCH_STRUCTURE_SWITCH_A(2, 1), std::string("    LINE")),
    KV_FIELD("devices", BRANCH_STRUCTURE_SWITCH_A(3, 1), std::string("   POINT")),
    KV_FIELD("devices", BRANCH_STRUCTURE_VALUE_A(1, 1), 30.5),
    KV_FIELD("devices", BRANCH_STRUCTURE_VALUE_A(2, 1), 35.25),
    KV_FIELD("devices", BRANCH_STRUCTURE_VALUE_A(3, 1), 41.0),
    KV_FIELD("devices", BRANCH_STRUCTURE_VALUE_B(1, 1), 2.5),
    KV_FIELD("devices", BRANCH_STRUCTURE_VALUE_B(2, 1), 8.0),
    KV_FIELD("devices", BRANCH_STRUCTURE_VALUE_B(3, 1), 3.5),
    KV_FIELD("devices", BRANCH_STRUCTURE_INDEX_A(1, 2), 0L),
    KV_FIELD("devices", PIPE_UP_SEGMENT(1), 4L),
    KV_FIELD("devices", PIPE_DN_SEGMENT(1), 15L),
    KV_FIELD("devices", PIPE_UP_INVERT(1), 42.0),
    KV_FIELD("devices", PIPE_DN_INVERT(1), 41.5),
    KV_FIELD("devices", PIPE_DIAMETER(1), 1.2),
    KV_FIELD("devices", PIPE_LENGTH(1), 250.0),
    KV_FIELD("devices", PIPE_MANNING_N(1), 0.013),
    KV_FIELD("devices", PIPE_MINOR_LOSS(1), 0.5),
    KV_FIELD("devices", PIPE_DOWN_SWITCH(1), std::string("     LAT")),
    KV_FIELD("devices", PIPE_UP_PLACEMENT(1), std::string(" DENSITY")),
    KV_FIELD("devices", PIPE_UP_TOP_ELEVATION(1), 48.0),
    KV_FIELD("devices", PIPE_UP_BOTTOM_ELEVATION(1), 44.0),
    KV_FIELD("devices", PIPE_UP_TOP_LAYER_LIMIT(1), 3L),
    KV_FIELD("devices", PIPE_UP_BOTTOM_LAYER_LIMIT(1), 9L),
    KV_FIELD("devices", PIPE_DN_PLACEMENT(1), std::string(" SPECIFY")),
    KV_FIELD("devices", PIPE_DN_TOP_ELEVATION(1), 47.5),
    KV_FIELD("devices", PIPE_DN_BOTTOM_ELEVATION(1), 43.5),
    KV_FIELD("devices", PIPE_DN_TOP_LAYER_LIMIT(1), 4L),
    KV_FIELD("devices", PIPE_DN_BOTTOM_LAYER_LIMIT(1), 10L),
    KV_FIELD("devices", SPILLWAY_UP_SEGMENT(1), 9L),
    KV_FIELD("devices", SPILLWAY_DN_SEGMENT(1), 0L),
    KV_FIELD("devices", SPILLWAY_CREST(1), 55.0),
    KV_FIELD("devices", SPILLWAY_FLOW_PARAMETER_1(1), 3.1),
    KV_FIELD("devices", SPILLWAY_FLOW_PARAMETER_2(1), 1.5),
    KV_FIELD("devices", SPILLWAY_FLOW_PARAMETER_3(1), 2.2),
    KV_FIELD("devices", SPILLWAY_FLOW_PARAMETER_4(1), 0.75),
    KV_FIELD("devices", SPILLWAY_DOWN_SWITCH(1), std::string("    DOWN")),
    KV_FIELD("devices", SPILLWAY_UP_PLACEMENT(1), std::string("    EVEN")),
    KV_FIELD("devices", SPILLWAY_UP_TOP_ELEVATION(1), 56.0),
    KV_FIELD("devices", SPILLWAY_UP_BOTTOM_ELEVATION(1), 54.0),
    KV_FIELD("devices", SPILLWAY_UP_TOP_LAYER_LIMIT(1), 1L),
    KV_FIELD("devices", SPILLWAY_UP_BOTTOM_LAYER_LIMIT(1), 5L),
    KV_FIELD("devices", SPILLWAY_DN_PLACEMENT(1), std::string(" DENSITY")),
    KV_FIELD("devices", SPILLWAY_DN_TOP_ELEVATION(1), 53.5),
    KV_FIELD("devices", SPILLWAY_DN_BOTTOM_ELEVATION(1), 51.25),
    KV_FIELD("devices", SPILLWAY_DN_TOP_LAYER_LIMIT(1), 2L),
    KV_FIELD("devices", SPILLWAY_DN_BOTTOM_LAYER_LIMIT(1), 12L),
    KV_FIELD("devices", SPILLWAY_GAS_SWITCH(1), kOn),
    KV_FIELD("devices", SPILLWAY_GAS_EQUATION(1), 2L),
    KV_FIELD("devices", SPILLWAY_GAS_COEFFICIENT_A(1), 1.05),
    KV_FIELD("devices", SPILLWAY_GAS_COEFFICIENT_B(1), 0.35),
    KV_FIELD("devices", SPILLWAY_GAS_COEFFICIENT_C(1), 0.12),
    KV_FIELD("devices", GATE_UP_SEGMENT(1), 16L),
    KV_FIELD("devices", GATE_DN_SEGMENT(1), 8L),
    KV_FIELD("devices", GATE_SILL(1), 38.0),
    KV_FIELD("devices", GATE_FLOW_PARAMETER_1(1), 0.62),
    KV_FIELD("devices", GATE_FLOW_PARAMETER_2(1), 0.5),
    KV_FIELD("devices", GATE_FLOW_PARAMETER_3(1), 1.0),
    KV_FIELD("devices", GATE_FLOW_PARAMETER_4(1), 0.58),
    KV_FIELD("devices", GATE_FLOW_PARAMETER_5(1), 0.45),
    KV_FIELD("devices", GATE_FLOW_PARAMETER_6(1), 0.9),
    KV_FIELD("devices", GATE_DOWN_SWITCH(1), std::string("     LAT")),
    KV_FIELD("devices", GATE_OPENING_PARAMETER_1(1), 1.7),
    KV_FIELD("devices", GATE_OPENING_PARAMETER_2(1), 1.5),
    KV_FIELD("devices", GATE_OPENING_PARAMETER_3(1), 1.2),
    KV_FIELD("devices", GATE_OPENING_PARAMETER_4(1), 0.35),
    KV_FIELD("devices", GATE_DYNAMIC_SILL_SWITCH(1), std::string("     ZGT")),
    KV_FIELD("devices", GATE_UP_PLACEMENT(1), std::string("    EVEN")),
    KV_FIELD("devices", GATE_UP_TOP_ELEVATION(1), 40.0),
    KV_FIELD("devices", GATE_UP_BOTTOM_ELEVATION(1), 36.0),
    KV_FIELD("devices", GATE_UP_TOP_LAYER_LIMIT(1), 2L),
    KV_FIELD("devices", GATE_UP_BOTTOM_LAYER_LIMIT(1), 7L),
    KV_FIELD("devices", GATE_DN_PLACEMENT(1), std::string(" SPECIFY")),
    KV_FIELD("devices", GATE_DN_TOP_ELEVATION(1), 39.0),
    KV_FIELD("devices", GATE_DN_BOTTOM_ELEVATION(1), 35.0),
    KV_FIELD("devices", GATE_DN_TOP_LAYER_LIMIT(1), 3L),
    KV_FIELD("devices", GATE_DN_BOTTOM_LAYER_LIMIT(1), 8L),
    KV_FIELD("devices", GATE_GAS_SWITCH(1), kOff),
    KV_FIELD("devices", GATE_GAS_EQUATION(1), 1L),
    KV_FIELD("devices", GATE_GAS_COEFFICIENT_A(1), 0.8),
    KV_FIELD("devices", GATE_GAS_COEFFICIENT_B(1), 0.25),
    KV_FIELD("devices", GATE_GAS_COEFFICIENT_C(1), 0.05),
    KV_FIELD("devices", PUMP_UP_SEGMENT(1), 3L),
    KV_FIELD("devices", PUMP_DN_SEGMENT(1), 17L),
    KV_FIELD("devices", PUMP_PARAMETER_1(1), 39.5),
    KV_FIELD("devices", PUMP_PARAMETER_2(1), 150.0),
    KV_FIELD("devices", PUMP_PARAMETER_3(1), 170.0),
    KV_FIELD("devices", PUMP_PARAMETER_4(1), 44.0),
    KV_FIELD("devices", PUMP_PARAMETER_5(1), 41.0),
    KV_FIELD("devices", PUMP_PARAMETER_6(1), 6.5),
    KV_FIELD("devices", PUMP_DOWN_SWITCH(1), std::string("     LAT")),
    KV_FIELD("devices", PUMP_PLACEMENT(1), std::string(" DENSITY")),
    KV_FIELD("devices", PUMP_TOP_ELEVATION(1), 46.0),
    KV_FIELD("devices", PUMP_BOTTOM_ELEVATION(1), 42.0),
    KV_FIELD("devices", PUMP_TOP_LAYER_LIMIT(1), 2L),
    KV_FIELD("devices", PUMP_BOTTOM_LAYER_LIMIT(1), 11L),

    // twowaterbodies: two, none and one structure on the three branches.
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_COUNT(1), 2L),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_COUNT(2), 0L),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_COUNT(3), 1L),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_SWITCH_B(1, 1), kOn),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_SWITCH_B(2, 1), kOff),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_SWITCH_B(1, 3), kOn),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_SWITCH_B(2, 3), std::string("        ")),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_INDEX_A(2, 1), 3L),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_INDEX_A(1, 3), 4L),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_INDEX_B(1, 1), 9L),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_INDEX_B(2, 1), 10L),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_INDEX_B(1, 3), 8L),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_SWITCH_A(2, 1), std::string("   POINT")),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_SWITCH_A(1, 3), std::string("    LINE")),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_VALUE_A(1, 1), 120.0),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_VALUE_A(1, 3), 80.25),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_VALUE_B(2, 1), 2.0),
    KV_FIELD("twowaterbodies", BRANCH_STRUCTURE_VALUE_B(1, 3), 22.5),
};

// Only the model name varies between instances, and the expected values are looked up in kFields.
// The name is shared with the plain TEST cases below, which gtest keeps apart by the Fixtures/
// prefix of the parameterised ones.
class StructureCards : public ::testing::TestWithParam<std::string> {};

TEST_P(StructureCards, EveryCardReadsItsFieldsAndOnlyItsLines) {
  // The structure lists and the device cards form the second card group, so two groups are read
  // from the front of the file.
  kvtest::expect_groups_read(GetParam(), 2, kFields);
}

// The four models differ in what they exercise: reservoir has one structure, nodevices none at
// all, devices one device of each kind, and twowaterbodies a branch without structures between two
// that have some.
INSTANTIATE_TEST_SUITE_P(Fixtures, StructureCards,
                         ::testing::Values("reservoir", "nodevices", "devices", "twowaterbodies"),
                         [](const auto& p) { return p.param; });

// Without devices every device card is its blank line, its heading and one
// empty data line: 14 cards of 3 lines each after the structure lists.
TEST(StructureCards, DeviceCardsWithoutDevicesTakeThreeLinesEach) {
  // The text is cut after the second group, so the device cards are the last thing in it.
  const std::string text = kvtest::head_and_groups("nodevices", 2);
  GroupRead read(text, 2);
  ASSERT_FALSE(read.stopped);
  // The heading's line less one is the blank line that opens the pipe card, the first of the
  // device cards.
  const long pipes = kvtest::line_starting(text, "PIPES") - 1;
  EXPECT_EQ(read.lines_after.back(), pipes - 1 + 14 * 3);
}

// A branch with ten structures: each list takes nine values on the branch's
// first line and the tenth on a second line behind its own label.
TEST(StructureCards, TenStructuresTakeTwoLinesPerList) {
  // Two counts have to grow along with the lists: the largest number of structures per branch, and
  // the number for branch 1 itself.
  std::string text = kvtest::head_and_groups("devices", 2);
  // The second number on this line is the most structures a branch may have. Left at 3, it would
  // cause the count of 10 set below to be refused, just as the row morestructuresthanmax expects
  // for a count of 4.
  text = kvtest::replace_line(text,
                              "               2       3       1       2       1       1       1       1",
                              "               2      10       1       2       1       1       1       1");
  // Only branch 1 grows. Branch 2 keeps its count of 0 and still takes a line in each list, so it
  // shows whether the read finds its place again after the added lines.
  text = kvtest::replace_line(text, "BR1            3", "BR1           10");
  // The pairs are, in turn, BRANCH_STRUCTURE_SWITCH_B, INDEX_A, INDEX_B, SWITCH_A, VALUE_A and
  // VALUE_B. Each new text holds nine values and, after the line break, the label BR1 again with
  // the tenth. All widths in the last pair are above 0, because every second structure is a line
  // sink, for which a width of 0 is refused.
  const std::pair<const char*, const char*> lists[] = {
      {"BR1           ON     OFF      ON",
       "BR1           ON     OFF      ON     OFF      ON     OFF      ON     OFF      ON\nBR1          OFF"},
      {"BR1            2       3       4",
       "BR1            1       2       3       4       5       6       7       8       9\nBR1           10"},
      {"BR1           11      10      12",
       "BR1           12      12      12      11      11      11      10      10      10\nBR1            9"},
      {"BR1        POINT    LINE   POINT",
       "BR1        POINT    LINE   POINT    LINE   POINT    LINE   POINT    LINE   POINT\nBR1         LINE"},
      {"BR1         30.5   35.25    41.0",
       "BR1         30.5    31.5    32.5    33.5    34.5    35.5    36.5    37.5    38.5\nBR1         39.5"},
      {"BR1          2.5     8.0     3.5",
       "BR1          1.0     2.0     3.0     4.0     5.0     6.0     7.0     8.0     9.0\nBR1         10.0"},
  };
  // The keys are whole lines with their label, and no two of the six are alike, so each edit hits
  // its own list and does not disturb the next.
  for (const auto& [from, to] : lists) text = kvtest::replace_line(text, from, to);
  GroupRead read(text, 2);
  // ASSERT, since after a refusal the lists behind the refused card would not have been read, and
  // each comparison below would fail as a consequence.
  ASSERT_FALSE(read.stopped);
  const kv::ModelState& s = read.state();
  EXPECT_EQ(s.BRANCH_STRUCTURE_COUNT(1), 10);
  // For both switches and the first index list, entries 9 and 10 lie on either side of the line
  // break. Were the second line skipped, entry 10 would not be set; were its label taken for a
  // value, the tenth value would move one place on.
  EXPECT_EQ(s.BRANCH_STRUCTURE_SWITCH_B(9, 1), "      ON");
  EXPECT_EQ(s.BRANCH_STRUCTURE_SWITCH_B(10, 1), "     OFF");
  EXPECT_EQ(s.BRANCH_STRUCTURE_INDEX_A(9, 1), 9);
  EXPECT_EQ(s.BRANCH_STRUCTURE_INDEX_A(10, 1), 10);
  // The layers on the first line fall from 12 to 10, and the 9 stands only on the second line, so
  // this value cannot come from the first.
  EXPECT_EQ(s.BRANCH_STRUCTURE_INDEX_B(10, 1), 9);
  EXPECT_EQ(s.BRANCH_STRUCTURE_SWITCH_A(10, 1), "    LINE");
  // The elevations rise by 1.0 from 30.5, so structure n has 29.5 + n: the tenth is 39.5.
  EXPECT_DOUBLE_EQ(s.BRANCH_STRUCTURE_VALUE_A(10, 1), 39.5);
  EXPECT_DOUBLE_EQ(s.BRANCH_STRUCTURE_VALUE_B(10, 1), 10.0);
  // Branch 2 (no structure) still follows, and the devices after it read as before.
  EXPECT_EQ(s.BRANCH_STRUCTURE_COUNT(2), 0);
  EXPECT_EQ(s.PIPE_UP_SEGMENT(1), 4);
  EXPECT_EQ(s.PUMP_BOTTOM_LAYER_LIMIT(1), 11);
  // The text ends with this group, so reaching its last line shows that six lists with an added
  // line each, and all device cards after them, took exactly the lines they have.
  EXPECT_EQ(read.lines_after.back(), kvtest::line_count(text));
}

// The deficit-ratio range binds only the coefficients that are used: those of
// a device whose gas adjustment is on and whose equation is the deficit ratio.
TEST(StructureCards, GasCoefficientsOutsideTheDeficitRatioRangeWhereUnused) {
  std::string text = kvtest::head_and_groups("devices", 2);
  // The spillway's gas adjustment is on, but equation 1 is not the deficit ratio, so the 20.0 in
  // the last column is accepted although it is above the limit of 9.0909.
  text = kvtest::replace_line(text, kSpillGas, "SP1           ON       1    1.05    0.35    20.0");
  // The reverse case: equation 3 does mean the deficit ratio, but the switch is OFF, so neither
  // the negative first coefficient nor the 20.0 is refused.
  text = kvtest::replace_line(text, kGateGas, "GT1          OFF       3    -0.8    0.25    20.0");
  GroupRead read(text, 2);
  EXPECT_FALSE(read.stopped);
  // Unused coefficients are kept as written, neither set to 0 nor cut down to the limit.
  EXPECT_DOUBLE_EQ(read.state().SPILLWAY_GAS_COEFFICIENT_C(1), 20.0);
  EXPECT_DOUBLE_EQ(read.state().GATE_GAS_COEFFICIENT_A(1), -0.8);
}

// The zone of a line sink divides by its width: a width of 0 for structure
// 2 of branch 1 (a line sink) is refused on the branch's own line, while a
// point sink of width 0 (structure 1) is read as any other width.
TEST(StructureCards, LineSinkNeedsAWidthAPointSinkDoesNot) {
  // The widths of the three structures on branch 1, which are a point, a line and a point sink.
  // The same line serves as the search key for both edits below.
  const std::string widths = "BR1          2.5     8.0     3.5";
  // Only the first width turns to 0.0, and structure 1 is a point sink, so the read has to go
  // through.
  const std::string point = kvtest::replace_line(kvtest::head_and_groups("devices", 2), widths,
                                                 "BR1          0.0     8.0     3.5");
  GroupRead read(point, 2);
  ASSERT_FALSE(read.stopped);
  // This confirms that structure 1 really was read as a point sink. Otherwise the accepted 0 on
  // the next line would say nothing about the rule.
  EXPECT_EQ(read.state().BRANCH_STRUCTURE_SWITCH_A(1, 1), "   POINT");
  EXPECT_DOUBLE_EQ(read.state().BRANCH_STRUCTURE_VALUE_B(1, 1), 0.0);

  // Now the second width is 0.0. It belongs to structure 2, the line sink, while the two point
  // sinks keep their widths.
  const std::string line = "BR1          2.5     0.0     3.5";
  const std::string text = kvtest::replace_line(kvtest::head_and_groups("devices", 3), widths, line);
  // Item 1 is the branch and field 2 the structure's place on the line. The line number is that of
  // the branch's own line, without the step back to a blank line that a card with a heading of its
  // own needs. As the message says, any sink type other than "   POINT" counts as a line sink
  // here.
  kvtest::expect_refused("linesinkwidth", text,
                         kvtest::record("STRUCTURE_LIST_CARD_6", 1, kvtest::line_starting(text, line), 2,
                                        "BRANCH_STRUCTURE_VALUE_B",
                                        "0 must be greater than 0 for a line sink (sink type not \"   POINT\")"));
}

// Each row swaps one line of a model for a faulty one and states the card, the start of its
// heading, the item, the field and the message. The item is the branch for the structure counts
// and the device for the device cards.
class StructureRefusals : public ::testing::TestWithParam<GroupRefusal> {};

// The replaced line must keep its columns of eight characters: in pipefromboundary "       4"
// becomes "      10". If a value shifted, a different field would be refused and the row would
// fail.
TEST_P(StructureRefusals, StopThroughTheErrorFileAndWriteNothingElse) {
  kvtest::expect_group_refusal(GetParam());
}

// Fields in order: upstream and downstream segment, the two inverts, diameter, length, Manning's
// n, minor loss and the downstream switch. Length is therefore field 6 in the two rows that make
// it 0.0 and -12.5.
constexpr const char* kPipe = "PIPE1          4      15    42.0    41.5     1.2   250.0   0.013     0.5     LAT";
// The downstream segment is already 0 here, which the fixture tests accept. The rows below show
// that 0 is refused as the upstream segment.
constexpr const char* kSpill = "SP1            9       0    55.0     3.1     1.5     2.2    0.75    DOWN";
// The gate leads from segment 16 to 8, so upstream may have the higher number: the check looks at
// branch membership and not at order.
constexpr const char* kGate = "GT1           16       8    38.0    0.62     0.5     1.0    0.58    0.45     0.9     LAT";
constexpr const char* kPump = "PU1            3      17    39.5   150.0   170.0    44.0    41.0     6.5     LAT";

// An upstream segment must lie in a branch, while a downstream one may also be 0: for the
// spillway, 0 is refused in field 1 but allowed in field 2. In nodevices the maximum number of
// structures is 0, so even a count of 1 fails. Gas rows need the switch ON and an equation other
// than 1 and 2, so the gate rows also turn the fixture's OFF into ON. Equations 0, 3 and 4 all
// lead to the deficit ratio. Its fall height, field 5, ends at 1/0.11 = 9.0909, so 9.5 is too
// high.
INSTANTIATE_TEST_SUITE_P(
    Checks, StructureRefusals,
    ::testing::Values(
        GroupRefusal{"morestructuresthanmax", "devices", "BR1            3", "BR1            4",
                "BRANCH_STRUCTURE_COUNT_CARD", "N STRUC", 1, 1, "BRANCH_STRUCTURE_COUNT", "4 must lie between 0 and 3"},
        GroupRefusal{"negativestructurecount", "twowaterbodies", "BR2            0", "BR2           -1",
                "BRANCH_STRUCTURE_COUNT_CARD", "N STRUC", 2, 1, "BRANCH_STRUCTURE_COUNT",
                "-1 must lie between 0 and 2"},
        GroupRefusal{"structurewithoutroom", "nodevices", "BR1            0", "BR1            1",
                "BRANCH_STRUCTURE_COUNT_CARD", "N STRUC", 1, 1, "BRANCH_STRUCTURE_COUNT",
                "1 must lie between 0 and 0"},
        GroupRefusal{"pipefromboundary", "devices", kPipe,
                "PIPE1         10      15    42.0    41.5     1.2   250.0   0.013     0.5     LAT", "PIPE_CARD", "PIPES",
                1, 1, "PIPE_UP_SEGMENT", "10 is not a segment of any branch"},
        GroupRefusal{"pipetopastgrid", "devices", kPipe,
                "PIPE1          4      20    42.0    41.5     1.2   250.0   0.013     0.5     LAT", "PIPE_CARD", "PIPES",
                1, 2, "PIPE_DN_SEGMENT", "20 is neither 0 (out of the model) nor a segment of any branch"},
        GroupRefusal{"spillwayfromnowhere", "devices", kSpill,
                "SP1            0       0    55.0     3.1     1.5     2.2    0.75    DOWN", "SPILLWAY_CARD", "SPILLWAY",
                1, 1, "SPILLWAY_UP_SEGMENT", "0 is not a segment of any branch"},
        GroupRefusal{"spillwaytoboundary", "devices", kSpill,
                "SP1            9       1    55.0     3.1     1.5     2.2    0.75    DOWN", "SPILLWAY_CARD", "SPILLWAY",
                1, 2, "SPILLWAY_DN_SEGMENT", "1 is neither 0 (out of the model) nor a segment of any branch"},
        GroupRefusal{"gatefrombeyond", "devices", kGate,
                "GT1           25       8    38.0    0.62     0.5     1.0    0.58    0.45     0.9     LAT", "GATE_CARD",
                "GATES", 1, 1, "GATE_UP_SEGMENT", "25 is not a segment of any branch"},
        GroupRefusal{"gatetonegative", "devices", kGate,
                "GT1           16      -8    38.0    0.62     0.5     1.0    0.58    0.45     0.9     LAT", "GATE_CARD",
                "GATES", 1, 2, "GATE_DN_SEGMENT", "-8 is neither 0 (out of the model) nor a segment of any branch"},
        GroupRefusal{"pumpfromboundary", "devices", kPump,
                "PU1           11      17    39.5   150.0   170.0    44.0    41.0     6.5     LAT", "PUMP_CARD",
                "PUMPS 1", 1, 1, "PUMP_UP_SEGMENT", "11 is not a segment of any branch"},
        GroupRefusal{"pumptoboundary", "devices", kPump,
                "PU1            3      20    39.5   150.0   170.0    44.0    41.0     6.5     LAT", "PUMP_CARD",
                "PUMPS 1", 1, 2, "PUMP_DN_SEGMENT", "20 is neither 0 (out of the model) nor a segment of any branch"},
        GroupRefusal{"pipewithoutlength", "devices", kPipe,
                "PIPE1          4      15    42.0    41.5     1.2     0.0   0.013     0.5     LAT", "PIPE_CARD", "PIPES",
                1, 6, "PIPE_LENGTH", "0 must be greater than 0"},
        GroupRefusal{"pipeofnegativelength", "devices", kPipe,
                "PIPE1          4      15    42.0    41.5     1.2   -12.5   0.013     0.5     LAT", "PIPE_CARD", "PIPES",
                1, 6, "PIPE_LENGTH", "-12.5 must be greater than 0"},
        // The deficit-ratio gas equation (any number but 1 and 2) needs its
        // three coefficients at 0 or more and a fall height of at most 1/0.11 m.
        GroupRefusal{"spillwayfalltoohigh", "devices", kSpillGas, "SP1           ON       3    1.05    0.35     9.5",
                "SPILLWAY_GAS_CARD", "SPILL GA", 1, 5, "SPILLWAY_GAS_COEFFICIENT_C",
                "9.5 must lie between 0 and 9.0909 m (1/0.11) for the deficit-ratio gas equation"},
        GroupRefusal{"spillwaynegativewater", "devices", kSpillGas, "SP1           ON       0   -1.05    0.35    0.12",
                "SPILLWAY_GAS_CARD", "SPILL GA", 1, 3, "SPILLWAY_GAS_COEFFICIENT_A",
                "-1.05 must be 0 or more for the deficit-ratio gas equation"},
        GroupRefusal{"gatenegativestructure", "devices", kGateGas, "GT1           ON       3     0.8   -0.25    0.05",
                "GATE_GAS_CARD", "GATE GAS", 1, 4, "GATE_GAS_COEFFICIENT_B",
                "-0.25 must be 0 or more for the deficit-ratio gas equation"},
        GroupRefusal{"gatenegativefall", "devices", kGateGas, "GT1           ON       4     0.8    0.25    -0.1",
                "GATE_GAS_CARD", "GATE GAS", 1, 5, "GATE_GAS_COEFFICIENT_C",
                "-0.1 must lie between 0 and 9.0909 m (1/0.11) for the deficit-ratio gas equation"}),
    [](const auto& p) { return std::string(p.param.tag); });

}  // namespace
