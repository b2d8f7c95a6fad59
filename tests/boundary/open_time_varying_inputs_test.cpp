// Opening the time-varying inputs: units in the order of the inventory, the
// record shapes, the first record in force and the second kept, the shade
// table, the gate rule, the head-boundary blocks and the file layer's stops.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "boundary/input_model.hpp"
#include "run/stages.hpp"
#include "boundary/time_varying_inputs.hpp"
#include "io/errors.hpp"

namespace {

using kv::boundary::time_varying_inputs;
namespace met = kv::boundary::meteorology_value;
using kvtest::fields;
using kvtest::header;
using kvtest::InputDims;
using kvtest::InputModel;

using OpenLog = std::vector<std::pair<int, std::string>>;

// The units come from NEXT_FILE_UNIT: the first file takes 50 and the last of the 29 takes 78. The
// log is compared as a whole, so a file opened out of turn, twice or not at all fails the test.
TEST(OpenFullModel, FilesOpenOnConsecutiveUnitsInInventoryOrder) {
  InputModel m("tvi_units", kvtest::full_dims());
  kvtest::setup_full_model(m);
  kv::open_time_varying_inputs(m.run());
  // The order runs through one tributary or branch boundary at a time, not through one kind of
  // file at a time: flow, temperature and, where there is one, concentration of tributary 1 come
  // before those of tributary 2. Tributary 1 has no concentration file and takes no number for it,
  // so qtr2.npt follows ttr1.npt directly.
  const OpenLog expected = {
      {50, "wsc.npt"},  {51, "shd.npt"},  {52, "met.npt"},  {53, "ext.npt"},  {54, "qwd.npt"},  {55, "qtr1.npt"},
      {56, "ttr1.npt"}, {57, "qtr2.npt"}, {58, "ttr2.npt"}, {59, "ctr2.npt"}, {60, "qin1.npt"}, {61, "tin1.npt"},
      {62, "cin1.npt"}, {63, "qot1.npt"}, {64, "pre1.npt"}, {65, "tpr1.npt"}, {66, "cpr1.npt"}, {67, "pre2.npt"},
      {68, "tpr2.npt"}, {69, "dtr2.npt"}, {70, "tdt2.npt"}, {71, "cdt2.npt"}, {72, "euh2.npt"}, {73, "tuh2.npt"},
      {74, "cuh2.npt"}, {75, "edh2.npt"}, {76, "tdh2.npt"}, {77, "cdh2.npt"}, {78, "gate.npt"}};
  EXPECT_EQ(m.run().units.open_log(), expected);
  // The counter still holds the first unit used, not 79. Code that runs after the opening cannot
  // take it as the next free unit.
  EXPECT_EQ(m.state().NEXT_FILE_UNIT, 50);
  // Every file stays open for the run.
  for (const auto& [unit, name] : expected) EXPECT_TRUE(m.run().units.is_open(unit)) << name;
}

// Each input is checked in two places: the model state, which must hold the values of the first
// record, and the stored pair of records, where current is that same record and next is the one
// read ahead. The fixture gives the two records different values, so a swap of the two would show.
TEST(OpenFullModel, FirstRecordInForceAndSecondKept) {
  InputModel m("tvi_first", kvtest::full_dims());
  kvtest::setup_full_model(m);
  kv::ModelState& s = m.state();
  kv::open_time_varying_inputs(m.run());
  const auto& in = time_varying_inputs(m.run());

  // Wind shelter: record 1 (two lines of a continued record) whatever its date.
  EXPECT_DOUBLE_EQ(s.WIND_SHELTER(1), 1.0);
  // Value 9 closes the first line of the record and value 10 opens the continuation line, so a
  // wrong split between the lines shows at this index or the next.
  EXPECT_DOUBLE_EQ(s.WIND_SHELTER(9), 0.2);
  EXPECT_DOUBLE_EQ(s.WIND_SHELTER(10), 0.15);
  EXPECT_DOUBLE_EQ(s.WIND_SHELTER(12), 0.05);
  EXPECT_DOUBLE_EQ(in.wind_shelter.next_date(1), 10.2);
  EXPECT_DOUBLE_EQ(in.wind_shelter.next(12, 1), 1.0);

  // Meteorology with radiation: 0.94 times the file value in all three places.
  EXPECT_DOUBLE_EQ(s.TAIR(1), 20.0);
  EXPECT_DOUBLE_EQ(s.TDEW(1), 10.0);
  EXPECT_DOUBLE_EQ(s.WIND_SPEED(1), 2.0);
  EXPECT_DOUBLE_EQ(s.PHI(1), 6.0);
  EXPECT_DOUBLE_EQ(s.CLOUD(1), 5.0);
  // The file holds 500 here and 700 in its second record: 0.94 x 500 = 470 and 0.94 x 700 = 658.
  // The factor is applied when a record is read, so the record read ahead is already scaled and
  // must not be scaled again when it comes into force.
  EXPECT_DOUBLE_EQ(s.SRON(1), 470.0);
  EXPECT_DOUBLE_EQ(in.meteorology.current(met::SRON, 1), 470.0);
  EXPECT_DOUBLE_EQ(in.meteorology.next(met::SRON, 1), 658.0);
  EXPECT_DOUBLE_EQ(in.meteorology.current(met::TAIR, 1), 20.0);
  EXPECT_DOUBLE_EQ(in.meteorology.next(met::TAIR, 1), 10.0);
  EXPECT_DOUBLE_EQ(in.meteorology.next(met::PHI, 1), 0.2);
  EXPECT_DOUBLE_EQ(in.meteorology.current_date(1), 10.0);
  EXPECT_DOUBLE_EQ(in.meteorology.next_date(1), 11.0);

  // Light extinction replaces the light card's value.
  EXPECT_DOUBLE_EQ(s.WATER_LIGHT_EXTINCTION(1), 0.5);
  EXPECT_DOUBLE_EQ(in.light_extinction.next(1, 1), 0.7);
  EXPECT_DOUBLE_EQ(in.light_extinction.next_date(1), 10.5);

  // Withdrawals, tributaries.
  EXPECT_DOUBLE_EQ(s.QWD(1), 1.0);
  EXPECT_DOUBLE_EQ(s.QWD(2), 2.0);
  // Both withdrawals share qwd.npt, so they are values 1 and 2 of file 1. The tributaries have a
  // file each, so there the last index is the tributary number.
  EXPECT_DOUBLE_EQ(in.withdrawal_flow.next(2, 1), 4.0);
  EXPECT_DOUBLE_EQ(in.withdrawal_flow.next_date(1), 11.0);
  EXPECT_DOUBLE_EQ(s.QTR(1), 2.0);
  EXPECT_DOUBLE_EQ(s.TTR(1), 12.0);
  EXPECT_DOUBLE_EQ(s.QTR(2), 0.5);
  EXPECT_DOUBLE_EQ(s.TTR(2), 20.0);
  // The temperature file of tributary 2 runs on its own dates. Each file keeps its own next date,
  // and one file's date cannot stand in for another's.
  EXPECT_DOUBLE_EQ(in.tributary.temperature.next_date(2), 10.75);
  // The first index is the constituent number, not the position of the value in the record: the
  // file lists only constituents 4 and 12. The stored records below are indexed in the same way,
  // so values move to the state without a second look at the list.
  EXPECT_DOUBLE_EQ(s.CTR(4, 2), 1.5);
  EXPECT_DOUBLE_EQ(s.CTR(12, 2), 8.0);
  EXPECT_DOUBLE_EQ(in.tributary.concentration.current(12, 2), 8.0);
  EXPECT_DOUBLE_EQ(in.tributary.concentration.next(4, 2), 2.5);

  // Branch inflow: the state values and their twins.
  EXPECT_DOUBLE_EQ(s.QIN(1), 30.0);
  // The letters of the twins run against the order of the pairs: B goes with QIN and A with TIN.
  // The values 30 and 8 differ so that a mix-up is caught.
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_VALUE_B(1), 30.0);
  EXPECT_DOUBLE_EQ(s.TIN(1), 8.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_VALUE_A(1), 8.0);
  EXPECT_DOUBLE_EQ(s.CIN(1, 1), 100.0);
  EXPECT_DOUBLE_EQ(s.CIN(12, 1), 7.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_CONCENTRATION(12, 1), 7.0);
  EXPECT_DOUBLE_EQ(in.branch_inflow.concentration.next(1, 1), 200.0);
  EXPECT_DOUBLE_EQ(in.branch_inflow.flow.next(1, 1), 40.0);

  // Structures: the whole column, the slot beyond the count from the zeroed buffer.
  EXPECT_DOUBLE_EQ(s.QSTR(1, 1), 11.0);
  EXPECT_DOUBLE_EQ(s.QSTR(2, 1), 12.0);
  EXPECT_DOUBLE_EQ(s.QSTR(3, 1), 0.0);
  EXPECT_DOUBLE_EQ(in.structure_outflow.next(2, 1), 22.0);

  // Precipitation of both branches.
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_RATE(1), 0.001);
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_TEMPERATURE(1), 5.0);
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_CONCENTRATION(4, 1), 0.25);
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_RATE(2), 0.004);
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_TEMPERATURE(2), 1.0);
  EXPECT_DOUBLE_EQ(in.precipitation.flow.next(1, 2), 0.005);
  EXPECT_DOUBLE_EQ(in.precipitation.flow.current_date(2), 10.0);

  // Distributed tributary of branch 2.
  EXPECT_DOUBLE_EQ(s.QDTR(2), 3.0);
  EXPECT_DOUBLE_EQ(s.TDTR(2), 11.0);
  EXPECT_DOUBLE_EQ(s.CDT(12, 2), 9.0);
  EXPECT_DOUBLE_EQ(in.distributed_tributary.concentration.next(12, 2), 8.0);

  // Upstream head: layers 2 to 4 (bottom layer 4 of segment 8).
  EXPECT_DOUBLE_EQ(s.ELUH(2), 100.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_TEMPERATURE(2, 2), 4.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_TEMPERATURE(4, 2), 6.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_TEMPERATURE(5, 2), 0.0);
  EXPECT_DOUBLE_EQ(in.upstream_head.temperature.next(3, 2), 8.0);
  // The indices are layer, constituent and branch. Values 50 to 52 of constituent 1 belong to
  // layers 2 to 4, one per layer of the record, and each constituent has a record of its own
  // within a date.
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_CONCENTRATION(2, 1, 2), 50.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_CONCENTRATION(4, 1, 2), 52.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_CONCENTRATION(3, 4, 2), 2.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_CONCENTRATION(2, 12, 2), 9.0);
  EXPECT_DOUBLE_EQ(in.upstream_head.concentration.next(4, 12, 2), 4.0);
  EXPECT_DOUBLE_EQ(in.upstream_head.concentration.current_date(2), 10.0);
  EXPECT_DOUBLE_EQ(in.upstream_head.concentration.next_date(2), 11.0);

  // Downstream head: bottom layer 2, one value per record.
  EXPECT_DOUBLE_EQ(s.ELDH(2), 99.0);
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_HEAD_TEMPERATURE(2, 2), 15.0);
  // Layer 3 lies below the bottom layer of the downstream segment, so the record has no value for
  // it and it must read as zero.
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_HEAD_TEMPERATURE(3, 2), 0.0);
  EXPECT_DOUBLE_EQ(in.downstream_head.temperature.next(2, 2), 16.0);
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_HEAD_CONCENTRATION(2, 1, 2), 70.0);
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_HEAD_CONCENTRATION(2, 4, 2), 0.1);
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_HEAD_CONCENTRATION(2, 12, 2), 11.0);
  EXPECT_DOUBLE_EQ(in.downstream_head.concentration.next(2, 12, 2), 12.0);

  // Gates: gate 1 reads "     ZGT" and takes the value as its sill.
  EXPECT_DOUBLE_EQ(s.GATE_SILL(1), 2.5);
  // Since the value 2.5 went to the sill, the opening is set to 1 instead, along with flow
  // parameters 3 and 6. Gate 2 is an ordinary gate: it takes 0.8 as its opening and its sill stays
  // at 0.
  EXPECT_DOUBLE_EQ(s.GATE_OPENING(1), 1.0);
  EXPECT_DOUBLE_EQ(s.GATE_FLOW_PARAMETER_3(1), 1.0);
  EXPECT_DOUBLE_EQ(s.GATE_FLOW_PARAMETER_6(1), 1.0);
  EXPECT_DOUBLE_EQ(s.GATE_OPENING(2), 0.8);
  EXPECT_DOUBLE_EQ(s.GATE_SILL(2), 0.0);
  EXPECT_DOUBLE_EQ(in.gate_opening.next_date(1), 11.0);
  // The stored record keeps the plain file value for gate 1. The choice between sill and opening
  // is made when a value goes into the state, so whatever brings this record into force later has
  // to make it again.
  EXPECT_DOUBLE_EQ(in.gate_opening.next(1, 1), 3.0);
}

// The listed constituents are 4 and 12 for tributary 2, 1 and 12 for the inflow of branch 1, 12
// for the distributed tributary of branch 2, and 4 for the precipitation of branch 1. The other
// entries must be exactly zero after the opening.
TEST(OpenFullModel, ConstituentsNotInAFileListStayZero) {
  InputModel m("tvi_unlisted", kvtest::full_dims());
  kvtest::setup_full_model(m);
  kv::ModelState& s = m.state();
  // Values left by earlier set-up must not survive in the inflow columns.
  s.CTR(1, 2) = 9.9;
  // Constituent 4 is not in the inflow list of branch 1. Each of these four stale values sits at
  // an unlisted constituent, where a reader that only stored listed values would leave 9.9 behind.
  s.CIN(4, 1) = 9.9;
  s.CDT(1, 2) = 9.9;
  s.PRECIPITATION_CONCENTRATION(12, 1) = 9.9;
  kv::open_time_varying_inputs(m.run());
  for (int c = 1; c <= s.CONSTITUENT_COUNT; ++c) {
    SCOPED_TRACE("constituent " + std::to_string(c));
    // The listed constituents are left out of the zero check because they carry file values, which
    // the test of the first record covers.
    if (c != 4 && c != 12) {
      EXPECT_EQ(s.CTR(c, 2), 0.0);
    }
    EXPECT_EQ(s.CTR(c, 1), 0.0);  // tributary 1 has no concentration file
    if (c != 1 && c != 12) {
      EXPECT_EQ(s.CIN(c, 1), 0.0);
      EXPECT_EQ(s.BRANCH_INFLOW_CONCENTRATION(c, 1), 0.0);
    }
    if (c != 12) {
      EXPECT_EQ(s.CDT(c, 2), 0.0);
    }
    if (c != 4) {
      EXPECT_EQ(s.PRECIPITATION_CONCENTRATION(c, 1), 0.0);
    }
    EXPECT_EQ(s.PRECIPITATION_CONCENTRATION(c, 2), 0.0);  // no file for branch 2
  }
}

TEST(OpenFullModel, ShadeTableAndComputedShadeSegments) {
  InputModel m("tvi_shade", kvtest::full_dims());
  kvtest::setup_full_model(m);
  kv::ModelState& s = m.state();
  kv::open_time_varying_inputs(m.run());
  // Line of segment i: static shade (-1 for segment 3, else 0.3), vegetation
  // parameters i.1 .. i.8, horizon angles 0.01 .. 0.18, days 120 and 270.
  EXPECT_DOUBLE_EQ(s.SHADE_STATIC(3), -1.0);
  // A negative static shade marks a segment whose shade is computed. The -1 is still copied to
  // SHADE, so DYNAMIC_SHADE has to be consulted before SHADE is used as a factor. Segment 7, with
  // 0.3, keeps its static value and has the flag off.
  EXPECT_DOUBLE_EQ(s.SHADE(3), -1.0);
  EXPECT_TRUE(s.DYNAMIC_SHADE(3));
  EXPECT_DOUBLE_EQ(s.SHADE(7), 0.3);
  EXPECT_FALSE(s.DYNAMIC_SHADE(7));
  EXPECT_DOUBLE_EQ(s.VEGETATION_PARAMETER_1(5), 5.1);
  EXPECT_DOUBLE_EQ(s.VEGETATION_PARAMETER_4(5), 5.4);
  EXPECT_DOUBLE_EQ(s.VEGETATION_PARAMETER_8(12), 12.8);
  EXPECT_DOUBLE_EQ(s.HORIZON_ANGLES(5, 1), 0.01);
  // The first index is the segment and the second the angle. Checking angles 1 and 18 covers both
  // ends of the list, and a shift of one field would show at either.
  EXPECT_DOUBLE_EQ(s.HORIZON_ANGLES(5, 18), 0.18);
  EXPECT_DOUBLE_EQ(s.VEGETATION_DAY_A(12), 120.0);
  EXPECT_DOUBLE_EQ(s.VEGETATION_DAY_B(12), 270.0);
}

// The unit examples: one branch with inflow and one structure; two tributaries
// of which only the second has a concentration file.
TEST(OpenUnits, OneBranchWithInflowAndOneStructure) {
  InputDims d;
  d.structures_max = 1;
  InputModel m("tvi_units_small", d);
  kv::ModelState& s = m.state();
  m.write_common_files();
  // The upstream flow switch brings in qin.npt and tin.npt, the downstream one the structure
  // outflow file. No constituents are switched on here, so there is no concentration file between
  // tin.npt and qot.npt.
  s.UP_FLOW(1) = true;
  s.DN_FLOW(1) = true;
  s.BRANCH_STRUCTURE_COUNT(1) = 1;
  s.BRANCH_INFLOW_FILE_NAME(1) = "qin.npt";
  s.BRANCH_INFLOW_TEMPERATURE_FILE_NAME(1) = "tin.npt";
  s.STRUCTURE_OUTFLOW_FILE_NAME(1) = "qot.npt";
  for (const char* f : {"qin.npt", "tin.npt", "qot.npt"})
    m.write(f, kvtest::steady_file(f));
  kv::open_time_varying_inputs(m.run());
  // The first three entries are the files every run of these small models opens; the files under
  // test follow from unit 43.
  const OpenLog expected = {{40, "wsc.npt"}, {41, "shd.npt"}, {42, "met1.npt"},
                            {43, "qin.npt"}, {44, "tin.npt"}, {45, "qot.npt"}};
  EXPECT_EQ(m.run().units.open_log(), expected);
}

TEST(OpenUnits, TwoTributariesOnlyTheSecondWithConcentrations) {
  InputDims d;
  d.tributaries = 2;
  InputModel m("tvi_units_trib", d);
  kv::ModelState& s = m.state();
  m.write_common_files();
  s.CONSTITUENTS_ON = true;
  // Only tributary 2 gets a constituent count. Its list has one entry, which assigns the first
  // value of each record to constituent 3.
  s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(2) = 1;
  s.TRIBUTARY_CONSTITUENT_TABLE(1, 2) = 3;
  for (int t = 1; t <= 2; ++t) {
    const std::string n = std::to_string(t);
    s.TRIBUTARY_FLOW_FILE_NAME(t) = "q" + n;
    s.TRIBUTARY_TEMPERATURE_FILE_NAME(t) = "t" + n;
    // Tributary 1 is given a concentration file name and the file is written, yet c1 must not be
    // opened. The count of active constituents decides, not the name or the presence of the file.
    s.TRIBUTARY_CONCENTRATION_FILE_NAME(t) = "c" + n;
    for (const std::string& f : {"q" + n, "t" + n, "c" + n})
      m.write(f, kvtest::steady_file(f));
  }
  kv::open_time_varying_inputs(m.run());
  const OpenLog expected = {{40, "wsc.npt"}, {41, "shd.npt"}, {42, "met1.npt"}, {43, "q1"},
                            {44, "t1"},      {45, "q2"},      {46, "t2"},       {47, "c2"}};
  EXPECT_EQ(m.run().units.open_log(), expected);
}

// Continued records: 9 values take one line, 10 two, 19 three; the second
// record's date shows where the first one ended.
struct ContinuedCase {
  // The number of segments in the model, since a wind shelter record holds one value per segment.
  int values;
  // The lines of the first record only; the test body appends a second record with the same number
  // of lines.
  std::vector<std::string> record_lines;
};

class ContinuedRecords : public ::testing::TestWithParam<ContinuedCase> {};

// A record of n values takes n / 9 lines, rounded up: each line starts with the date field, left
// blank on continuation lines, and has room for nine values after it.
TEST_P(ContinuedRecords, TakeOneLineAndOneMorePerNineValues) {
  const ContinuedCase& c = GetParam();
  InputDims d;
  d.segments = c.values;
  InputModel m("tvi_continued", d);
  m.write_common_files();
  std::string wsc = header("wind shelter");
  for (const std::string& line : c.record_lines) wsc += line;
  wsc += fields({"7.0", "0.25"});  // the second record, one line is enough to read its date
  // The second record needs as many lines as the first, because the opening reads it whole.
  // Without these lines the 10-value and 19-value cases would end inside a record.
  for (int extra = 1; extra < static_cast<int>(c.record_lines.size()); ++extra) wsc += fields({"", "0.25"});
  m.write("wsc.npt", wsc);
  kv::open_time_varying_inputs(m.run());
  const kv::ModelState& s = m.state();
  // Value i is 0.01 x i, so a value stored at the wrong segment gives itself away.
  for (int i = 1; i <= c.values; ++i) EXPECT_DOUBLE_EQ(s.WIND_SHELTER(i), 0.01 * i) << "segment " << i;
  // If the first record took one line too few, the next date would come from the blank date field
  // of a continuation line and be 0. One line too many would skip the line that holds 7.0.
  EXPECT_DOUBLE_EQ(time_varying_inputs(m.run()).wind_shelter.next_date(1), 7.0);
  EXPECT_DOUBLE_EQ(time_varying_inputs(m.run()).wind_shelter.next(1, 1), 0.25);
}

// The cases sit at the edges of the rule: 9 values just fill one line, 10 need a second line for a
// single value, and 19 = 2 x 9 + 1 need a third.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ContinuedRecords,
    ::testing::Values(
        ContinuedCase{9, {fields({"1.0", "0.01", "0.02", "0.03", "0.04", "0.05", "0.06", "0.07", "0.08", "0.09"})}},
        ContinuedCase{10,
                      {fields({"1.0", "0.01", "0.02", "0.03", "0.04", "0.05", "0.06", "0.07", "0.08", "0.09"}),
                       fields({"", "0.10"})}},
        ContinuedCase{19,
                      {fields({"1.0", "0.01", "0.02", "0.03", "0.04", "0.05", "0.06", "0.07", "0.08", "0.09"}),
                       fields({"", "0.10", "0.11", "0.12", "0.13", "0.14", "0.15", "0.16", "0.17", "0.18"}),
                       fields({"", "0.19"})}}));

// A gate record is not continued: its 12 values stand on one line. With the date that makes 13
// fields of 8 columns, 104 in all, and the value of gate 12 sits in columns 97 to 104.
TEST(RecordShapes, LongLineRecordReadsBeyondColumn80) {
  InputDims d;
  d.gates = 12;
  InputModel m("tvi_longline", d);
  m.write_common_files();
  kv::ModelState& s = m.state();
  s.GATE_OPENING_FILE_NAME = "gate.npt";
  m.write("gate.npt", header("gates") +
                          fields({"1.0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}) +
                          fields({"2.0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "120"}));
  kv::open_time_varying_inputs(m.run());
  for (int g = 1; g <= 12; ++g) EXPECT_DOUBLE_EQ(s.GATE_OPENING(g), g) << "gate " << g;
  // Only the last field of the second record is not 0, so a line cut at column 80 would give 0
  // here instead of 120.
  EXPECT_DOUBLE_EQ(time_varying_inputs(m.run()).gate_opening.next(12, 1), 120.0);
  EXPECT_DOUBLE_EQ(time_varying_inputs(m.run()).gate_opening.next_date(1), 2.0);
}

TEST(RecordShapes, ShortLinesBlankFieldsAndABlankLineReadAsZero) {
  InputModel m("tvi_short", InputDims{});
  kv::ModelState& s = m.state();
  // Record 1: a blank temperature field and the line ends after the wind
  // speed; record 2: an empty line (date 0, every value 0). Numbers without a
  // point are whole numbers, blanks inside a field are ignored.
  m.write_common_files(fields({"5", "1 2", "", "3"}) + "\n");
  kv::open_time_varying_inputs(m.run());
  const auto& in = time_varying_inputs(m.run());
  EXPECT_DOUBLE_EQ(in.meteorology.current_date(1), 5.0);
  // The field "1 2" reads as 12 because the blank between the digits is dropped.
  EXPECT_DOUBLE_EQ(s.TAIR(1), 12.0);
  EXPECT_DOUBLE_EQ(s.TDEW(1), 0.0);
  EXPECT_DOUBLE_EQ(s.WIND_SPEED(1), 3.0);
  EXPECT_DOUBLE_EQ(s.PHI(1), 0.0);
  EXPECT_DOUBLE_EQ(s.CLOUD(1), 0.0);
  // The empty line counts as a full record instead of being skipped. Its date 0 lies before the
  // current date 5, and the opening accepts that without a stop.
  EXPECT_DOUBLE_EQ(in.meteorology.next_date(1), 0.0);
  EXPECT_DOUBLE_EQ(in.meteorology.next(met::TAIR, 1), 0.0);
}

// Without radiation from the file, SRON keeps the value it had before the opening and the stored
// record holds 0 for it, although the file does have a number in that column.
TEST(Meteorology, RadiationOnlyWhenItComesFromTheFile) {
  struct Case {
    bool solar;
    double sron;  // SRON after start-up (set to 123 before)
  };
  for (const Case c : {Case{false, 123.0}, Case{true, 94.0}}) {
    SCOPED_TRACE(c.solar ? "solar from file" : "no solar");
    InputModel m("tvi_solar", InputDims{});
    kv::ModelState& s = m.state();
    s.SOLAR_FROM_FILE(1) = c.solar;
    s.SRON(1) = 123.0;
    // The fields are the date, air temperature, dew point, wind speed, PHI, CLOUD and radiation;
    // the 999 after them is surplus and must be ignored. With the switch on, 0.94 x 100 = 94 is
    // stored, while a reader one column off would give 939.06.
    m.write_common_files(fields({"1.0", "20", "10", "2", "1", "5", "100", "999"}) +
                         fields({"2.0", "20", "10", "2", "1", "5", "100", "999"}));
    kv::open_time_varying_inputs(m.run());
    EXPECT_DOUBLE_EQ(s.SRON(1), c.sron);
    EXPECT_DOUBLE_EQ(time_varying_inputs(m.run()).meteorology.next(met::SRON, 1), c.solar ? 94.0 : 0.0);
  }
}

TEST(LightExtinction, FirstRecordReplacesTheCardValueOnlyWhenTheFileIsOn) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "file on" : "file off");
    InputModel m("tvi_ext", InputDims{});
    kv::ModelState& s = m.state();
    m.write_common_files();
    // The card value differs from both file values, so the check can tell which source the result
    // came from.
    s.WATER_LIGHT_EXTINCTION(1) = 0.45;
    s.LIGHT_EXTINCTION_FILE_ON(1) = on;
    s.LIGHT_EXTINCTION_FILE_NAME(1) = "ext.npt";
    // The file is written in both cases. With the switch off it must stay unopened even though it
    // is there and named.
    m.write("ext.npt", header("ext") + fields({"100.0", "0.5"}) + fields({"101.0", "0.7"}));
    kv::open_time_varying_inputs(m.run());
    const auto& in = time_varying_inputs(m.run());
    if (on) {
      EXPECT_DOUBLE_EQ(s.WATER_LIGHT_EXTINCTION(1), 0.5);
      EXPECT_DOUBLE_EQ(in.light_extinction.current(1, 1), 0.5);
      EXPECT_DOUBLE_EQ(in.light_extinction.current_date(1), 100.0);
      EXPECT_DOUBLE_EQ(in.light_extinction.next_date(1), 101.0);
      EXPECT_DOUBLE_EQ(in.light_extinction.next(1, 1), 0.7);
      // Three common files and ext.npt. With the switch off the count below drops to 3.
      EXPECT_EQ(m.run().units.open_log().size(), 4u);
    } else {
      EXPECT_DOUBLE_EQ(s.WATER_LIGHT_EXTINCTION(1), 0.45);
      EXPECT_EQ(m.run().units.open_log().size(), 3u);
    }
  }
}

// A joined upstream end overrides the flow switch: UP_FLOW is on and constituents are listed, yet
// no inflow file is opened.
TEST(BranchInflow, JoinedUpstreamEndOpensNothingAndStartsAtZero) {
  InputModel m("tvi_joined", InputDims{});
  kv::ModelState& s = m.state();
  m.write_common_files();
  s.UP_FLOW(1) = true;
  s.UP_JOINED(1) = true;
  s.CONSTITUENTS_ON = true;
  s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(1) = 1;
  s.BRANCH_INFLOW_CONSTITUENT_LIST(1, 1) = 1;
  // This file is never written, so an attempt to open it would stop the run and fail the test.
  s.BRANCH_INFLOW_FILE_NAME(1) = "missing.npt";
  // The values are set to 5 first, so a zero afterwards proves that the opening cleared them and
  // did not merely leave them alone.
  s.QIN(1) = s.TIN(1) = s.BRANCH_INFLOW_VALUE_A(1) = s.BRANCH_INFLOW_VALUE_B(1) = 5.0;
  s.CIN(1, 1) = s.BRANCH_INFLOW_CONCENTRATION(1, 1) = 5.0;
  kv::open_time_varying_inputs(m.run());
  EXPECT_EQ(m.run().units.open_log().size(), 3u);
  const auto& in = time_varying_inputs(m.run());
  // The check covers the state values, their twins and the stored current records. All three must
  // agree on zero, or a later step could bring an old inflow back from one of them.
  for (double v : {s.QIN(1), s.TIN(1), s.BRANCH_INFLOW_VALUE_A(1), s.BRANCH_INFLOW_VALUE_B(1), s.CIN(1, 1),
                   s.BRANCH_INFLOW_CONCENTRATION(1, 1), in.branch_inflow.flow.current(1, 1),
                   in.branch_inflow.temperature.current(1, 1), in.branch_inflow.concentration.current(1, 1)})
    EXPECT_EQ(v, 0.0);
}

TEST(Gates, ADynamicSillGateTakesTheValueAsItsSill) {
  InputDims d;
  d.gates = 3;
  InputModel m("tvi_gates", d);
  kv::ModelState& s = m.state();
  m.write_common_files();
  s.GATE_OPENING_FILE_NAME = "gate.npt";
  // The flag comes from the "     ZGT" switch, compared on all eight columns
  // with the other switches.
  s.GATE_DYNAMIC_SILL(1) = true;
  m.write("gate.npt", header("gates") + fields({"1.0", "2.5", "0.8", "0.3"}) + fields({"2.0", "3", "4", "5"}));
  kv::open_time_varying_inputs(m.run());
  EXPECT_DOUBLE_EQ(s.GATE_SILL(1), 2.5);
  EXPECT_DOUBLE_EQ(s.GATE_OPENING(1), 1.0);
  EXPECT_DOUBLE_EQ(s.GATE_FLOW_PARAMETER_3(1), 1.0);
  EXPECT_DOUBLE_EQ(s.GATE_FLOW_PARAMETER_6(1), 1.0);
  EXPECT_DOUBLE_EQ(s.GATE_OPENING(2), 0.8);
  EXPECT_DOUBLE_EQ(s.GATE_OPENING(3), 0.3);
  EXPECT_DOUBLE_EQ(s.GATE_SILL(3), 0.0);
  // Gate 3 is no sill gate, so its flow parameter 3 is not forced to 1 and keeps its 0.
  EXPECT_DOUBLE_EQ(s.GATE_FLOW_PARAMETER_3(3), 0.0);
}

// Head boundaries with constituents: the active list and the names decide
// which constituents have a record in a block.
struct HeadBlockCase {
  // Also passed to the model fixture and used as the suffix of the test's name, so it must be
  // unique and hold only letters, digits and underscores.
  const char* name;
  std::vector<std::pair<int, const char*>> active;  // constituent, name
  std::string blocks;                                // after the header
  // expected layer-2 values of the upstream head per active constituent, first block
  std::vector<double> first;
  double next_date;  // the concentration file's next date after start-up
};

class HeadBlocks : public ::testing::TestWithParam<HeadBlockCase> {};

// Within one date, the file has one record for each active constituent in list order, except those
// named AGE. The reader has to pass over those without taking a line, or later constituents get
// their neighbours' values.
TEST_P(HeadBlocks, AgeHasNoRecordAndUnitsDoNotShift) {
  const HeadBlockCase& c = GetParam();
  InputDims d;
  d.segments = 4;
  d.layers = 4;
  InputModel m(c.name, d);
  kv::ModelState& s = m.state();
  m.write_common_files();
  // The upstream boundary takes its bottom layer from segment 2 and the downstream one from
  // segment 3. Both are 3, so a record holds two values, for layers 2 and 3, and the same contents
  // fit both ends.
  s.BR_UPSTREAM_SEGMENT(1) = 2;
  s.BR_DOWNSTREAM_SEGMENT(1) = 3;
  s.BOTTOM_LAYER(2) = 3;  // layers 2 and 3
  s.BOTTOM_LAYER(3) = 3;
  s.UP_HEAD_EXTERNAL(1) = true;
  s.DN_HEAD_EXTERNAL(1) = true;
  s.CONSTITUENTS_ON = true;
  s.ACTIVE_CONSTITUENT_COUNT = static_cast<int>(c.active.size());
  for (std::size_t k = 0; k < c.active.size(); ++k) {
    s.ACTIVE_CONSTITUENT_LIST(static_cast<int>(k + 1)) = c.active[k].first;
    s.CONSTITUENT_NAME(c.active[k].first) = c.active[k].second;
  }
  s.UPSTREAM_HEAD_ELEVATION_FILE_NAME(1) = "euh";
  s.UPSTREAM_HEAD_TEMPERATURE_FILE_NAME(1) = "tuh";
  s.UPSTREAM_HEAD_CONCENTRATION_FILE_NAME(1) = "cuh";
  s.DOWNSTREAM_HEAD_ELEVATION_FILE_NAME(1) = "edh";
  s.DOWNSTREAM_HEAD_TEMPERATURE_FILE_NAME(1) = "tdh";
  s.DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME(1) = "cdh";
  for (const char* f : {"euh", "edh"}) m.write(f, header(f) + fields({"0.0", "1"}) + fields({"1000.0", "1"}));
  for (const char* f : {"tuh", "tdh"})
    m.write(f, header(f) + fields({"0.0", "1", "2"}) + fields({"1000.0", "1", "2"}));
  // Both ends read identical blocks, so one list of expected values serves for both.
  for (const char* f : {"cuh", "cdh"}) m.write(f, header(f) + c.blocks);
  kv::open_time_varying_inputs(m.run());
  // The concentration files keep units 45 and 48 in every case, even where no record is read from
  // them. Skipping the open would move edh to 45.
  const OpenLog expected = {{40, "wsc.npt"}, {41, "shd.npt"}, {42, "met1.npt"}, {43, "euh"},
                            {44, "tuh"},     {45, "cuh"},     {46, "edh"},      {47, "tdh"},
                            {48, "cdh"}};
  EXPECT_EQ(m.run().units.open_log(), expected);
  for (std::size_t k = 0; k < c.active.size(); ++k) {
    EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_CONCENTRATION(2, c.active[k].first, 1), c.first[k]) << k;
    EXPECT_DOUBLE_EQ(s.DOWNSTREAM_HEAD_CONCENTRATION(2, c.active[k].first, 1), c.first[k]) << k;
  }
  EXPECT_DOUBLE_EQ(time_varying_inputs(m.run()).upstream_head.concentration.next_date(1), c.next_date);
}

// In the first case the records dated 0 give 10 to constituent 1 and 70 to constituent 7. If the
// two AGE entries took records as well, constituent 5 would get 70, constituent 6 would get 12
// from the next date, and constituent 7 would get 72.
INSTANTIATE_TEST_SUITE_P(
    Names, HeadBlocks,
    ::testing::Values(
        // Constituent 5 is "AGE" right-adjusted, constituent 6 left-adjusted:
        // the records of 1 and 7 follow one another directly.
        HeadBlockCase{"age_skipped",
                      {{1, "     TDS"}, {5, "     AGE"}, {6, "AGE     "}, {7, "      FE"}},
                      fields({"0.0", "10", "11"}) + fields({"0.0", "70", "71"}) + fields({"1000.0", "12", "13"}) +
                          fields({"1000.0", "72", "73"}),
                      {10.0, 0.0, 0.0, 70.0},
                      1000.0},
        // A name that only contains AGE among other letters has its record.
        HeadBlockCase{"age_in_a_longer_name",
                      {{1, "    PAGE"}},
                      fields({"0.0", "10", "11"}) + fields({"1000.0", "12", "13"}),
                      {10.0},
                      1000.0},
        // Only "AGE": the file is opened and its header skipped, nothing read.
        HeadBlockCase{"only_age", {{5, "     AGE"}}, "", {0.0}, 0.0},
        // No active constituent at all.
        HeadBlockCase{"no_active", {}, "", {}, 0.0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The file layer's stops: its message names the file, the line and the field.
struct FailureCase {
  const char* name;
  std::string tributary_flow;  // contents of q1 ("" = no such file)
  // Part of the expected text; the check searches for it, so the message may have more around it.
  const char* message;
};

class OpenFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OpenFailures, StopWithTheFileLayerMessage) {
  const FailureCase& c = GetParam();
  InputDims d;
  d.tributaries = 1;
  InputModel m(c.name, d);
  m.write_common_files();
  // This must not create q1 itself: the "missing" case relies on the file being absent, and the
  // other cases write their own on the next line.
  kvtest::tributary_files(m);
  if (!c.tributary_flow.empty()) m.write("q1", c.tributary_flow);
  try {
    kv::open_time_varying_inputs(m.run());
    // Reached only if the opening returns normally. A file that is accepted by mistake would
    // otherwise pass unnoticed.
    FAIL() << "no stop";
  } catch (const kv::FileLayerError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    FileLayer, OpenFailures,
    ::testing::Values(FailureCase{"missing", "", "q1: cannot open the file for reading"},
                      FailureCase{"unreadable", header("q1") + fields({"0.0", "1.x2"}) + fields({"1000.0", "1"}),
                                  "q1 line 4, columns 9-16: \"1.x2\" is not a real field (F8.0)"},
                      FailureCase{"no_second_record", header("q1") + fields({"0.0", "1.0"}),
                                  "q1 line 4: the file ends inside a record"},
                      FailureCase{"header_only", "one\ntwo\n", "q1 line 2: the file ends inside a record"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Indices that would place a value outside its array stop the run with a
// record in "kv.err" before any file is read.
struct SetupCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*spoil)(kv::ModelState&);
  const char* record;
};

class RejectedSetups : public ::testing::TestWithParam<SetupCase> {};

// The full model is set up correctly first and then spoiled in a single place, so the record can
// only come from that one change.
TEST_P(RejectedSetups, StopWithARecordInTheErrorFile) {
  const SetupCase& c = GetParam();
  InputModel m(c.name, kvtest::full_dims());
  kvtest::setup_full_model(m);
  c.spoil(m.state());
  EXPECT_THROW(kv::open_time_varying_inputs(m.run()), kv::ModelStop);
  // The record may still be in the unit's buffer after the stop; it has to reach the disk before
  // the file is read back.
  m.run().units.flush_all();
  const std::string err = m.dir().read("kv.err");
  EXPECT_NE(err.find(c.record), std::string::npos) << err;
  // The log may name the error file alone. This shows that the checks run ahead of the first open,
  // so a bad index cannot leave the inputs half read.
  for (const auto& [unit, name] : m.run().units.open_log()) EXPECT_EQ(name, "kv.err");  // no input file opened
}

// Most cases go one past a limit of the full model: 6 layers, 12 segments, 14 constituents and 3
// structures. The last one tests the lower end with constituent 0, since the indices start at 1.
INSTANTIATE_TEST_SUITE_P(
    Indices, RejectedSetups,
    ::testing::Values(
        SetupCase{"bottom_layer", [](kv::ModelState& s) { s.BOTTOM_LAYER(8) = 7; },
                  "the bottom layer 7 of segment 8 (upstream head boundary of branch 2) lies below layer 6"},
        SetupCase{"head_segment", [](kv::ModelState& s) { s.BR_DOWNSTREAM_SEGMENT(2) = 13; },
                  "the downstream head boundary of branch 2 lies at segment 13, outside segments 1 to 12"},
        SetupCase{"tributary_constituent", [](kv::ModelState& s) { s.TRIBUTARY_CONSTITUENT_TABLE(2, 2) = 15; },
                  "value 2 of the concentration file of tributary 2 is for constituent 15, outside constituents 1 "
                  "to 14"},
        SetupCase{"inflow_count", [](kv::ModelState& s) { s.BRANCH_INFLOW_ACTIVE_CONSTITUENT_COUNT(1) = 15; },
                  "the branch inflow concentration file of branch 1 lists 15 constituents; at most 14 can be read"},
        SetupCase{"structure_count", [](kv::ModelState& s) { s.BRANCH_STRUCTURE_COUNT(1) = 4; },
                  "branch 1 has 4 outlet structures, more than the 3 of the model"},
        SetupCase{"active_constituent", [](kv::ModelState& s) { s.ACTIVE_CONSTITUENT_LIST(3) = 0; },
                  "active constituent 3 is 0, outside constituents 1 to 14"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
