// The withdrawal output files on a small model set up by hand, every file
// compared with the text worked out from its layouts; which files a model
// creates; the header with more than 99 names; the start-up check of the
// listed segments; and the example reservoir run by the real program.
//
// The model: 10 segments, 5 layers; waterbody 1 = branch 1 (segments 2-4),
// waterbody 2 = branch 2 (segments 7-9), surface layer 2 in both. Constituents
// 1 (TDS) and 12 (DO) are active; waterbody 1 writes derived constituents 16
// (DO saturation, "DOSAT") and 5 (TOC) in that order, waterbody 2 only 5.
// Listed segments: 3, 4 and 8.
//
// Cells (layer 2, 3, 4, 5):
//   segment 3: T 20 16 10, TDS 100 200 300, DO 8 6 4, TOC 1 2 3, DOSAT 90 70 40
//   segment 4: T 22 18 12 8, TDS 110 210 310 410, DO 9 7 5 3,
//              TOC 1.5 2.5 3.5 4.5, DOSAT 95 75 45 25
// Every QSW outside an entry's zone holds 50, which must never be summed.
// Outflow entries:
//   1  segment 3, QWD 2, layers 2-3, QSW 0.5 1.5
//   2  segment 4, QWD 1, layer 3, QSW 1
//   3  segment 8, QWD 0 (with QSW 9 in its zone): not counted
//   4  segment 3, QWD 5, its water handed to a fed inflow: not counted
//   5  segment 3, QWD 1, layer 2, QSW 1; marked for spillway 2 (and gate 1:
//      the spillway comes first)
//   6  segment 4, QWD 2, layers 4-5, QSW 1 1; marked for gate 1
// Gas laws (equation 1, total gas a x flow + b per cent of saturation, below
// 100 % the water leaves saturated): spillway 1 b = 130 (not marked),
// spillway 2 b = 50, gate 1 b = 120.
// Water surface: segment 3 at 1000.5 - 1 x 0.5 = 1000 m, pressure factor
// (1 - 1000 x 2.257336343115124e-5)^5.25 = 0.8870373; segment 4 at
// 0.5 - 1 x 0.5 = 0 m, factor 1.
// Oxygen saturation exp(7.7117 - 1.31403 ln(T + 45.93)): 9.0953418 at 20,
// 10.7805429 at 12, 11.8432700 at 8 deg C.
// Outlet outflow of branch 1 (last segment 4): QOUT 4, outflow temperature
// 15, TDS 250, DO 6.5; QOUT_LAYER 0.5 1.5 1 1 over layers 2-5 (100 in layer
// 1, above the surface, never summed). Branch 2 (last segment 9) has QOUT 7.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/output_text.hpp"
#include "output/stop_cases.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace {

using kv::Index;
using kv::ModelState;
using kvtest::InDirectory;
using kvtest::ModelDir;

std::string lines(std::initializer_list<std::string> text) {
  std::string out;
  for (const std::string& line : text) out += line + "\n";
  return out;
}

std::unique_ptr<kv::Run> withdrawal_model() {
  auto run = kvtest::sized_run({.waterbodies = 2, .branches = 2, .segments = 10, .layers = 5, .withdrawals = 3,
                                .gates = 1, .spillways = 2, .date_list = 3});
  ModelState& s = run->state;
  s.BR_UPSTREAM_SEGMENT(1) = 2;
  s.BR_DOWNSTREAM_SEGMENT(1) = 4;
  s.BR_UPSTREAM_SEGMENT(2) = 7;
  s.BR_DOWNSTREAM_SEGMENT(2) = 9;
  for (Index j = 1; j <= 2; ++j) {
    s.WB_FIRST_BRANCH(j) = static_cast<kv::integer>(j);
    s.WB_LAST_BRANCH(j) = static_cast<kv::integer>(j);
    s.KT(j) = 2;
  }
  s.BRANCH_COS_ANGLE(1) = 0.5;
  s.BRANCH_COS_ANGLE(2) = 1.0;
  for (Index i = 1; i <= 10; ++i) s.BOTTOM_LAYER(i) = 4;
  s.BOTTOM_LAYER(4) = 5;
  s.LAYER_ELEVATION(2, 3) = 1000.5;
  s.Z(3) = 1.0;
  s.LAYER_ELEVATION(2, 4) = 0.5;
  s.Z(4) = 1.0;

  // The cells from layer 2 down: temperature, TDS, DO, TOC, DOSAT.
  struct Column {
    Index segment;
    std::vector<double> t, tds, oxygen, toc, saturation;
  };
  const Column columns[] = {
      {3, {20, 16, 10}, {100, 200, 300}, {8, 6, 4}, {1, 2, 3}, {90, 70, 40}},
      {4, {22, 18, 12, 8}, {110, 210, 310, 410}, {9, 7, 5, 3}, {1.5, 2.5, 3.5, 4.5}, {95, 75, 45, 25}},
  };
  for (const Column& c : columns) {
    for (std::size_t n = 0; n < c.t.size(); ++n) {
      const Index k = static_cast<Index>(n) + 2;
      s.TEMPERATURE(k, c.segment) = c.t[n];
      s.CONSTITUENT_CONC(k, c.segment, 1) = c.tds[n];
      s.CONSTITUENT_CONC(k, c.segment, 12) = c.oxygen[n];
      s.DERIVED_CONC(k, c.segment, 5) = c.toc[n];
      s.DERIVED_CONC(k, c.segment, 16) = c.saturation[n];
    }
  }
  // Layer 1, above the surface, and layer 5 of segment 3, below its bottom,
  // hold values that no sum may take.
  for (Index i : {3, 4}) {
    for (Index k : {1, 5}) {
      if (i == 4 && k == 5) continue;
      s.TEMPERATURE(k, i) = 7.0;
      s.CONSTITUENT_CONC(k, i, 1) = s.CONSTITUENT_CONC(k, i, 12) = 7.0;
      s.DERIVED_CONC(k, i, 5) = s.DERIVED_CONC(k, i, 16) = 7.0;
    }
  }
  for (Index k = 1; k <= 5; ++k) s.TEMPERATURE(k, 8) = 30.0;

  s.CONSTITUENTS_ON = true;
  s.DERIVED_ON = true;
  s.ACTIVE_CONSTITUENT_COUNT = 2;
  s.ACTIVE_CONSTITUENT_LIST(1) = 1;
  s.ACTIVE_CONSTITUENT_LIST(2) = 12;
  s.CONSTITUENT_NAME(1) = "     TDS";
  s.CONSTITUENT_NAME(12) = "      DO";
  s.DERIVED_SHORT_NAME(5) = "     TOC";
  s.DERIVED_SHORT_NAME(16) = "   DOSAT";
  s.WATERBODY_ACTIVE_OUTPUT_COUNT(1) = 2;
  s.DERIVED_OUTPUT_LIST(1, 1) = 16;
  s.DERIVED_OUTPUT_LIST(2, 1) = 5;
  s.WATERBODY_ACTIVE_OUTPUT_COUNT(2) = 1;
  s.DERIVED_OUTPUT_LIST(1, 2) = 5;

  // Written at day 150 and every half day after it.
  s.WITHDRAWAL_OUTPUT_ON = true;
  s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT = 3;
  const int segments[] = {3, 4, 8};
  s.WITHDRAWAL_OUTPUT_FILE_UNIT.resize(3, 4);
  for (Index p = 1; p <= 3; ++p) {
    s.WITHDRAWAL_OUTPUT_SEGMENT(p) = segments[p - 1];
    for (Index f = 1; f <= 4; ++f) s.WITHDRAWAL_OUTPUT_FILE_UNIT(p, f) = static_cast<kv::integer>(60 + 4 * (p - 1) + f);
  }
  s.WITHDRAWAL_OUTPUT_DATES(1) = 150.0;
  s.WITHDRAWAL_OUTPUT_DATES(2) = s.WITHDRAWAL_OUTPUT_DATES(3) = 1000.0;
  s.WITHDRAWAL_OUTPUT_FREQUENCY(1) = 0.5;
  s.WITHDRAWAL_OUTPUT_DATE_INDEX = 1;
  s.NEXT_WITHDRAWAL_OUTPUT_DAY = 150.0;
  s.JDAY = 150.25;

  // The outflow entries.
  s.WITHDRAWAL_ENTRY_COUNT = 6;
  s.QSW.fill(50.0);
  struct Entry {
    int segment, branch;
    double flow;
    int top, bottom;
    std::vector<double> layers;
  };
  const Entry entries[] = {{3, 1, 2.0, 2, 3, {0.5, 1.5}}, {4, 1, 1.0, 3, 3, {1.0}}, {8, 2, 0.0, 2, 2, {9.0}},
                           {3, 1, 5.0, 2, 4, {1.0, 2.0, 2.0}}, {3, 1, 1.0, 2, 2, {1.0}}, {4, 1, 2.0, 4, 5, {1.0, 1.0}}};
  for (Index e = 1; e <= 6; ++e) {
    const Entry& x = entries[e - 1];
    s.IWD(e) = x.segment;
    s.WITHDRAWAL_ENTRY_BRANCH(e) = x.branch;
    s.QWD(e) = x.flow;
    s.WITHDRAWAL_TOP_LAYER(e) = x.top;
    s.WITHDRAWAL_BOTTOM_LAYER(e) = x.bottom;
    for (int k = x.top; k <= x.bottom; ++k) s.QSW(k, e) = x.layers[static_cast<std::size_t>(k - x.top)];
  }
  s.OUTFLOW_POINT_INDEX(4) = 1;
  s.SPILLWAY_WITHDRAWAL_FLAG(5, 2) = true;
  s.GATE_WITHDRAWAL_FLAG(5, 1) = true;
  s.GATE_WITHDRAWAL_FLAG(6, 1) = true;
  const double spillway_b[] = {130.0, 50.0};
  for (Index j = 1; j <= 2; ++j) {
    s.SPILLWAY_GAS_EQUATION(j) = 1;
    s.SPILLWAY_GAS_COEFFICIENT_A(j) = 0.0;
    s.SPILLWAY_GAS_COEFFICIENT_B(j) = spillway_b[j - 1];
    s.SPILLWAY_FLOW_RATE(j) = 3.0;
  }
  s.GATE_GAS_EQUATION(1) = 1;
  s.GATE_GAS_COEFFICIENT_A(1) = 0.0;
  s.GATE_GAS_COEFFICIENT_B(1) = 120.0;
  s.GATE_FLOW_RATE(1) = 2.0;

  // The outlet outflows.
  s.QOUT(1) = 4.0;
  s.OUTFLOW_TEMPERATURE(1) = 15.0;
  s.BRANCH_OUTFLOW_CONC_SUM(1, 1) = 250.0;
  s.BRANCH_OUTFLOW_CONC_SUM(12, 1) = 6.5;
  const double outlet_layers[] = {100.0, 0.5, 1.5, 1.0, 1.0};
  for (Index k = 1; k <= 5; ++k) s.QOUT_LAYER(k, 1) = outlet_layers[k - 1];
  s.QOUT(2) = 7.0;
  s.OUTFLOW_TEMPERATURE(2) = 5.0;
  for (Index k = 2; k <= 4; ++k) s.QOUT_LAYER(k, 2) = 7.0 / 3.0;
  return run;
}

// Opens the files, then writes at each day in turn.
void run_outputs(kv::Run& run, const ModelDir& dir, std::initializer_list<double> days) {
  InDirectory cd(dir.path());
  kv::open_withdrawal_output_files(run);
  for (double day : days) {
    run.state.JDAY = day;
    kv::withdrawal_output(run);
  }
  run.units.close_all();
}

// Every file of the three listed segments, header and data lines. The output
// is due at day 150.25 (the next day 150 moves on to 150.5), not at 150.4,
// and again at 150.5 (the next day then 151).
// Each line is written from the sums of its own output, so both lines of a
// file hold the same values.
//
// Segment 3: entries 1 and 5 (entry 4 went to a fed inflow); no outlets.
//   Q = 2 + 1 = 3.00
//   T = (20 x 0.5 + 16 x 1.5 + 20 x 1) / 3 = 54 / 3 = 18.00
//   TDS = (100 x 0.5 + 200 x 1.5 + 100) / 3 = 450 / 3 = 150
//   DO = (8 x 0.5 + 6 x 1.5 + DO') / 3 with DO' the saturation below
//        spillway 2 (50 % < 100 %): 9.0953418 x 0.8870373 = 8.0679076;
//        (13 + 8.0679076) / 3 = 7.0226359, written 7.02
//   DOSAT = (90 x 0.5 + 70 x 1.5 + 100 x 8.0679076 / 8.0679076) / 3
//         = (150 + 100) / 3 = 83.3
//   TOC = (1 x 0.5 + 2 x 1.5 + 1) / 3 = 1.50
// Segment 4: entries 2 and 6 and the outlets of branch 1.
//   Q = 1 + 2 + 4 = 7.00
//   T = (18 + (12 + 8) + 15 x 4) / 7 = 98 / 7 = 14.00
//   TDS = (210 + (310 + 410) + 250 x 4) / 7 = 1930 / 7 = 275.71, written 276.
//   DO = (7 + 1.2 x (10.7805429 + 11.8432700) + 6.5 x 4) / 7
//      = (7 + 27.1485754 + 26) / 7 = 8.5926536, written 8.59
//   DOSAT = (75 + 120 + 120 + (95 x 0.5 + 75 x 1.5 + 45 + 25)) / 7
//         = (75 + 240 + 230) / 7 = 77.857, written 77.9
//   TOC = (2.5 + (3.5 + 4.5) + (1.5 x 0.5 + 2.5 x 1.5 + 3.5 + 4.5)) / 7
//       = (2.5 + 8 + 12.5) / 7 = 3.2857, written 3.29
// Segment 8 (waterbody 2, which writes TOC only): entry 3 has no flow, the
// last segment of branch 2 is 9: zeros.
TEST(WithdrawalOutput, FilesOfASmallModel) {
  ModelDir dir("wdo");
  auto run = withdrawal_model();
  run_outputs(*run, dir, {150.25, 150.4, 150.5});
  const ModelState& s = run->state;
  EXPECT_DOUBLE_EQ(s.NEXT_WITHDRAWAL_OUTPUT_DAY, 151.0);

  struct File {
    const char* name;
    const char* title;
    const char* columns;
    const char* values;  // of both lines
  };
  const File files[] = {
      {"qwo_3.opt", "Flow file for segment 3", "    JDAY     QWD", "    3.00"},
      {"two_3.opt", "Temperature file for segment 3", "    JDAY       T", "   18.00"},
      {"cwo_3.opt", "Concentration file for segment 3", "    JDAY     TDS      DO", "    150.    7.02"},
      {"dwo_3.opt", "Derived constituent file for segment 3", "    JDAY   DOSAT     TOC", "    83.3    1.50"},
      {"qwo_4.opt", "Flow file for segment 4", "    JDAY     QWD", "    7.00"},
      {"two_4.opt", "Temperature file for segment 4", "    JDAY       T", "   14.00"},
      {"cwo_4.opt", "Concentration file for segment 4", "    JDAY     TDS      DO", "    276.    8.59"},
      {"dwo_4.opt", "Derived constituent file for segment 4", "    JDAY   DOSAT     TOC", "    77.9    3.29"},
      {"qwo_8.opt", "Flow file for segment 8", "    JDAY     QWD", "    0.00"},
      {"two_8.opt", "Temperature file for segment 8", "    JDAY       T", "    0.00"},
      {"cwo_8.opt", "Concentration file for segment 8", "    JDAY     TDS      DO", "    0.00    0.00"},
      {"dwo_8.opt", "Derived constituent file for segment 8", "    JDAY     TOC", "    0.00"},
  };
  for (const File& f : files) {
    EXPECT_EQ(dir.read(f.name), lines({f.title, "", f.columns, std::string(" 150.250") + f.values,
                                       std::string(" 150.500") + f.values}))
        << f.name;
  }

  // The means beyond the three digits of the files.
  EXPECT_NEAR(s.WITHDRAWAL_OUTPUT_CONC(12, 1), 7.0226359, 1e-7);
  EXPECT_NEAR(s.WITHDRAWAL_OUTPUT_CONC(12, 2), 8.5926536, 1e-7);
  EXPECT_NEAR(s.WITHDRAWAL_OUTPUT_DERIVED(16, 1), 250.0 / 3.0, 1e-12);
  EXPECT_NEAR(s.WITHDRAWAL_OUTPUT_CONC(1, 2), 1930.0 / 7.0, 1e-12);
}

// Each case takes one source away from segment 4's outflow or adds one to
// segment 3's; the flow and temperature files show the sums of the model
// above with that change.
TEST(WithdrawalOutput, EachSourceOfASegmentCounts) {
  struct Case {
    const char* name;
    std::function<void(ModelState&)> edit;
    const char* flow_3;
    const char* flow_4;
    const char* temperature_4;
  };
  const Case cases[] = {
      // Entries 2 and 6 only: (18 + 20) / 3 = 12.67.
      {"no outlet flow", [](ModelState& s) { s.QOUT(1) = 0.0; }, "    3.00", "    3.00", "   12.67"},
      // Entry 2 and the outlets: (18 + 60) / 5 = 15.60.
      {"entry 6 beyond the entries in use", [](ModelState& s) { s.WITHDRAWAL_ENTRY_COUNT = 5; }, "    3.00",
       "    5.00", "   15.60"},
      // Entry 4 counted at segment 3 once its water stays there: 3 + 5.
      {"entry 4 not handed on", [](ModelState& s) { s.OUTFLOW_POINT_INDEX(4) = 0; }, "    8.00", "    7.00",
       "   14.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelDir dir("wdocase");
    auto run = withdrawal_model();
    c.edit(run->state);
    run_outputs(*run, dir, {150.25});
    EXPECT_EQ(kvtest::split_lines(dir.read("qwo_3.opt")).back(), std::string(" 150.250") + c.flow_3);
    EXPECT_EQ(kvtest::split_lines(dir.read("qwo_4.opt")).back(), std::string(" 150.250") + c.flow_4);
    EXPECT_EQ(kvtest::split_lines(dir.read("two_4.opt")).back(), std::string(" 150.250") + c.temperature_4);
  }
}

// The flow and temperature files always; the concentration file only with
// constituents, the derived file only with derived constituents; nothing
// with the output off or an empty list.
TEST(WithdrawalOutput, FilesCreatedByTheSwitches) {
  struct Case {
    const char* name;
    std::function<void(ModelState&)> edit;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"constituents and derived constituents", [](ModelState&) {},
       {"cwo_3.opt", "dwo_3.opt", "qwo_3.opt", "two_3.opt"}},
      {"no derived constituents", [](ModelState& s) { s.DERIVED_ON = false; }, {"cwo_3.opt", "qwo_3.opt", "two_3.opt"}},
      {"no constituents",
       [](ModelState& s) {
         s.CONSTITUENTS_ON = false;
         s.DERIVED_ON = false;
       },
       {"qwo_3.opt", "two_3.opt"}},
      {"output off", [](ModelState& s) { s.WITHDRAWAL_OUTPUT_ON = false; }, {}},
      {"an empty list", [](ModelState& s) { s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT = 0; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelDir dir("wdofiles");
    auto run = withdrawal_model();
    ModelState& s = run->state;
    s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT = 1;  // segment 3
    c.edit(s);
    run_outputs(*run, dir, {150.25});
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      files.push_back(e.path().filename().string());
      // Every file has its three header lines and one data line.
      EXPECT_EQ(kvtest::split_lines(dir.read(files.back())).size(), 4u) << files.back();
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
  }
}

// 100 generic constituents and all 114 active: the column header line holds
// "JDAY" and 99 names, the next line the other 15; a data line stays one
// line of 8 + 114 x 8 columns.
TEST(WithdrawalOutput, MoreThan99NamesBreakTheHeaderLine) {
  auto run = kvtest::sized_run({.segments = 5, .layers = 4, .generic = 100});
  ModelState& s = run->state;
  ASSERT_EQ(s.CONSTITUENT_COUNT, 114);
  s.BR_UPSTREAM_SEGMENT(1) = 2;
  s.BR_DOWNSTREAM_SEGMENT(1) = 4;
  s.WB_FIRST_BRANCH(1) = s.WB_LAST_BRANCH(1) = 1;
  s.CONSTITUENTS_ON = true;
  s.ACTIVE_CONSTITUENT_COUNT = 114;
  std::string first = "    JDAY", second;
  for (Index c = 1; c <= 114; ++c) {
    s.ACTIVE_CONSTITUENT_LIST(c) = static_cast<kv::integer>(c);
    const std::string name = "    C" + std::string(c < 10 ? "00" : c < 100 ? "0" : "") + std::to_string(c);
    s.CONSTITUENT_NAME(c) = name;
    (c <= 99 ? first : second) += name;
  }
  s.WITHDRAWAL_OUTPUT_ON = true;
  s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT = 1;
  s.WITHDRAWAL_OUTPUT_SEGMENT(1) = 3;
  s.WITHDRAWAL_OUTPUT_FILE_UNIT.resize(1, 4);
  for (Index f = 1; f <= 4; ++f) s.WITHDRAWAL_OUTPUT_FILE_UNIT(1, f) = static_cast<kv::integer>(40 + f);
  s.WITHDRAWAL_OUTPUT_DATES(1) = 0.0;
  s.WITHDRAWAL_OUTPUT_FREQUENCY(1) = 1.0;
  s.WITHDRAWAL_OUTPUT_DATE_INDEX = 1;

  ModelDir dir("wdonames");
  run_outputs(*run, dir, {2.0});
  const std::vector<std::string> file = kvtest::split_lines(dir.read("cwo_3.opt"));
  ASSERT_EQ(file.size(), 5u);
  EXPECT_EQ(file[0], "Concentration file for segment 3");
  EXPECT_EQ(file[1], "");
  EXPECT_EQ(file[2], first);
  EXPECT_EQ(file[3], second);
  std::string data = "   2.000";
  for (Index c = 1; c <= 114; ++c) data += "    0.00";
  EXPECT_EQ(file[4], data);
}

// A listed segment outside every waterbody's own range (boundary segments
// included) stops the start-up through "kv.err", every fault recorded, and
// no output file is created.
TEST(WithdrawalOutput, SegmentsInNoWaterbodyStopTheStartUp) {
  auto listing = [](int a, int b, int c) {
    return [=](ModelState& s) {
      s.WITHDRAWAL_OUTPUT_SEGMENT(1) = a;
      s.WITHDRAWAL_OUTPUT_SEGMENT(2) = b;
      s.WITHDRAWAL_OUTPUT_SEGMENT(3) = c;
    };
  };
  const std::vector<kvtest::StopCase> cases = {
      {"first and last segments of the waterbodies", listing(2, 4, 7), ""},
      {"a segment between the waterbodies", listing(3, 6, 8),
       "Withdrawal-output segment 6 (list entry 2) lies in no waterbody's range of segments\n"},
      {"boundary segments", listing(5, 3, 10),
       "Withdrawal-output segment 5 (list entry 1) lies in no waterbody's range of segments\n"
       "Withdrawal-output segment 10 (list entry 3) lies in no waterbody's range of segments\n"},
      {"the list of an output switched off is not checked",
       [&](ModelState& s) {
         listing(1, 6, 10)(s);
         s.WITHDRAWAL_OUTPUT_ON = false;
       },
       ""},
  };
  kvtest::run_stop_cases(cases, withdrawal_model, kv::open_withdrawal_output_files);
}

// The example reservoir (no constituents) writes segment 23's flow and
// temperature files, one line per due output: daily from day 100, at the end
// of the first step (day 100 + 600 s), at day 101 exactly (step 144) and one
// second past each later whole day up to day 190 (see the step sequence
// worked out in tests/run/example_run_test.cpp): 91 lines. The outlet flows
// of the boundary-flow stage carry the outflow file's release.
TEST(WithdrawalOutput, ExampleReservoirWritesItsFiles) {
  ModelDir dir("wdoexample");
  dir.copy_example("reservoir");
  const auto r = dir.run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(dir.exists("cwo_23.opt"));
  EXPECT_FALSE(dir.exists("dwo_23.opt"));
  struct File {
    const char* name;
    const char* title;
    const char* columns;
  };
  for (const File& f : {File{"qwo_23.opt", "Flow file for segment 23", "    JDAY     QWD"},
                        File{"two_23.opt", "Temperature file for segment 23", "    JDAY       T"}}) {
    SCOPED_TRACE(f.name);
    const std::vector<std::string> file = kvtest::split_lines(dir.read(f.name));
    ASSERT_EQ(file.size(), 3u + 91u);
    EXPECT_EQ(file[0], f.title);
    EXPECT_EQ(file[1], "");
    EXPECT_EQ(file[2], f.columns);
    if (std::string(f.name) == "qwo_23.opt") {
      // The outlet takes the outflow file's flow, interpolated in time at the
      // head of each step: 20.7 m^3/s from day 100 to 101 exactly; after that
      // a value between the records on each side of the output day.
      EXPECT_EQ(file[3], " 100.007   20.70");
      EXPECT_EQ(file[4], " 101.000   20.70");
      const double records[] = {20.7, 20.7, 23.6, 24.0, 23.6, 25.5, 25.4, 27.7, 28.5};  // days 100..108
      for (int day = 102; day <= 108; ++day) {
        const std::string& line = file[static_cast<std::size_t>(day - 101 + 4)];
        EXPECT_EQ(line.substr(0, 8), " " + std::to_string(day) + ".000");
        const double q = std::stod(line.substr(8));
        const double a = records[day - 101], b = records[day - 100];
        EXPECT_GE(q, std::min(a, b) - 0.005) << line;
        EXPECT_LE(q, std::max(a, b) + 0.005) << line;
      }
    }
    for (int day = 101; day <= 190; ++day)
      EXPECT_EQ(file[static_cast<std::size_t>(day - 101 + 4)].substr(0, 8), " " + std::to_string(day) + ".000");
  }
}

}  // namespace
