// The head of the time loop: the end of the run, the advance when the model
// day has reached the next input day, the interpolation of every step, the cut
// of the step at the next input date plus one second, the last uncut step and
// the time-step list entry of the step.
#include <gtest/gtest.h>

#include <string>

#include "boundary/input_model.hpp"
#include "run/stages.hpp"
#include "io/errors.hpp"

namespace {

using kvtest::fields;
using kvtest::InputModel;

// One waterbody whose meteorology has records at days 0, 10 and 11 (air
// temperatures 20, 21 and 22); time-step list entry 1: 3600 s, fraction 0.9;
// entry 2: 1800 s, fraction 0.8.
class LoopHead : public ::testing::Test {
 protected:
  LoopHead() : m_("loop_head") {
    m_.write_common_files(fields({"0.0", "20"}) + fields({"10.0", "21"}) + fields({"11.0", "22"}));
    kv::ModelState& s = m_.state();
    s.TIMESTEP_LIST_MAXIMA(1) = 3600.0;
    s.TIMESTEP_LIST_FRACTIONS(1) = 0.9;
    s.TIMESTEP_LIST_MAXIMA(2) = 1800.0;
    s.TIMESTEP_LIST_FRACTIONS(2) = 0.8;
    s.DLT_DATE_INDEX = 1;
    kv::open_time_varying_inputs(m_.run());
  }
  kv::ModelState& s() { return m_.state(); }
  InputModel m_;
};

TEST_F(LoopHead, EndOfRunLeavesTheLoopWithoutTouchingTheInputs) {
  s().END_OF_RUN = true;
  s().JDAY = 10.0;
  s().NEXT_INPUT_DAY = 10.0;
  s().DLT = 3600.0;
  s().TAIR(1) = 99.0;
  EXPECT_TRUE(kv::time_loop_head(m_.run()));
  EXPECT_DOUBLE_EQ(s().NEXT_INPUT_DAY, 10.0);
  EXPECT_DOUBLE_EQ(s().TAIR(1), 99.0);
  EXPECT_DOUBLE_EQ(s().DLT, 3600.0);
}

TEST_F(LoopHead, AdvancesWhenTheModelDayIsExactlyTheNextInputDay) {
  s().JDAY = 10.0;
  s().NEXT_INPUT_DAY = 10.0;
  s().DLT = 100000.0;
  EXPECT_FALSE(kv::time_loop_head(m_.run()));
  EXPECT_DOUBLE_EQ(s().TAIR(1), 21.0);
  EXPECT_DOUBLE_EQ(s().NEXT_INPUT_DAY, 11.0);
  // The step ends one second past the next record date.
  EXPECT_DOUBLE_EQ(s().SECONDS_TO_NEXT_INPUT, 86400.0);
  EXPECT_DOUBLE_EQ(s().DLT, 86401.0);
}

TEST_F(LoopHead, DoesNotAdvanceBeforeTheNextInputDayButInterpolates) {
  s().METEOROLOGY_INTERPOLATE(1) = true;
  s().JDAY = 5.0;
  s().NEXT_INPUT_DAY = 10.0;
  s().DLT = 60.0;
  EXPECT_FALSE(kv::time_loop_head(m_.run()));
  EXPECT_DOUBLE_EQ(s().NEXT_INPUT_DAY, 10.0);
  EXPECT_DOUBLE_EQ(s().TAIR(1), 20.5);  // halfway between the records of days 0 and 10
}

// The step against the limit (NEXT_INPUT_DAY - JDAY) x 86400 + 1, with JDAY 10
// and the next input day set ahead, so that no advance is made.
struct StepCase {
  const char* name;
  double next_input_day;
  double dlt;
  double dlt_out;
  double uncut_out;  // DLT_UNCUT was 50 before the head
};

class StepLimit : public LoopHead, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepLimit, CutsAtTheNextInputDateAndKeepsTheLastUncutStep) {
  const StepCase& c = GetParam();
  s().JDAY = 10.0;
  s().NEXT_INPUT_DAY = c.next_input_day;
  s().DLT = c.dlt;
  s().DLT_UNCUT = 50.0;
  EXPECT_FALSE(kv::time_loop_head(m_.run()));
  EXPECT_NEAR(s().DLT, c.dlt_out, 1e-6);
  EXPECT_NEAR(s().DLT_AT_STEP_START, c.dlt_out, 1e-6);
  EXPECT_DOUBLE_EQ(s().DLT_UNCUT, c.uncut_out);
}

INSTANTIATE_TEST_SUITE_P(
    Head, StepLimit,
    ::testing::Values(
        // 3600 s with the next record due in 600 s: 601 s, the uncut step kept.
        StepCase{"cut_600", 10.0 + 600.0 / 86400.0, 3600.0, 601.0, 50.0},
        // 675 s is exactly 1/128 day: the same in exact arithmetic.
        StepCase{"cut_675", 10.0078125, 3600.0, 676.0, 50.0},
        // A step that meets the limit exactly also leaves the uncut step.
        StepCase{"equal_to_limit", 10.0078125, 676.0, 676.0, 50.0},
        // A step shorter than the limit is the new uncut step.
        StepCase{"shorter", 10.0078125, 300.0, 300.0, 300.0},
        // No input record ahead: the head does not limit the step.
        StepCase{"far_ahead", 1.0e10, 3600.0, 3600.0, 3600.0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LoopHead, TakesTheMaximumAndFractionOfTheEntryInForce) {
  s().JDAY = 10.5;
  s().NEXT_INPUT_DAY = 11.0;
  s().DLT = 60.0;
  s().DLT_DATE_INDEX = 2;
  EXPECT_FALSE(kv::time_loop_head(m_.run()));
  EXPECT_DOUBLE_EQ(s().STEP_DLT_MAXIMUM, 1800.0);
  EXPECT_DOUBLE_EQ(s().STEP_DLT_FRACTION, 0.8);
  s().DLT_DATE_INDEX = 1;
  EXPECT_FALSE(kv::time_loop_head(m_.run()));
  EXPECT_DOUBLE_EQ(s().STEP_DLT_MAXIMUM, 3600.0);
  EXPECT_DOUBLE_EQ(s().STEP_DLT_FRACTION, 0.9);
}

TEST_F(LoopHead, AnEntryOutsideTheTimeStepListsStopsTheRun) {
  for (const int entry : {0, 3}) {
    SCOPED_TRACE(entry);
    s().JDAY = 10.5;
    s().NEXT_INPUT_DAY = 11.0;
    s().DLT_DATE_INDEX = entry;
    EXPECT_THROW(kv::time_loop_head(m_.run()), kv::ModelStop);
    m_.run().units.flush_all();
    EXPECT_NE(m_.dir().read("kv.err").find("Time loop: the time-step list entry " + std::to_string(entry) +
                                           " in force lies outside the lists of 2 entries"),
              std::string::npos)
        << m_.dir().read("kv.err");
  }
}

}  // namespace
