// The internal-barrier, withdrawal and tributary lists, the distributed
// tributary switches and the layer-range card of the four fixture models, and
// the checks of the segments and of the layer range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/card_groups.hpp"

namespace {

using kvtest::FieldCase;
using kvtest::GroupRead;
using kvtest::GroupRefusal;

// Switches are compared as whole eight-character fields, leading blanks included, so a bare "ON"
// would not equal this text.
const std::string kOn = "      ON";
const std::string kOff = "     OFF";

// The rows of all four models stand in one list, told apart by the model name in front. Whole
// numbers carry an L, reals a decimal point, and texts are std::string, so a new row should keep
// the form of its kind. Some rows look one past a count: devices has two tributaries, so
// TRIBUTARY_SEGMENT(3) and TRIBUTARY_BOTTOM_ELEVATION(3) must read 0.
const std::vector<FieldCase> kFields = {
    // reservoir: no barrier, withdrawal or tributary (each list one empty line).
    KV_FIELD("reservoir", DISTRIBUTED_TRIBUTARY_SWITCH(1), kOff),
    KV_FIELD("reservoir", UNIFORM_OUTFLOW_BRANCH, 0L),
    KV_FIELD("reservoir", UNIFORM_OUTFLOW_TOP_LAYER, 2L),
    KV_FIELD("reservoir", UNIFORM_OUTFLOW_BOTTOM_LAYER, 9L),
    KV_FIELD("reservoir", FIXED_INFLOW_BRANCH, 0L),
    KV_FIELD("reservoir", FIXED_INFLOW_TOP_LAYER, 3L),
    KV_FIELD("reservoir", FIXED_INFLOW_BOTTOM_LAYER, 8L),

    // nodevices: the layer-range line holds only its label; every field reads 0.
    KV_FIELD("nodevices", DISTRIBUTED_TRIBUTARY_SWITCH(1), kOn),
    KV_FIELD("nodevices", UNIFORM_OUTFLOW_BRANCH, 0L),
    KV_FIELD("nodevices", UNIFORM_OUTFLOW_BOTTOM_LAYER, 0L),
    KV_FIELD("nodevices", FIXED_INFLOW_BOTTOM_LAYER, 0L),

    // devices: one barrier, two withdrawals, two tributaries, two branches.
    KV_FIELD("devices", INTERNAL_BARRIER_SEGMENT(1), 6L),
    KV_FIELD("devices", INTERNAL_BARRIER_TOP_LAYER(1), 2L),
    KV_FIELD("devices", INTERNAL_BARRIER_BOTTOM_LAYER(1), 5L),
    KV_FIELD("devices", WITHDRAWAL_INTERPOLATE_SWITCH(1), kOn),
    KV_FIELD("devices", WITHDRAWAL_INTERPOLATE_SWITCH(2), kOff),
    KV_FIELD("devices", IWD(1), 5L),
    KV_FIELD("devices", IWD(2), 8L),
    KV_FIELD("devices", IWD(3), 0L),  // the first device entry, filled every step
    KV_FIELD("devices", WITHDRAWAL_ELEVATION(1), 44.5),
    KV_FIELD("devices", WITHDRAWAL_ELEVATION(2), 39.75),
    KV_FIELD("devices", WITHDRAWAL_TOP_LAYER_LIMIT(1), 2L),
    KV_FIELD("devices", WITHDRAWAL_TOP_LAYER_LIMIT(2), 3L),
    KV_FIELD("devices", WITHDRAWAL_BOTTOM_LAYER_LIMIT(1), 9L),
    KV_FIELD("devices", WITHDRAWAL_BOTTOM_LAYER_LIMIT(2), 11L),
    KV_FIELD("devices", TRIBUTARY_PLACEMENT(1), std::string(" DENSITY")),
    KV_FIELD("devices", TRIBUTARY_PLACEMENT(2), std::string(" SPECIFY")),
    KV_FIELD("devices", TRIBUTARY_INTERPOLATE_SWITCH(1), kOff),
    KV_FIELD("devices", TRIBUTARY_INTERPOLATE_SWITCH(2), kOn),
    KV_FIELD("devices", TRIBUTARY_SEGMENT(1), 3L),
    KV_FIELD("devices", TRIBUTARY_SEGMENT(2), 13L),
    KV_FIELD("devices", TRIBUTARY_SEGMENT(3), 0L),
    KV_FIELD("devices", TRIBUTARY_TOP_ELEVATION(1), 50.0),
    KV_FIELD("devices", TRIBUTARY_TOP_ELEVATION(2), 47.0),
    KV_FIELD("devices", TRIBUTARY_BOTTOM_ELEVATION(1), 45.0),
    KV_FIELD("devices", TRIBUTARY_BOTTOM_ELEVATION(2), 42.5),
    KV_FIELD("devices", TRIBUTARY_BOTTOM_ELEVATION(3), 0.0),
    KV_FIELD("devices", DISTRIBUTED_TRIBUTARY_SWITCH(1), kOn),
    KV_FIELD("devices", DISTRIBUTED_TRIBUTARY_SWITCH(2), kOff),
    KV_FIELD("devices", UNIFORM_OUTFLOW_BRANCH, 1L),
    KV_FIELD("devices", UNIFORM_OUTFLOW_TOP_LAYER, 2L),
    KV_FIELD("devices", UNIFORM_OUTFLOW_BOTTOM_LAYER, 11L),
    KV_FIELD("devices", FIXED_INFLOW_BRANCH, 2L),
    KV_FIELD("devices", FIXED_INFLOW_TOP_LAYER, 3L),
    KV_FIELD("devices", FIXED_INFLOW_BOTTOM_LAYER, 10L),

    // twowaterbodies: one withdrawal and one tributary, three branches.
    KV_FIELD("twowaterbodies", WITHDRAWAL_INTERPOLATE_SWITCH(1), kOn),
    KV_FIELD("twowaterbodies", IWD(1), 20L),
    KV_FIELD("twowaterbodies", WITHDRAWAL_ELEVATION(1), 85.0),
    KV_FIELD("twowaterbodies", WITHDRAWAL_TOP_LAYER_LIMIT(1), 2L),
    KV_FIELD("twowaterbodies", WITHDRAWAL_BOTTOM_LAYER_LIMIT(1), 7L),
    KV_FIELD("twowaterbodies", TRIBUTARY_PLACEMENT(1), std::string(" SPECIFY")),
    KV_FIELD("twowaterbodies", TRIBUTARY_INTERPOLATE_SWITCH(1), kOn),
    KV_FIELD("twowaterbodies", TRIBUTARY_SEGMENT(1), 13L),
    KV_FIELD("twowaterbodies", TRIBUTARY_TOP_ELEVATION(1), 118.0),
    KV_FIELD("twowaterbodies", TRIBUTARY_BOTTOM_ELEVATION(1), 112.5),
    KV_FIELD("twowaterbodies", DISTRIBUTED_TRIBUTARY_SWITCH(1), kOff),
    KV_FIELD("twowaterbodies", DISTRIBUTED_TRIBUTARY_SWITCH(2), kOn),
    KV_FIELD("twowaterbodies", DISTRIBUTED_TRIBUTARY_SWITCH(3), kOff),
    KV_FIELD("twowaterbodies", UNIFORM_OUTFLOW_BRANCH, 3L),
    KV_FIELD("twowaterbodies", UNIFORM_OUTFLOW_TOP_LAYER, 2L),
    KV_FIELD("twowaterbodies", UNIFORM_OUTFLOW_BOTTOM_LAYER, 8L),
    KV_FIELD("twowaterbodies", FIXED_INFLOW_BRANCH, 1L),
    KV_FIELD("twowaterbodies", FIXED_INFLOW_TOP_LAYER, 2L),
    KV_FIELD("twowaterbodies", FIXED_INFLOW_BOTTOM_LAYER, 9L),
};

// The parameter is only a model name; the expected values come from kFields. The plain TEST cases
// below can use the same suite name, because gtest registers the parameterised ones as
// Fixtures/PointCards.
class PointCards : public ::testing::TestWithParam<std::string> {};

TEST_P(PointCards, EveryCardReadsItsFieldsAndOnlyItsLines) {
  // The 3 counts card groups from the front of the file, and the point cards are the third. The
  // structure cards are in the second, so they are read first, and a wrong line count there shows
  // up here too.
  kvtest::expect_groups_read(GetParam(), 3, kFields);
}

// The literals become std::string, the suite's parameter type, so the parameter can be returned as
// the test name unchanged.
INSTANTIATE_TEST_SUITE_P(Fixtures, PointCards,
                         ::testing::Values("reservoir", "nodevices", "devices", "twowaterbodies"),
                         [](const auto& p) { return p.param; });

// The devices model with twelve lateral withdrawals: each withdrawal list
// takes nine values, then three on a second line behind its own label.
std::string twelve_withdrawals() {
  std::string text = kvtest::head_and_groups("devices", 3);
  // The fourth number on this line is the count of withdrawals, here raised from 2 to 12 with one
  // blank fewer to keep the columns. It has to change together with the lists below, because the
  // count decides how many values, and so how many lines, each list takes.
  text = kvtest::replace_line(text,
                              "               2       3       1       2       1       1       1       1",
                              "               2       3       1      12       1       1       1       1");
  // Each new text holds two lines, and the second starts with eight blanks for its label. The
  // segments run from 2 to 9 and then go on at 12, because 10 and 11 belong to no branch in this
  // model and would be refused.
  const std::pair<const char*, const char*> lists[] = {
      {"              ON     OFF",
       "              ON     OFF      ON     OFF      ON     OFF      ON     OFF      ON\n"
       "             OFF      ON     OFF"},
      {"               5       8",
       "               2       3       4       5       6       7       8       9      12\n"
       "              13      14      19"},
      {"            44.5   39.75",
       "            44.5    44.0    43.5    43.0    42.5    42.0    41.5    41.0    40.5\n"
       "            40.0    39.5   39.25"},
      {"               2       3",
       "               2       3       2       3       2       3       2       3       2\n"
       "               4       5       6"},
      {"               9      11",
       "               9      11       9      11       9      11       9      11       9\n"
       "              10      12       8"},
  };
  // These lines are bare values without a label, so the same text could stand in another list;
  // "WD" ties the replacement to the withdrawal cards.
  for (const auto& [from, to] : lists) text = kvtest::replace_line(text, from, to, "WD");
  return text;
}

// The entries checked lie around the line break: 9 is the last on the first line, 10 the first on
// the second, and 12 the last of all.
TEST(PointCards, TwelveWithdrawalsTakeTwoLinesPerList) {
  const std::string text = twelve_withdrawals();
  GroupRead read(text, 3);
  // ASSERT, because a read that stopped early leaves later lists unread, and the comparisons below
  // would only add noise.
  ASSERT_FALSE(read.stopped);
  const kv::ModelState& s = read.state();
  EXPECT_EQ(s.WITHDRAWAL_INTERPOLATE_SWITCH(9), "      ON");
  EXPECT_EQ(s.WITHDRAWAL_INTERPOLATE_SWITCH(10), "     OFF");
  EXPECT_EQ(s.WITHDRAWAL_INTERPOLATE_SWITCH(11), "      ON");
  // Segments 2 to 9 fill entries 1 to 8, so entry 9 is 12, and the second line gives 13, 14 and 19
  // to entries 10 to 12.
  EXPECT_EQ(s.IWD(9), 12);
  EXPECT_EQ(s.IWD(10), 13);
  EXPECT_EQ(s.IWD(12), 19);
  EXPECT_DOUBLE_EQ(s.WITHDRAWAL_ELEVATION(10), 40.0);
  EXPECT_DOUBLE_EQ(s.WITHDRAWAL_ELEVATION(12), 39.25);
  EXPECT_EQ(s.WITHDRAWAL_TOP_LAYER_LIMIT(11), 5);
  EXPECT_EQ(s.WITHDRAWAL_BOTTOM_LAYER_LIMIT(12), 8);
  // The tributaries after them read as before.
  EXPECT_EQ(s.TRIBUTARY_SEGMENT(2), 13);
  // The text ends with the third group, so the line reached after it must be the last one. Any
  // list that took one line or three in place of two would break this.
  EXPECT_EQ(read.lines_after.back(), kvtest::line_count(text));
}

TEST(PointCards, AWithdrawalOnTheSecondLineIsRefusedByItsPlaceInTheList) {
  std::string text = twelve_withdrawals();
  // 20 is within the 20 segments of this model but in no branch, so a plain range check would let
  // it through.
  text = kvtest::replace_line(text, "              13      14      19", "              13      20      19");
  // One line before the heading: a card begins with the blank line above its heading, and the
  // record counts from there.
  const long from = kvtest::line_starting(text, "WD SEG") - 1;
  // The item is the place in the list and the field the place on the line: entry 11 is the second
  // value after the nine of the first line, hence 11 and 2.
  kvtest::expect_refused("withdrawal11", text,
                         kvtest::record("WITHDRAWAL_SEGMENT_CARD", 11, from, 2, "IWD",
                                        "20 is not a segment of any branch"));
}


// A row holds the case name, the model, the original line and its replacement, then the card, the
// start of its heading, the item, the field, the field's name and the message. Item 0 is used for
// the layer-range card, which is a single line and no list.
class PointRefusals : public ::testing::TestWithParam<GroupRefusal> {};

TEST_P(PointRefusals, StopThroughTheErrorFileAndWriteNothingElse) {
  kvtest::expect_group_refusal(GetParam());
}

// A segment must belong to a branch, which is stricter than lying in the grid: 1 and 10 are
// refused in devices, and 24 in twowaterbodies, although that model has 24 segments. On the
// layer-range card fields 1 to 3 are the outflow's branch, top and bottom, and 4 to 6 the
// inflow's. A branch number may be 0, as in reservoir, and goes up to the branch count, so 3 fails
// with two branches. Layer 13 fails because devices ends at layer 12.
INSTANTIATE_TEST_SUITE_P(
    Checks, PointRefusals,
    ::testing::Values(
        GroupRefusal{"withdrawalatboundary", "devices", "               5       8", "               1       8",
                "WITHDRAWAL_SEGMENT_CARD", "WD SEG", 1, 1, "IWD", "1 is not a segment of any branch"},
        GroupRefusal{"withdrawalbetweenbranches", "devices", "               5       8", "               5      10",
                "WITHDRAWAL_SEGMENT_CARD", "WD SEG", 2, 2, "IWD", "10 is not a segment of any branch"},
        GroupRefusal{"tributarypastgrid", "twowaterbodies", "              13", "              24", "TRIBUTARY_SEGMENT_CARD",
                "TRIB SEG", 1, 1, "TRIBUTARY_SEGMENT", "24 is not a segment of any branch"},
        GroupRefusal{"returnbelowgrid", "devices", "               1       2      11       2       3      10",
                "               1       2      13       2       3      10", "LAYER_RANGE_CARD", "LAYER RA", 0, 3,
                "UNIFORM_OUTFLOW_BOTTOM_LAYER", "13 lies below the last layer 12"},
        GroupRefusal{"fixedinflowbeyond", "devices", "               1       2      11       2       3      10",
                "               1       2      11       3       3      10", "LAYER_RANGE_CARD", "LAYER RA", 0, 4,
                "FIXED_INFLOW_BRANCH", "3 must lie between 0 and 2"},
        GroupRefusal{"fixedinflownegative", "reservoir", "               0       2       9       0       3       8",
                "               0       2       9      -1       3       8", "LAYER_RANGE_CARD", "LAYER RA", 0, 4,
                "FIXED_INFLOW_BRANCH", "-1 must lie between 0 and 1"}),
    [](const auto& p) { return std::string(p.param.tag); });

}  // namespace
