// Output-control cards: every card's fields as the fixture models write them,
// the lines each list takes (nine values to a line, one line for an empty
// list, one read per waterbody), and the counts and segment numbers the
// program refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/late_cards_support.hpp"

namespace {

using kvtest::ModelFields;
using kvtest::OFF;
using kvtest::ON;

// The values as the fixture pieces write them. Entries after a list's count
// read 0: the lists are cleared before the cards.
const ModelFields kModels[] = {
    {"reservoir",
     {
         KV_TXT(PRINTER_TYPE, "      II"),
         KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(1, 1), ON), KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(2, 1), ON),
         KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(3, 1), OFF), KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(4, 1), ON),
         KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(9, 1), ON), KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(14, 1), OFF),
         KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(15, 1), ON),
         // Snapshot: two dates, ten segments on two lines (nine and one).
         KV_TXT(SNAPSHOT_SWITCH(1), ON), KV_NUM(SNAPSHOT_DATE_COUNT(1), 2), KV_NUM(SNAPSHOT_SEGMENT_COUNT(1), 10),
         KV_NUM(SNAPSHOT_DATES(1, 1), 1.5), KV_NUM(SNAPSHOT_DATES(2, 1), 30.0), KV_NUM(SNAPSHOT_DATES(3, 1), 0.0),
         KV_NUM(SNAPSHOT_FREQUENCY(1, 1), 0.5), KV_NUM(SNAPSHOT_FREQUENCY(2, 1), 1.0),
         KV_NUM(SNAPSHOT_SEGMENTS(1, 1), 2), KV_NUM(SNAPSHOT_SEGMENTS(9, 1), 10),
         KV_NUM(SNAPSHOT_SEGMENTS(10, 1), 11), KV_NUM(SNAPSHOT_SEGMENTS(11, 1), 0),
         KV_TXT(SCREEN_SWITCH(1), ON), KV_NUM(SCREEN_DATE_COUNT(1), 1), KV_NUM(SCREEN_OUTPUT_DATES(1, 1), 1.0),
         KV_NUM(SCREEN_OUTPUT_FREQUENCY(1, 1), 0.25),
         KV_TXT(PROFILE_SWITCH(1), ON), KV_NUM(PROFILE_DATE_COUNT(1), 3), KV_NUM(PROFILE_SEGMENT_COUNT(1), 3),
         KV_NUM(PROFILE_DATES(1, 1), 1.0), KV_NUM(PROFILE_DATES(2, 1), 60.0), KV_NUM(PROFILE_DATES(3, 1), 120.0),
         KV_NUM(PROFILE_FREQUENCY(1, 1), 7.0), KV_NUM(PROFILE_FREQUENCY(3, 1), 30.0),
         KV_NUM(PROFILE_SEGMENTS(1, 1), 3), KV_NUM(PROFILE_SEGMENTS(2, 1), 7), KV_NUM(PROFILE_SEGMENTS(3, 1), 11),
         KV_TXT(SPREADSHEET_SWITCH(1), OFF), KV_NUM(SPREADSHEET_DATE_COUNT(1), 0),
         KV_NUM(SPREADSHEET_SEGMENT_COUNT(1), 0), KV_NUM(SPREADSHEET_DATES(1, 1), 0.0),
         KV_TXT(VECTOR_SWITCH(1), OFF), KV_NUM(VECTOR_DATE_COUNT(1), 0),
         KV_TXT(CONTOUR_SWITCH(1), ON), KV_NUM(CONTOUR_DATE_COUNT(1), 1), KV_NUM(CONTOUR_DATES(1, 1), 10.0),
         KV_NUM(CONTOUR_FREQUENCY(1, 1), 5.0),
         // Grid: ten dates, the whole extent, on two lines.
         KV_TXT(GRID_TEXT_SWITCH(1), "   ASCII"), KV_NUM(GRID_TEXT_DATE_COUNT(1), 10),
         KV_NUM(GRID_TEXT_DATES(1, 1), 1.0), KV_NUM(GRID_TEXT_DATES(9, 1), 81.0),
         KV_NUM(GRID_TEXT_DATES(10, 1), 91.0), KV_NUM(GRID_TEXT_FREQUENCY(9, 1), 9.0),
         KV_NUM(GRID_TEXT_FREQUENCY(10, 1), 10.0),
         KV_TXT(TIME_SERIES_SWITCH, ON), KV_NUM(TIME_SERIES_DATE_COUNT, 1), KV_NUM(TIME_SERIES_SEGMENT_COUNT, 3),
         KV_NUM(TIME_SERIES_DATES(1), 1.0), KV_NUM(TIME_SERIES_FREQUENCY(1), 0.125),
         KV_NUM(TIME_SERIES_SEGMENT(1), 4), KV_NUM(TIME_SERIES_SEGMENT(2), 8), KV_NUM(TIME_SERIES_SEGMENT(3), 11),
         KV_NUM(TIME_SERIES_POINT_VALUE(1), 0.0), KV_NUM(TIME_SERIES_POINT_VALUE(2), 2.5),
         KV_NUM(TIME_SERIES_POINT_VALUE(3), 6.0),
         KV_TXT(WITHDRAWAL_OUTPUT_SWITCH, ON), KV_NUM(WITHDRAWAL_OUTPUT_DATE_COUNT, 1),
         KV_NUM(WITHDRAWAL_OUTPUT_SEGMENT_COUNT, 1), KV_NUM(WITHDRAWAL_OUTPUT_DATES(1), 2.0),
         KV_NUM(WITHDRAWAL_OUTPUT_FREQUENCY(1), 1.0), KV_NUM(WITHDRAWAL_OUTPUT_SEGMENT(1), 10),
         KV_TXT(RESTART_OUTPUT_SWITCH, OFF), KV_NUM(RESTART_DATE_COUNT, 0), KV_TXT(RESTART_INPUT_SWITCH, OFF),
         KV_NUM(RESTART_DATES(1), 0.0),
     }},
    {"nodevices",
     {
         // A label-only line: blank texts.
         KV_TXT(PRINTER_TYPE, ""), KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(1, 1), ON),
         KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(2, 1), ""), KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(15, 1), ""),
         KV_TXT(SNAPSHOT_SWITCH(1), ON), KV_NUM(SNAPSHOT_DATE_COUNT(1), 3), KV_NUM(SNAPSHOT_SEGMENT_COUNT(1), 6),
         KV_NUM(SNAPSHOT_DATES(3, 1), 3.0), KV_NUM(SNAPSHOT_FREQUENCY(2, 1), 0.25),
         KV_NUM(SNAPSHOT_SEGMENTS(1, 1), 2), KV_NUM(SNAPSHOT_SEGMENTS(6, 1), 7),
         KV_TXT(SCREEN_SWITCH(1), ON), KV_NUM(SCREEN_OUTPUT_DATES(1, 1), 1.0),
         KV_NUM(SCREEN_OUTPUT_FREQUENCY(1, 1), 1.0),
         KV_TXT(PROFILE_SWITCH(1), OFF), KV_NUM(PROFILE_DATE_COUNT(1), 0), KV_NUM(PROFILE_SEGMENT_COUNT(1), 0),
         KV_TXT(SPREADSHEET_SWITCH(1), ON), KV_NUM(SPREADSHEET_DATE_COUNT(1), 1),
         KV_NUM(SPREADSHEET_SEGMENT_COUNT(1), 2), KV_NUM(SPREADSHEET_DATES(1, 1), 1.0),
         KV_NUM(SPREADSHEET_FREQUENCY(1, 1), 0.5), KV_NUM(SPREADSHEET_SEGMENTS(1, 1), 3),
         KV_NUM(SPREADSHEET_SEGMENTS(2, 1), 6),
         KV_TXT(VECTOR_SWITCH(1), OFF), KV_TXT(CONTOUR_SWITCH(1), OFF),
         KV_TXT(GRID_TEXT_SWITCH(1), "  BINARY"), KV_NUM(GRID_TEXT_DATE_COUNT(1), 0),
         KV_TXT(TIME_SERIES_SWITCH, OFF), KV_NUM(TIME_SERIES_DATE_COUNT, 0), KV_NUM(TIME_SERIES_SEGMENT_COUNT, 0),
         KV_TXT(WITHDRAWAL_OUTPUT_SWITCH, OFF), KV_NUM(WITHDRAWAL_OUTPUT_SEGMENT_COUNT, 0),
         // Kept as read: "ON" flush left is not the switch "      ON".
         KV_TXT(RESTART_OUTPUT_SWITCH, OFF), KV_TXT(RESTART_INPUT_SWITCH, "ON      "),
     }},
    {"devices",
     {
         KV_TXT(PRINTER_TYPE, "     III"), KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(5, 1), ON),
         KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(6, 1), OFF), KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(7, 1), OFF),
         KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(8, 1), ON),
         // Twelve dates (nine and three on two lines), sixteen segments.
         KV_TXT(SNAPSHOT_SWITCH(1), ON), KV_NUM(SNAPSHOT_DATE_COUNT(1), 12), KV_NUM(SNAPSHOT_SEGMENT_COUNT(1), 16),
         KV_NUM(SNAPSHOT_DATES(1, 1), 1.0), KV_NUM(SNAPSHOT_DATES(9, 1), 120.0),
         KV_NUM(SNAPSHOT_DATES(10, 1), 150.0), KV_NUM(SNAPSHOT_DATES(12, 1), 240.0),
         KV_NUM(SNAPSHOT_FREQUENCY(1, 1), 0.5), KV_NUM(SNAPSHOT_FREQUENCY(10, 1), 5.0),
         KV_NUM(SNAPSHOT_FREQUENCY(12, 1), 6.0), KV_NUM(SNAPSHOT_SEGMENTS(8, 1), 9),
         KV_NUM(SNAPSHOT_SEGMENTS(9, 1), 12), KV_NUM(SNAPSHOT_SEGMENTS(10, 1), 13),
         KV_NUM(SNAPSHOT_SEGMENTS(16, 1), 19), KV_NUM(SNAPSHOT_SEGMENTS(17, 1), 0),
         // Nine dates: exactly one line.
         KV_TXT(SCREEN_SWITCH(1), ON), KV_NUM(SCREEN_DATE_COUNT(1), 9), KV_NUM(SCREEN_OUTPUT_DATES(1, 1), 10.0),
         KV_NUM(SCREEN_OUTPUT_DATES(9, 1), 90.0), KV_NUM(SCREEN_OUTPUT_DATES(10, 1), 0.0),
         KV_NUM(SCREEN_OUTPUT_FREQUENCY(9, 1), 1.125),
         // No dates and no segments: one label-only line for each list.
         KV_TXT(PROFILE_SWITCH(1), OFF), KV_NUM(PROFILE_DATE_COUNT(1), 0), KV_NUM(PROFILE_SEGMENT_COUNT(1), 0),
         KV_NUM(PROFILE_DATES(1, 1), 0.0), KV_NUM(PROFILE_SEGMENTS(1, 1), 0),
         KV_TXT(SPREADSHEET_SWITCH(1), ON), KV_NUM(SPREADSHEET_DATE_COUNT(1), 10),
         KV_NUM(SPREADSHEET_SEGMENT_COUNT(1), 4), KV_NUM(SPREADSHEET_DATES(1, 1), 100.0),
         KV_NUM(SPREADSHEET_DATES(10, 1), 109.0), KV_NUM(SPREADSHEET_DATES(11, 1), 0.0),
         KV_NUM(SPREADSHEET_FREQUENCY(10, 1), 2.5), KV_NUM(SPREADSHEET_SEGMENTS(1, 1), 3),
         KV_NUM(SPREADSHEET_SEGMENTS(4, 1), 18),
         KV_TXT(VECTOR_SWITCH(1), ON), KV_NUM(VECTOR_DATE_COUNT(1), 3), KV_NUM(PLOT_DATES(3, 1), 3.0),
         KV_NUM(PLOT_FREQUENCY(2, 1), 0.75),
         KV_TXT(CONTOUR_SWITCH(1), ON), KV_NUM(CONTOUR_DATE_COUNT(1), 2), KV_NUM(CONTOUR_DATES(2, 1), 45.0),
         KV_NUM(CONTOUR_FREQUENCY(1, 1), 3.0),
         KV_TXT(GRID_TEXT_SWITCH(1), "  BINARY"), KV_NUM(GRID_TEXT_DATE_COUNT(1), 1),
         KV_NUM(GRID_TEXT_DATES(1, 1), 7.0), KV_NUM(GRID_TEXT_FREQUENCY(1, 1), 7.5),
         KV_TXT(TIME_SERIES_SWITCH, ON), KV_NUM(TIME_SERIES_DATE_COUNT, 12), KV_NUM(TIME_SERIES_SEGMENT_COUNT, 10),
         KV_NUM(TIME_SERIES_DATES(1), 1.5), KV_NUM(TIME_SERIES_DATES(12), 12.5),
         KV_NUM(TIME_SERIES_FREQUENCY(12), 1.5), KV_NUM(TIME_SERIES_SEGMENT(9), 12),
         KV_NUM(TIME_SERIES_SEGMENT(10), 19), KV_NUM(TIME_SERIES_SEGMENT(11), 0),
         KV_NUM(TIME_SERIES_POINT_VALUE(1), 0.5), KV_NUM(TIME_SERIES_POINT_VALUE(10), 5.0),
         KV_TXT(WITHDRAWAL_OUTPUT_SWITCH, ON), KV_NUM(WITHDRAWAL_OUTPUT_DATE_COUNT, 2),
         KV_NUM(WITHDRAWAL_OUTPUT_SEGMENT_COUNT, 3), KV_NUM(WITHDRAWAL_OUTPUT_DATES(2), 100.0),
         KV_NUM(WITHDRAWAL_OUTPUT_FREQUENCY(1), 0.5), KV_NUM(WITHDRAWAL_OUTPUT_FREQUENCY(2), 2.0),
         KV_NUM(WITHDRAWAL_OUTPUT_SEGMENT(1), 9), KV_NUM(WITHDRAWAL_OUTPUT_SEGMENT(2), 19),
         KV_NUM(WITHDRAWAL_OUTPUT_SEGMENT(3), 5),
         KV_TXT(RESTART_OUTPUT_SWITCH, ON), KV_NUM(RESTART_DATE_COUNT, 2), KV_TXT(RESTART_INPUT_SWITCH, OFF),
         KV_NUM(RESTART_DATES(1), 50.0), KV_NUM(RESTART_DATES(2), 150.0), KV_NUM(RESTART_FREQUENCY(1), 25.0),
         KV_NUM(RESTART_FREQUENCY(2), 100.0), KV_NUM(RESTART_DATES(3), 0.0),
     }},
    {"twowaterbodies",
     {
         KV_TXT(PRINTER_TYPE, "      IV"),
         KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(1, 1), ON), KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(1, 2), OFF),
         KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(2, 1), OFF), KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(3, 2), ON),
         KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(6, 1), OFF), KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(6, 2), ON),
         KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(15, 1), ON), KV_TXT(HYDRO_FIELD_OUTPUT_SWITCH(15, 2), ON),
         // Date counts 2 and 0: one line with two values, then a label-only line.
         KV_TXT(SNAPSHOT_SWITCH(1), ON), KV_TXT(SNAPSHOT_SWITCH(2), ON), KV_NUM(SNAPSHOT_DATE_COUNT(1), 2),
         KV_NUM(SNAPSHOT_DATE_COUNT(2), 0), KV_NUM(SNAPSHOT_SEGMENT_COUNT(1), 3),
         KV_NUM(SNAPSHOT_SEGMENT_COUNT(2), 2), KV_NUM(SNAPSHOT_DATES(1, 1), 1.0), KV_NUM(SNAPSHOT_DATES(2, 1), 2.0),
         KV_NUM(SNAPSHOT_DATES(1, 2), 0.0), KV_NUM(SNAPSHOT_FREQUENCY(2, 1), 1.0),
         KV_NUM(SNAPSHOT_SEGMENTS(3, 1), 9), KV_NUM(SNAPSHOT_SEGMENTS(1, 2), 18), KV_NUM(SNAPSHOT_SEGMENTS(2, 2), 22),
         KV_TXT(SCREEN_SWITCH(2), OFF), KV_NUM(SCREEN_DATE_COUNT(1), 1), KV_NUM(SCREEN_DATE_COUNT(2), 0),
         KV_NUM(SCREEN_OUTPUT_FREQUENCY(1, 1), 0.5),
         KV_TXT(PROFILE_SWITCH(1), OFF), KV_TXT(PROFILE_SWITCH(2), ON), KV_NUM(PROFILE_DATE_COUNT(2), 5),
         KV_NUM(PROFILE_SEGMENT_COUNT(2), 1), KV_NUM(PROFILE_DATES(5, 2), 5.0), KV_NUM(PROFILE_DATES(1, 1), 0.0),
         KV_NUM(PROFILE_FREQUENCY(5, 2), 5.5), KV_NUM(PROFILE_SEGMENTS(1, 2), 20),
         KV_NUM(SPREADSHEET_DATES(1, 1), 3.0), KV_NUM(SPREADSHEET_DATES(1, 2), 4.0),
         KV_NUM(SPREADSHEET_FREQUENCY(1, 2), 0.75), KV_NUM(SPREADSHEET_SEGMENTS(2, 1), 13),
         KV_NUM(SPREADSHEET_SEGMENTS(1, 2), 21), KV_NUM(SPREADSHEET_SEGMENT_COUNT(2), 1),
         KV_TXT(VECTOR_SWITCH(2), OFF), KV_NUM(VECTOR_DATE_COUNT(2), 0),
         KV_TXT(CONTOUR_SWITCH(1), ON), KV_NUM(CONTOUR_DATES(1, 1), 6.0), KV_NUM(CONTOUR_FREQUENCY(1, 1), 2.0),
         KV_TXT(GRID_TEXT_SWITCH(1), "   ASCII"), KV_TXT(GRID_TEXT_SWITCH(2), OFF),
         KV_NUM(GRID_TEXT_DATES(2, 1), 3.0), KV_NUM(GRID_TEXT_FREQUENCY(2, 1), 2.0),
         KV_NUM(TIME_SERIES_SEGMENT_COUNT, 2), KV_NUM(TIME_SERIES_DATES(2), 10.0),
         KV_NUM(TIME_SERIES_SEGMENT(2), 20), KV_NUM(TIME_SERIES_POINT_VALUE(2), 3.5),
         KV_TXT(WITHDRAWAL_OUTPUT_SWITCH, OFF), KV_NUM(WITHDRAWAL_OUTPUT_SEGMENT_COUNT, 2),
         KV_NUM(WITHDRAWAL_OUTPUT_SEGMENT(2), 23),
         KV_TXT(RESTART_OUTPUT_SWITCH, ON), KV_NUM(RESTART_DATE_COUNT, 1), KV_NUM(RESTART_FREQUENCY(1), 10.0),
     }},
};

// The suite adds no state of its own: each test instance gets one entry of kModels, which is a
// model's name with the fields expected once its cards are read. A further fixture model is
// covered by adding an entry there, without a new test body.
class OutputCards : public ::testing::TestWithParam<ModelFields> {};

// Two checks rest on a single read. The line total shows whether the cards together took the right
// number of lines, and the field list shows whether the values landed in the right entries. Both
// are needed: one line too many in one list and one too few in a later list would cancel out in
// the total, but the lists between them would then hold values from the wrong lines.
TEST_P(OutputCards, EveryCardReadsItsFieldsAndLines) {
  // The reference points at the parameter that gtest keeps for this test instance, so it stays
  // valid to the end of the body and nothing is copied.
  const ModelFields& m = GetParam();
  // Each model is read into a newly built Run, so a value set by one fixture cannot satisfy the
  // comparison for the next.
  auto run = std::make_unique<kv::Run>();
  // The constituent and file-name cards follow: had any output card taken a
  // line too many or too few, they would not read to the file's last line.
  const int left = kvtest::read_after_dimensions(*run, kvtest::late_cards_file(m.model), kvtest::read_late_groups);
  // EXPECT and not ASSERT: a wrong line total is reported and the field comparison below still
  // runs, and its mismatches help to find the list where the read went out of step.
  EXPECT_EQ(left, 0);
  // Subscripts run list entry first, waterbody second. For reservoir, SNAPSHOT_SEGMENTS(9,1) = 10
  // closes the first line of nine, SNAPSHOT_SEGMENTS(10,1) = 11 opens the second, and entry 11
  // lies past the count of 10 and reads 0. In twowaterbodies, SNAPSHOT_SEGMENTS(1,2) = 18 is the
  // first entry of waterbody 2. The time-series, withdrawal-output and restart lists serve the
  // whole model and take one subscript. Only fields named in kModels are compared, so a field
  // added to a card needs a row there to be covered.
  kvtest::expect_fields(run->state, m.fields);
}

// gtest builds the test name from this text and accepts only letters, digits and underscores, with
// no name used twice in the suite. A model name must therefore meet both rules: the instance for
// the first entry ends in /reservoir.
INSTANTIATE_TEST_SUITE_P(FixtureModels, OutputCards, ::testing::ValuesIn(kModels),
                         [](const auto& param_info) { return std::string(param_info.param.model); });

// A list filled before the cards keeps nothing of it beyond its count.
TEST(OutputCardsLists, EntriesBeyondTheCountReadZero) {
  // The five lists used below have counts 12, 0, 10, 3 and 2 in the devices model, so one read
  // covers a full list, an empty one and lists that end part of the way.
  auto run = std::make_unique<kv::Run>();
  // The fills stand in the callback, directly before read_late_groups on the same Run, so the old
  // values are in place when the first of these cards is read. Filled after that call, they would
  // overwrite what the cards gave. The number of lines left is ignored here, because the suite
  // above checks it for this same model.
  kvtest::read_after_dimensions(*run, kvtest::late_cards_file("devices"), [](kv::Run& r, auto& cards) {
    // A reference, not a copy: the fills have to reach the very state the cards are read into.
    kv::ModelState& s = r.state;
    // 99.0 differs from each value the checks below expect, so an entry that the read neither sets
    // nor clears shows up at once.
    s.SNAPSHOT_FREQUENCY.fill(99.0);
    // 7 is a possible segment number in this model of 20 segments, so a leftover would look like
    // real input to a range check. Only the comparison with 0 below reveals it.
    s.PROFILE_SEGMENTS.fill(7);
    // The point values belong to the time-series segments and share their count of 10, so entry 11
    // is the first that must lose the 99.0.
    s.TIME_SERIES_POINT_VALUE.fill(99.0);
    s.WITHDRAWAL_OUTPUT_SEGMENT.fill(7);
    s.RESTART_FREQUENCY.fill(99.0);
    // The clearing has to happen within this call, since the fills come after everything read
    // earlier. A list cleared only before the callback would still hold 99.0 or 7 beyond its
    // count.
    kvtest::read_late_groups(r, cards);
  });
  const kv::ModelState& s = run->state;
  // Entry 12 is the third value on the list's second line, after nine on the first. It must hold
  // the card's 6.0 in place of the 99.0, which shows that clearing does not come after reading.
  EXPECT_EQ(s.SNAPSHOT_FREQUENCY(12, 1), 6.0);  // the count is the whole extent
  // With a count of 0 even entry 1 is beyond the end: the label-only line brings no number, and
  // the 7 must still turn into 0.
  EXPECT_EQ(s.PROFILE_SEGMENTS(1, 1), 0);
  // Entries 10 and 11 lie on either side of the count of 10: the last one read keeps its card
  // value, and the next one is cleared.
  EXPECT_EQ(s.TIME_SERIES_POINT_VALUE(10), 5.0);
  EXPECT_EQ(s.TIME_SERIES_POINT_VALUE(11), 0.0);
  // The card gives three segments, 9, 19 and 5, so entry 4 is the first without a value of its
  // own.
  EXPECT_EQ(s.WITHDRAWAL_OUTPUT_SEGMENT(4), 0);
  // The card gives two frequencies, 25.0 and 100.0, so entry 3 is the first past the count.
  EXPECT_EQ(s.RESTART_FREQUENCY(3), 0.0);
}

// Each row gives a case name, a model, one of its pieces, a text found there, the text put in its
// place, and then the card and the message expected. Values sit in columns eight characters wide,
// so a replacement must keep the length of the original: in the snapshot row "       2" becomes "
// 11", with one blank fewer. A longer text would push the later fields out of their columns, and
// the test would fail for another reason than the one it names.
class OutputCardRefusals : public ::testing::TestWithParam<kvtest::Refusal> {};

// Counts are checked even where the output is off: griddatessecondwaterbody, withdrawaldates and
// timeseriespoints have a switch of OFF and still expect a refusal. On a card with one line per
// waterbody the item is the waterbody, so GRID_TEXT_OUTPUT_CARD item 2 means the line of waterbody
// 2. The time-series, withdrawal-output and restart cards have one line for the model and name no
// item.
TEST_P(OutputCardRefusals, StopTheRunThroughTheErrorFile) { kvtest::expect_refusal(GetParam()); }

// Third value of every row below: each edit of this suite falls in the output piece. A row that
// changes a text from another piece has to name that piece instead.
const char* const kOut = kvtest::kOutputPiece;

// Limits are inclusive, and all rows but withdrawalsegmentnumber go just one past them: with an
// extent of 10, counts 11 and -1 are refused. A count may be 0, a segment number may not. List
// messages name the place in two ways. In a per-waterbody list the item is the waterbody and the
// entry stands in the field name: snapshot entry 10, first on the second line, is item 1, field 1,
// SNAPSHOT_SEGMENTS(10,1). In a whole-model list the item is the entry: time-series entry 10 is
// item 10, field 1.
INSTANTIATE_TEST_SUITE_P(
    CountsAndSegments, OutputCardRefusals,
    ::testing::Values(
        // Date counts against DATE_LIST_EXTENT (10, 12 and 5 in these models).
        kvtest::Refusal{"snapshotdates", "reservoir", kOut, "Snapshot      ON       2      10",
                        "Snapshot      ON      11      10", "SNAPSHOT_OUTPUT_CARD item 1",
                        "field 2 (SNAPSHOT_DATE_COUNT): the value 11 must lie between 0 and 10"},
        kvtest::Refusal{"negativescreendates", "reservoir", kOut, "Screen        ON       1",
                        "Screen        ON      -1", "SCREEN_OUTPUT_CARD item 1",
                        "field 2 (SCREEN_DATE_COUNT): the value -1 must lie between 0 and 10"},
        kvtest::Refusal{"griddatessecondwaterbody", "twowaterbodies", kOut, "Grid         OFF       0",
                        "Grid         OFF       6", "GRID_TEXT_OUTPUT_CARD item 2",
                        "field 2 (GRID_TEXT_DATE_COUNT): the value 6 must lie between 0 and 5"},
        kvtest::Refusal{"timeseriesdates", "devices", kOut, "TSR           ON      12      10",
                        "TSR           ON      13      10", "TIME_SERIES_OUTPUT_CARD",
                        "field 2 (TIME_SERIES_DATE_COUNT): the value 13 must lie between 0 and 12"},
        kvtest::Refusal{"withdrawaldates", "twowaterbodies", kOut, "WDO          OFF       1       2",
                        "WDO          OFF       6       2", "WITHDRAWAL_OUTPUT_CARD",
                        "field 2 (WITHDRAWAL_OUTPUT_DATE_COUNT): the value 6 must lie between 0 and 5"},
        kvtest::Refusal{"restartdates", "devices", kOut, "Restart       ON       2     OFF",
                        "Restart       ON      13     OFF", "RESTART_CARD",
                        "field 2 (RESTART_DATE_COUNT): the value 13 must lie between 0 and 12"},
        // Segment counts: the per-waterbody lists hold SEGMENT_COUNT entries,
        // the time-series list SEGMENT_COUNT x LAYER_COUNT (8 x 6), and the
        // withdrawal-output list no more than its sums: DATE_LIST_EXTENT.
        kvtest::Refusal{"snapshotsegments", "reservoir", kOut, "Snapshot      ON       2      10",
                        "Snapshot      ON       2      13", "SNAPSHOT_OUTPUT_CARD item 1",
                        "field 3 (SNAPSHOT_SEGMENT_COUNT): the value 13 must lie between 0 and 12"},
        kvtest::Refusal{"spreadsheetsegments", "twowaterbodies", kOut, "Sprdsht       ON       1       1",
                        "Sprdsht       ON       1      25", "SPREADSHEET_OUTPUT_CARD item 2",
                        "field 3 (SPREADSHEET_SEGMENT_COUNT): the value 25 must lie between 0 and 24"},
        kvtest::Refusal{"timeseriespoints", "nodevices", kOut, "TSR          OFF       0       0",
                        "TSR          OFF       0      49", "TIME_SERIES_OUTPUT_CARD",
                        "field 3 (TIME_SERIES_SEGMENT_COUNT): the value 49 must lie between 0 and 48"},
        kvtest::Refusal{"withdrawalsegments", "reservoir", kOut, "WDO           ON       1       1",
                        "WDO           ON       1      11", "WITHDRAWAL_OUTPUT_CARD",
                        "field 3 (WITHDRAWAL_OUTPUT_SEGMENT_COUNT): the value 11 must lie between 0 and 10"},
        // Segment numbers against SEGMENT_COUNT.
        kvtest::Refusal{"snapshotsegmentnumber", "reservoir", kOut, "Segs          11", "Segs          13",
                        "SNAPSHOT_SEGMENT_LIST_CARD item 1",
                        "field 1 (SNAPSHOT_SEGMENTS(10,1)): the value 13 must lie between 1 and 12"},
        kvtest::Refusal{"profilesegmentzero", "twowaterbodies", kOut, "Segs          20", "Segs           0",
                        "PROFILE_SEGMENT_LIST_CARD item 2",
                        "field 1 (PROFILE_SEGMENTS(1,2)): the value 0 must lie between 1 and 24"},
        kvtest::Refusal{"timeseriessegmentnumber", "devices", kOut, "Segs          19", "Segs          21",
                        "TIME_SERIES_SEGMENT_LIST_CARD item 10",
                        "field 1 (TIME_SERIES_SEGMENT): the value 21 must lie between 1 and 20"},
        kvtest::Refusal{"withdrawalsegmentnumber", "devices", kOut, "Segs           9      19       5",
                        "Segs           9      25       5", "WITHDRAWAL_OUTPUT_SEGMENT_LIST_CARD item 2",
                        "field 2 (WITHDRAWAL_OUTPUT_SEGMENT): the value 25 must lie between 1 and 20"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
