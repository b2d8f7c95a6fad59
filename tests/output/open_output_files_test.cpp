// The output files of a fresh run: which files are opened on which units in
// which order, the header of every file kind (worked out by hand from the
// layouts), the time-series file names, the number of profile outputs, and
// the start-up check of the listed output segments.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "io/errors.hpp"
#include "output/output_files.hpp"
#include "output/output_model.hpp"
#include "output/schedule.hpp"
#include "output/stop_cases.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace {

using kv::Index;
using kv::ModelState;
using kvtest::InDirectory;
using kvtest::ModelDir;

using kvtest::padded;
using kvtest::titles;

// Runs open_output_files in the directory and closes the files (flushing them).
void open_in(kv::Run& run, const ModelDir& dir) {
  // The models name their files without a path, so the working directory must be the model
  // directory while they are opened.
  InDirectory cd(dir.path());
  kv::open_output_files(run);
  // The files are read back through separate streams, so they must be closed before a test
  // compares contents. The open log outlives the closing; tests still read it afterwards.
  run.units.close_all();
}

// ---------------------------------------------------------------------------
// Time-series files.

TEST(TimeSeriesFileName, StemBeforeItsFirstPointThenThePositionInTheList) {
  struct Case {
    const char* stem;
    Index j;
    const char* name;
  };
  // The stem is cut at its first point, so "a.b.c" gives "a". A name without a point gives an
  // empty stem, not the whole name: "series" with j = 2 becomes "_2.opt". The number is written
  // without padding.
  const Case cases[] = {
      {"out.dat", 1, "out_1.opt"}, {"out.dat", 3, "out_3.opt"}, {"series", 1, "_1.opt"},
      {"series", 2, "_2.opt"},     {"a.b.c", 1, "a_1.opt"},     {"", 1, "_1.opt"},
      {"run.1.dat", 12, "run_12.opt"},
  };
  auto run = kvtest::make_output_model();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    run->state.TIME_SERIES_FILE_STEM = c.stem;
    EXPECT_EQ(kv::output::time_series_file_name(run->state, c.j), c.name);
  }
}

using kvtest::make_time_series_model;

TEST(OpenOutputFiles, TimeSeriesFilesGetTheTitleAndOneHeadingPerColumn) {
  // Headings: two blanks and 8 characters each; the epiphyton group's column
  // stands between the constituents and the derived outputs, as in the data.
  const std::string fixed = "      JDAY       DLT      ELWS        T2         Q      SRON        ET     DEPTH"
                            "     WIDTH     SHADE";
  // heading[j - 1] is the whole heading line expected in the file of point j.
  struct Case {
    bool ice;
    std::string heading[3];
  };
  // The second file has no TOC column: its point is segment 9 of waterbody 2, which has no active
  // derived output. The third point is boundary segment 5, which takes waterbody 1's derived
  // output 5 and so has the same headings as the first.
  const Case cases[] = {
      {false,
       {fixed + "       TDS        DO      EPI1       TOC", fixed + "       TDS        DO      EPI1",
        fixed + "       TDS        DO      EPI1       TOC"}},
      {true,
       {fixed + "     ICETH       TDS        DO      EPI1       TOC", fixed + "     ICETH       TDS        DO      EPI1",
        fixed + "     ICETH       TDS        DO      EPI1       TOC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ice ? "ice in some waterbody" : "no ice");
    ModelDir dir("tsopen");
    auto run = make_time_series_model();
    // This one flag covers the whole model, so ICETH appears in all three files, between the fixed
    // headings and the constituents.
    run->state.ICE_ON_ANY = c.ice;
    open_in(*run, dir);
    for (int j = 1; j <= 3; ++j) {
      const std::string name = "ts_" + std::to_string(j) + ".opt";
      ASSERT_TRUE(dir.exists(name)) << name;
      EXPECT_EQ(dir.read(name), titles() + c.heading[j - 1] + "\n") << name;
    }
    // Unit of point j is 53 + j. The log is compared as a whole, so an extra file, for example a
    // waterbody file opened by mistake, fails the test as well.
    const std::vector<std::pair<int, std::string>> log = {{54, "ts_1.opt"}, {55, "ts_2.opt"}, {56, "ts_3.opt"}};
    EXPECT_EQ(run->units.open_log(), log);
  }
}

TEST(OpenOutputFiles, NothingIsOpenedForOutputsSwitchedOff) {
  ModelDir dir("alloff");
  auto run = make_time_series_model();
  // The time series is the only output the model switches on, so clearing this flag must leave the
  // open log empty.
  run->state.TIME_SERIES_ON = false;
  open_in(*run, dir);
  EXPECT_TRUE(run->units.open_log().empty());
}

// ---------------------------------------------------------------------------
// Per-waterbody files.

// Every file of waterbody 1 on, nothing of waterbody 2 but its spreadsheet.
std::unique_ptr<kv::Run> waterbody_files_model() {
  auto run = kvtest::make_output_model();
  ModelState& s = run->state;
  s.SNAPSHOT_ON(1) = s.VECTOR_ON(1) = s.PROFILE_ON(1) = s.SPREADSHEET_ON(1) = s.CONTOUR_ON(1) = true;
  // GRID_TEXT_ON asks for the grid file, and GRID_FILE_ASCII selects its text form rather than the
  // binary one.
  s.GRID_TEXT_ON(1) = s.GRID_FILE_ASCII(1) = true;
  s.SPREADSHEET_ON(2) = true;
  s.SNAPSHOT_FILE_NAME(1) = "snp.opt";
  s.VELOCITY_VECTOR_FILE_NAME(1) = "vpl.opt";
  s.PROFILE_FILE_NAME(1) = "prf.opt";
  s.SPREADSHEET_FILE_NAME(1) = "spr_1.opt";
  s.SPREADSHEET_FILE_NAME(2) = "spr_2.opt";
  s.CONTOUR_FILE_NAME(1) = "cpl.opt";
  s.GRID_TEXT_FILE_NAME(1) = "flx.opt";
  // Lists are subscripted (entry, waterbody) and only the first SEGMENT_COUNT entries count.
  // Waterbody 1 may name segments 1 to 5 and waterbody 2 segments 7 to 10, or the start-up check
  // stops the run.
  s.SNAPSHOT_SEGMENT_COUNT(1) = 2;
  s.SNAPSHOT_SEGMENTS(1, 1) = 2;
  s.SNAPSHOT_SEGMENTS(2, 1) = 4;
  s.SPREADSHEET_SEGMENT_COUNT(1) = 1;
  s.SPREADSHEET_SEGMENTS(1, 1) = 3;
  s.SPREADSHEET_SEGMENT_COUNT(2) = 2;
  s.SPREADSHEET_SEGMENTS(1, 2) = 9;
  s.SPREADSHEET_SEGMENTS(2, 2) = 10;

  // Profile: segments 3 and 4 (bottom layers 3 and 2 under surface layer 2).
  s.PROFILE_SEGMENT_COUNT(1) = 2;
  s.PROFILE_SEGMENTS(1, 1) = 3;
  s.PROFILE_SEGMENTS(2, 1) = 4;
  s.START_TIME_DAYS = 100.0;
  s.END_TIME_DAYS = 103.0;
  // Daily from 100, then every half day from 102, gives 100, 101, 102, 102.5 and 103: five
  // outputs. The third date, 104, lies after the end day 103 and is never reached.
  s.PROFILE_DATES(1, 1) = 100.0;
  s.PROFILE_DATES(2, 1) = 102.0;
  s.PROFILE_DATES(3, 1) = 104.0;
  s.PROFILE_FREQUENCY(1, 1) = 1.0;
  s.PROFILE_FREQUENCY(2, 1) = 0.5;
  // Schedule state of a fresh run: the next output is the first listed date, and the index
  // (counted from 1) names that entry.
  s.PROFILE_NEXT_DATE(1) = 100.0;
  s.PROFILE_DATE_INDEX(1) = 1;
  for (int c = 1; c <= 14; ++c) {
    s.CONSTITUENT_WATERBODY_SWITCH(c, 1) = (c == 1 || c == 12) ? "      ON" : "     OFF";
    // The two-digit number makes every name equally long up to the cut, so the header's 26
    // characters always end on the "t" of "that".
    const std::string number = (c < 10 ? "0" : "") + std::to_string(c);
    s.CONSTITUENT_LONG_NAME(c) = "Constituent " + number + " long name that runs past column 26";
  }
  // Must follow the loop, which would overwrite it. The leading blanks are deliberate: the profile
  // header is expected to hold the name moved to the left and filled to 26 characters.
  s.CONSTITUENT_LONG_NAME(1) = "   Dissolved solids";
  for (int d = 1; d <= 23; ++d) {
    s.DERIVED_WATERBODY_SWITCH(d, 1) = d == 5 ? "      ON" : "     OFF";
    s.DERIVED_NAME(d) = "Derived " + std::to_string(d);
  }
  s.CONSTITUENT_OUTPUT_ON(1, 1) = true;  // dissolved solids written, oxygen not
  // The two multipliers tell the treatments apart: the profile header must show dissolved solids
  // unscaled (100.00, not 200.00) but derived output 5 scaled (1.5 becomes 15.00).
  s.CONSTITUENT_OUTPUT_MULTIPLIER(1) = 2.0;
  s.DERIVED_OUTPUT_MULTIPLIER(5) = 10.0;
  // Subscripts are (layer, segment). Segment 3 has water layers 2 and 3, segment 4 only layer 2,
  // so three values per quantity fill the profile.
  s.TEMPERATURE(2, 3) = 20.0;
  s.TEMPERATURE(3, 3) = 18.5;
  s.TEMPERATURE(2, 4) = 19.0;
  s.CONSTITUENT_CONC(2, 3, 1) = 100.0;
  s.CONSTITUENT_CONC(3, 3, 1) = 101.0;
  s.CONSTITUENT_CONC(2, 4, 1) = 102.0;
  s.DERIVED_CONC(2, 3, 5) = 1.5;
  s.DERIVED_CONC(3, 3, 5) = 2.5;
  s.DERIVED_CONC(2, 4, 5) = 3.5;
  // These labels, unlike the long names of the profile, head the constituents in the contour file.
  s.CONSTITUENT_SHORT_LABEL(1) = "TDS, g/m^3";
  s.CONSTITUENT_SHORT_LABEL(12) = "DO, g/m^3";
  return run;
}

TEST(OpenOutputFiles, WaterbodyFilesAreOpenedInOrderOnTheirUnits) {
  ModelDir dir("wbopen");
  // Files of an earlier run are overwritten, not appended to.
  dir.write("snp.opt", "a snapshot of an earlier run\n");
  dir.write("flx.opt", "a grid table of an earlier run\n");
  auto run = waterbody_files_model();
  open_in(*run, dir);
  // Snapshot, velocity vector, profile, spreadsheet, contour, grid of
  // waterbody 1, then the spreadsheet of waterbody 2.
  const std::vector<std::pair<int, std::string>> log = {{40, "snp.opt"},   {44, "vpl.opt"}, {42, "prf.opt"},
                                                        {48, "spr_1.opt"}, {46, "cpl.opt"}, {50, "flx.opt"},
                                                        {49, "spr_2.opt"}};
  // The opening order is not the order of the units: the velocity vector file (44) comes before
  // the profile (42), and the spreadsheet (48) before the contour file (46). Waterbody 2's
  // spreadsheet takes 49, one above waterbody 1's.
  EXPECT_EQ(run->units.open_log(), log);
  // No printer type: the snapshot file starts with its first page. The grid
  // file is headed with its first table.
  EXPECT_EQ(dir.read("snp.opt"), "");
  EXPECT_EQ(dir.read("flx.opt"), "");
}

TEST(OpenOutputFiles, SnapshotFileStartsWithThePrinterString) {
  // Kept as a string of its own and joined with +, because a hex escape takes in every hex digit
  // after it: "\x1BE" in one literal would not be the escape character followed by E.
  const std::string e = "\x1B";
  struct Case {
    const char* name;
    // A pointer to the member lets one loop set a different printer flag for each case.
    bool ModelState::*flag;
    std::string record;
  };
  const Case cases[] = {
      {"II", &ModelState::PRINTER_TYPE_II, "+" + e + "E" + e + "(s16.66H" + e + "(10U" + e + "&a8L" + e + "&l7E"},
      {"III", &ModelState::PRINTER_TYPE_III,
       "+" + e + "E" + e + "&l6.0C" + e + "(s0p16.67h8.5v0s0b0T" + e + "(10U" + e + "&a8L" + e + "&l7E"},
      {"IV", &ModelState::PRINTER_TYPE_IV,
       e + "E" + e + "&l6.0c7E" + e + "(s0p16.67h8.5v0s0b0T" + e + "(10U" + e + "&a8L"},
  };
  // Record lengths in the order of the cases, counted separately so that a slip in typing an
  // expected string shows up by itself. Type IV lacks the leading "+" of the other two. For II: 1
  // + 2 + 9 + 5 + 5 + 5 = 27.
  const std::size_t lengths[] = {27, 46, 42};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelDir dir("printer");
    // A new model for each case keeps the flag of the previous printer type from staying set.
    auto run = waterbody_files_model();
    run->state.*c.flag = true;
    open_in(*run, dir);
    EXPECT_EQ(c.record.size(), lengths[n++]);
    EXPECT_EQ(dir.read("snp.opt"), c.record + "\n");
  }
}

TEST(OpenOutputFiles, ProfileHeader) {
  ModelDir dir("profile");
  auto run = waterbody_files_model();
  open_in(*run, dir);

  std::string expected = titles();
  // Layers, profile segments, profile outputs (100, 101, 102 from the listed
  // date, 102.5, 103), constituents, derived constituents, quantities
  // (temperature, 2 constituents, 1 derived), date index, surface layer,
  // constituents on.
  expected += "       4       2       5      14      23       4       1       2 T\n";
  expected += "       3       4\n";
  // Temperature, the 14 constituents (1 and 12 on), then the 23 derived (5 on).
  expected += "  ON  ON OFF OFF OFF OFF OFF OFF OFF OFF OFF OFF  ON OFF OFF OFF OFF OFF OFF  ON\n";
  // The switches run 20 to a line: temperature, 14 constituents and derived 1 to 5 fill the first,
  // which leaves the 18 derived outputs 6 to 23 for the second.
  std::string second;
  for (int d = 6; d <= 23; ++d) second += " OFF";
  expected += second + "\n";
  // The literal is split after \xF8 because C is a hex digit and would otherwise be read as part
  // of the escape.
  expected += "Temperature, \xF8" "C           \n";
  expected += "Dissolved solids          \n";
  for (int c = 2; c <= 14; ++c)
    expected += "Constituent " + std::string(c < 10 ? "0" : "") + std::to_string(c) + " long name t\n";
  // Derived names are filled to 43 characters, where the constituent names above are cut or filled
  // to 26.
  for (int d = 1; d <= 23; ++d) expected += padded("Derived " + std::to_string(d), 43) + "\n";
  // Columns: temperature 1, constituents 1 and 12 at 2 and 13, derived 5 at
  // 5 + 14 + 1.
  expected += "   1   2  13  20\n";
  // Bottom layers of the two profile segments, 3 for segment 3 and 2 for segment 4; the next line
  // holds the four layer heights of waterbody 1.
  expected += "   3   2\n";
  expected += "    1.00    1.00    1.50    2.00\n";
  // Segment 3 (layers 2..3), then segment 4 (layer 2): temperature, dissolved
  // solids as held, derived 5 times its multiplier 10.
  expected += "TEMP       2\n     20.00     18.50\n";
  // The number after a label counts the layer values that follow. Constituent 12 has a column in
  // the list above but no block here, since its CONSTITUENT_OUTPUT_ON is not set.
  expected += "TDS        2\n    100.00    101.00\n";
  expected += "TOC        2\n     15.00     25.00\n";
  expected += "TEMP       1\n     19.00\n";
  expected += "TDS        1\n    102.00\n";
  expected += "TOC        1\n     35.00\n";
  EXPECT_EQ(dir.read("prf.opt"), expected);
  // The state keeps 5 after the opening, the same number as the profile outputs written in the
  // header.
  EXPECT_EQ(run->state.OUTPUT_SETUP_INTEGER, 5);
}

TEST(OpenOutputFiles, SpreadsheetHeaderHasOneElevationHeadingPerSegment) {
  ModelDir dir("spreadsheet");
  auto run = waterbody_files_model();
  open_in(*run, dir);
  const std::string start = "Constituent" + std::string(27, ' ') + "Julian_day" + std::string(5, ' ') + "Depth";
  // The segment number is left-adjusted in three characters, so each heading is 19 characters
  // wide: "Seg_3" is followed by two blanks, "Seg_10" by one.
  EXPECT_EQ(dir.read("spr_1.opt"), start + " Elevation  Seg_3  \n");
  EXPECT_EQ(dir.read("spr_2.opt"), start + " Elevation  Seg_9   Elevation  Seg_10 \n");
}

TEST(OpenOutputFiles, ContourHeader) {
  ModelDir dir("contour");
  auto run = waterbody_files_model();
  open_in(*run, dir);
  std::string expected = titles();
  expected += "       2\n";
  // The grid's size, 10 segments by 4 layers. It covers the whole grid, while the two lines after
  // it cover waterbody 1's branch alone.
  expected += "      10         4\n";
  expected += "       2         4\n";               // waterbody 1's branch
  expected += "       3         3         2\n";     // bottom layers of segments 2..4
  // Segment lengths, 1000 + 100 (i - 1), for all ten segments and not just the branch's. Eight fit
  // on a line, so the last two go on the next.
  expected += " 0.100000E+04   0.110000E+04   0.120000E+04   0.130000E+04   0.140000E+04   0.150000E+04"
              "   0.160000E+04   0.170000E+04\n";
  expected += " 0.180000E+04   0.190000E+04\n";
  expected += " 0.100000E+01   0.100000E+01   0.150000E+01   0.200000E+01\n";
  // The number of active constituents, then their labels filled to 19 characters. Oxygen is listed
  // here although its profile output is off.
  expected += "       2\n";
  expected += "TDS, g/m^3         \n";
  expected += "DO, g/m^3          \n";
  EXPECT_EQ(dir.read("cpl.opt"), expected);
}

TEST(OpenOutputFiles, VelocityVectorHeader) {
  ModelDir dir("vector");
  auto run = waterbody_files_model();
  open_in(*run, dir);
  // The titles (each on a line of its own), then one free-format record: the
  // layer heights, the bottom layer of every segment, the first segment of
  // every branch, the last segment of every branch, every segment length;
  // lines of at most 80 characters.
  std::string expected = titles();
  // In order: heights 1 1 1.5 2, ten bottom layers, first segments 2 8, last segments 4 9, then
  // the lengths. The line breaks after 1700 at 77 characters, because " 1800" would bring it to
  // 82.
  expected += "1 1 1.5 2 3 3 3 2 3 3 3 3 3 3 2 8 4 9 1000 1100 1200 1300 1400 1500 1600 1700\n";
  expected += "1800 1900\n";
  EXPECT_EQ(dir.read("vpl.opt"), expected);
}

// ---------------------------------------------------------------------------
// The number of profile outputs.

TEST(ProfileOutputCount, CountsTheOutputsTheScheduleWrites) {
  // dates and intervals are the schedule's list, index the entry in force (counted from 1), next
  // the date of the next output and end the last day of the run.
  struct Case {
    const char* name;
    double dates[3];
    double intervals[3];
    int index;
    double next;
    double end;
    int count;
  };
  // In the second case 100 + 5 would be 105, but the listed 103 comes first: 100, 103, 104, 105,
  // 106 make five. In the third, 100, 102, 104, 105, 108, 111 make six. An interval of zero or
  // less still counts the output already due, hence 1 and not 0. Dates beyond the end day only
  // fill the list.
  const Case cases[] = {
      {"daily from the start day to the end day, both included", {100, 111, 111}, {1, 0, 0}, 1, 100, 110, 11},
      {"a later listed date restarts the interval", {100, 103, 107}, {5, 1, 0}, 1, 100, 106, 5},
      {"a full list: the entry past its end is never reached", {100, 105, 108}, {2, 3, 3}, 1, 100, 112, 6},
      {"a zero interval stops the count (the loop would never end)", {100, 111, 111}, {0, 1, 1}, 1, 100, 110, 1},
      {"a negative interval stops the count", {100, 111, 111}, {-1, 1, 1}, 1, 100, 110, 1},
      {"a zero interval at a later listed date stops there", {100, 102, 111}, {1, 0, 1}, 1, 100, 110, 3},
      {"first output after the end day", {120, 130, 130}, {1, 0, 0}, 1, 120, 110, 0},
      {"an index naming no entry", {100, 111, 111}, {1, 0, 0}, 0, 100, 110, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = kvtest::make_output_model();
    ModelState& s = run->state;
    for (int j = 1; j <= 3; ++j) {
      // Waterbody 2 is used here and waterbody 1 in the next test, so a count that read the wrong
      // column of the schedule would show.
      s.PROFILE_DATES(j, 2) = c.dates[j - 1];
      s.PROFILE_FREQUENCY(j, 2) = c.intervals[j - 1];
    }
    s.PROFILE_DATE_INDEX(2) = c.index;
    s.PROFILE_NEXT_DATE(2) = c.next;
    s.END_TIME_DAYS = c.end;
    EXPECT_EQ(kv::output::profile_output_count(s, 2), c.count);
  }
}

TEST(ProfileOutputCount, MatchesTheOutputsOfARunWithASmallStep) {
  // The due rule applied after every step of 0.01 day from the start day to
  // the end day writes as many profiles as the count says.
  const double lists[][6] = {
      {100, 103, 107, 5, 1, 0.25},
      {100, 105, 108, 2, 3, 3},
      {100.5, 101.25, 104, 0.75, 0.5, 2},
  };
  for (const auto& l : lists) {
    auto run = kvtest::make_output_model();
    ModelState& s = run->state;
    for (int j = 1; j <= 3; ++j) {
      s.PROFILE_DATES(j, 1) = l[j - 1];
      // Each row holds three dates and then three intervals, so interval j is l[j + 2]. In the
      // third row the first interval ends exactly on the next listed date, 100.5 + 0.75 = 101.25.
      s.PROFILE_FREQUENCY(j, 1) = l[j + 2];
    }
    s.PROFILE_ON(1) = true;
    s.PROFILE_DATE_INDEX(1) = 1;
    s.PROFILE_NEXT_DATE(1) = l[0];
    // Must match the loop below, whose last time is 100 + 0.01 * 1200 = 112; an output due on the
    // end day itself counts.
    s.END_TIME_DAYS = 112.0;
    // Taken before the loop, because the due calls work on the same schedule in the state and move
    // it forward.
    const int count = kv::output::profile_output_count(s, 1);
    int written = 0;
    // The time is worked out from n instead of summed, so rounding does not build up over 1200
    // steps. The shortest interval, 0.25, is far longer than a step, so no output is passed over.
    // The output of day 100 falls due at the first step, 100.01.
    for (int n = 1; n <= 1200; ++n)
      if (kv::output::due(kv::output::profile_schedule(s, 1), 100.0 + 0.01 * n)) ++written;
    EXPECT_EQ(written, count) << "first date " << l[0];
  }
}

// ---------------------------------------------------------------------------
// The start-up check of the listed output segments, on a fresh run and, the
// same, on a continued run that reopens the files.

using kvtest::StopCase;

void run_stop_cases(const std::vector<StopCase>& cases, const std::function<std::unique_ptr<kv::Run>()>& model) {
  // Both passes use the same cases, so a fresh and a continued run must give the same messages
  // word for word. The model comes as a function so that runs can be built anew rather than
  // shared.
  kvtest::run_stop_cases(cases, model, kv::open_output_files);
  kvtest::run_stop_cases(cases, model, kv::reposition_output_on_restart);
}

TEST(OpenOutputFiles, ListedSegmentsOutsideTheirRangesStopTheRun) {
  // Each case changes the valid model and gives the full message expected; an empty message means
  // that the run must not stop.
  const std::vector<StopCase> cases = {
      {"every list within its waterbody, boundary segments included",
       [](ModelState& s) {
         // Segments 1 and 5 are the two boundary segments of waterbody 1, the outermost ones its
         // lists may name.
         s.PROFILE_SEGMENTS(1, 1) = 1;
         s.SNAPSHOT_SEGMENTS(2, 1) = 5;
       },
       ""},
      {"a profile segment of the other waterbody",
       [](ModelState& s) { s.PROFILE_SEGMENTS(2, 1) = 8; },
       "Profile segment 8 (list entry 2) of waterbody 1 lies in none of the waterbody's branches, boundary "
       "segments included\n"},
      {"a spreadsheet segment beyond the boundary segment",
       [](ModelState& s) { s.SPREADSHEET_SEGMENTS(1, 2) = 6; },
       "Spreadsheet segment 6 (list entry 1) of waterbody 2 lies in none of the waterbody's branches, boundary "
       "segments included\n"},
      {"the snapshot list checked for the grid file alone",
       [](ModelState& s) {
         // The grid text file stays on and takes its columns from the snapshot list, so the list
         // is still checked with the snapshot itself off.
         s.SNAPSHOT_ON(1) = false;
         s.SNAPSHOT_SEGMENTS(1, 1) = 7;
       },
       "Snapshot segment 7 (list entry 1) of waterbody 1 lies in none of the waterbody's branches, boundary "
       "segments included\n"},
      {"a list of an output switched off is not checked",
       [](ModelState& s) {
         s.PROFILE_ON(1) = false;
         // Segment 9 belongs to waterbody 2 and would stop the run if the profile were on.
         s.PROFILE_SEGMENTS(1, 1) = 9;
       },
       ""},
      {"every fault is recorded before the stop",
       [](ModelState& s) {
         // The messages come in a fixed order, snapshot before profile and by entry within a list.
         // Segments 10 and 7 are boundary segments of waterbody 2, and 6 lies in no waterbody.
         s.SNAPSHOT_SEGMENTS(1, 1) = 10;
         s.PROFILE_SEGMENTS(1, 1) = 6;
         s.PROFILE_SEGMENTS(2, 1) = 7;
       },
       "Snapshot segment 10 (list entry 1) of waterbody 1 lies in none of the waterbody's branches, boundary "
       "segments included\n"
       "Profile segment 6 (list entry 1) of waterbody 1 lies in none of the waterbody's branches, boundary "
       "segments included\n"
       "Profile segment 7 (list entry 2) of waterbody 1 lies in none of the waterbody's branches, boundary "
       "segments included\n"},
      {"a list count beyond the list",
       [](ModelState& s) { s.PROFILE_SEGMENT_COUNT(1) = 11; },
       "Profile list of waterbody 1 has 11 entries; it holds 0 to 10\n"},
  };
  run_stop_cases(cases, waterbody_files_model);
}

TEST(OpenOutputFiles, TimeSeriesPointsOutsideTheGridStopTheRun) {
  // A negative position names a layer by its whole part without the sign: -4.9 is layer 4, -0.5 is
  // layer 0 and -5.2 is layer 5, the last two outside 1 to 4. Positions of zero or more are
  // depths, such as the model's 0.0 and 0.5.
  const std::vector<StopCase> cases = {
      {"points in waterbodies and at boundary segments", [](ModelState&) {}, ""},
      {"a layer given as -4.9 is layer 4", [](ModelState& s) { s.TIME_SERIES_POINT_VALUE(2) = -4.9; }, ""},
      {"a segment between the waterbodies",
       [](ModelState& s) { s.TIME_SERIES_SEGMENT(2) = 6; },
       "Time-series segment 6 (list entry 2) lies in no waterbody, boundary segments included\n"},
      {"a position naming layer 0",
       [](ModelState& s) { s.TIME_SERIES_POINT_VALUE(1) = -0.5; },
       "Time-series point 1 has the position -0.500, which names no layer of the grid's layers 1 to 4\n"},
      {"a position naming a layer below the grid",
       [](ModelState& s) { s.TIME_SERIES_POINT_VALUE(3) = -5.2; },
       "Time-series point 3 has the position -5.200, which names no layer of the grid's layers 1 to 4\n"},
      {"points of a time series switched off are not checked",
       [](ModelState& s) {
         // The segment set next is the one that stops the run in an earlier case, so only the
         // switch makes the difference.
         s.TIME_SERIES_ON = false;
         s.TIME_SERIES_SEGMENT(2) = 6;
       },
       ""},
  };
  run_stop_cases(cases, make_time_series_model);
}

TEST(OpenOutputFiles, TextGridFileHoldsAtMost200Columns) {
  // One waterbody of one branch, segments 2..202; the snapshot list has one
  // entry per segment.
  const auto model = [](int listed, bool text) {
    auto run = kvtest::sized_run({.segments = 203, .layers = 3});
    ModelState& s = run->state;
    s.BR_UPSTREAM_SEGMENT(1) = 2;
    s.BR_DOWNSTREAM_SEGMENT(1) = 202;
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = 1;
    // With a single waterbody the seven file columns take consecutive units, 40 to 46.
    for (int c = 1; c <= 7; ++c) s.OUTPUT_FILE_UNIT(1, c) = 39 + c;
    s.GRID_TEXT_ON(1) = true;
    s.GRID_FILE_ASCII(1) = text;
    // Exactly one of the two grid forms is on, so the same list can be tried against both.
    s.GRID_FILE_BINARY(1) = !text;
    s.GRID_TEXT_FILE_NAME(1) = "grid.opt";
    s.SNAPSHOT_SEGMENT_COUNT(1) = listed;
    // Entry j names segment j + 1, so even entry 201 names segment 202, the last of the branch.
    // The range check passes in every case and only the number of columns can stop the run.
    for (int j = 1; j <= listed; ++j) s.SNAPSHOT_SEGMENTS(j, 1) = j + 1;
    return run;
  };
  // The limit itself is allowed. The cases change nothing in the state, since the list length and
  // file form are given to the model.
  run_stop_cases({{"200 columns", [](ModelState&) {}, ""}}, [&] { return model(200, true); });
  // One column more passes in binary form: the limit of 200 belongs to the text file only.
  run_stop_cases({{"201 columns in a binary grid file", [](ModelState&) {}, ""}}, [&] { return model(201, false); });
  run_stop_cases({{"201 columns in a text grid file", [](ModelState&) {},
                   "The text grid file of waterbody 1 would have 201 columns, one per snapshot segment; it holds "
                   "at most 200\n"}},
                 [&] { return model(201, true); });
}

}  // namespace
