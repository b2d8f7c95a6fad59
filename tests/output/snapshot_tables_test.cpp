// The snapshot tables: the surface tables and a profile page byte for byte
// (worked out by hand from the layouts), the paging of shallow and deep
// grids, the list walk of the inactive listed segments, the page families
// with their headers and values, the limiting-factor codes and the number
// formats of the hydrodynamic fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/errors.hpp"
#include "output/output_text.hpp"
#include "output/snapshot.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace {

using kv::Index;
using kv::ModelState;
using kvtest::Dimensions;
using kvtest::ModelDir;

// The constructor stores this number in the state and opens the file under it, and `text` closes
// it; the three must agree for the tables to reach the file that is read back.
constexpr int kUnit = 40;

using kvtest::joined;
using kvtest::padded;
using kvtest::read_file;
using kvtest::split_lines;
using kvtest::title_line;

// The title block of a new page: "1" before title line 1, a blank before the
// others, an empty line.
std::vector<std::string> title_block() {
  // The constructor stores the same `title_line` texts in the state, so this block is what the
  // writer has to make of them: twelve lines with the closing empty one.
  std::vector<std::string> lines{"1" + title_line(1)};
  for (int k = 2; k <= 11; ++k) lines.push_back(" " + title_line(k));
  lines.emplace_back("");
  return lines;
}

// A hand-set model: one waterbody of one branch over segments 2..4 (boundary
// segments 1 and 5), surface layer 2, the snapshot list 2, 3, 4, the date
// June 15, 2003 and day 166.5, the snapshot file open on unit 40.
class TableModel {
 public:
  // Just branch 1 and waterbody 1 are laid out here, whatever `d` says. A test with a second
  // branch must set that branch's segments, its `CUS` and `WB_LAST_BRANCH` itself before it
  // writes.
  explicit TableModel(const Dimensions& d = {}) : run_(kvtest::sized_run(d)) {
    ModelState& s = run_->state;

    for (int k = 1; k <= 11; ++k) s.TITLE(k) = title_line(k);
    for (int jb = 1; jb <= d.branches; ++jb) s.BRANCH_COS_ANGLE(jb) = 1.0;
    s.BR_UPSTREAM_SEGMENT(1) = 2;
    s.BR_DOWNSTREAM_SEGMENT(1) = 4;
    s.CUS(1) = 2;
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = 1;
    s.KT(1) = 2;
    for (int i = 1; i <= d.segments; ++i) {
      s.BOTTOM_LAYER(i) = d.layers;
      for (int k = 1; k <= d.layers; ++k) {
        // Layer 2, the surface layer, lies at 100 - 1 = 99, which is the 99.000 of the
        // water-surface table while `Z` is zero.
        s.LAYER_ELEVATION(k, i) = 100.0 - (k - 1);
        // Layer 2 gets depth 1.00 and layer 10 depth 5.00; the expected rows of the tests below
        // rest on this unless they set depths of their own.
        s.LAYER_MID_DEPTH(k, i) = 0.5 * k;
      }
    }
    s.MONTH_NAME = "     June";
    s.GDAY = 15;
    s.YEAR = 2003;
    // Printed as 166 days 12.00 hours: the fraction 0.5 times 24.
    s.JDAY = 166.5;
    s.WATERBODY_INDEX = 1;
    s.SNAPSHOT_FILE_UNIT(1) = kUnit;
    set_list({2, 3, 4});
    s.SNAPSHOT_MAX_BOTTOM_LAYER(1) = d.layers;
    for (int f = 1; f <= 15; ++f) {
      // Ten characters wide, exactly one cell of a table, so no padding is needed unless a test
      // chooses another format.
      s.HYDRO_FIELD_FORMAT(f) = "F10.2";
      s.HYDRO_FIELD_NAME(f) = "Field " + std::to_string(f);
    }
    run_->units.open_output(kUnit, (dir_.path() / "snapshot.opt").string());
  }

  kv::Run& run() { return *run_; }
  ModelState& s() { return run_->state; }
  const ModelDir& dir() const { return dir_; }

  // Replaces the list from its first position. Entries of a longer earlier list stay behind the
  // new ones: {3} after {2, 3, 4} leaves 3, 3, 4 with a count of 1, so the count decides what
  // belongs to the list.
  void set_list(const std::vector<int>& segments) {
    s().SNAPSHOT_SEGMENT_COUNT(1) = static_cast<int>(segments.size());
    for (std::size_t j = 0; j < segments.size(); ++j)
      s().SNAPSHOT_SEGMENTS(static_cast<Index>(j + 1), 1) = segments[j];
  }

  // Calls the table writer as the snapshot block does.
  void write() {
    // The writer hands results back through its arguments. After the call
    // `SNAPSHOT_OUTPUT_VALUE_A` holds the list position of the first printed column,
    // `SNAPSHOT_OUTPUT_VALUE_B` the number of inactive entries and `SNAPSHOT_PRINT_SEGMENTS` their
    // positions; the tests read them from the state.
    ModelState& st = s();
    kv::output::write_snapshot(*run_, st.JDAY, st.SNAPSHOT_OUTPUT_VALUE_A(1), st.SNAPSHOT_SEGMENT_COUNT(1),
                               st.SNAPSHOT_MAX_BOTTOM_LAYER(1), st.SNAPSHOT_SEGMENTS.plane(1),
                               st.SNAPSHOT_PRINT_SEGMENTS.plane(1), st.SNAPSHOT_OUTPUT_VALUE_B(1));
  }

  // The whole snapshot file (the unit is closed).
  std::string text() {
    // Closing comes first so that the lines still held back are in the file when it is read. It
    // ends the writing: call this after the last `write`.
    run_->units.close(kUnit);
    return read_file(dir_.path() / "snapshot.opt");
  }

 private:
  // Declared before `run_` so that it exists when the constructor opens the file in it, and is
  // destroyed after the run.
  ModelDir dir_{"snapshot_tables"};
  std::unique_ptr<kv::Run> run_;
};

// The line after the first line that begins with `start`, or the line itself.
std::string line_starting(const std::vector<std::string>& lines, const std::string& start, int after = 0) {
  // The comparison at position 0 makes this a test of the line's beginning. A match with too few
  // lines behind it is passed over instead of being read past the end.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0 && i + static_cast<std::size_t>(after) < lines.size())
      return lines[i + static_cast<std::size_t>(after)];
  // A text rather than a failure here: the caller's comparison fails and its message shows which
  // beginning was missing.
  return "<no line beginning \"" + start + "\">";
}

// ---------------------------------------------------------------------------
// Byte for byte.

TEST(SnapshotTables, SurfaceTablesAndOneProfilePageByteForByte) {
  // One model switches on the four surface tables and a single temperature page, so the order of
  // the blocks and the empty lines between them are fixed along with the numbers.
  TableModel m;
  ModelState& s = m.s();
  // The segments end at different layers: segment 3 reaches layer 4, its neighbours stop at 3, so
  // the last row has a value in the middle column alone.
  s.BOTTOM_LAYER(2) = 3;
  s.BOTTOM_LAYER(3) = 4;
  s.BOTTOM_LAYER(4) = 3;
  // Raises the surface layer from the constructor's 99 to 100. The printed surface is this less
  // `Z`: 99.750, 99.500 and, for the negative `Z`, 100.125.
  for (int i = 1; i <= 5; ++i) s.LAYER_ELEVATION(2, i) = 100.0;
  s.Z(2) = 0.25;
  s.Z(3) = 0.5;
  s.Z(4) = -0.125;
  s.ICE_ON(1) = true;
  // Zero thickness with ice switched on: the table prints 0.000 for this segment and does not
  // leave it blank.
  s.ICETH(2) = 0.0;
  s.ICETH(3) = 0.125;
  s.ICETH(4) = 1.5;
  s.DISSOLVED_OXYGEN_ON = true;
  s.CONSTITUENTS_ON = true;  // no constituent page switched on
  // The state holds the demand per second and the table prints it per day, so dividing by 86400
  // here gives back the round 0.500, 1.250 and 2.000.
  s.SEDIMENT_OXYGEN_DEMAND(2) = 0.5 / 86400.0;
  s.SEDIMENT_OXYGEN_DEMAND(3) = 1.25 / 86400.0;
  s.SEDIMENT_OXYGEN_DEMAND(4) = 2.0 / 86400.0;
  // Segment 4 gets depths unlike the 0.5 k of the other segments. The depth column of the page
  // shows 0.50, 1.75 and 3.50, so it is known whose depths were printed.
  s.LAYER_MID_DEPTH(2, 4) = 0.5;
  s.LAYER_MID_DEPTH(3, 4) = 1.75;
  s.LAYER_MID_DEPTH(4, 4) = 3.5;
  // Temperature, written F8.3 and padded to the 10 characters of a cell.
  s.HYDRO_FIELD_OUTPUT_ON(4, 1) = true;
  s.HYDRO_FIELD_FORMAT(4) = "F8.3";
  s.HYDRO_FIELD_NAME(4) = "Temperature, deg C";
  s.TEMPERATURE(2, 2) = 20.0;
  s.TEMPERATURE(3, 2) = 18.25;
  s.TEMPERATURE(2, 3) = 21.5;
  s.TEMPERATURE(3, 3) = 19.0;
  s.TEMPERATURE(4, 3) = 7.125;
  s.TEMPERATURE(2, 4) = 22.0;
  s.TEMPERATURE(3, 4) = -1.5;
  s.TEMPERATURE(4, 4) = 99.0;  // below the bottom of segment 4: not printed
  // Left over from an earlier table: the hydrodynamic page blanks cells below
  // a segment's bottom.
  s.CELL_PRINT_TEXT(4, 1) = "  stale   ";

  m.write();

  std::vector<std::string> expected{
      "",
      "          Water Surface, m",
      "",
      "           2         3         4",
      "      99.750    99.500   100.125",
      "",
      "",
      "          Water Surface Deviation (positive downwards), m",
      "",
      "           2         3         4",
      "      0.2500    0.5000   -0.1250",
      "",
      "",
      "          Ice Thickness, m",
      "",
      "        0.000     0.125     1.500",
      "",
      "          Sediment Oxygen Demand, g/m^2/day",
      "",
      "        0.500     1.250     2.000",
      "",
  };
  // The surface tables stand before the first title block; the new page begins with the first
  // table by layers.
  for (const std::string& l : title_block()) expected.push_back(l);
  expected.emplace_back("");
  expected.push_back("      June 15, 2003    Julian day =  166 days 12.00 hours   " + padded("Temperature, deg C", 43));
  expected.emplace_back("");
  expected.emplace_back(" Layer  Depth         2         3         4");
  expected.emplace_back("    2    0.50  20.000    21.500    22.000  ");
  expected.emplace_back("    3    1.75  18.250    19.000    -1.500  ");
  expected.emplace_back("    4    3.50             7.125            ");
  EXPECT_EQ(m.text(), joined(expected));

  // The first table of the page counts twice: 2 + 14, then 2 + 6.
  EXPECT_EQ(s.SNAPSHOT_LINE_COUNT, 24);
  // The first listed segment is the branch's current upstream segment, so no entry is inactive and
  // the columns start at position 1.
  EXPECT_EQ(s.SNAPSHOT_OUTPUT_VALUE_A(1), 1);
  EXPECT_EQ(s.SNAPSHOT_OUTPUT_VALUE_B(1), 0);
}

TEST(SnapshotTables, WaterSurfaceTakesTheFirstBranchHoldingTheSegmentOrNextToItsEnds) {
  Dimensions d;
  d.branches = 2;
  d.segments = 10;
  TableModel m(d);
  ModelState& s = m.s();
  // Branch 1 over 2..4, branch 2 over 7..9, both of the waterbody.
  s.BR_UPSTREAM_SEGMENT(2) = 7;
  s.BR_DOWNSTREAM_SEGMENT(2) = 9;
  s.CUS(2) = 7;
  s.WB_LAST_BRANCH(1) = 2;
  // Different cosines make the value tell which branch was used: 10 - 1 x 1 = 9.000 with branch 1,
  // 10 - 1 x 0.5 = 9.500 with branch 2.
  s.BRANCH_COS_ANGLE(1) = 1.0;
  s.BRANCH_COS_ANGLE(2) = 0.5;
  for (int i = 1; i <= 10; ++i) {
    s.LAYER_ELEVATION(2, i) = 10.0;
    s.Z(i) = 1.0;
  }
  // 5 lies just below branch 1, 8 inside branch 2, 6 just above branch 2
  // (last, so that the list walk does not take it for inactive).
  m.set_list({5, 8, 6});
  m.write();
  const std::vector<std::string> lines = split_lines(m.text());
  // The values are the fifth line, after an empty line, the heading, another empty line and the
  // segment numbers.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4], "       9.000     9.500     9.500");
}

// ---------------------------------------------------------------------------
// Paging.

TEST(SnapshotTables, PagingOfShallowAndDeepGrids) {
  // `kt` is the surface layer, and `last_count` the line count after the last table. With 10
  // layers below the surface the first table of a page brings the count to 10 + 14 + 10 + 6 = 40
  // and a further one adds 10 + 6 = 16, so the sixth table, second on its page, ends at 56.
  struct Case {
    const char* name;
    int layers;
    int kt;
    int tables;
    std::vector<bool> new_page;  // per table: starts with the title block
    int last_count;
  };
  // Together the cases bracket the page limit: a table still goes on the page when the count
  // before it is 72, and starts a new one when it is 74.
  const Case cases[] = {
      {"10 layers below the surface: four tables to a page (40, 56, 72, 88)", 11, 1, 6,
       {true, false, false, false, true, false}, 56},
      {"27 layers below the surface: one table to a page (74 after each first table)", 28, 1, 3,
       {true, true, true}, 74},
      {"26 layers below the surface: two tables to a page (72, then 104)", 27, 1, 3, {true, false, true}, 72},
      {"the surface layer counts: 12 layers with the surface at 3 are 9 below it (38, 53, 68, 83)", 12, 3, 5,
       {true, false, false, false, true}, 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dimensions d;
    d.layers = c.layers;
    TableModel m(d);
    ModelState& s = m.s();
    s.KT(1) = c.kt;
    for (int f = 1; f <= c.tables; ++f) s.HYDRO_FIELD_OUTPUT_ON(f, 1) = true;
    m.write();
    const std::vector<std::string> lines = split_lines(m.text());

    std::vector<bool> new_page;
    std::vector<int> rows;
    for (std::size_t h = 0; h < lines.size(); ++h) {
      // Finds the header line of each table; the surface tables and the title lines do not hold
      // this text.
      if (lines[h].find("Julian day =") == std::string::npos) continue;
      // Keeps the subscripts below from running under zero, where the unsigned `h` would wrap.
      ASSERT_GE(h, 3u);
      // Directly above the header is the table's own empty line. At the top of a page the title
      // block's empty line and the eleventh title line come before that; in the middle of a page
      // the row of another table does.
      new_page.push_back(lines[h - 2].empty() && lines[h - 3] == " " + title_line(11));
      // The table is written whole: its layer rows follow the column header.
      int n = 0;
      // Rows start three lines down, after an empty line and the column header. One is 43
      // characters long: 5 for the layer, 8 for the depth and three cells of 10. The empty line or
      // title line that follows ends the count.
      for (std::size_t r = h + 3; r < lines.size() && lines[r].rfind(" ", 0) == 0 && lines[r].size() == 43; ++r) ++n;
      rows.push_back(n);
    }
    EXPECT_EQ(new_page, c.new_page);
    // The surface layer has a row too: 12 layers with the surface at 3 give 10 rows, though 9
    // layers lie below it.
    EXPECT_EQ(rows, std::vector<int>(static_cast<std::size_t>(c.tables), c.layers - c.kt + 1));
    // Every page begins with "1" and title line 1; no other line begins with "1".
    int pages = 0;
    for (const std::string& l : lines) pages += l.rfind("1", 0) == 0 ? 1 : 0;
    int expected_pages = 0;
    for (bool b : c.new_page) expected_pages += b ? 1 : 0;
    EXPECT_EQ(pages, expected_pages);
    EXPECT_EQ(s.SNAPSHOT_LINE_COUNT, c.last_count);
  }
}

// The pages of a shallow and of a deep grid, byte for byte: hydrodynamic
// fields 1 to n, all zero and written F10.2, the list 2, 3, 4, every segment
// down to the last layer, depths 0.5 K.
TEST(SnapshotTables, PagesOfAShallowAndADeepGridByteForByte) {
  // `page_starts` numbers the tables from 1. The shallow case runs to field 9 and so takes in
  // fields of both kinds, those printed as they are and those printed times the step.
  struct Case {
    const char* name;
    int layers;
    int tables;
    std::vector<int> page_starts;  // the tables that begin with the title block
    int last_count;
  };
  const Case cases[] = {
      // 4 layers, surface layer 2: 2 + 14 + 2 + 6 = 24 after the first table,
      // then 32, 40, ..., 80 after the eighth: eight tables to a page, the
      // ninth on a new one (24 again).
      {"shallow: eight tables to a page", 4, 9, {1, 9}, 24},
      // 29 layers, surface layer 2: 27 + 14 + 27 + 6 = 74 after every first
      // table: one table to a page.
      {"deep: one table to a page", 29, 3, {1, 2, 3}, 74},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dimensions d;
    d.layers = c.layers;
    TableModel m(d);
    ModelState& s = m.s();
    s.DLT = 3.0;  // fields 7 on are written times the step: still zero
    for (int f = 1; f <= c.tables; ++f) s.HYDRO_FIELD_OUTPUT_ON(f, 1) = true;
    m.write();

    // No ice or oxygen-demand table is expected here, since this model switches neither on; the
    // first page follows directly after the deviation table.
    std::vector<std::string> expected{"",
                                      "          Water Surface, m",
                                      "",
                                      "           2         3         4",
                                      "      99.000    99.000    99.000",
                                      "",
                                      "",
                                      "          Water Surface Deviation (positive downwards), m",
                                      "",
                                      "           2         3         4",
                                      "      0.0000    0.0000    0.0000",
                                      ""};
    for (int f = 1; f <= c.tables; ++f) {
      // The title block belongs before the table's leading empty line, the same order `lines[h -
      // 3]` relies on in the paging test.
      if (std::find(c.page_starts.begin(), c.page_starts.end(), f) != c.page_starts.end())
        for (const std::string& l : title_block()) expected.push_back(l);
      expected.emplace_back("");
      expected.push_back("      June 15, 2003    Julian day =  166 days 12.00 hours   " +
                         padded("Field " + std::to_string(f), 43));
      expected.emplace_back("");
      expected.emplace_back(" Layer  Depth         2         3         4");
      for (int k = 2; k <= c.layers; ++k) {
        char depth[16];
        std::snprintf(depth, sizeof depth, "%8.2f", 0.5 * k);
        // The layer number is right-aligned in 5 characters and the depth in 8, so layer 9 needs
        // one blank more than layer 10, whose row begins with 10 and 5.00.
        std::string row = "   " + std::string(k < 10 ? " " : "") + std::to_string(k) + depth;
        for (int p = 0; p < 3; ++p) row += "      0.00";
        expected.push_back(row);
      }
    }
    EXPECT_EQ(m.text(), joined(expected));
    EXPECT_EQ(s.SNAPSHOT_LINE_COUNT, c.last_count);
  }
}

// Two snapshots go into one file. Had the second gone on where the first stopped, its table would
// have brought the count to 56 with one title block in the file; a new page gives 40 again and two
// blocks.
TEST(SnapshotTables, EverySnapshotStartsItsFirstTableOnANewPage) {
  Dimensions d;
  d.layers = 11;
  TableModel m(d);
  ModelState& s = m.s();
  s.KT(1) = 1;
  s.HYDRO_FIELD_OUTPUT_ON(2, 1) = true;
  m.write();
  EXPECT_EQ(s.SNAPSHOT_LINE_COUNT, 40);  // room for more tables on the page
  m.write();
  const std::vector<std::string> lines = split_lines(m.text());
  int pages = 0;
  for (const std::string& l : lines) pages += l == "1" + title_line(1) ? 1 : 0;
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(s.SNAPSHOT_LINE_COUNT, 40);
}

// ---------------------------------------------------------------------------
// The list walk.

TEST(SnapshotTables, ListWalkFindsTheInactiveListedSegments) {
  // `cus1` and `cus2` are the current upstream segments of the two branches; a tested entry that
  // lies upstream of its branch's value is inactive. `first` and `inactive` are positions in the
  // list, counted from 1, not segment numbers.
  struct Case {
    const char* name;
    std::vector<int> list;
    int cus1, cus2;
    int first;
    std::vector<int> inactive;
    std::string numbers;  // the segment-number line of the water-surface table
  };
  const Case cases[] = {
      {"all active", {2, 3, 4, 7, 8}, 2, 7, 1, {}, "           2         3         4         7         8"},
      {"the first two upstream of the first branch's current upstream segment: 3 columns from position 3",
       {2, 3, 4, 7, 8}, 4, 7, 3, {1, 2}, "           4         7         8"},
      {"an inactive entry of a later branch keeps its column and the active columns before it stay",
       {2, 3, 4, 7, 8}, 2, 8, 1, {4}, "           2         3         4         7         8"},
      {"the last listed segment is never tested", {2, 3, 4, 7}, 2, 9, 1, {},
       "           2         3         4         7"},
      {"both kinds at once", {2, 3, 4, 7, 8}, 3, 8, 2, {1, 4}, "           3         4         7         8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dimensions d;
    d.branches = 2;
    d.segments = 10;
    TableModel m(d);
    ModelState& s = m.s();
    s.BR_UPSTREAM_SEGMENT(2) = 7;
    s.BR_DOWNSTREAM_SEGMENT(2) = 9;
    s.WB_LAST_BRANCH(1) = 2;
    s.CUS(1) = c.cus1;
    s.CUS(2) = c.cus2;
    m.set_list(c.list);
    m.write();
    // With 4 as the first branch's upstream segment, segments 2 and 3 are inactive and the
    // printing starts at position 3.
    EXPECT_EQ(s.SNAPSHOT_OUTPUT_VALUE_A(1), c.first);
    // Stops the test on a wrong count, since the loop below reads as many entries as are expected.
    ASSERT_EQ(s.SNAPSHOT_OUTPUT_VALUE_B(1), static_cast<int>(c.inactive.size()));
    // Inactive leading entries are recorded here as well as left out of the columns: the last case
    // has 1 and 4, although printing begins at position 2.
    for (std::size_t j = 0; j < c.inactive.size(); ++j)
      EXPECT_EQ(s.SNAPSHOT_PRINT_SEGMENTS(static_cast<Index>(j + 1), 1), c.inactive[j]);
    const std::vector<std::string> lines = split_lines(m.text());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], c.numbers);
  }
}

TEST(SnapshotTables, AListOutOfBranchOrderIsTestedAgainstTheWaterbodysOwnBranches) {
  // One branch in the model: the entry after segment 2 lies past the
  // branch's last segment, which would move the walk on to a branch that
  // does not exist.
  TableModel m;
  ModelState& s = m.s();
  // Segment 2 now lies upstream of the current upstream segment, so the first entry is inactive
  // and the columns begin at position 2. Segment 5 adds no inactive entry, and 3 comes last and is
  // not tested.
  s.CUS(1) = 3;
  m.set_list({2, 5, 3});
  m.write();
  EXPECT_EQ(s.SNAPSHOT_OUTPUT_VALUE_A(1), 2);
  EXPECT_EQ(s.SNAPSHOT_OUTPUT_VALUE_B(1), 1);
  EXPECT_EQ(s.SNAPSHOT_PRINT_SEGMENTS(1, 1), 1);
}

TEST(SnapshotTables, AnInactiveColumnIsBlankExceptOnTheLimitingFactorPages) {
  Dimensions d;
  d.branches = 2;
  d.segments = 10;
  d.algal_groups = 1;
  TableModel m(d);
  ModelState& s = m.s();
  s.BR_UPSTREAM_SEGMENT(2) = 7;
  s.BR_DOWNSTREAM_SEGMENT(2) = 9;
  s.WB_LAST_BRANCH(1) = 2;
  s.CUS(2) = 8;  // segment 7 inactive
  // Segment 7 stands in the middle because the last entry of a list is not tested for being
  // inactive.
  m.set_list({3, 7, 8});
  s.SNAPSHOT_MAX_BOTTOM_LAYER(1) = 2;  // one row per page
  s.CONSTITUENTS_ON = true;
  s.HYDRO_FIELD_OUTPUT_ON(2, 1) = true;
  s.ALGAL_GROUP_OUTPUT_ON(1) = true;
  // The inactive segment gets the same values as the others, so an empty column comes from the
  // list walk and not from missing data.
  for (int i = 1; i <= 10; ++i) {
    s.LAYER_ELEVATION(2, i) = 50.0;
    s.HORIZONTAL_VELOCITY(2, i) = 0.25;
    s.ALGAL_PHOSPHORUS_LIMIT(2, i, 1) = 0.5;
    s.ALGAL_NITROGEN_LIMIT(2, i, 1) = 0.6;
    s.ALGAL_SILICA_LIMIT(2, i, 1) = 0.7;
    s.ALGAL_LIGHT_LIMIT(2, i, 1) = 0.8;
  }
  m.write();
  const std::vector<std::string> lines = split_lines(m.text());
  // Three lines below the heading are the values: 50.000, ten blanks for segment 7, 50.000.
  EXPECT_EQ(line_starting(lines, "          Water Surface, m", 3), "      50.000              50.000");
  EXPECT_EQ(line_starting(lines, " Layer  Depth", 1), "    2    1.00      0.25                0.25");
  // The single blank before 166 picks out the limiting-factor page; the constituent pages have two
  // there. Phosphorus, 0.5, is the smallest of the four factors and is printed for segment 7 too.
  EXPECT_EQ(line_starting(lines, "      June 15, 2003    Julian Date 166", 3),
            "    2    1.00 P  0.5000 P  0.5000 P  0.5000");
}

// ---------------------------------------------------------------------------
// The page families.

TEST(SnapshotTables, EachFamilyHasItsHeaderAndItsValues) {
  // `set` switches on one family and gives it a value at layer 2 of segment 3; the common settings
  // are made in the loop before it is called.
  struct Case {
    const char* name;
    std::function<void(ModelState&)> set;
    std::string header;
    std::string row;  // layer 2 of segment 3
  };
  const std::string date = "      June 15, 2003";
  const Case cases[] = {
      {"hydrodynamic fields 1 to 6 print their value",
       [](ModelState& s) {
         s.HYDRO_FIELD_OUTPUT_ON(2, 1) = true;
         s.HYDRO_FIELD_NAME(2) = "Horizontal velocity, m/s";
         s.HORIZONTAL_VELOCITY(2, 3) = 1.25;
       },
       date + "    Julian day =  166 days 12.00 hours   " + padded("Horizontal velocity, m/s", 43),
       "    2    1.00      1.25"},
      {"hydrodynamic fields 7 to 15 print their value times the step",
       [](ModelState& s) {
         s.HYDRO_FIELD_OUTPUT_ON(9, 1) = true;
         s.HYDRO_FIELD_NAME(9) = "Bottom friction";
         s.HYDRO_FIELD_FORMAT(9) = "E10.3";
         // Times the step of 2 set in the loop this is 2.5, which E10.3 writes as 0.250E+01.
         s.BOTTOM_FRICTION_TERM(2, 3) = 1.25;
       },
       date + "    Julian day =  166 days 12.00 hours   " + padded("Bottom friction", 43),
       "    2    1.00 0.250E+01"},
      {"a constituent times its output multiplier",
       [](ModelState& s) {
         // The constituent has to be in the active list and have its own output switched on. The
         // value 0.00825 times 1000 prints as 8.25.
         s.ACTIVE_CONSTITUENT_COUNT = 1;
         s.ACTIVE_CONSTITUENT_LIST(1) = s.DO_INDEX;
         s.CONSTITUENT_OUTPUT_ON(s.DO_INDEX, 1) = true;
         s.CONSTITUENT_LONG_NAME(s.DO_INDEX) = "Dissolved oxygen, g/m^3";
         s.CONSTITUENT_OUTPUT_MULTIPLIER(s.DO_INDEX) = 1000.0;
         s.DO(2, 3) = 0.00825;
       },
       date + "    Julian Date  166 days 12.00 hours   " + padded("Dissolved oxygen, g/m^3", 43),
       "    2    1.00      8.25"},
      {"a derived constituent times its output multiplier, one more blank before the name",
       [](ModelState& s) {
         s.DERIVED_OUTPUT_ON(14, 1) = true;
         s.DERIVED_NAME(14) = "Chlorophyll a, mg/m^3";
         s.DERIVED_OUTPUT_MULTIPLIER(14) = 2.0;
         s.CHLOROPHYLL_A(2, 3) = 3.5;
       },
       date + "    Julian Date  166 days 12.00 hours    " + padded("Chlorophyll a, mg/m^3", 43),
       "    2    1.00      7.00"},
      {"the sediment with three decimals",
       [](ModelState& s) {
         s.SEDIMENT_OUTPUT_ON(1) = true;
         s.SEDIMENT_CONC(2, 3) = 12.3456;
       },
       date + "    Julian Date  166 days 12.00 hours     Sediment, g/m^3", "    2    1.00    12.346"},
      {"the epiphyton biomass of a group",
       [](ModelState& s) {
         s.EPIPHYTON_OUTPUT_ON(1, 1) = true;
         s.EPIPHYTON_BIOMASS(2, 3, 1) = 4.126;
         // Filled for layers 1 to 4 so that the page has defined factors to compare.
         for (int k = 1; k <= 4; ++k) {  // the group's limiting-factor page follows
           s.EPIPHYTON_PHOSPHORUS_LIMIT(k, 3, 1) = 1.0;
           s.EPIPHYTON_NITROGEN_LIMIT(k, 3, 1) = 1.0;
           s.EPIPHYTON_SILICA_LIMIT(k, 3, 1) = 1.0;
           s.EPIPHYTON_LIGHT_LIMIT(k, 3, 1) = 1.0;
         }
       },
       date + "    Julian Date  166 days 12.00 hours     Epiphyton, g/m^2", "    2    1.00      4.13"},
      {"the limiting factors of an algal group",
       [](ModelState& s) {
         s.ALGAL_GROUP_OUTPUT_ON(1) = true;
         s.ALGAL_PHOSPHORUS_LIMIT(2, 3, 1) = 0.5;
         // The smallest of the four factors, so the row carries N and this number.
         s.ALGAL_NITROGEN_LIMIT(2, 3, 1) = 0.1234;
         s.ALGAL_SILICA_LIMIT(2, 3, 1) = 0.9;
         s.ALGAL_LIGHT_LIMIT(2, 3, 1) = 0.8;
       },
       date + "    Julian Date 166 days 12.00 hours    Algal group 1 limiting factor", "    2    1.00 N  0.1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dimensions d;
    d.algal_groups = 1;
    d.epiphyton_groups = 1;
    TableModel m(d);
    ModelState& s = m.s();
    s.CONSTITUENTS_ON = true;
    s.DLT = 2.0;
    // One column keeps a row down to layer, depth and a single cell.
    m.set_list({3});
    c.set(s);
    m.write();
    const std::vector<std::string> lines = split_lines(m.text());
    // The first dated line is the page under test: the surface tables carry no date, and the
    // epiphyton biomass comes before its own limiting-factor page.
    EXPECT_EQ(line_starting(lines, date), c.header);
    // Three lines below the header, past an empty line and the column header, is the surface
    // layer's row.
    EXPECT_EQ(line_starting(lines, date, 3), c.row);
  }
}

TEST(SnapshotTables, TheEpiphytonLimitingPageFollowsTheAlgalOnes) {
  Dimensions d;
  d.algal_groups = 1;
  d.epiphyton_groups = 1;
  TableModel m(d);
  ModelState& s = m.s();
  s.CONSTITUENTS_ON = true;
  m.set_list({3});
  s.ALGAL_GROUP_OUTPUT_ON(1) = true;
  // One switch brings two pages, the biomass and the limiting factors, and the algal page stands
  // between them.
  s.EPIPHYTON_OUTPUT_ON(1, 1) = true;
  m.write();
  std::vector<std::string> titles;
  // Cuts the dated lines behind the eleven characters of "12.00 hours"; the blanks before a title
  // are kept, because their number differs between the families.
  for (const std::string& l : split_lines(m.text()))
    if (l.rfind("      June 15, 2003", 0) == 0) titles.push_back(l.substr(l.find("12.00 hours") + 11));
  const std::vector<std::string> expected{
      "     Epiphyton, g/m^2",
      "    Algal group 1 limiting factor",
      "    Epiphyton group 1 limiting factor",
  };
  EXPECT_EQ(titles, expected);
}

TEST(SnapshotTables, LimitingFactorCodeIsTheSmallestFactorTheFirstOnATie) {
  // The factors stand in the order in which they are compared. A later one has to be strictly
  // smaller to win, so 0.2 for both silica and light gives S. The text fills a cell: a blank, the
  // letter and the number in 8 characters.
  struct Case {
    const char* name;
    double p, n, si, l;
    const char* text;
  };
  const Case cases[] = {
      {"nitrogen smallest", 0.5, 0.1234, 0.9, 0.8, " N  0.1234"},
      {"all equal: phosphorus, compared first", 0.3, 0.3, 0.3, 0.3, " P  0.3000"},
      {"silica and light tie: silica", 0.9, 0.4, 0.2, 0.2, " S  0.2000"},
      {"light smallest", 0.9, 0.8, 0.7, 0.05, " L  0.0500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dimensions d;
    d.algal_groups = 1;
    TableModel m(d);
    ModelState& s = m.s();
    s.CONSTITUENTS_ON = true;
    s.ALGAL_GROUP_OUTPUT_ON(1) = true;
    s.ALGAL_PHOSPHORUS_LIMIT(3, 3, 1) = c.p;
    s.ALGAL_NITROGEN_LIMIT(3, 3, 1) = c.n;
    s.ALGAL_SILICA_LIMIT(3, 3, 1) = c.si;
    s.ALGAL_LIGHT_LIMIT(3, 3, 1) = c.l;
    m.write();
    // Reads the text the writer leaves in the state, before it is laid out on the page.
    EXPECT_EQ(s.LIMITING_FACTOR_TEXT(3, 3).str(), c.text);
    // The boundary segments are not computed.
    EXPECT_EQ(s.LIMITING_FACTOR_TEXT(3, 1).str(), std::string(10, ' '));
    EXPECT_EQ(s.LIMITING_FACTOR_TEXT(3, 5).str(), std::string(10, ' '));
  }
}

// ---------------------------------------------------------------------------
// Number formats of the hydrodynamic fields.

TEST(SnapshotTables, FieldFormatsAreKeptAndParsedAgainWhenTheTextChanges) {
  std::string first_row;
  std::string second_row;
  // A new model for each format, with the same field and temperature. A parsed form held over from
  // the first pass would print the second value as 20.000 instead of 20.0.
  for (const char* format : {"F8.3", "F10.1"}) {
    TableModel m;
    ModelState& s = m.s();
    m.set_list({3});
    s.HYDRO_FIELD_OUTPUT_ON(4, 1) = true;
    s.HYDRO_FIELD_FORMAT(4) = format;
    s.TEMPERATURE(2, 3) = 20.0;
    s.LAYER_MID_DEPTH(2, 4) = 1.0;
    m.write();
    (first_row.empty() ? first_row : second_row) = line_starting(split_lines(m.text()), " Layer  Depth", 1);
  }
  EXPECT_EQ(first_row, "    2    1.00  20.000  ");
  EXPECT_EQ(second_row, "    2    1.00      20.0");
}

TEST(SnapshotTables, AFieldFormatThatCannotFillACellStopsTheRunThroughTheErrorFile) {
  // `record` is the whole expected error text. One format is a valid real format but 12 characters
  // wide, the other fits the cell but is for integers, so the two reasons have separate messages.
  struct Case {
    const char* format;
    std::string record;
  };
  const Case cases[] = {
      {"F12.3", "Snapshot of hydrodynamic field 4: the number format \"F12.3\" gives more than the 10 characters "
                "of a snapshot cell"},
      {"I5", "Snapshot of hydrodynamic field 4: the number format \"I5\" is not a number format for one real value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TableModel m;
    ModelState& s = m.s();
    s.HYDRO_FIELD_OUTPUT_ON(4, 1) = true;
    s.HYDRO_FIELD_FORMAT(4) = c.format;
    {
      // The error file is named without a directory, so the run has to stand in the model's own
      // directory for it to land where it is read below.
      kvtest::InDirectory cd(m.dir().path());
      EXPECT_THROW(m.write(), kv::ModelStop);
      // The exception leaves the snapshot file open and `text` is not called here, so the units
      // are closed before the directory is left.
      m.run().units.close_all();
    }
    // Compares the complete file, so a second record or a missing line end fails as well.
    EXPECT_EQ(read_file(m.dir().path() / "kv.err"), c.record + "\n");
  }
}

}  // namespace
