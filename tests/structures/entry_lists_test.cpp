// The entry lists of the boundary-flow stage on the flow grid
// (flow_grid.hpp; branch 1 segments 2..4, branch 2 segments 7..9): the water
// balance of the whole stage, the device rule, and a repeated attempt of a
// step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/errors.hpp"
#include "run/stages.hpp"
#include "structures/boundary_flows.hpp"
#include "structures/flow_grid.hpp"

namespace {

using kv::ModelState;
using kv::structures::Device;
using kv::structures::DeviceEnd;
using kvtest::FlowGrid;
using kvtest::grid_sum;
using kvtest::set_layers;

// A stage with every kind of flow it places: one outlet structure, two
// tributaries (one by density, one over the column, this one upstream of the
// current upstream segment), one lateral withdrawal, evaporation,
// precipitation and a distributed tributary, in a stratified column. The
// tributary by density (12 deg C, 999.5 kg/m^3) matches layer 4 and brings
// 1700 m^3 in a step of 100 s: half of layer 4, of layer 3 and of the surface
// cell (500 m^3 each), and the last 200 m^3 into layer 5.
void every_flow(ModelState& s) {
  s.CUS(1) = 3;
  s.EVAPORATION_ON(1) = true;
  s.PRECIPITATION_ON(1) = true;
  s.DISTRIBUTED_TRIBUTARY_ON(1) = true;
  s.WITHDRAWALS_PRESENT = true;
  s.TRIBUTARIES_PRESENT = true;
  s.WIND_SPEED(1) = 4.0;
  s.WIND_MEASUREMENT_HEIGHT(1) = 10.0;
  s.EVAPORATION_WIND_COEFF_A(1) = 0.46;
  s.EVAPORATION_WIND_COEFF_B(1) = 2.0;
  s.EVAPORATION_WIND_COEFF_C(1) = 9.2;
  s.TDEW(1) = 4.0;
  s.PRECIPITATION_RATE(1) = 3e-7;
  s.QDTR(1) = 0.25;
  for (int i = 1; i <= s.SEGMENT_COUNT; ++i) {
    s.WIND_SHELTER(i) = 1.0;
    set_layers(s.TEMPERATURE, i, {18.0, 15.0, 11.0, 8.0});
    set_layers(s.DENSITY, i, {998.6, 999.1, 999.6, 999.9});
  }
  kvtest::point_structure(s, 1, 1, 3.5, 95.5, 2, 5);
  s.TRIBUTARY_ENTRY_COUNT = 2;
  for (int j = 1; j <= 2; ++j) s.INFLOW_ENTRY_BRANCH(j) = 1;
  s.TRIBUTARY_SEGMENT(1) = 4;
  s.QTR(1) = 17.0;
  s.TTR(1) = 12.0;
  s.INFLOW_PLACED_BY_DENSITY(1) = true;
  s.TRIBUTARY_SEGMENT(2) = 2;
  s.QTR(2) = 0.6;
  s.TTR(2) = 16.0;
  kvtest::withdrawal_entry(s, 1, 3, 1, 0.9, 96.2, 2, 5);
}

// The first test of the stage: the water it puts into and takes out of the
// cells (CELL_SOURCE_FLOW), with the outlet layers, is the water of its
// terms, to round-off, and none of it lands outside the wet cells of the
// active segments.
TEST(EntryLists, TheStageWaterBalanceClosesToRoundOff) {
  FlowGrid g("entry_balance", {.tributaries = 2, .withdrawals = 1});
  ModelState& s = g.state();
  every_flow(s);
  kv::hydraulic_devices(g.run());

  double terms = s.QTR(1) + s.QTR(2) + s.QDTR(1) - s.QWD(1);
  for (int i = 3; i <= 4; ++i) terms += s.PR(i) - s.EV(i);
  EXPECT_GT(s.EV(3), 0.0);
  EXPECT_NEAR(grid_sum(s.CELL_SOURCE_FLOW), terms, 1e-14);
  for (int i = 1; i <= s.SEGMENT_COUNT; ++i)
    for (int k = 1; k <= 6; ++k)
      if (!(i >= 3 && i <= 4 && k >= 2 && k <= 5)) {
        EXPECT_EQ(s.CELL_SOURCE_FLOW(k, i), 0.0) << k << ", " << i;
      }

  EXPECT_EQ(s.INFLOW_ENTRY_TOP_LAYER(1), 2);
  EXPECT_EQ(s.KTWB(1), 5);
  double outlet = 0.0;
  for (int k = 1; k <= 6; ++k) outlet += s.QOUT_LAYER(k, 1);
  EXPECT_NEAR(outlet, 3.5, 1e-14);
  EXPECT_NEAR(s.QOUT(1), 3.5, 1e-14);
}

// The ends of a device at a segment of the flow grid, limits 2..5, the intake
// at 96.5 m, placed over the column.
DeviceEnd end_at(int segment) {
  DeviceEnd e;
  e.segment = segment;
  e.branch = segment == 0 ? 0 : (segment - 1) / 5 + 1;
  e.waterbody = segment == 0 ? 0 : 1;
  e.intake_elevation = 96.5;
  e.top_layer_limit = 2;
  e.bottom_layer_limit = 5;
  return e;
}

Device device(double flow, int up, int dn, bool lateral = true) {
  Device d;
  d.kind = "Pump";
  d.number = 1;
  d.flow = flow;
  d.lateral = lateral;
  d.up = end_at(up);
  d.dn = end_at(dn);
  return d;
}

// Water is drawn from cells at 8, 10, 12 and 14 deg C (layers 2..5) of
// segment 3 and at 20 deg C of segment 8, all of equal face area in uniform
// water, so every zone splits its flow evenly over its four layers.
struct Devices {
  FlowGrid g;
  ModelState& s;
  explicit Devices(const std::string& tag)
      : g(tag, {.branches = 2, .structures = 2, .pumps = 2, .constituents_on = 1}), s(g.state()) {
    kv::structures::reset_device_entries(s);
    set_layers(s.TEMPERATURE, 3, {8.0, 10.0, 12.0, 14.0});
    set_layers(s.TEMPERATURE, 8, {20.0, 20.0, 20.0, 20.0});
    set_layers(s.CONSTITUENT_CONC.plane(1), 3, {1.0, 2.0, 3.0, 4.0});
  }
};

// A lateral device takes an outflow entry at its segment (its layer flows
// leave the cells) and delivers through an inflow entry at a segment inside
// the other branch, at the flow-weighted temperature (8 + 10 + 12 + 14) / 4 =
// 11 deg C and concentration 2.5 g/m^3 of its zone. Delivered at the
// upstream segment of a branch with a flow end, the water joins that
// branch's fed inflow instead and the outflow entry is marked as handed on.
// A second device takes the next entries.
TEST(DeviceRule, ALateralDeviceTakesAnOutflowEntryAndDeliversIntoAnInflowEntryOrAFedInflow) {
  Devices d("device_lateral");
  ModelState& s = d.s;
  kv::structures::device_entries(d.g.run(), device(2.0, 3, 8));
  kv::structures::device_entries(d.g.run(), device(4.0, 3, 7));

  EXPECT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 2);
  EXPECT_EQ(s.TRIBUTARY_ENTRY_COUNT, 1);
  for (int e = 1; e <= 2; ++e) {
    EXPECT_EQ(s.IWD(e), 3);
    EXPECT_EQ(s.WITHDRAWAL_ENTRY_BRANCH(e), 1);
    EXPECT_EQ(s.WITHDRAWAL_TOP_LAYER(e), 2);
    EXPECT_EQ(s.WITHDRAWAL_BOTTOM_LAYER(e), 5);
  }
  EXPECT_DOUBLE_EQ(s.QWD(1), 2.0);
  EXPECT_DOUBLE_EQ(s.QWD(2), 4.0);
  for (int k = 2; k <= 5; ++k) EXPECT_NEAR(s.CELL_SOURCE_FLOW(k, 3), -1.5, 1e-14) << k;

  EXPECT_DOUBLE_EQ(s.QTR(1), 2.0);
  EXPECT_EQ(s.TRIBUTARY_SEGMENT(1), 8);
  EXPECT_EQ(s.INFLOW_ENTRY_BRANCH(1), 2);
  EXPECT_NEAR(s.TTR(1), 11.0, 1e-14);
  EXPECT_NEAR(s.CTR(1, 1), 2.5, 1e-14);
  EXPECT_EQ(s.OUTFLOW_POINT_INDEX(1), 0);

  EXPECT_EQ(s.OUTFLOW_POINT_INDEX(2), 1);
  EXPECT_DOUBLE_EQ(s.BRANCH_STEP_VALUE_A(2), 4.0);
  EXPECT_NEAR(s.BRANCH_STEP_VALUE_B(2), 11.0, 1e-14);
  EXPECT_NEAR(s.BRANCH_CONSTITUENT_VALUE(1, 2), 2.5, 1e-14);
}

// A fed inflow of 30 m^3/s at 10 deg C (a device's water from cells at 10
// deg C) and a file inflow of 10 m^3/s at 20 deg C enter branch 2 as
// 40 m^3/s at (30 x 10 + 10 x 20) / 40 = 12.5 deg C, in every layer of its
// boundary column.
TEST(DeviceRule, AFedInflowAndTheFileInflowEnterMixedByFlow) {
  Devices d("device_fed_inflow");
  ModelState& s = d.s;
  set_layers(s.TEMPERATURE, 3, {10.0, 10.0, 10.0, 10.0});
  kv::structures::device_entries(d.g.run(), device(30.0, 3, 7));
  s.BRANCH_INFLOW_VALUE_B(2) = 10.0;
  s.BRANCH_INFLOW_VALUE_A(2) = 20.0;
  kv::hydrodynamic_passes(d.g.run());
  EXPECT_DOUBLE_EQ(s.QIN(2), 40.0);
  EXPECT_DOUBLE_EQ(s.TIN(2), 12.5);
  for (int k = 2; k <= 5; ++k) {
    EXPECT_DOUBLE_EQ(s.T2(k, 6), 12.5) << k;
    EXPECT_DOUBLE_EQ(s.TEMPERATURE(k, 6), 12.5) << k;
  }
}

// A "    DOWN" device at the last segment of branch 1 becomes its second
// outlet structure: 2 m^3/s beside the card structure's 2 m^3/s (at 96.5 m,
// limits 2..5, uniform water: 0.5 a layer each), 4 m^3/s in all from cells at
// 16, 18, 20, 22 deg C: 19 deg C. Delivered inside branch 2, its inflow entry
// carries that mixed outflow; one that leaves the model makes no inflow
// entry. At the last segment of a branch with a downstream head it takes an
// outflow entry instead.
TEST(DeviceRule, ADownDeviceAtTheLastSegmentIsOneMoreOutletStructure) {
  for (const int delivered : {8, 0}) {
    SCOPED_TRACE("delivered to " + std::to_string(delivered));
    Devices d("device_structure");
    ModelState& s = d.s;
    set_layers(s.TEMPERATURE, 4, {16.0, 18.0, 20.0, 22.0});
    kvtest::point_structure(s, 1, 1, 2.0, 96.5, 2, 5);
    s.BRANCH_STEP_INDEX(1) = 1;
    kv::structures::outlet_structures(d.g.run());
    kv::structures::device_entries(d.g.run(), device(2.0, 4, delivered, false));

    EXPECT_EQ(s.BRANCH_STEP_INDEX(1), 2);
    EXPECT_DOUBLE_EQ(s.QSTR(2, 1), 2.0);
    EXPECT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 0);
    for (int k = 2; k <= 5; ++k) EXPECT_NEAR(s.QOUT_LAYER(k, 1), 1.0, 1e-14) << k;
    EXPECT_NEAR(s.QOUT(1), 4.0, 1e-14);
    EXPECT_NEAR(s.OUTFLOW_TEMPERATURE(1), 19.0, 1e-14);
    EXPECT_EQ(grid_sum(s.CELL_SOURCE_FLOW), 0.0);
    if (delivered == 0) {
      EXPECT_EQ(s.TRIBUTARY_ENTRY_COUNT, 0);
      continue;
    }
    ASSERT_EQ(s.TRIBUTARY_ENTRY_COUNT, 1);
    EXPECT_DOUBLE_EQ(s.QTR(1), 2.0);
    EXPECT_NEAR(s.TTR(1), 19.0, 1e-14);
  }

  Devices d("device_structure_head");
  ModelState& s = d.s;
  s.DN_FLOW(1) = false;
  s.DN_HEAD(1) = true;
  kv::structures::device_entries(d.g.run(), device(2.0, 4, 8, false));
  EXPECT_EQ(s.BRANCH_STEP_INDEX(1), 0);
  EXPECT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 1);
  EXPECT_EQ(s.IWD(1), 4);
  EXPECT_EQ(s.TRIBUTARY_ENTRY_COUNT, 1);
}

// A negative flow runs back: the outflow entry takes the water at the
// downstream end (segment 8, 20 deg C) and the inflow entry delivers it at
// the upstream end (segment 3), whatever the device's placement. A device
// entry without flow (a pipe at rest) still carries finite values: those of
// the cell at its intake, layer 3 at 96.5 m (a zone without flow has no
// height: layers 2..4 around the outlet), 10 deg C and 2 g/m^3. Water cannot
// run back from out of the model.
TEST(DeviceRule, AReverseFlowRunsFromTheDownstreamEndAndAZeroFlowEntryStaysFinite) {
  Devices d("device_reverse");
  ModelState& s = d.s;
  kv::structures::device_entries(d.g.run(), device(-3.0, 3, 8));
  kv::structures::device_entries(d.g.run(), device(0.0, 3, 9));
  ASSERT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 2);
  ASSERT_EQ(s.TRIBUTARY_ENTRY_COUNT, 2);
  EXPECT_EQ(s.IWD(1), 8);
  EXPECT_EQ(s.WITHDRAWAL_ENTRY_BRANCH(1), 2);
  EXPECT_DOUBLE_EQ(s.QWD(1), 3.0);
  for (int k = 2; k <= 5; ++k) EXPECT_NEAR(s.CELL_SOURCE_FLOW(k, 8), -0.75, 1e-14) << k;
  EXPECT_EQ(s.TRIBUTARY_SEGMENT(1), 3);
  EXPECT_EQ(s.INFLOW_ENTRY_BRANCH(1), 1);
  EXPECT_DOUBLE_EQ(s.QTR(1), 3.0);
  EXPECT_NEAR(s.TTR(1), 20.0, 1e-14);

  EXPECT_DOUBLE_EQ(s.QWD(2), 0.0);
  EXPECT_DOUBLE_EQ(s.QTR(2), 0.0);
  EXPECT_EQ(s.WITHDRAWAL_BOTTOM_LAYER(2), 4);
  EXPECT_NEAR(s.TTR(2), 10.0, 1e-14);
  EXPECT_NEAR(s.CTR(1, 2), 2.0, 1e-14);

  EXPECT_THROW(kv::structures::device_entries(d.g.run(), device(-1.0, 3, 0)), kv::ModelStop);
  EXPECT_EQ(d.g.errors(),
            "Pump 1: its flow of -1.000 m^3/s runs back from its downstream end, which lies out of the model\n");
}

// A step rejected by the time-step control (here a negative surface layer)
// runs the stage again with a tenth of the step: the lists hold the same
// entries with the same segments in the same order, the device entries of
// the first attempt are gone and nothing is added twice; only the placement
// by density, which depends on the step's inflow volume, may differ.
TEST(EntryLists, ARepeatedAttemptBuildsTheSameEntriesOnce) {
  FlowGrid g("entry_repeat", {.tributaries = 2, .withdrawals = 1, .pumps = 1});
  ModelState& s = g.state();
  every_flow(s);
  s.DLT_MIN_ALLOWED = 1.0;
  s.STEP_DLT_MAXIMUM = 3600.0;
  s.STEP_DLT_FRACTION = 1.0;
  for (int i = 1; i <= s.SEGMENT_COUNT; ++i) s.SURFACE_LAYER_THICKNESS(i) = 1.0;

  kv::hydraulic_devices(g.run());
  const std::vector<int> first_segments = {s.IWD(1), s.TRIBUTARY_SEGMENT(1), s.TRIBUTARY_SEGMENT(2)};
  const std::vector<double> first_flows = {s.QSW(2, 1), s.QSW(3, 1), s.QOUT_LAYER(3, 1), s.CELL_INFLOW(3, 3)};
  const double first_total = grid_sum(s.CELL_SOURCE_FLOW);
  // A device of the first attempt takes its entries.
  kv::structures::device_entries(g.run(), device(1.0, 3, 4));
  ASSERT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 2);
  ASSERT_EQ(s.TRIBUTARY_ENTRY_COUNT, 3);

  s.SURFACE_LAYER_THICKNESS(3) = -0.5;
  ASSERT_FALSE(kv::timestep_control(g.run()));
  EXPECT_DOUBLE_EQ(s.DLT, 10.0);
  s.SURFACE_LAYER_THICKNESS(3) = 1.0;
  kv::hydraulic_devices(g.run());

  EXPECT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 1);
  EXPECT_EQ(s.TRIBUTARY_ENTRY_COUNT, 2);
  EXPECT_EQ((std::vector<int>{s.IWD(1), s.TRIBUTARY_SEGMENT(1), s.TRIBUTARY_SEGMENT(2)}), first_segments);
  EXPECT_EQ((std::vector<double>{s.QSW(2, 1), s.QSW(3, 1), s.QOUT_LAYER(3, 1), s.CELL_INFLOW(3, 3)}), first_flows);
  EXPECT_EQ(s.BRANCH_STEP_INDEX(1), 1);
  EXPECT_NEAR(grid_sum(s.CELL_SOURCE_FLOW), first_total, 1e-14);
}

}  // namespace
