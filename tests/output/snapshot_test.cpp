// The snapshot block: the header records byte for byte with the printer
// control bytes around the tables (worked out by hand from the layouts), the
// inflow concentrations and the mass balance, the continuation lines of the
// tributary rows, which segment and which per-branch values the surface lines
// show, the percent errors kept when they cannot be computed, the printer
// types, the schedule, and the start-up check of the list length.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "io/errors.hpp"
#include "output/output_text.hpp"
#include "output/snapshot.hpp"
#include "run/stages.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace {

using kv::Index;
using kv::ModelState;
using kvtest::Dimensions;
using kvtest::ModelDir;

constexpr int kUnit = 40;
const std::string kDegreeC = "\xF8" "C";
const std::string kEscape = "\x1B";

using kvtest::joined;
using kvtest::padded;
using kvtest::read_file;
using kvtest::split_lines;
using kvtest::title_line;

// The lines from the first one equal to `first` up to (not including) the
// first one after it equal to `end`.
std::vector<std::string> lines_between(const std::vector<std::string>& lines, const std::string& first,
                                       const std::string& end) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines) {
    if (!in && l == first) in = true;
    if (in && l == end && !out.empty()) break;
    if (in) out.push_back(l);
  }
  return out;
}

int line_count(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines) n += l == line ? 1 : 0;
  return n;
}

// A hand-set model whose snapshot is due at day 166.5 (June 15, 2003) for
// every waterbody: branch 1 over segments 2..4 in waterbody 1, surface layer
// 2, snapshot list segment 3, the snapshot files open on units 40, 41, ...
class SnapshotModel {
 public:
  explicit SnapshotModel(const Dimensions& d = {}) : run_(kvtest::sized_run(d)) {
    ModelState& s = run_->state;

    for (int k = 1; k <= 11; ++k) s.TITLE(k) = title_line(k);
    s.DEGREE_C_TEXT = kDegreeC;
    s.ESCAPE_CHAR = kEscape;
    for (int jb = 1; jb <= d.branches; ++jb) s.BRANCH_COS_ANGLE(jb) = 1.0;
    s.BR_UPSTREAM_SEGMENT(1) = 2;
    s.BR_DOWNSTREAM_SEGMENT(1) = 4;
    s.CUS(1) = 2;
    for (int jw = 1; jw <= d.waterbodies; ++jw) {
      s.WB_FIRST_BRANCH(jw) = jw;
      s.WB_LAST_BRANCH(jw) = jw;
      s.KT(jw) = 2;
      s.SNAPSHOT_ON(jw) = true;
      s.SNAPSHOT_DATES(1, jw) = 100.0;
      s.SNAPSHOT_FREQUENCY(1, jw) = 1.0;
      s.SNAPSHOT_NEXT_DATE(jw) = 166.0;
      s.SNAPSHOT_DATE_INDEX(jw) = 1;
      s.SNAPSHOT_FILE_UNIT(jw) = kUnit + jw - 1;
      s.SNAPSHOT_SEGMENT_COUNT(jw) = 1;
      s.SNAPSHOT_SEGMENTS(1, jw) = 3;
      s.SNAPSHOT_MAX_BOTTOM_LAYER(jw) = 3;
      run_->units.open_output(kUnit + jw - 1, path(jw).string());
    }
    for (int i = 1; i <= d.segments; ++i) {
      s.BOTTOM_LAYER(i) = 3;
      for (int k = 1; k <= d.layers; ++k) s.LAYER_ELEVATION(k, i) = 101.0 - k;
    }
    s.Z(3) = 0.5;
    s.MONTH_NAME = "     June";
    s.GDAY = 15;
    s.YEAR = 2003;
    s.JDAY = 166.5;
  }

  kv::Run& run() { return *run_; }
  ModelState& s() { return run_->state; }
  const ModelDir& dir() const { return dir_; }
  std::filesystem::path path(int jw) const { return dir_.path() / ("snapshot_" + std::to_string(jw) + ".opt"); }

  // The snapshot file of waterbody jw (every unit is closed).
  std::string text(int jw = 1) {
    run_->units.close_all();
    return read_file(path(jw));
  }

 private:
  ModelDir dir_{"snapshot"};
  std::unique_ptr<kv::Run> run_;
};

// The surface tables of the one listed segment 3 (water surface 99.000 -
// 0.5 = 98.500, deviation 0.5000).
std::vector<std::string> surface_tables() {
  return {"",
          "          Water Surface, m",
          "",
          "           3",
          "      98.500",
          "",
          "",
          "          Water Surface Deviation (positive downwards), m",
          "",
          "           3",
          "      0.5000",
          ""};
}

// ---------------------------------------------------------------------------
// Byte for byte.

TEST(Snapshot, HeaderBlocksTablesAndPrinterControlBytesByteForByte) {
  Dimensions d;
  d.branches = 2;
  d.segments = 9;
  d.tributaries = 2;
  d.withdrawals = 1;
  d.structures = 2;
  SnapshotModel m(d);
  ModelState& s = m.s();
  // Branch 2 of waterbody 1 over 7..8, its upstream end an external head.
  s.BR_UPSTREAM_SEGMENT(2) = 7;
  s.BR_DOWNSTREAM_SEGMENT(2) = 8;
  s.CUS(2) = 7;
  s.WB_LAST_BRANCH(1) = 2;

  s.ELTMJD = 10.25;
  s.DLT_AT_STEP_START = 3600.7;
  s.DLT = 10.0;  // the step chosen for the next step is not the one printed
  s.KLOC = 3;
  s.ILOC = 4;
  s.MINDLT = 12.9;
  s.JDMIN = 160.75;
  s.KMIN = 2;
  s.IMIN = 3;
  s.TIMESTEP_SWITCH_C(1) = true;
  s.KLIM = 2;
  s.ILIM = 4;
  s.DLTAV = 1234.56;
  s.NIT = 5000;
  s.NV = 3;

  s.TAIR(1) = 21.5;
  s.TDEW(1) = 10.25;
  s.PHI(1) = 1.5708;
  s.CLOUD(1) = 4.0;
  s.ET(4) = 18.126;  // the last segment of the waterbody's first branch
  s.CSHE(4) = 1.234e-6;
  s.ET(8) = 5.0;
  s.CSHE(8) = 9.0e-6;
  s.SRON(1) = 512.3;

  s.UP_FLOW(1) = true;
  s.KQIN(1) = 2;
  s.KQIN_BOTTOM(1) = 3;
  s.QIN(1) = 12.5;
  s.TIN(1) = 15.25;
  s.DISTRIBUTED_TRIBUTARY_ON(1) = true;
  s.QDTR(1) = 0.75;
  s.TDTR(1) = 11.0;
  s.TRIBUTARIES_PRESENT = true;
  s.TRIBUTARY_ENTRY_COUNT = 2;
  s.TRIBUTARY_SEGMENT(1) = 3;
  s.TRIBUTARY_SEGMENT(2) = 4;
  s.INFLOW_ENTRY_TOP_LAYER(1) = 2;
  s.KTWB(1) = 3;
  s.INFLOW_ENTRY_TOP_LAYER(2) = 2;
  s.KTWB(2) = 2;
  s.QTR(1) = 1.5;
  s.QTR(2) = 0.25;
  s.TTR(1) = 9.5;
  s.TTR(2) = 12.0;

  s.DN_FLOW(1) = true;
  s.BRANCH_STEP_INDEX(1) = 2;
  s.QSTR(1, 1) = 5.0;
  s.QSTR(2, 1) = 2.5;
  s.QOUT(1) = 7.5;
  s.QOUT_LAYER(2, 1) = 4.0;
  s.QOUT_LAYER(3, 1) = 3.5;
  s.WITHDRAWALS_PRESENT = true;
  s.WITHDRAWAL_ENTRY_COUNT = 1;
  s.IWD(1) = 3;
  s.QWD(1) = 0.8;
  s.WITHDRAWAL_TOP_LAYER(1) = 2;
  s.WITHDRAWAL_BOTTOM_LAYER(1) = 3;
  s.QSW(2, 1) = 0.5;
  s.QSW(3, 1) = 0.3;

  s.EVAPORATION_ON(1) = true;
  s.EVAPORATION_WORK_A(1) = 0.0012345;
  s.VOLEV(1) = -1234.567;
  s.PRECIPITATION_ON(1) = true;
  s.PRECIPITATION_WORK_A(1) = 0.05;

  s.EXTERNAL_HEAD_IN_WATERBODY(1) = true;
  s.UP_HEAD_EXTERNAL(2) = true;
  s.ELUH(2) = 101.25;

  s.VOLUME_BALANCE_ON(1) = true;
  s.VOLSR(1) = 1000.0;
  s.VOLTR(1) = 1001.0;
  s.WATERBODY_VOLUME_BALANCE_A(1) = 0.1;
  s.VOLSBR(1) = 600.0;
  s.VOLTBR(1) = 601.0;
  s.VOLSBR(2) = 0.0;  // no percent: the one of branch 1 is shown again
  s.VOLTBR(2) = 2.0;
  s.ENERGY_BALANCE_ON(1) = true;
  s.ESR(1) = 2.0;
  s.ETR(1) = 1.5;
  s.ESBR(1) = 1.0;
  s.ETBR(1) = 0.5;
  s.ESBR(2) = 0.0;  // no percent: the one of branch 1 is shown again
  s.ETBR(2) = 0.25;
  s.MASS_BALANCE_ON(1) = true;  // constituents are off: no mass balance

  s.ELKT(1) = 99.5;
  s.PRINTER_TYPE_II = true;

  kv::snapshot_output(m.run());

  std::vector<std::string> expected{"KORVANDELA V3.1"};
  for (int k = 1; k <= 11; ++k) expected.push_back(" " + title_line(k));
  const std::vector<std::string> header{
      "",
      " Time Parameters",
      "   Gregorian date      [GDAY] =               June 15, 2003",
      "   Julian date         [JDAY] =       166 days 12.00 hours",
      "   Elapsed time      [ELTMJD] =        10 days  6.00 hours",
      "   Timestep             [DLT] =      3600 sec",
      "     at location  [KLOC,ILOC] = (3,4)",
      "   Minimum timestep  [MINDLT] =        12 sec ",
      "     at Julian day    [JDMIN] =       160 days 18.00 hours",
      "     at location  [KMIN,IMIN] = (2,3)",
      "   Limiting timestep",
      "     at location  [KLIM,ILIM] = (2,4)",
      "   Average timestep   [DLTAV] =      1234 sec",
      "   Number of iterations [NIT] =      5000",
      "   Number of violations  [NV] =         3",
      "",
      " Meteorological Parameters",
      "   Input",
      "     Air temperature          [TAIR] =    21.50 " + kDegreeC,
      "     Dewpoint temperature     [TDEW] =    10.25 " + kDegreeC,
      "     Wind direction            [PHI] =     1.57 rad",
      "     Cloud cover             [CLOUD] =     4.00",
      "     Calculated",
      "       Equilibrium temperature    [ET] =    18.13 " + kDegreeC,
      "       Surface heat exchange    [CSHE] = 0.12E-05 m/sec",
      "       Net short wave radiation [SRON] = 0.51E+03  W/m^2",
      "",
      " Inflows",
      "   Upstream inflows",
      "     Branch 1",
      "       Layer       [KQIN] = 2-3",
      "       Inflow       [QIN] =   12.50 m^3/sec",
      "       Temperature  [TIN] =   15.25 " + kDegreeC,
      "   Distributed Tributaries",
      "     Branch 1",
      "       Inflow      [QDTR] =    0.75 m^3/sec",
      "       Temperature [TDTR] =   11.00 " + kDegreeC,
      "",
      "   Tributaries",
      "     Segment     [ITR] =       3       4",
      "     Layer      [KTWB] =   2-  3    2-  2",
      "     Inflow      [QTR] =    1.50    0.25",
      "     Temperature [TTR] =    9.50   12.00",
      "",
      " Outflows",
      "   Structure outflows [QSTR]",
      "     Branch 1 =     5.00    2.50",
      "",
      "   Total outflow [QOUT] =    7.50 m^3/s",
      "     Outlets",
      "       Layer             [KOUT] =      2      3",
      "       Outflow (m^3/sec) [QOUT] =   4.00   3.50",
      "     Withdrawals",
      "       Segment            [IWD] =      3",
      "       Outflow (m^3/sec)  [QWD] =   0.80",
      "       Layer              [KWD] =      2      3",
      "       Outflow (m^3/sec)  [QSW] =   0.50   0.30",
      " Surface calculations",
      "   Evaporation rate [EV]",
      "     Branch 1 =0.0012 m/s",
      "     Branch 2 =0.0000 m/s",
      "   Cumulative evaporation [VOLEV]",
      "     Branch 1 = -1234.57 m^3",
      "     Branch 2 = 0.00 m^3",
      "   Precipitation [PR]",
      "     Branch 1 =    0.05",
      "",
      "     Branch 2 =    0.00",
      "",
      "",
      " External head boundary elevations",
      "",
      "   Branch 2",
      "     Upstream elevation   [ELUH] = 101.250 m",
      "",
      "Water Balance",
      "   Waterbody 1",
      "     Spatial change  [VOLSR]  =  0.10000000E+04 m^3",
      "     Temporal change [VOLTR]  =  0.10010000E+04 m^3",
      "     Volume error             =  0.10000000E+01 m^3",
      "     Percent error            =  0.10000000E+00 %",
      "   Branch 1",
      "     Spatial change  [VOLSBR] =  0.60000000E+03 m^3",
      "     Temporal change [VOLTBR] =  0.60100000E+03 m^3",
      "     Volume error             =  0.10000000E+01 m^3",
      "     Percent error            =  0.16666667E+00 %",
      "   Branch 2",
      "     Spatial change  [VOLSBR] =  0.00000000E+00 m^3",
      "     Temporal change [VOLTBR] =  0.20000000E+01 m^3",
      "     Volume error             =  0.20000000E+01 m^3",
      "     Percent error            =  0.16666667E+00 %",
      "",
      " Energy Balance",
      "",
      "   Waterbody 1",
      "     Spatially integrated energy   [ESR] =  0.83680000E+04 kJ",
      "     Temporally integrated energy  [ETR] =  0.62760000E+04 kJ",
      "     Energy error                        =  0.20920000E+04 kJ",
      "     Percent error                       =  0.25000000E+02 %",
      "   Branch 1",
      "     Spatially integrated energy  [ESBR] =  0.41840000E+04 kJ",
      "     Temporally integrated energy [ETBR] =  0.20920000E+04 kJ",
      "     Energy error                        =  0.20920000E+04 kJ",
      "     Percent error                       =  0.50000000E+02 %",
      "   Branch 2",
      "     Spatially integrated energy  [ESBR] =  0.00000000E+00 kJ",
      "     Temporally integrated energy [ETBR] =  0.10460000E+04 kJ",
      "     Energy error                        = -0.10460000E+04 kJ",
      "     Percent error                       =  0.50000000E+02 %",
      "",
      " Geometry",
      "   Surface layer [KT] = 2",
      "   Elevation   [ELKT] =    99.500 m",
      "",
      "   Current upstream segment [CUS]",
      "     Branch 1 = 2",
      "     Branch 2 = 7",
      // Page orientation, 14 characters.
      kEscape + "&l1o4.8C" + kEscape + "&a8L",
  };
  for (const std::string& l : header) expected.push_back(l);
  for (const std::string& l : surface_tables()) expected.push_back(l);
  // The printer set-up again, 26 characters.
  expected.push_back(kEscape + "E" + kEscape + "(s16.66H" + kEscape + "(10U" + kEscape + "&a8L" + kEscape + "&l7E");
  EXPECT_EQ(m.text(), joined(expected));

  // The schedule has moved on; the kept percents are the last computed.
  EXPECT_DOUBLE_EQ(s.SNAPSHOT_NEXT_DATE(1), 167.0);
  EXPECT_DOUBLE_EQ(s.SNAPSHOT_VOLUME_PERCENT_VALUE, 100.0 / 600.0);
  EXPECT_DOUBLE_EQ(s.SNAPSHOT_ENERGY_PERCENT_VALUE, 50.0);
}

TEST(Snapshot, InflowConcentrationPageAndMassBalanceWhenConstituentsAreComputed) {
  Dimensions d;
  d.tributaries = 1;
  SnapshotModel m(d);
  ModelState& s = m.s();
  const Index o2 = s.DO_INDEX;
  s.CONSTITUENTS_ON = true;
  s.ACTIVE_CONSTITUENT_COUNT = 2;
  s.ACTIVE_CONSTITUENT_LIST(1) = 1;
  s.ACTIVE_CONSTITUENT_LIST(2) = static_cast<int>(o2);
  for (const Index c : {Index{1}, o2}) {
    s.CONSTITUENT_UNIT_LABEL(c) = "g/m^3";
    s.CONSTITUENT_LABEL_PART_B(c) = "g";
  }
  s.CONSTITUENT_SHORT_LABEL(1) = "Dissolved solids";
  s.CONSTITUENT_SHORT_LABEL(o2) = "Dissolved oxygen";
  s.UP_FLOW(1) = true;
  s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(1) = 2;
  s.BRANCH_INFLOW_CONSTITUENT_LIST(1, 1) = 1;
  s.BRANCH_INFLOW_CONSTITUENT_LIST(2, 1) = static_cast<int>(o2);
  s.CIN(1, 1) = 150.5;
  s.CIN(o2, 1) = 8.25;
  s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(1) = 1;
  s.TRIBUTARY_CONSTITUENT_TABLE(1, 1) = static_cast<int>(o2);
  s.CTR(o2, 1) = 9.0;
  s.DISTRIBUTED_TRIBUTARY_ON(1) = true;
  s.DISTRIBUTED_TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(1) = 1;
  s.DISTRIBUTED_CONSTITUENT_LIST(1, 1) = 1;
  s.CDT(1, 1) = 75.0;
  s.MASS_BALANCE_ON(1) = true;
  s.MASS_BALANCE_SPATIAL(1, 1) = 2000.0;
  s.MASS_BALANCE_TEMPORAL(1, 1) = 1000.0;
  s.MASS_BALANCE_SPATIAL(o2, 1) = 5.0;
  s.MASS_BALANCE_TEMPORAL(o2, 1) = 0.0;  // no percent: the one before is shown again

  kv::snapshot_output(m.run());
  const std::vector<std::string> lines = split_lines(m.text());

  const std::string solids = "     " + padded("Dissolved solids", 19);
  const std::string oxygen = "     " + padded("Dissolved oxygen", 19);
  const std::vector<std::string> concentrations{
      "1Constituent Inflow Concentrations",
      "   Branch 1 [CIN]",
      solids + "=  150.500 g/m^3 ",
      oxygen + "=    8.250 g/m^3 ",
      "   Tributary 1 [CTR]",
      oxygen + "=    9.000 g/m^3 ",
      "   Distributed tributary 1 [CDT]",
      solids + "=   75.000 g/m^3 ",
  };
  EXPECT_EQ(lines_between(lines, "1Constituent Inflow Concentrations", ""), concentrations);
  // The page begins after an empty line.
  EXPECT_EQ(lines_between(lines, " Outflows", "1Constituent Inflow Concentrations"),
            (std::vector<std::string>{" Outflows", ""}));

  const std::vector<std::string> mass{
      " Mass Balance",
      "",
      "   Branch 1",
      solids,
      "       Spatially integrated mass  [CMBRS] =  0.20000000E+04 g   ",
      "       Temporally integrated mass [CMBRT] =  0.10000000E+04 g   ",
      "       Mass error                         =  0.10000000E+04 g   ",
      "       Percent error                      =  0.10000000E+03 %",
      oxygen,
      "       Spatially integrated mass  [CMBRS] =  0.50000000E+01 g   ",
      "       Temporally integrated mass [CMBRT] =  0.00000000E+00 g   ",
      "       Mass error                         =  0.50000000E+01 g   ",
      "       Percent error                      =  0.10000000E+03 %",
  };
  EXPECT_EQ(lines_between(lines, " Mass Balance", ""), std::vector<std::string>(mass.begin(), mass.begin() + 1));
  EXPECT_EQ(lines_between(lines, "   Branch 1", ""), std::vector<std::string>(mass.begin() + 2, mass.end()));
  EXPECT_DOUBLE_EQ(s.SNAPSHOT_PERCENT_VALUE, 100.0);
}

// ---------------------------------------------------------------------------
// Records checked line by line: continuation lines, the waterbody's own sums,
// printer records, the schedule and the date line.

TEST(Snapshot, TributaryRowsRunOnWithTheirContinuationLayouts) {
  Dimensions d;
  d.tributaries = 13;
  SnapshotModel m(d);
  ModelState& s = m.s();
  s.TRIBUTARIES_PRESENT = true;
  s.TRIBUTARY_ENTRY_COUNT = 13;
  for (int j = 1; j <= 13; ++j) {
    s.TRIBUTARY_SEGMENT(j) = 3;
    s.INFLOW_ENTRY_TOP_LAYER(j) = 2;
    s.KTWB(j) = 3;
    s.QTR(j) = 1.5;
    s.TTR(j) = 10.0;
  }
  kv::snapshot_output(m.run());
  const std::vector<std::string> lines = split_lines(m.text());

  std::string segments = "     Segment     [ITR] =";
  std::string layers = "     Layer      [KTWB] = ";
  std::string inflows = "     Inflow      [QTR] =";
  std::string temperatures = "     Temperature [TTR] =";
  for (int j = 1; j <= 11; ++j) {
    segments += "       3";
    layers += j < 11 ? "  2-  3  " : "  2-  3";
    inflows += "    1.50";
    temperatures += "   10.00";
  }
  const std::string column_25(24, ' ');
  const std::vector<std::string> expected{
      "   Tributaries",
      segments,
      column_25 + "       3       3",
      layers,
      // The pairs of the continuation line keep the first line's layout and
      // stay apart.
      column_25 + "  2-  3    2-  3",
      inflows,
      column_25 + "     1.5     1.5",
      temperatures,
      column_25 + "    10.0    10.0",
  };
  EXPECT_EQ(lines_between(lines, "   Tributaries", ""), expected);
}

TEST(Snapshot, SurfaceLinesShowTheWaterbodysOwnSegmentAndBranchSums) {
  // Waterbody 1 = branch 1 (segments 2..4); waterbody 2 = branches 2
  // (segments 7..9) and 3 (segments 12..13).
  Dimensions d;
  d.waterbodies = 2;
  d.branches = 3;
  d.segments = 14;
  SnapshotModel m(d);
  ModelState& s = m.s();
  s.BR_UPSTREAM_SEGMENT(2) = 7;
  s.BR_DOWNSTREAM_SEGMENT(2) = 9;
  s.BR_UPSTREAM_SEGMENT(3) = 12;
  s.BR_DOWNSTREAM_SEGMENT(3) = 13;
  s.CUS(2) = 7;
  s.CUS(3) = 12;
  s.WB_FIRST_BRANCH(2) = 2;
  s.WB_LAST_BRANCH(2) = 3;
  s.SNAPSHOT_ON(1) = false;
  s.SNAPSHOT_SEGMENTS(1, 2) = 8;
  s.Z(8) = 0.5;
  for (int i = 1; i <= 14; ++i) {
    s.ET(i) = 1.0 * i;
    s.CSHE(i) = 1.0e-6 * i;
  }
  // Per branch: the sums of the branch's segment flows; the segment arrays
  // at the branch's number hold something else.
  s.EVAPORATION_ON(2) = true;
  s.PRECIPITATION_ON(2) = true;
  s.EVAPORATION_WORK_A(2) = 0.0025;
  s.EVAPORATION_WORK_A(3) = 0.5;
  s.PRECIPITATION_WORK_A(2) = 1.25;
  s.PRECIPITATION_WORK_A(3) = 2.5;
  s.VOLEV(2) = -10.0;
  s.VOLEV(3) = -20.5;
  s.EV(2) = 99.0;
  s.EV(3) = 99.0;
  s.PR(2) = 99.0;
  s.PR(3) = 99.0;
  // Inflows switched off: no upstream inflow although the end is a flow end.
  s.UP_FLOW(2) = true;
  s.INFLOW_OFF(2) = true;

  kv::snapshot_output(m.run());
  const std::vector<std::string> lines = split_lines(m.text(2));
  // Segment 9, the last of branch 2, the waterbody's first branch.
  EXPECT_EQ(lines_between(lines, "       Equilibrium temperature    [ET] =     9.00 " + kDegreeC, ""),
            (std::vector<std::string>{"       Equilibrium temperature    [ET] =     9.00 " + kDegreeC,
                                      "       Surface heat exchange    [CSHE] = 0.90E-05 m/sec",
                                      "       Net short wave radiation [SRON] = 0.00E+00  W/m^2"}));
  EXPECT_EQ(lines_between(lines, " Inflows", " Outflows"),
            (std::vector<std::string>{" Inflows", "   Upstream inflows", ""}));
  const std::vector<std::string> surface{
      " Surface calculations",
      "   Evaporation rate [EV]",
      "     Branch 2 =0.0025 m/s",
      "     Branch 3 =0.5000 m/s",
      "   Cumulative evaporation [VOLEV]",
      "     Branch 2 = -10.00 m^3",
      "     Branch 3 = -20.50 m^3",
      "   Precipitation [PR]",
      "     Branch 2 =    1.25",
  };
  EXPECT_EQ(lines_between(lines, " Surface calculations", ""), surface);
  EXPECT_EQ(line_count(lines, "     Branch 3 =    2.50"), 1);
  EXPECT_FALSE(std::filesystem::is_empty(m.path(2)));
  EXPECT_TRUE(std::filesystem::is_empty(m.path(1)));  // its snapshot is off
}

// ---------------------------------------------------------------------------
// Printer types, schedule, dates.

TEST(Snapshot, PrinterRecordsAroundTheTablesByPrinterType) {
  struct Case {
    const char* name;
    bool ii, iii, iv;
    std::vector<std::string> before;  // between the geometry block and the tables
    std::vector<std::string> after;   // after the tables
  };
  const std::string e = kEscape;
  const Case cases[] = {
      {"type II", true, false, false, {e + "&l1o4.8C" + e + "&a8L"},
       {e + "E" + e + "(s16.66H" + e + "(10U" + e + "&a8L" + e + "&l7E"}},
      {"type III: the set-up in two records", false, true, false, {e + "&l1o4e4.8C" + e + "&a8L"},
       {e + "E" + e + "&l6.0C" + e + "(s0p16.67h8.5v0", "s0b0T" + e + "(10U" + e + "&a8L" + e + "&l7E"}},
      {"type IV", false, false, true, {e + "&l1o4e4.8C" + e + "&a8L"},
       {e + "E" + e + "&l6.0c7E" + e + "(s0p16.67h8.5v0s0b0T" + e + "(10U" + e + "&a8L"}},
      {"no printer type: nothing around the tables", false, false, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotModel m;
    ModelState& s = m.s();
    s.PRINTER_TYPE_II = c.ii;
    s.PRINTER_TYPE_III = c.iii;
    s.PRINTER_TYPE_IV = c.iv;
    kv::snapshot_output(m.run());
    const std::vector<std::string> lines = split_lines(m.text());
    std::size_t geometry_end = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == "     Branch 1 = 2") geometry_end = i + 1;
    ASSERT_GT(geometry_end, 0u);
    const std::size_t tables = surface_tables().size();
    ASSERT_EQ(lines.size(), geometry_end + c.before.size() + tables + c.after.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(geometry_end),
                                       lines.begin() + static_cast<long>(geometry_end + c.before.size())),
              c.before);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(geometry_end + c.before.size()),
                                       lines.begin() + static_cast<long>(geometry_end + c.before.size() + tables)),
              surface_tables());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.after.size()), lines.end()), c.after);
  }
}

TEST(Snapshot, WrittenOnlyWhenItsScheduleIsDue) {
  SnapshotModel m;
  ModelState& s = m.s();
  s.JDAY = 165.5;  // before the next day 166
  kv::snapshot_output(m.run());
  EXPECT_DOUBLE_EQ(s.SNAPSHOT_NEXT_DATE(1), 166.0);
  s.JDAY = 166.25;
  kv::snapshot_output(m.run());
  EXPECT_DOUBLE_EQ(s.SNAPSHOT_NEXT_DATE(1), 167.0);
  EXPECT_EQ(s.WATERBODY_INDEX, 1);
  const std::vector<std::string> lines = split_lines(m.text());
  int blocks = 0;
  for (const std::string& l : lines) blocks += l == "KORVANDELA V3.1" ? 1 : 0;
  EXPECT_EQ(blocks, 1);
  // Day 166.25: 166 whole days and 6 hours.
  EXPECT_EQ(lines[15], "   Julian date         [JDAY] =       166 days  6.00 hours");
}

TEST(Snapshot, JulianDateLineOfDayTwelveAndAHalf) {
  SnapshotModel m;
  ModelState& s = m.s();
  s.JDAY = 12.5;
  s.SNAPSHOT_NEXT_DATE(1) = 12.0;
  kv::snapshot_output(m.run());
  const std::vector<std::string> lines = split_lines(m.text());
  ASSERT_GT(lines.size(), 15u);
  EXPECT_EQ(lines[15], "   Julian date         [JDAY] =        12 days 12.00 hours");
}

// ---------------------------------------------------------------------------
// The example reservoir, run by the program.

// The index of the first line equal to `line` at or after `from`, or the
// number of lines when there is none.
std::size_t index_of(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  return lines.size();
}

// The number that fills columns [at, at + width) of a line.
double number_at(const std::string& line, std::size_t at, std::size_t width) {
  if (line.size() < at + width) return -1.0e30;
  return std::stod(line.substr(at, width));
}

// The first snapshot of examples/reservoir, due at the end of the run's first
// step (its snapshot dates begin at the start day 100). The values below are
// worked out from the example's files:
// - bathymetry.npt: a level waterbody, grid bottom 100 m, 20 layers of 1.5 m,
//   so the top of layer K lies at 100 + 1.5 (20 - K): layer 4 at 124.0 m,
//   layer 3 at 125.5 m. The surface at 124.8 m: the first layer from 2 down
//   whose top is not above it is 4, so KT = 4 and Z = 124.0 - 124.8 = -0.8
//   (the surface lies 0.8 m above the top of layer 4; the temperatures come
//   from a profile file, so the waterbody does not start a layer higher).
//   The surface at the dam, ELKT = 124.0 + 0.8 = 124.8 m; the surface cell is
//   1.5 + 0.8 = 2.3 m thick, so the layer middles at the dam lie 1.15, 3.05,
//   4.55, ... m down.
// - Bottom layers (last layer of nonzero width from layer 2 down) of the
//   listed segments 2, 7, 12, 17, 23: 10, 12, 14, 16, 19; every segment has
//   two layers or more from KT down (NLMIN 2), so the current upstream
//   segment is the branch's first, 2.
// - profile.npt: the temperatures of layers 4 to 19.
// - The heat of the branch, T x volume over its active cells (the surface
//   cell's area 0.8 B(3) + 1.5 B(4), the others 1.5 B(K), segments 800 m):
//   5.8913687e8 deg C m^3, printed x 4184 as 2.4649487e12 kJ.
// The snapshot comes after one step of the run, so the printed surfaces and
// temperatures may have moved by what one step moves them: the numbers are
// compared within 0.02 m, 0.05 deg C and one part in a thousand of the heat.
TEST(Snapshot, ExampleReservoirFirstSnapshotShowsItsGeometryTemperaturesAndBalances) {
  ModelDir dir("snapshot_example");
  dir.copy_example("reservoir");
  const kvtest::ProgramResult r = dir.run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(dir.exists("snapshot.opt"));
  const std::vector<std::string> all = split_lines(dir.read("snapshot.opt"));

  // Snapshots on days 100 (after the first step), 130, 160 and 190: every 30
  // days from the start, the last at the end day.
  EXPECT_EQ(line_count(all, "KORVANDELA V3.1"), 4);
  ASSERT_FALSE(all.empty());
  ASSERT_EQ(all[0], "KORVANDELA V3.1");  // no printer type: nothing before it
  const std::size_t second = index_of(all, "KORVANDELA V3.1", 1);
  const std::vector<std::string> block(all.begin(), all.begin() + static_cast<long>(second));

  ASSERT_GT(block.size(), 16u);
  EXPECT_EQ(block[1], " " + padded("Example reservoir: one waterbody, one branch of 22 segments", 72));
  EXPECT_EQ(block[7], " " + padded("Model time: Julian day 100 to 190 of 2021", 72));
  EXPECT_EQ(block[11].rfind(" Model run at ", 0), 0u) << block[11];
  // Day 100 of 2021 is April 10.
  EXPECT_EQ(block[14], "   Gregorian date      [GDAY] =              April 10, 2021");
  EXPECT_EQ(block[15].rfind("   Julian date         [JDAY] =       100 days ", 0), 0u) << block[15];

  // Geometry.
  const std::size_t geometry = index_of(block, " Geometry");
  ASSERT_LT(geometry + 6, block.size());
  EXPECT_EQ(block[geometry + 1], "   Surface layer [KT] = 4");
  const std::string& elkt = block[geometry + 2];
  EXPECT_EQ(elkt.substr(0, 23), "   Elevation   [ELKT] =");
  EXPECT_EQ(elkt.substr(33), " m");
  EXPECT_NEAR(number_at(elkt, 23, 10), 124.8, 0.02) << elkt;
  EXPECT_EQ(std::vector<std::string>(block.begin() + static_cast<long>(geometry + 3),
                                     block.begin() + static_cast<long>(geometry + 6)),
            (std::vector<std::string>{"", "   Current upstream segment [CUS]", "     Branch 1 = 2"}));

  // The surface tables of the listed segments.
  const std::string numbers = "           2         7        12        17        23";
  const std::size_t surface = index_of(block, "          Water Surface, m");
  ASSERT_LT(surface + 3, block.size());
  EXPECT_EQ(block[surface + 2], numbers);
  const std::size_t deviation = index_of(block, "          Water Surface Deviation (positive downwards), m");
  ASSERT_LT(deviation + 3, block.size());
  EXPECT_EQ(block[deviation + 2], numbers);
  for (std::size_t p = 0; p < 5; ++p) {
    SCOPED_TRACE("list position " + std::to_string(p + 1));
    EXPECT_NEAR(number_at(block[surface + 3], 2 + 10 * p, 10), 124.8, 0.02) << block[surface + 3];
    EXPECT_NEAR(number_at(block[deviation + 3], 2 + 10 * p, 10), -0.8, 0.02) << block[deviation + 3];
  }

  // The temperature page: layers 4 to 19 (the deepest listed bottom layer),
  // each column blank below its segment's bottom layer.
  std::size_t heading = block.size();
  for (std::size_t i = 0; i < block.size() && heading == block.size(); ++i)
    if (block[i].rfind("     April 10, 2021    Julian day =  100 days ", 0) == 0 &&
        block[i].find(" hours   " + padded("Temperature, deg C", 43)) != std::string::npos)
      heading = i;
  ASSERT_LT(heading + 19, block.size());
  EXPECT_EQ(block[heading + 2], " Layer  Depth         2         7        12        17        23");
  const int bottom[5] = {10, 12, 14, 16, 19};
  const double profile[20] = {0,   0,   0,   0,   9.1, 8.9, 8.7, 8.4, 8.2, 7.9,
                              7.7, 7.5, 7.2, 7.0, 6.7, 6.5, 6.3, 6.0, 6.0, 6.0};
  for (int k = 4; k <= 19; ++k) {
    SCOPED_TRACE("layer " + std::to_string(k));
    const std::string& row = block[heading + 3 + static_cast<std::size_t>(k - 4)];
    ASSERT_EQ(row.size(), 63u) << row;
    EXPECT_EQ(std::stoi(row.substr(0, 5)), k);
    EXPECT_NEAR(number_at(row, 5, 8), k == 4 ? 1.15 : 3.05 + 1.5 * (k - 5), 0.02) << row;
    for (std::size_t p = 0; p < 5; ++p) {
      const std::string cell = row.substr(13 + 10 * p, 10);
      if (k > bottom[p]) {
        EXPECT_EQ(cell, std::string(10, ' ')) << "list position " << p + 1;
      } else {
        EXPECT_NEAR(std::stod(cell), profile[k], 0.05) << "list position " << p + 1;
      }
    }
  }
  // No row beyond the deepest bottom layer.
  if (heading + 19 < block.size()) {
    EXPECT_EQ(block[heading + 19].rfind("   20", 0), std::string::npos);
  }

  // The balance blocks: volume and energy switched on, the mass balance and
  // the inflow concentrations absent (constituents off).
  const std::size_t water = index_of(block, "Water Balance");
  ASSERT_LT(water + 10, block.size());
  EXPECT_EQ(block[water + 1], "   Waterbody 1");
  EXPECT_EQ(block[water + 6], "   Branch 1");
  for (const std::size_t at : {water + 1, water + 6}) {
    // The printed volume error is the temporal change less the spatial one.
    const double spatial = number_at(block[at + 1], 32, 15);
    const double temporal = number_at(block[at + 2], 32, 15);
    EXPECT_NEAR(number_at(block[at + 3], 32, 15), temporal - spatial, 1.0e-6 * (1.0 + std::abs(spatial))) << at;
  }
  const std::size_t energy = index_of(block, " Energy Balance");
  ASSERT_LT(energy + 11, block.size());
  EXPECT_EQ(block[energy + 2], "   Waterbody 1");
  EXPECT_EQ(block[energy + 7], "   Branch 1");
  const double heat = 2.4649487e12;
  for (const std::size_t at : {energy + 2, energy + 7}) {
    SCOPED_TRACE(block[at]);
    const double spatial = number_at(block[at + 1], 43, 15);
    const double temporal = number_at(block[at + 2], 43, 15);
    EXPECT_NEAR(spatial, heat, 1.0e-3 * heat) << block[at + 1];
    EXPECT_NEAR(temporal, heat, 1.0e-3 * heat) << block[at + 2];
    // The heat balance closes: error and percent error near zero.
    EXPECT_NEAR(number_at(block[at + 3], 43, 15), spatial - temporal, 1.0e-7 * heat) << block[at + 3];
    EXPECT_NEAR(number_at(block[at + 4], 43, 15), 0.0, 0.01) << block[at + 4];
  }
  EXPECT_EQ(block[energy + 3].substr(0, 43), "     Spatially integrated energy   [ESR] = ");
  EXPECT_EQ(block[energy + 8].substr(0, 43), "     Spatially integrated energy  [ESBR] = ");
  EXPECT_EQ(index_of(block, " Mass Balance"), block.size());
  EXPECT_EQ(index_of(block, "1Constituent Inflow Concentrations"), block.size());
}

// ---------------------------------------------------------------------------
// The start-up check of the list length.

TEST(Snapshot, ListLongerThanATableRowStopsAtStartUp) {
  struct Case {
    const char* name;
    int count;
    bool on;
    bool stops;
  };
  const Case cases[] = {
      {"1000 columns fit", 1000, true, false},
      {"1001 do not", 1001, true, true},
      {"a list of a waterbody whose snapshot is off is not printed", 1001, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dimensions d;
    d.waterbodies = 2;
    d.branches = 2;
    d.segments = 1002;
    d.layers = 2;
    SnapshotModel m(d);
    ModelState& s = m.s();
    s.SNAPSHOT_SEGMENT_COUNT(2) = c.count;
    s.SNAPSHOT_ON(2) = c.on;
    kvtest::InDirectory cd(m.dir().path());
    if (c.stops) {
      EXPECT_THROW(kv::output::check_snapshot_lists(m.run()), kv::ModelStop);
      m.run().units.close_all();
      EXPECT_EQ(read_file(m.dir().path() / "kv.err"),
                "The snapshot list of waterbody 2 has 1001 segments; a snapshot table holds at most 1000 columns, "
                "one per listed segment\n");
    } else {
      EXPECT_NO_THROW(kv::output::check_snapshot_lists(m.run()));
      EXPECT_FALSE(std::filesystem::exists(m.dir().path() / "kv.err"));
    }
  }
}

}  // namespace
