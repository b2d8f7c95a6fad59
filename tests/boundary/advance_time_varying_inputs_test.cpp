// Advancing the input records: records come into force when the model day
// reaches their date, the earliest next date leaves out the wind-shelter and
// light-extinction files, the off switches, and the stops of the file layer.
#include <gtest/gtest.h>

#include <string>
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

double advance_at(kv::Run& run, double jday) {
  run.state.JDAY = jday;
  double next = -1.0;
  kv::advance_time_varying_inputs(run, next);
  return next;
}

TEST(AdvanceFullModel, NothingDueAtTheStartDayAndTheEarliestDateLeavesOutTwoFiles) {
  InputModel m("tvi_adv_start", kvtest::full_dims());
  kvtest::setup_full_model(m);
  kv::open_time_varying_inputs(m.run());
  // Next dates after start-up: wind shelter 10.2 and light extinction 10.5 do
  // not count; the tributary 2 temperature at 10.75 is the earliest of the rest.
  EXPECT_DOUBLE_EQ(advance_at(m.run(), 10.0), 10.75);
  const kv::ModelState& s = m.state();
  EXPECT_DOUBLE_EQ(s.TAIR(1), 20.0);
  EXPECT_DOUBLE_EQ(s.WIND_SHELTER(1), 1.0);
  EXPECT_DOUBLE_EQ(s.WATER_LIGHT_EXTINCTION(1), 0.5);
  EXPECT_DOUBLE_EQ(s.TTR(2), 20.0);
  // The tributary temperature comes into force at its date, nothing else.
  EXPECT_DOUBLE_EQ(advance_at(m.run(), 10.75), 11.0);
  EXPECT_DOUBLE_EQ(s.TTR(2), 21.0);
  EXPECT_DOUBLE_EQ(s.QTR(2), 0.5);
  // Wind shelter and extinction were overstepped; they come in at this call.
  EXPECT_DOUBLE_EQ(s.WIND_SHELTER(12), 1.0);
  EXPECT_DOUBLE_EQ(s.WATER_LIGHT_EXTINCTION(1), 0.7);
}

TEST(AdvanceFullModel, RecordsDatedAtTheModelDayComeIntoForce) {
  InputModel m("tvi_adv_day11", kvtest::full_dims());
  kvtest::setup_full_model(m);
  kv::ModelState& s = m.state();
  kv::open_time_varying_inputs(m.run());
  // Every other file is next due at 12; the light extinction at 11.5 does not count.
  EXPECT_DOUBLE_EQ(advance_at(m.run(), 11.0), 12.0);
  EXPECT_DOUBLE_EQ(advance_at(m.run(), 11.0), 12.0);  // the same day again changes nothing
  const auto& in = time_varying_inputs(m.run());

  EXPECT_DOUBLE_EQ(s.TAIR(1), 10.0);
  EXPECT_DOUBLE_EQ(s.PHI(1), 0.2);
  EXPECT_DOUBLE_EQ(s.SRON(1), 658.0);
  EXPECT_DOUBLE_EQ(in.meteorology.current(met::SRON, 1), 658.0);
  EXPECT_DOUBLE_EQ(in.meteorology.next(met::SRON, 1), 94.0);
  EXPECT_DOUBLE_EQ(in.meteorology.current_date(1), 11.0);
  EXPECT_DOUBLE_EQ(in.meteorology.next_date(1), 12.0);
  EXPECT_DOUBLE_EQ(s.WATER_LIGHT_EXTINCTION(1), 0.7);
  EXPECT_DOUBLE_EQ(s.QWD(2), 4.0);
  EXPECT_DOUBLE_EQ(s.QTR(1), 10.0);
  EXPECT_DOUBLE_EQ(s.TTR(2), 21.0);
  EXPECT_DOUBLE_EQ(s.CTR(4, 2), 2.5);
  EXPECT_DOUBLE_EQ(s.CTR(12, 2), 9.0);
  // The advance writes the branch inflow as the files give it, not QIN.
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_VALUE_B(1), 40.0);
  EXPECT_DOUBLE_EQ(s.QIN(1), 30.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_VALUE_A(1), 9.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_CONCENTRATION(1, 1), 200.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_CONCENTRATION(12, 1), 6.0);
  EXPECT_DOUBLE_EQ(s.QSTR(2, 1), 22.0);
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_RATE(2), 0.005);
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_CONCENTRATION(4, 1), 0.5);
  EXPECT_DOUBLE_EQ(s.QDTR(2), 6.0);
  EXPECT_DOUBLE_EQ(s.CDT(12, 2), 8.0);
  EXPECT_DOUBLE_EQ(s.ELUH(2), 101.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_TEMPERATURE(3, 2), 8.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_CONCENTRATION(2, 1, 2), 60.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_CONCENTRATION(4, 12, 2), 4.0);
  EXPECT_DOUBLE_EQ(in.upstream_head.concentration.next_date(2), 12.0);
  EXPECT_DOUBLE_EQ(s.ELDH(2), 98.0);
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_HEAD_TEMPERATURE(2, 2), 16.0);
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_HEAD_CONCENTRATION(2, 4, 2), 0.2);
  // Gate rule on every record in force.
  EXPECT_DOUBLE_EQ(s.GATE_SILL(1), 3.0);
  EXPECT_DOUBLE_EQ(s.GATE_OPENING(1), 1.0);
  EXPECT_DOUBLE_EQ(s.GATE_OPENING(2), 0.6);
  EXPECT_DOUBLE_EQ(s.WIND_SHELTER(1), 1.0);
}

TEST(AdvanceFullModel, AFileThatEndsBeforeItsRecordIsNeededStopsTheRun) {
  InputModel m("tvi_adv_eof", kvtest::full_dims());
  kvtest::setup_full_model(m);
  kv::open_time_varying_inputs(m.run());
  advance_at(m.run(), 11.0);
  // At day 12 the meteorology file (three records) has no fourth record.
  try {
    advance_at(m.run(), 12.0);
    FAIL() << "no stop";
  } catch (const kv::FileLayerError& e) {
    EXPECT_STREQ(e.what(), "met.npt line 6: the file ends inside a record");
  }
}

// One tributary flow file with the given records; the model's other files
// are dated 0 and 1000.
struct SeriesCase {
  const char* name;
  std::vector<std::pair<double, double>> records;  // date, flow
  double jday;
  double flow;       // QTR in force after the call
  double next_date;  // the file's next date after the call
};

class AdvanceSeries : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(AdvanceSeries, OnlyTheLastRecordReachedIsInForce) {
  const SeriesCase& c = GetParam();
  InputDims d;
  d.tributaries = 1;
  InputModel m(c.name, d);
  kv::ModelState& s = m.state();
  m.write_common_files();
  kvtest::tributary_files(m);
  std::string q = header("q1");
  for (const auto& [date, flow] : c.records) q += fields({kvtest::num(date), kvtest::num(flow)});
  m.write("q1", q);
  kv::open_time_varying_inputs(m.run());
  const double earliest = advance_at(m.run(), c.jday);
  EXPECT_DOUBLE_EQ(s.QTR(1), c.flow);
  EXPECT_DOUBLE_EQ(time_varying_inputs(m.run()).tributary.flow.next_date(1), c.next_date);
  EXPECT_DOUBLE_EQ(time_varying_inputs(m.run()).tributary.flow.current(1, 1), c.flow);
  EXPECT_DOUBLE_EQ(earliest, std::min(c.next_date, 1000.0));
}

INSTANTIATE_TEST_SUITE_P(
    Records, AdvanceSeries,
    ::testing::Values(
        // Three records dated between two calls: the third is in force.
        SeriesCase{"three_between_calls", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {9, 9}}, 5.5, 5.0, 9.0},
        // A continued run at day 200 with records from day 1.
        SeriesCase{"restart_day_200",
                   {{1, 10}, {50, 20}, {100, 30}, {150, 40}, {199.5, 50}, {200, 60}, {201, 70}},
                   200.0,
                   60.0,
                   201.0},
        // Two records with one date: both consumed, the later line in force.
        SeriesCase{"same_date", {{1, 1}, {3, 7}, {3, 8}, {4, 9}}, 3.0, 8.0, 4.0},
        // A decreasing date is consumed by the same rule.
        SeriesCase{"decreasing_date", {{1, 1}, {3, 3}, {2, 2}, {6, 6}}, 3.5, 2.0, 6.0},
        // The first record dated after the model day stays in force.
        SeriesCase{"first_record_later", {{5, 1}, {6, 2}}, 3.0, 1.0, 6.0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Off switches of two waterbodies, one branch each: INFLOW_OFF and
// OUTFLOW_OFF in waterbody 1 only.
TEST(OffSwitches, ClearFlowsWithTheirRecordPairsAndLeaveTemperatures) {
  InputDims d;
  d.waterbodies = 2;
  d.branches = 2;
  d.segments = 6;
  d.tributaries = 1;
  d.withdrawals = 1;
  d.structures_max = 2;
  InputModel m("tvi_off", d);
  kv::ModelState& s = m.state();
  s.WB_FIRST_BRANCH(1) = 1;
  s.WB_LAST_BRANCH(1) = 1;
  s.WB_FIRST_BRANCH(2) = 2;
  s.WB_LAST_BRANCH(2) = 2;
  m.write_common_files();
  const std::string one = fields({"0.0", "5.0"}) + fields({"1000.0", "6.0"});
  for (int jb = 1; jb <= 2; ++jb) {
    const std::string n = std::to_string(jb);
    s.UP_FLOW(jb) = s.DN_FLOW(jb) = true;
    s.DISTRIBUTED_TRIBUTARY_ON(jb) = true;
    s.PRECIPITATION_ON(jb) = true;
    s.SOLAR_FROM_FILE(jb) = true;
    s.BRANCH_STRUCTURE_COUNT(jb) = 1;
    s.BRANCH_INFLOW_FILE_NAME(jb) = "qin" + n;
    s.BRANCH_INFLOW_TEMPERATURE_FILE_NAME(jb) = "tin" + n;
    s.STRUCTURE_OUTFLOW_FILE_NAME(jb) = "qot" + n;
    s.PRECIPITATION_FILE_NAME(jb) = "pre" + n;
    s.PRECIPITATION_TEMPERATURE_FILE_NAME(jb) = "tpr" + n;
    s.DISTRIBUTED_TRIBUTARY_FILE_NAME(jb) = "dtr" + n;
    s.DISTRIBUTED_TRIBUTARY_TEMPERATURE_FILE_NAME(jb) = "tdt" + n;
    for (const char* f : {"qin", "tin", "qot", "pre", "tpr", "dtr", "tdt"}) m.write(f + n, header(f) + one);
  }
  s.TRIBUTARY_FLOW_FILE_NAME(1) = "qtr";
  s.TRIBUTARY_TEMPERATURE_FILE_NAME(1) = "ttr";
  s.WITHDRAWAL_FLOW_FILE_NAME = "qwd";
  for (const char* f : {"qtr", "ttr", "qwd"}) m.write(f, header(f) + one);
  s.INFLOW_OFF(1) = true;
  s.OUTFLOW_OFF(1) = true;
  s.WIND_OFF(2) = true;
  s.SURFACE_EXCHANGE_OFF(1) = true;   // with solar from the file: radiation off
  s.SOLAR_FROM_FILE(2) = false;
  s.SURFACE_EXCHANGE_OFF(2) = true;   // without: radiation left alone
  kv::open_time_varying_inputs(m.run());
  s.QSTR(2, 1) = 7.0;  // a slot beyond the branch's count (a device's)
  s.QIN(2) = 5.0;
  s.SRON(2) = 33.0;
  advance_at(m.run(), 0.0);
  const auto& in = time_varying_inputs(m.run());

  // Waterbody 1: inflows off, every structure slot off.
  for (double v : {s.QIN(1), in.branch_inflow.flow.current(1, 1), in.branch_inflow.flow.next(1, 1),
                   s.BRANCH_INFLOW_VALUE_B(1), s.QDTR(1), in.distributed_tributary.flow.current(1, 1),
                   in.distributed_tributary.flow.next(1, 1), s.PRECIPITATION_RATE(1), in.precipitation.flow.next(1, 1),
                   s.QSTR(1, 1), s.QSTR(2, 1), in.structure_outflow.current(1, 1), in.structure_outflow.next(1, 1)})
    EXPECT_EQ(v, 0.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_VALUE_A(1), 5.0);
  EXPECT_DOUBLE_EQ(s.TDTR(1), 5.0);
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_TEMPERATURE(1), 5.0);
  // Waterbody 2 keeps its branch inflows and structures ...
  EXPECT_DOUBLE_EQ(s.QIN(2), 5.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_VALUE_B(2), 5.0);
  EXPECT_DOUBLE_EQ(in.branch_inflow.flow.next(1, 2), 6.0);
  EXPECT_DOUBLE_EQ(s.QDTR(2), 5.0);
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_RATE(2), 5.0);
  EXPECT_DOUBLE_EQ(s.QSTR(1, 2), 5.0);
  // ... but every tributary and withdrawal of the model is off.
  for (double v : {s.QTR(1), in.tributary.flow.current(1, 1), in.tributary.flow.next(1, 1), s.QWD(1),
                   in.withdrawal_flow.current(1, 1), in.withdrawal_flow.next(1, 1)})
    EXPECT_EQ(v, 0.0);
  EXPECT_DOUBLE_EQ(s.TTR(1), 5.0);
  // Wind off in waterbody 2 only; radiation off in waterbody 1 only.
  EXPECT_DOUBLE_EQ(s.WIND_SPEED(1), 2.0);
  EXPECT_EQ(s.WIND_SPEED(2), 0.0);
  EXPECT_EQ(in.meteorology.next(met::WIND_SPEED, 2), 0.0);
  EXPECT_EQ(s.SRON(1), 0.0);
  EXPECT_EQ(in.meteorology.next(met::SRON, 1), 0.0);
  EXPECT_DOUBLE_EQ(s.SRON(2), 33.0);
}

// A head-boundary concentration file with no record to read never holds up
// the advance and never limits the step.
TEST(HeadConcentrationWithoutRecords, IsNeverAdvancedAndNeverLimitsTheStep) {
  for (const bool only_age : {true, false}) {
    SCOPED_TRACE(only_age ? "only AGE active" : "no active constituent");
    InputModel m("tvi_norecords", InputDims{});
    kv::ModelState& s = m.state();
    m.write_common_files(fields({"0.0", "20"}) + fields({"5.0", "21"}) + fields({"9.0", "22"}));
    s.BR_UPSTREAM_SEGMENT(1) = 2;
    s.BOTTOM_LAYER(2) = 3;
    s.UP_HEAD_EXTERNAL(1) = true;
    s.CONSTITUENTS_ON = true;
    if (only_age) {
      s.ACTIVE_CONSTITUENT_COUNT = 1;
      s.ACTIVE_CONSTITUENT_LIST(1) = 3;
      s.CONSTITUENT_NAME(3) = "     AGE";
    }
    s.UPSTREAM_HEAD_ELEVATION_FILE_NAME(1) = "euh";
    s.UPSTREAM_HEAD_TEMPERATURE_FILE_NAME(1) = "tuh";
    s.UPSTREAM_HEAD_CONCENTRATION_FILE_NAME(1) = "cuh";
    m.write("euh", header("euh") + fields({"0.0", "1"}) + fields({"1000.0", "1"}));
    m.write("tuh", header("tuh") + fields({"0.0", "1", "2"}) + fields({"1000.0", "1", "2"}));
    m.write("cuh", header("cuh"));  // the header lines and nothing else
    kv::open_time_varying_inputs(m.run());
    EXPECT_DOUBLE_EQ(advance_at(m.run(), 0.0), 5.0);
    EXPECT_DOUBLE_EQ(advance_at(m.run(), 5.0), 9.0);
    EXPECT_DOUBLE_EQ(s.TAIR(1), 21.0);
    if (only_age) {
      EXPECT_EQ(s.UPSTREAM_HEAD_CONCENTRATION(2, 3, 1), 0.0);
    }
  }
}

TEST(HeadConcentration, AgeTakesZeroWhenABlockComesIntoForce) {
  InputModel m("tvi_age_zero", InputDims{});
  kv::ModelState& s = m.state();
  m.write_common_files();
  s.BR_DOWNSTREAM_SEGMENT(1) = 3;
  s.BOTTOM_LAYER(3) = 2;
  s.DN_HEAD_EXTERNAL(1) = true;
  s.CONSTITUENTS_ON = true;
  s.ACTIVE_CONSTITUENT_COUNT = 2;
  s.ACTIVE_CONSTITUENT_LIST(1) = 3;
  s.ACTIVE_CONSTITUENT_LIST(2) = 4;
  s.CONSTITUENT_NAME(3) = "     AGE";
  s.CONSTITUENT_NAME(4) = "     NO3";
  s.DOWNSTREAM_HEAD_ELEVATION_FILE_NAME(1) = "edh";
  s.DOWNSTREAM_HEAD_TEMPERATURE_FILE_NAME(1) = "tdh";
  s.DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME(1) = "cdh";
  m.write("edh", header("edh") + fields({"0.0", "1"}) + fields({"1000.0", "1"}));
  m.write("tdh", header("tdh") + fields({"0.0", "1"}) + fields({"1000.0", "1"}));
  // One record per block (NO3 only); the third block follows at day 3.
  m.write("cdh", header("cdh") + fields({"0.0", "0.1"}) + fields({"2.0", "0.2"}) + fields({"3.0", "0.3"}));
  kv::open_time_varying_inputs(m.run());
  s.DOWNSTREAM_HEAD_CONCENTRATION(2, 3, 1) = 9.0;  // say the model set an age there
  EXPECT_DOUBLE_EQ(advance_at(m.run(), 2.0), 3.0);
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_HEAD_CONCENTRATION(2, 4, 1), 0.2);
  EXPECT_EQ(s.DOWNSTREAM_HEAD_CONCENTRATION(2, 3, 1), 0.0);
}

TEST(Advance, WithoutOpenedInputsIsAProgrammingError) {
  InputModel m("tvi_not_open", InputDims{});
  double next = 0.0;
  EXPECT_THROW(kv::advance_time_varying_inputs(m.run(), next), std::logic_error);
  EXPECT_THROW(kv::interpolate_time_varying_inputs(m.run()), std::logic_error);
}

}  // namespace
