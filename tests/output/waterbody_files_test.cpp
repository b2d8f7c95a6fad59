// The blocks of the profile, spreadsheet, velocity-vector, contour and grid
// files on a small grid set up by hand, each compared byte for byte with the
// text worked out from the file's layouts.
//
// The grid: two waterbodies. Waterbody 1 holds branch 1 (segments 2-3, its
// current upstream segment 3) and branch 2 (segments 6-7), surface layer 2;
// waterbody 2 holds branch 3 (segment 10), surface layer 3. Bottom layers
// (8 layers; fewer layers cut them to the layer above the bottom one):
//   segment  1  2  3  4  5  6  7  8  9 10 11
//   KB       4  4  4  4  2  2  7  7  5  5  5
// Cell values: temperature 10 + k + 0.1 i; dissolved solids (constituent 1,
// written x 2) 0.5 k + i, so k + 2 i is written; oxygen (constituent 12) 99,
// active but not written; derived output 5 (written x 0.5) 4 k + 2 i, so
// 2 k + i is written.
#include <gtest/gtest.h>

#include <cstdint>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "output/output_text.hpp"
#include "output/waterbody_outputs.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace {

using kv::Index;
using kv::ModelState;
using kvtest::title_line;

constexpr int kBottom[12] = {0, 4, 4, 4, 4, 2, 2, 7, 7, 5, 5, 5};

// Column of OUTPUT_FILE_UNIT: snapshot 1, profile 2, vector 3, contour 4,
// spreadsheet 5, grid 6.
enum Column { kProfile = 2, kVector = 3, kContour = 4, kSpreadsheet = 5, kGrid = 6 };

std::string lines(std::initializer_list<std::string> text) {
  std::string out;
  for (const std::string& line : text) out += line + "\n";
  return out;
}

struct Model {
  kvtest::ModelDir dir{"wbfiles"};
  std::unique_ptr<kv::Run> run;
  ModelState& s;

  explicit Model(int layers = 8, int tributaries = 2)
      : run(kvtest::sized_run({.waterbodies = 2, .branches = 3, .segments = 11, .layers = layers,
                               .tributaries = tributaries, .epiphyton_groups = 1})),
        s(run->state) {
    const int up[4] = {0, 2, 6, 10};
    const int down[4] = {0, 3, 7, 10};
    const int cus[4] = {0, 3, 6, 10};
    for (Index jb = 1; jb <= 3; ++jb) {
      s.BR_UPSTREAM_SEGMENT(jb) = up[jb];
      s.BR_DOWNSTREAM_SEGMENT(jb) = down[jb];
      s.CUS(jb) = cus[jb];
    }
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = 2;
    s.WB_FIRST_BRANCH(2) = 3;
    s.WB_LAST_BRANCH(2) = 3;
    s.KT(1) = 2;
    s.KT(2) = 3;
    s.WB_MAX_BOTTOM_LAYER(1) = std::min(7, layers - 1);
    s.WB_MAX_BOTTOM_LAYER(2) = std::min(5, layers - 1);
    for (Index i = 1; i <= 11; ++i) {
      s.BOTTOM_LAYER(i) = std::min(kBottom[i], layers - 1);
      for (Index k = 1; k <= layers; ++k) {
        s.TEMPERATURE(k, i) = 10.0 + static_cast<double>(k) + 0.1 * static_cast<double>(i);
        s.CONSTITUENT_CONC(k, i, 1) = 0.5 * static_cast<double>(k) + static_cast<double>(i);
        s.CONSTITUENT_CONC(k, i, 12) = 99.0;
        s.DERIVED_CONC(k, i, 5) = 4.0 * static_cast<double>(k) + 2.0 * static_cast<double>(i);
      }
    }

    s.CONSTITUENTS_ON = true;
    s.ACTIVE_CONSTITUENT_COUNT = 2;
    s.ACTIVE_CONSTITUENT_LIST(1) = 1;
    s.ACTIVE_CONSTITUENT_LIST(2) = 12;
    s.CONSTITUENT_NAME(1) = "     TDS";
    s.CONSTITUENT_NAME(12) = "      DO";
    s.CONSTITUENT_LONG_NAME(1) = "Total dissolved solids, all fractions, g/m3";
    s.CONSTITUENT_LONG_NAME(12) = "Dissolved oxygen";
    s.CONSTITUENT_OUTPUT_MULTIPLIER(1) = 2.0;
    s.CONSTITUENT_OUTPUT_MULTIPLIER(12) = 1.0;
    s.DERIVED_SHORT_NAME(5) = "     TOC";
    s.DERIVED_NAME(5) = "Total organic carbon";
    s.DERIVED_OUTPUT_MULTIPLIER(5) = 0.5;
    for (Index w = 1; w <= 2; ++w) {
      s.CONSTITUENT_OUTPUT_ON(1, w) = true;
      s.CONSTITUENT_OUTPUT_ON(12, w) = false;
      s.WATERBODY_ACTIVE_OUTPUT_COUNT(w) = 1;
      s.DERIVED_OUTPUT_LIST(1, w) = 5;
      s.DERIVED_OUTPUT_ON(5, w) = true;
      for (Index c = 1; c <= 7; ++c) s.OUTPUT_FILE_UNIT(w, c) = static_cast<kv::integer>(100 + 10 * c + w);
    }

    s.JDAY = 123.25;
    s.MONTH_NAME = "      May";
    s.GDAY = 3;
    s.GDAY_TEXT = "  3";
    s.YEAR = 2001;
    for (int k = 1; k <= 11; ++k) s.TITLE(k) = title_line(k);
  }

  int unit(Index jw, Column c) const { return s.OUTPUT_FILE_UNIT(jw, c); }
  void open(Index jw, Column c) { run->units.open_output(unit(jw, c), (dir.path() / name(jw, c)).string()); }
  std::string contents(Index jw, Column c) {
    run->units.close(unit(jw, c));
    return dir.read(name(jw, c));
  }
  static std::string name(Index jw, Column c) {
    return "file_" + std::to_string(jw) + "_" + std::to_string(static_cast<int>(c)) + ".opt";
  }
};

// ---- profile -----------------------------------------------------------------

// Segment 3 made 9 layers deep (its values run over two lines of eight);
// segment 6 has its bottom at the surface layer (one value).
TEST(ProfileFile, BlocksOfTemperatureConstituentsAndDerivedOutputs) {
  Model m(12);
  ModelState& s = m.s;
  s.BOTTOM_LAYER(3) = 10;
  s.PROFILE_SEGMENT_COUNT(1) = 2;
  s.PROFILE_SEGMENTS(1, 1) = 3;
  s.PROFILE_SEGMENTS(2, 1) = 6;
  s.Z(3) = 0.1234;
  m.open(1, kProfile);

  kv::output::profile_file_output(*m.run, 1);
  // The next output: a day later, constituents off (no derived blocks).
  s.JDAY = 124.5;
  s.GDAY = 4;
  s.CONSTITUENTS_ON = false;
  kv::output::profile_file_output(*m.run, 1);

  EXPECT_EQ(s.PROFILE_OUTPUT_INDEX(1), 2);
  const std::string temperature = lines({
      "TEMP       9",
      "     12.30     13.30     14.30     15.30     16.30     17.30     18.30     19.30",
      "     20.30",
      "TEMP       1",
      "     12.60",
  });
  const std::string solids = lines({
      "TDS        9",
      "      8.00      9.00     10.00     11.00     12.00     13.00     14.00     15.00",
      "     16.00",
      "TDS        1",
      "     14.00",
  });
  const std::string carbon = lines({
      "TOC        9",
      "      7.00      9.00     11.00     13.00     15.00     17.00     19.00     21.00",
      "     23.00",
      "TOC        1",
      "     10.00",
  });
  EXPECT_EQ(m.contents(1, kProfile), lines({" 123.250 May  3, 2001   2  0.1234   1"}) + temperature + solids + carbon +
                                         lines({" 124.500 May  4, 2001   2  0.1234   2"}) + temperature + solids);
}

// ---- spreadsheet -------------------------------------------------------------

// Segments 7 (bottom layer 5) and 3 (bottom layer 4): the lines run down to
// the waterbody's deepest layer, raised from 4 to 5 by segment 7, and
// segment 3 shows "m" below its bottom.
TEST(SpreadsheetFile, LinesPerLayerForEachQuantity) {
  Model m(6);
  ModelState& s = m.s;
  s.WB_MAX_BOTTOM_LAYER(1) = 4;
  s.SPREADSHEET_SEGMENT_COUNT(1) = 2;
  s.SPREADSHEET_SEGMENTS(1, 1) = 7;
  s.SPREADSHEET_SEGMENTS(2, 1) = 3;
  s.ELWS(3) = 100.0;
  s.ELWS(7) = 99.5;
  for (Index k = 1; k <= 6; ++k) {
    s.LAYER_MID_DEPTH(k, 3) = static_cast<double>(k) - 1.5;
    s.LAYER_MID_DEPTH(k, 7) = static_cast<double>(k) - 1.25;
  }
  m.open(1, kSpreadsheet);

  kv::output::spreadsheet_file_output(*m.run, 1);

  EXPECT_EQ(s.WB_MAX_BOTTOM_LAYER(1), 5);
  const std::string temperature = "                    Temperature          123.250";
  const std::string solids = "Total dissolved solids, all fractions,   123.250";
  const std::string carbon = "Total organic carbon                     123.250";
  EXPECT_EQ(m.contents(1, kSpreadsheet),
            lines({
                temperature + "    -0.500    98.750     12.70    99.500     12.30",
                temperature + "    -1.500    97.750     13.70    98.500     13.30",
                temperature + "    -2.500    96.750     14.70    97.500     14.30",
                temperature + "    -3.500    95.750     15.70    96.500     m    ",
                solids + "    -0.500    98.750     16.00    99.500      8.00",
                solids + "    -1.500    97.750     17.00    98.500      9.00",
                solids + "    -2.500    96.750     18.00    97.500     10.00",
                solids + "    -3.500    95.750     19.00    96.500     m    ",
                carbon + "    -0.500    98.750     11.00    99.500      7.00",
                carbon + "    -1.500    97.750     13.00    98.500      9.00",
                carbon + "    -2.500    96.750     15.00    97.500     11.00",
                carbon + "    -3.500    95.750     17.00    96.500     m    ",
            }));
}

// ---- velocity vectors -----------------------------------------------------------

// Segments 2 to 7 (the inactive segments 4 and 5 between the branches
// included), layers 2 to 4 of each. The velocity record runs over two lines
// (at most 80 characters each).
TEST(VectorFile, FiveFreeFormatRecords) {
  Model m(4);
  ModelState& s = m.s;
  s.BRANCH_COS_ANGLE(1) = 0.5;
  s.BRANCH_COS_ANGLE(2) = -1.0;  // only the first branch's angle is used
  for (Index i = 1; i <= 11; ++i) {
    s.Z(i) = 0.25 * static_cast<double>(i);
    for (Index k = 1; k <= 4; ++k) {
      s.LAYER_ELEVATION(k, i) = 10.0 * static_cast<double>(i) - static_cast<double>(k);
      s.HORIZONTAL_VELOCITY(k, i) = static_cast<double>(i) + 0.125 * static_cast<double>(k);
      s.VERTICAL_VELOCITY(k, i) = 0.0;
    }
  }
  s.VERTICAL_VELOCITY(3, 4) = -1e-6;
  m.open(1, kVector);

  kv::output::vector_file_output(*m.run, 1);

  EXPECT_EQ(m.contents(1, kVector),
            lines({
                "123.25       May  3, 2001 2 2 6",
                "0.25 0.375 0.5 0.625 0.75 0.875",
                "18 17 16 28 27 26 38 37 36 48 47 46 58 57 56 68 67 66",
                "2.25 2.375 2.5 3.25 3.375 3.5 4.25 4.375 4.5 5.25 5.375 5.5 6.25 6.375 6.5 7.25",
                "7.375 7.5",
                "0 0 0 0 0 0 0 -1e-06 0 0 0 0 0 0 0 0 0 0",
            }));
}

// The date text of the first record follows the calendar of the end of the
// step: the step ending on day 212 of 2021 writes July 31, the next, ending on
// day 213, August 1 (month name right-justified in 9 columns, day I3).
TEST(VectorFile, DateTextAcrossAMonthChange) {
  Model m(4);
  ModelState& s = m.s;
  s.YEAR = 2021;
  s.DAY_NUMBER = 211;  // July 30, as the calendar left it
  s.NEXT_WHOLE_DAY = 212;
  s.GDAY = 30;
  s.MONTH_NAME = "     July";
  s.GDAY_TEXT = " 30";
  s.MODEL_TIME_SECONDS = 212.0 * 86400.0 - 1200.0;
  s.DLT = 1200.0;
  s.DLT_UNCUT = 1200.0;
  s.DLT_DATE_INDEX = 1;
  s.TIMESTEP_LIST_MAXIMA(1) = 3600.0;
  s.TIMESTEP_LIST_FRACTIONS(1) = 0.9;
  s.DLT_LIMIT = 4000.0;
  m.open(1, kVector);

  std::vector<std::string> date_lines;
  for (double step : {1200.0, 86400.0}) {
    s.DLT = step;
    kv::end_of_step_update(*m.run);
    kv::output::vector_file_output(*m.run, 1);
  }
  for (const std::string& line : kvtest::split_lines(m.contents(1, kVector)))
    if (line.find(", 2021") != std::string::npos) date_lines.push_back(line);
  EXPECT_EQ(date_lines, (std::vector<std::string>{"212      July 31, 2021 2 2 6", "213    August  1, 2021 2 2 6"}));
}

// ---- contour -----------------------------------------------------------------

void set_contour_values(ModelState& s) {
  s.QTR(1) = 1.5;
  s.QTR(2) = -0.25;
  s.TTR(1) = 12.0;
  s.TTR(2) = 8.5;
  s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(1) = 2;
  s.TRIBUTARY_CONSTITUENT_TABLE(1, 1) = 1;
  s.TRIBUTARY_CONSTITUENT_TABLE(2, 1) = 12;
  s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(2) = 1;
  s.TRIBUTARY_CONSTITUENT_TABLE(1, 2) = 1;
  s.CTR(1, 1) = 250.0;
  s.CTR(12, 1) = 7.0;  // not written: oxygen output is off
  s.CTR(1, 2) = 0.001;
}

void set_branch_values(ModelState& s) {
  s.QIN(1) = 10.0;
  s.QOUT(1) = 9.5;
  s.QIN(2) = 4.0;
  s.QOUT(2) = 0.0;
  s.SEGMENT_WORK_F(3) = 40.0;
  s.SEGMENT_WORK_F(6) = 12.0;
  s.SEGMENT_WORK_F(7) = 14.0;
  s.Q(3) = 9.75;
  s.Q(6) = 4.0;
  s.Q(7) = 3.5;
  s.Z(3) = 0.125;
  s.Z(6) = 0.0625;
  s.Z(7) = -0.5;
  for (Index i = 1; i <= 11; ++i)
    for (Index k = 1; k <= s.LAYER_COUNT; ++k) {
      s.CELL_FACE_AREA(k, i) = 10.0 * static_cast<double>(k) + static_cast<double>(i);
      s.HORIZONTAL_VELOCITY(k, i) = static_cast<double>(i) + 0.125 * static_cast<double>(k);
      s.EPIPHYTON_BIOMASS(k, i, 1) = 0.25 * static_cast<double>(k);
    }
  s.EPIPHYTON_OUTPUT_ON(1, 1) = true;
}

// Branch 1 covers segment 3 only (layers 2-4), branch 2 segments 6 (layer 2)
// and 7 (layers 2-7); the derived record covers both branches (ten values).
TEST(ContourFile, DateTributariesBranchRecordsAndDerivedOutputs) {
  Model m;
  ModelState& s = m.s;
  set_contour_values(s);
  set_branch_values(s);
  m.open(1, kContour);

  kv::output::contour_file_output(*m.run, 1);

  const std::string pad32(32, ' ');
  EXPECT_EQ(m.contents(1, kContour),
            lines({
                "    123.2500           May      3     2001",
                "       2",
                " 0.150000E+01  -0.250000E+00",
                " 0.120000E+02   0.850000E+01",
                " 0.250000E+03",
                " 0.100000E-02",
                // branch 1
                "       3",
                " 0.100000E+02   0.950000E+01",
                pad32 + "BHRKT1",
                " 0.400000E+02",
                pad32 + "   BHR",
                " 0.330000E+02   0.430000E+02",
                pad32 + "     U",
                " 0.325000E+01   0.337500E+01   0.350000E+01",
                pad32 + "    QC",
                " 0.975000E+01",
                pad32 + "     Z",
                " 0.125000E+00",
                "                           Temperature",
                " 0.123000E+02   0.133000E+02   0.143000E+02",
                "Total dissolved solids, all fractions,",
                "      8.00        9.00       10.00",
                "                             Epiphyton",
                "      0.50        0.75        1.00",
                // branch 2
                "       6",
                " 0.400000E+01   0.000000E+00",
                pad32 + "BHRKT1",
                " 0.120000E+02   0.140000E+02",
                pad32 + "   BHR",
                " 0.370000E+02   0.470000E+02   0.570000E+02   0.670000E+02   0.770000E+02",
                pad32 + "     U",
                " 0.625000E+01   0.725000E+01   0.737500E+01   0.750000E+01   0.762500E+01   0.775000E+01"
                "   0.787500E+01",
                pad32 + "    QC",
                " 0.400000E+01   0.350000E+01",
                pad32 + "     Z",
                " 0.625000E-01  -0.500000E+00",
                "                           Temperature",
                " 0.126000E+02   0.127000E+02   0.137000E+02   0.147000E+02   0.157000E+02   0.167000E+02"
                "   0.177000E+02",
                "Total dissolved solids, all fractions,",
                "     14.00       16.00       17.00       18.00       19.00       20.00       21.00",
                "                             Epiphyton",
                "      0.50        0.50        0.75        1.00        1.25        1.50        1.75",
                // derived outputs
                "Total organic carbon                  ",
                "      7.00        9.00       11.00       10.00       11.00       13.00       15.00       17.00"
                "       19.00",
                "     21.00",
            }));
}

// No tributaries: empty lines where their flows and temperatures go, and no
// concentration lines; with constituents off, no derived record either.
TEST(ContourFile, NoTributariesAndConstituentsOff) {
  Model m(8, 0);
  ModelState& s = m.s;
  set_branch_values(s);
  s.CONSTITUENTS_ON = false;
  s.EPIPHYTON_OUTPUT_ON(1, 1) = false;
  s.CONSTITUENT_OUTPUT_ON(1, 1) = false;
  m.open(1, kContour);

  kv::output::contour_file_output(*m.run, 1);

  const std::string text = m.contents(1, kContour);
  const std::string head = lines({"    123.2500           May      3     2001", "       2", "", "", "       3"});
  EXPECT_EQ(text.substr(0, head.size()), head);
  const std::string tail = lines({
      "                           Temperature",
      " 0.126000E+02   0.127000E+02   0.137000E+02   0.147000E+02   0.157000E+02   0.167000E+02"
      "   0.177000E+02",
  });
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.find("Total"), std::string::npos);
  EXPECT_EQ(text.find("Epiphyton"), std::string::npos);
}

// ---- grid ----------------------------------------------------------------------

// Fluxes 4 and 9 listed for waterbody 1, summed over 128 s (so a day's rate
// is the sum x 675). The columns are snapshot segments 2 (upstream of its
// branch's current upstream segment: not converted), 3 and 7.
void set_grid_values(ModelState& s) {
  s.KINETIC_FLUX_OUTPUT_COUNT(1) = 2;
  s.KINETIC_FLUX_OUTPUT_LIST(1, 1) = 4;
  s.KINETIC_FLUX_OUTPUT_LIST(2, 1) = 9;
  s.KINETIC_FLUX_NAME(4) = "Flux four";
  s.KINETIC_FLUX_NAME(9) = "Flux nine";
  s.WATERBODY_SAVED_VALUE(1) = 128.0;
  s.SNAPSHOT_SEGMENT_COUNT(1) = 3;
  s.SNAPSHOT_SEGMENTS(1, 1) = 2;
  s.SNAPSHOT_SEGMENTS(2, 1) = 3;
  s.SNAPSHOT_SEGMENTS(3, 1) = 7;
  s.SNAPSHOT_MAX_BOTTOM_LAYER(1) = 7;
  for (Index i = 1; i <= 11; ++i)
    for (Index k = 1; k <= s.LAYER_COUNT; ++k) {
      const double ki = static_cast<double>(k + i);
      s.KINETIC_FLUX_SUM(k, i, 4) = i == 2 ? 1000.0 * static_cast<double>(k) : 8.0 * ki;
      s.KINETIC_FLUX_SUM(k, i, 9) = i == 2 ? 2000.0 * static_cast<double>(k) : 16.0 * ki;
    }
  s.KINETIC_FLUX_SUM(2, 3, 1) = 5.0;  // a flux that is not listed
  s.FIRST_OUTPUT_PENDING = true;
  s.GRID_PAGE_LINE_COUNT = 0;
}

TEST(GridFile, TextTablesWithTheTitleBlockFirst) {
  Model m;
  ModelState& s = m.s;
  set_grid_values(s);
  s.GRID_FILE_ASCII(1) = true;
  m.open(1, kGrid);

  kv::output::grid_file_output(*m.run, 1);

  std::vector<std::string> title{""};
  for (int k = 1; k <= 11; ++k) title.push_back(title_line(k));
  std::string expected;
  for (const std::string& line : title) expected += line + "\n";
  const std::string blank(10, ' ');
  const std::string date = "      May 3, 2001   Julian Date = 123 days 6.00 hours           ";
  expected += lines({
      "",
      date + "Flux four                                    ",
      "",
      "            2         3         7",
      "  2      2.00     27.00     48.60",
      "  3      3.00     32.40     54.00",
      "  4      4.00     37.80     59.40",
      "  5" + blank + blank + "     64.80",
      "  6" + blank + blank + "     70.20",
      "  7" + blank + blank + "     75.60",
      "",
      date + "Flux nine                                    ",
      "",
      "            2         3         7",
      "  2      4.00     54.00     97.20",
      "  3      6.00     64.80    108.00",
      "  4      8.00     75.60    118.80",
      "  5" + blank + blank + "    129.60",
      "  6" + blank + blank + "    140.40",
      "  7" + blank + blank + "    151.20",
  });
  EXPECT_EQ(m.contents(1, kGrid), expected);

  // 8 - 2 + 14 with the title block, then 8 - 2 + 6 for each of the two tables.
  EXPECT_EQ(s.GRID_PAGE_LINE_COUNT, 44);
  EXPECT_FALSE(s.FIRST_OUTPUT_PENDING);
  // The accumulation restarts: the time, and the sums just converted over the
  // active cells of the waterbody's branches; other cells keep theirs.
  EXPECT_EQ(s.WATERBODY_SAVED_VALUE(1), 0.0);
  EXPECT_EQ(s.KINETIC_FLUX_SUM(2, 3, 4), 0.0);
  EXPECT_EQ(s.KINETIC_FLUX_SUM(2, 6, 4), 0.0);
  EXPECT_EQ(s.KINETIC_FLUX_SUM(7, 7, 9), 0.0);
  EXPECT_EQ(s.KINETIC_FLUX_SUM(3, 2, 4), 3000.0);  // segment 2: not converted
  EXPECT_EQ(s.KINETIC_FLUX_SUM(5, 3, 4), 64.0);    // below segment 3's bottom
  EXPECT_EQ(s.KINETIC_FLUX_SUM(1, 3, 9), 64.0);    // above the surface layer
  EXPECT_EQ(s.KINETIC_FLUX_SUM(2, 3, 1), 5.0);     // not listed
}

// The page's line count is shared by every waterbody: once it passes 72 the
// next table, of whichever waterbody, gets the title block again.
TEST(GridFile, TitleBlockAgainOnceThePageIsFull) {
  struct Case {
    int layers;
    Index second_waterbody;
    int after_first;
    int after_second;
    int title_blocks;
  };
  const Case cases[] = {
      {8, 1, 20 + 12, 32 + 12, 1},   // 8 - 2 + 14, then + 8 - 2 + 6
      {30, 1, 42 + 34, 42 + 34, 2},  // 76 > 72: the title again, the count from 42
      {30, 2, 42 + 34, 41 + 33, 2},  // waterbody 2 (surface layer 3): 30 - 3 + 14, + 30 - 3 + 6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layers << " layers, second table of waterbody " << c.second_waterbody);
    Model m(c.layers);
    ModelState& s = m.s;
    set_grid_values(s);
    s.KINETIC_FLUX_OUTPUT_COUNT(1) = 1;
    s.KINETIC_FLUX_OUTPUT_COUNT(2) = 1;
    s.KINETIC_FLUX_OUTPUT_LIST(1, 2) = 4;
    s.SNAPSHOT_SEGMENT_COUNT(2) = 1;
    s.SNAPSHOT_SEGMENTS(1, 2) = 10;
    s.SNAPSHOT_MAX_BOTTOM_LAYER(2) = 5;
    s.GRID_FILE_ASCII(1) = true;
    s.GRID_FILE_ASCII(2) = true;
    m.open(1, kGrid);
    if (c.second_waterbody == 2) m.open(2, kGrid);

    kv::output::grid_file_output(*m.run, 1);
    EXPECT_EQ(s.GRID_PAGE_LINE_COUNT, c.after_first);
    EXPECT_EQ(s.FIRST_OUTPUT_PENDING, c.after_first > 72);
    s.WATERBODY_SAVED_VALUE(c.second_waterbody) = 128.0;
    kv::output::grid_file_output(*m.run, c.second_waterbody);
    EXPECT_EQ(s.GRID_PAGE_LINE_COUNT, c.after_second);
    EXPECT_EQ(s.FIRST_OUTPUT_PENDING, c.after_second > 72);

    std::string all = m.contents(1, kGrid);
    if (c.second_waterbody == 2) all += m.contents(2, kGrid);
    int blocks = 0;
    for (std::size_t at = all.find(title_line(1)); at != std::string::npos; at = all.find(title_line(1), at + 1))
      ++blocks;
    EXPECT_EQ(blocks, c.title_blocks);
    if (c.second_waterbody == 2) {
      // Waterbody 2's table: the title block, its one column (segment 10,
      // layers 3 to 5; its bottom layer is 5), rates 675 x 8 (k + 10).
      const std::string second = m.dir.read(Model::name(2, kGrid));
      std::string expected = "\n";
      for (int k = 1; k <= 11; ++k) expected += title_line(k) + "\n";
      expected += lines({
          "",
          "      May 3, 2001   Julian Date = 123 days 6.00 hours           Flux four                                    ",
          "",
          "           10",
          "  3     70.20",
          "  4     75.60",
          "  5     81.00",
      });
      EXPECT_EQ(second, expected);
    }
  }
}

// A binary grid file: one record per listed flux holding the whole sum array
// (8 x 11 x 73 reals, first index fastest), the later fluxes not yet
// converted in the earlier records; each record framed by its 4-byte length
// before and after.
TEST(GridFile, BinaryRecordPerListedFlux) {
  Model m;
  ModelState& s = m.s;
  set_grid_values(s);
  s.GRID_FILE_BINARY(1) = true;
  m.open(1, kGrid);

  kv::output::grid_file_output(*m.run, 1);

  const std::string bytes = m.contents(1, kGrid);
  const std::size_t reals = 8u * 11u * 73u;
  const std::size_t payload = reals * sizeof(double);
  const std::size_t record = payload + 8;
  ASSERT_EQ(bytes.size(), 2 * record);
  for (std::size_t at : {std::size_t{0}, payload + 4, record, record + payload + 4}) {
    std::int32_t marker = 0;
    std::memcpy(&marker, bytes.data() + at, sizeof marker);
    EXPECT_EQ(marker, static_cast<std::int32_t>(payload)) << at;
  }
  const auto value = [&](int n, Index k, Index i, Index f) {
    const std::size_t at = (static_cast<std::size_t>(n - 1)) * record + 4 +
                           static_cast<std::size_t>((k - 1) + 8 * ((i - 1) + 11 * (f - 1))) * sizeof(double);
    double v = 0.0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  };
  EXPECT_EQ(value(1, 2, 3, 4), 8.0 * 5 * 675);   // converted
  EXPECT_EQ(value(1, 2, 3, 9), 16.0 * 5);        // not yet converted
  EXPECT_EQ(value(2, 2, 3, 9), 16.0 * 5 * 675);  // converted in the second record
  EXPECT_EQ(value(2, 7, 7, 4), 8.0 * 14 * 675);
  EXPECT_EQ(value(2, 3, 2, 4), 3000.0);  // segment 2: not converted
  EXPECT_EQ(value(2, 5, 3, 4), 64.0);    // below segment 3's bottom
  EXPECT_EQ(value(2, 2, 3, 1), 5.0);     // not listed
  // Nothing is written as text.
  EXPECT_TRUE(s.FIRST_OUTPUT_PENDING);
  EXPECT_EQ(s.GRID_PAGE_LINE_COUNT, 0);
  EXPECT_EQ(s.WATERBODY_SAVED_VALUE(1), 0.0);
}

}  // namespace
