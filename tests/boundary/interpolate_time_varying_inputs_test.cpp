// Interpolation of the boundary values between the record in force and the
// next one: which inputs follow their switches, the weight of each file, the
// wind direction along the shorter arc, and the guard for a pair of equal dates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "boundary/input_model.hpp"
#include "run/stages.hpp"
#include "boundary/time_varying_inputs.hpp"

namespace {

using kv::boundary::time_varying_inputs;
namespace met = kv::boundary::meteorology_value;
using kvtest::fields;
using kvtest::header;
using kvtest::InputDims;
using kvtest::InputModel;

// Indexes 1 and 2 must exist for every array touched here, so this fits the full model (two
// tributaries, withdrawals, branches) and not a run built from default dimensions. Only structures
// 1 and 2 of branch 1 are set.
void set_all_switches(kv::ModelState& s, bool on) {
  s.METEOROLOGY_INTERPOLATE(1) = on;
  s.LIGHT_EXTINCTION_INTERPOLATE(1) = on;
  for (int j = 1; j <= 2; ++j) {
    s.WITHDRAWAL_INTERPOLATE(j) = on;
    s.TRIBUTARY_INTERPOLATE(j) = on;
    s.BRANCH_INFLOW_INTERPOLATE(j) = on;
    s.DISTRIBUTED_TRIBUTARY_INTERPOLATE(j) = on;
    s.HEAD_BOUNDARY_INTERPOLATE(j) = on;
    s.STRUCTURE_INTERPOLATE(j, 1) = on;
  }
}

// The full model after start-up and the first advance at day 10, then the
// interpolation at `jday`.
void interpolate_full_model(InputModel& m, bool switches, double jday) {
  // The setup puts the model day at 10 and names the files, so it has to come before the opening
  // and the advance.
  kvtest::setup_full_model(m);
  set_all_switches(m.state(), switches);
  kv::open_time_varying_inputs(m.run());
  double next = 0.0;
  kv::advance_time_varying_inputs(m.run(), next);
  // The day moves only after the advance, so the records of day 10 stay in force even when `jday`
  // lies past a file's next date.
  m.state().JDAY = jday;
  kv::interpolate_time_varying_inputs(m.run());
}

// The tributary 1 flow has records (10, 2) and (11, 10).
struct LineCase {
  // Model day of the interpolation; the advance before it is made at day 10.
  double jday;
  bool on;
  // Expected QTR(1). At 10.25 the line gives 0.75 x 2 + 0.25 x 10 = 4; with the switch off it
  // stays at 2.
  double flow;
};

class RecordLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RecordLine, FlowFollowsTheLineOnlyWhenSwitchedOn) {
  const LineCase& c = GetParam();
  InputModel m("tvi_line", kvtest::full_dims());
  interpolate_full_model(m, c.on, c.jday);
  EXPECT_DOUBLE_EQ(m.state().QTR(1), c.flow);
}

INSTANTIATE_TEST_SUITE_P(Tributary, RecordLine,
                         ::testing::Values(LineCase{10.0, true, 2.0}, LineCase{10.25, true, 4.0},
                                           LineCase{10.5, true, 6.0}, LineCase{10.25, false, 2.0},
                                           LineCase{10.5, false, 2.0}));

// The steps of interpolate_full_model are written out here because marker values must be set
// between the advance and the interpolation.
TEST(InterpolateFullModel, EveryInterpolatedInputAtAQuarterDay) {
  InputModel m("tvi_interp_all", kvtest::full_dims());
  kv::ModelState& s = m.state();
  // Layers outside 2 to the last but one are never written.
  kvtest::setup_full_model(m);
  set_all_switches(s, true);
  kv::open_time_varying_inputs(m.run());
  double next = 0.0;
  kv::advance_time_varying_inputs(m.run(), next);
  // Markers in the top and bottom layers: 77 must survive, which a zero written by mistake would
  // not show if the cells were zero before.
  s.UPSTREAM_HEAD_TEMPERATURE(1, 2) = 77.0;
  s.UPSTREAM_HEAD_TEMPERATURE(6, 2) = 77.0;
  s.JDAY = 10.25;  // weight 0.75 on the current record for dates 10 and 11
  kv::interpolate_time_varying_inputs(m.run());

  // 0.75 x 20 + 0.25 x 10; the other inputs with dates 10 and 11 use the same weights.
  EXPECT_DOUBLE_EQ(s.TAIR(1), 17.5);
  EXPECT_DOUBLE_EQ(s.TDEW(1), 8.5);
  EXPECT_DOUBLE_EQ(s.WIND_SPEED(1), 2.5);
  // From 6.0 to 0.2 the direct difference is 5.8, more than pi, so the next direction is raised by
  // a full turn before weighting. The result is about 6.12 instead of 4.55.
  EXPECT_NEAR(s.PHI(1), 0.25 * (0.2 + 2 * 3.14159265359) + 0.75 * 6.0, 1e-12);
  EXPECT_DOUBLE_EQ(s.CLOUD(1), 5.5);
  // The records are held already scaled, 470 and 658, so 0.75 x 470 + 0.25 x 658 = 517.
  EXPECT_DOUBLE_EQ(s.SRON(1), 517.0);
  EXPECT_DOUBLE_EQ(s.WATER_LIGHT_EXTINCTION(1), 0.6);  // its own dates 10 and 10.5
  EXPECT_DOUBLE_EQ(s.QWD(1), 1.5);
  EXPECT_DOUBLE_EQ(s.QWD(2), 2.5);
  EXPECT_DOUBLE_EQ(s.TTR(1), 12.5);
  EXPECT_DOUBLE_EQ(s.QTR(2), 0.75);
  EXPECT_NEAR(s.TTR(2), 20.0 + 1.0 / 3.0, 1e-12);  // its own dates 10 and 10.75
  EXPECT_DOUBLE_EQ(s.CTR(4, 2), 1.75);
  EXPECT_DOUBLE_EQ(s.CTR(12, 2), 8.25);
  // Constituent 1 is active in the model but not in the table of tributary 2, which lists 4 and
  // 12, so it gets no value from the file.
  EXPECT_EQ(s.CTR(1, 2), 0.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_VALUE_B(1), 32.5);
  EXPECT_DOUBLE_EQ(s.QIN(1), 30.0);  // formed by the branch-end stage, not here
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_VALUE_A(1), 8.25);
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_CONCENTRATION(1, 1), 125.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_CONCENTRATION(12, 1), 6.75);
  EXPECT_DOUBLE_EQ(s.QSTR(1, 1), 13.5);
  EXPECT_DOUBLE_EQ(s.QSTR(2, 1), 14.5);
  EXPECT_DOUBLE_EQ(s.QDTR(2), 3.75);
  EXPECT_DOUBLE_EQ(s.TDTR(2), 11.25);
  EXPECT_DOUBLE_EQ(s.CDT(12, 2), 8.75);
  EXPECT_DOUBLE_EQ(s.ELUH(2), 100.25);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_TEMPERATURE(2, 2), 4.75);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_TEMPERATURE(4, 2), 6.75);
  // Segment 8 has its bottom layer at 4, so layer 5 has no record value although it lies within
  // the range that is written.
  EXPECT_EQ(s.UPSTREAM_HEAD_TEMPERATURE(5, 2), 0.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_TEMPERATURE(1, 2), 77.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_TEMPERATURE(6, 2), 77.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_CONCENTRATION(2, 1, 2), 52.5);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_CONCENTRATION(4, 12, 2), 6.25);
  EXPECT_DOUBLE_EQ(s.ELDH(2), 98.75);
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_HEAD_TEMPERATURE(2, 2), 15.25);
  EXPECT_DOUBLE_EQ(s.DOWNSTREAM_HEAD_CONCENTRATION(2, 4, 2), 0.125);

  // Stepped inputs keep the record in force whatever the switches say.
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_RATE(1), 0.001);
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_TEMPERATURE(1), 5.0);
  // Day 11 brings 0.5, so a line between the records would show here as 0.3125.
  EXPECT_DOUBLE_EQ(s.PRECIPITATION_CONCENTRATION(4, 1), 0.25);
  // The sill is 3.0 from day 11; interpolated it would be 2.625.
  EXPECT_DOUBLE_EQ(s.GATE_SILL(1), 2.5);
  EXPECT_DOUBLE_EQ(s.GATE_OPENING(2), 0.8);
  // The next wind shelter record, dated 10.2, is already past at 10.25, but only an advance brings
  // it into force.
  EXPECT_DOUBLE_EQ(s.WIND_SHELTER(12), 0.05);
}

TEST(InterpolateFullModel, SwitchesOffKeepTheRecordInForce) {
  InputModel m("tvi_interp_off", kvtest::full_dims());
  interpolate_full_model(m, false, 10.5);
  const kv::ModelState& s = m.state();
  EXPECT_DOUBLE_EQ(s.TAIR(1), 20.0);
  EXPECT_DOUBLE_EQ(s.PHI(1), 6.0);
  EXPECT_DOUBLE_EQ(s.SRON(1), 470.0);
  // The day equals the date of the next extinction record (0.7), yet without a new advance the
  // value stays at 0.5.
  EXPECT_DOUBLE_EQ(s.WATER_LIGHT_EXTINCTION(1), 0.5);
  EXPECT_DOUBLE_EQ(s.QWD(2), 2.0);
  EXPECT_DOUBLE_EQ(s.CTR(12, 2), 8.0);
  EXPECT_DOUBLE_EQ(s.BRANCH_INFLOW_VALUE_B(1), 30.0);
  EXPECT_DOUBLE_EQ(s.QSTR(1, 1), 11.0);
  EXPECT_DOUBLE_EQ(s.QDTR(2), 3.0);
  EXPECT_DOUBLE_EQ(s.ELUH(2), 100.0);
  EXPECT_DOUBLE_EQ(s.UPSTREAM_HEAD_CONCENTRATION(3, 4, 2), 2.0);
}

TEST(InterpolateFullModel, RadiationHalfwayIsTheLineOfTheScaledRecords) {
  InputModel m("tvi_sron", kvtest::full_dims());
  interpolate_full_model(m, true, 10.5);
  EXPECT_DOUBLE_EQ(m.state().SRON(1), 564.0);  // 0.94 x (500 + 700) / 2
}

// The earliest next date leaves out the extinction file, so a model step can pass a record of it
// before the next advance. The weight is not limited to 0 to 1 in that case.
TEST(InterpolateFullModel, ExtinctionPastItsNextDateIsExtrapolated) {
  // Day 10.75 without a new advance: the extinction pair (10, 0.5), (10.5,
  // 0.7) has weight -0.5, giving 0.8 on the same line.
  InputModel m("tvi_extrapolate", kvtest::full_dims());
  interpolate_full_model(m, true, 10.75);
  EXPECT_NEAR(m.state().WATER_LIGHT_EXTINCTION(1), 0.8, 1e-12);
}

// Switches count per structure, not per branch. No advance is made: the start-up alone provides
// the pair of days 10 and 11, and slot 2 keeps 12.0 where the line would give 14.5.
TEST(InterpolateFullModel, AStructureSwitchedOffKeepsItsRecordValue) {
  InputModel m("tvi_structure", kvtest::full_dims());
  kvtest::setup_full_model(m);
  kv::ModelState& s = m.state();
  s.STRUCTURE_INTERPOLATE(1, 1) = true;
  s.STRUCTURE_INTERPOLATE(2, 1) = false;
  kv::open_time_varying_inputs(m.run());
  s.JDAY = 10.25;
  kv::interpolate_time_varying_inputs(m.run());
  EXPECT_DOUBLE_EQ(s.QSTR(1, 1), 13.5);
  EXPECT_DOUBLE_EQ(s.QSTR(2, 1), 12.0);
}

// Wind direction, halfway between two meteorology records.
struct DirectionCase {
  double current;
  double next;
  double halfway;
};

class WindDirection : public ::testing::TestWithParam<DirectionCase> {};

// The pair is overwritten in memory after the opening, so each case sets its directions directly
// and the dates 0 and 1 give both records the weight 0.5.
TEST_P(WindDirection, FollowsTheShorterArc) {
  const DirectionCase& c = GetParam();
  InputModel m("tvi_phi", InputDims{});
  kv::ModelState& s = m.state();
  m.write_common_files();
  s.METEOROLOGY_INTERPOLATE(1) = true;
  kv::open_time_varying_inputs(m.run());
  auto& in = time_varying_inputs(m.run());
  in.meteorology.current_date(1) = 0.0;
  in.meteorology.next_date(1) = 1.0;
  in.meteorology.current(met::PHI, 1) = c.current;
  in.meteorology.next(met::PHI, 1) = c.next;
  s.JDAY = 0.5;
  kv::interpolate_time_varying_inputs(m.run());
  EXPECT_NEAR(s.PHI(1), c.halfway, 1e-11);
  // The full turn belongs to the calculation only. Stored in the record, it would come into force
  // with the shifted value at a later advance.
  EXPECT_DOUBLE_EQ(in.meteorology.next(met::PHI, 1), c.next);  // the record itself is kept as read
}

// In the first case 0.2 becomes 6.483 and the mean is 6.242. In the second 6.0 becomes -0.283 and
// the mean is -0.042: a result below zero is not turned back into 0 to 2 pi. From 1 to 4 the
// difference is below pi, so the plain mean holds.
INSTANTIATE_TEST_SUITE_P(Arcs, WindDirection,
                         ::testing::Values(DirectionCase{6.0, 0.2, 6.24159265359},
                                           DirectionCase{0.2, 6.0, -0.04159265359}, DirectionCase{1.0, 4.0, 2.5},
                                           // A difference of exactly pi is not moved.
                                           DirectionCase{0.0, 3.14159265359, 1.570796326795}));

// Here the directions pass through the file's fields, as the fourth value after the date, instead
// of being set in memory.
TEST(WindDirection, ReadFromTheFileWrapsToo) {
  InputModel m("tvi_phi_file", InputDims{});
  kv::ModelState& s = m.state();
  m.write_common_files(fields({"0.0", "20", "10", "2", "6.0", "5"}) + fields({"1.0", "20", "10", "2", "0.2", "5"}));
  s.METEOROLOGY_INTERPOLATE(1) = true;
  kv::open_time_varying_inputs(m.run());
  s.JDAY = 0.5;
  kv::interpolate_time_varying_inputs(m.run());
  EXPECT_NEAR(s.PHI(1), 6.24159265359, 1e-11);
}

// The advance must clear the wind speed of both records. With only the current one cleared, the
// next record's 4 would give 0.5 x 0 + 0.5 x 4 = 2 at half a day.
TEST(OffSwitchesAndInterpolation, WindOffStaysZeroWhenInterpolated) {
  InputModel m("tvi_wind_off", InputDims{});
  kv::ModelState& s = m.state();
  m.write_common_files(fields({"0.0", "20", "10", "2", "1", "5"}) + fields({"1.0", "20", "10", "4", "1", "5"}));
  s.METEOROLOGY_INTERPOLATE(1) = true;
  s.WIND_OFF(1) = true;
  kv::open_time_varying_inputs(m.run());
  double next = 0.0;
  kv::advance_time_varying_inputs(m.run(), next);
  s.JDAY = 0.5;
  kv::interpolate_time_varying_inputs(m.run());
  EXPECT_EQ(s.WIND_SPEED(1), 0.0);
  EXPECT_DOUBLE_EQ(s.TAIR(1), 20.0);
}

// The switch alone must not start an interpolation: without an extinction file there is no pair of
// records to draw on, and the value set before the opening has to last.
TEST(LightExtinction, InterpolationWithoutAFileKeepsTheCardValue) {
  InputModel m("tvi_ext_card", InputDims{});
  kv::ModelState& s = m.state();
  m.write_common_files();
  s.WATER_LIGHT_EXTINCTION(1) = 0.45;
  s.LIGHT_EXTINCTION_INTERPOLATE(1) = true;
  kv::open_time_varying_inputs(m.run());
  s.JDAY = 500.0;
  kv::interpolate_time_varying_inputs(m.run());
  EXPECT_DOUBLE_EQ(s.WATER_LIGHT_EXTINCTION(1), 0.45);
}

// The weight divides by the difference of the two dates, which is zero here, so the guard has to
// choose a record: 5.0, the later line, not 3.0. No advance is made, because it could replace the
// pair under test.
TEST(EqualDates, APairWithOneDateTakesTheLaterRecord) {
  // Both first records dated 20, after the start day 10: no line between them.
  InputDims d;
  d.tributaries = 1;
  InputModel m("tvi_equal_dates", d);
  kv::ModelState& s = m.state();
  m.write_common_files();
  s.TRIBUTARY_INTERPOLATE(1) = true;
  kvtest::tributary_files(m);
  m.write("q1", header("q1") + fields({"20.0", "3.0"}) + fields({"20.0", "5.0"}) + fields({"30.0", "6.0"}));
  kv::open_time_varying_inputs(m.run());
  s.JDAY = 10.0;
  kv::interpolate_time_varying_inputs(m.run());
  EXPECT_DOUBLE_EQ(s.QTR(1), 5.0);
  EXPECT_TRUE(std::isfinite(s.QTR(1)));
}

}  // namespace
