// The device steps of the boundary-flow stage on the flow grid (flow_grid.hpp:
// branch 1 segments 2..4, branch 2 segments 7..9, layers 2..5 wet, layer tops
// at 98, 97, 96, 95 m, the water surface at 98 m less Z, every cell 10 m wide
// in uniform water, so that a zone splits its flow evenly over its layers and
// a placement over its layers by area): the pumps' switching with the entries
// each case makes, spillway and gate entries in every regime with their
// layers, the dissolved oxygen below them, a pipe at rest, and a repeated
// attempt of a step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "properties/oxygen_saturation.hpp"
#include "run/stages.hpp"
#include "structures/boundary_flows.hpp"
#include "structures/flow_grid.hpp"
#include "structures/structures.hpp"

namespace {

using kv::ModelState;
using kvtest::FlowGrid;
using kvtest::grid_sum;
using kvtest::set_layers;

// The water surface of segment i, m.
void surface(ModelState& s, int i, double elevation) { s.Z(i) = s.SEGMENT_RESTART_REAL_C(i) = 98.0 - elevation; }

// ---- Pumps ------------------------------------------------------------------

// Pump 1 draws 2 m^3/s from the centre of segment 3 at 96.5 m (layer 3),
// limits 2..5, into segment 8 by density, from day 150 to 170 while the
// surface at segment 3 is above its switch-off and at or above its switch-on
// level. Pump 2 always runs: 1 m^3/s from segment 4 out of the model.
void two_pumps(ModelState& s, double on, double off) {
  s.PUMPS_PRESENT = true;
  for (int jp = 1; jp <= 2; ++jp) {
    s.PUMP_UP_BRANCH(jp) = 1;
    s.PUMP_UP_WATERBODY(jp) = 1;
    s.PUMP_LATERAL(jp) = true;
    s.PUMP_PARAMETER_1(jp) = 96.5;
    s.PUMP_TOP_LAYER_LIMIT(jp) = 2;
    s.PUMP_BOTTOM_LAYER_LIMIT(jp) = 5;
  }
  s.PUMP_UP_SEGMENT(1) = 3;
  s.PUMP_DN_SEGMENT(1) = 8;
  s.PUMP_DN_BRANCH(1) = 2;
  s.PUMP_DN_WATERBODY(1) = 1;
  s.PUMP_PLACEMENT(1) = " DENSITY";
  s.PUMP_PARAMETER_2(1) = 150.0;
  s.PUMP_PARAMETER_3(1) = 170.0;
  s.PUMP_PARAMETER_4(1) = on;
  s.PUMP_PARAMETER_5(1) = off;
  s.PUMP_PARAMETER_6(1) = 2.0;
  s.PUMP_UP_SEGMENT(2) = 4;
  s.PUMP_PARAMETER_2(2) = 0.0;
  s.PUMP_PARAMETER_3(2) = 400.0;
  s.PUMP_PARAMETER_4(2) = 90.0;
  s.PUMP_PARAMETER_5(2) = 89.0;
  s.PUMP_PARAMETER_6(2) = 1.0;
}

struct PumpCase {
  const char* what;
  double day;
  double surface;  // at segment 3, m
  double on, off;
  bool runs;
};

// A pump that runs takes outflow entry 1 at its segment (0.5 m^3/s from each
// of layers 2..5) and inflow entry 1 at segment 8 with the flow-weighted
// temperature of its zone, (8 + 10 + 12 + 14) / 4 = 11 deg C: lighter than
// the 1000 kg/m^3 of the water there, its 200 m^3 of the step enter the
// surface cell; one that does not run takes no entry, and the always running
// pump 2 moves up to entry 1.
TEST(PumpEntries, SwitchingTableWithTheEntriesOfEachCase) {
  const PumpCase cases[] = {
      {"in the period, above both levels", 160.0, 97.8, 97.5, 96.0, true},
      {"first day of the period", 150.0, 97.8, 97.5, 96.0, true},
      {"last day of the period is out", 170.0, 97.8, 97.5, 96.0, false},
      {"exactly at the switch-on level", 160.0, 97.5, 97.5, 96.0, true},
      {"between the two levels", 160.0, 97.0, 97.5, 96.0, false},
      {"switch-off above switch-on, between them", 160.0, 97.2, 96.0, 97.5, false},
      {"switch-off above switch-on, exactly at switch-off", 160.0, 97.5, 96.0, 97.5, false},
      {"switch-off above switch-on, above both", 160.0, 97.6, 96.0, 97.5, true},
  };
  for (const PumpCase& c : cases) {
    SCOPED_TRACE(c.what);
    FlowGrid g("pump_entries", {.branches = 2, .pumps = 2});
    ModelState& s = g.state();
    two_pumps(s, c.on, c.off);
    s.JDAY = c.day;
    surface(s, 3, c.surface);
    set_layers(s.TEMPERATURE, 3, {8.0, 10.0, 12.0, 14.0});
    kv::hydraulic_devices(g.run());

    const int first = c.runs ? 1 : 0;
    ASSERT_EQ(s.WITHDRAWAL_ENTRY_COUNT, first + 1);
    ASSERT_EQ(s.TRIBUTARY_ENTRY_COUNT, first);
    if (c.runs) {
      EXPECT_EQ(s.IWD(1), 3);
      EXPECT_DOUBLE_EQ(s.QWD(1), 2.0);
      EXPECT_DOUBLE_EQ(s.WITHDRAWAL_ELEVATION(1), 96.5);
      EXPECT_EQ(s.WITHDRAWAL_TOP_LAYER(1), 2);
      EXPECT_EQ(s.WITHDRAWAL_BOTTOM_LAYER(1), 5);
      for (int k = 2; k <= 5; ++k) EXPECT_NEAR(s.QSW(k, 1), 0.5, 1e-15) << k;
      EXPECT_EQ(s.TRIBUTARY_SEGMENT(1), 8);
      EXPECT_EQ(s.INFLOW_ENTRY_BRANCH(1), 2);
      EXPECT_DOUBLE_EQ(s.QTR(1), 2.0);
      EXPECT_NEAR(s.TTR(1), 11.0, 1e-14);
      EXPECT_TRUE(s.INFLOW_PLACED_BY_DENSITY(1));
      EXPECT_EQ(s.INFLOW_ENTRY_TOP_LAYER(1), 2);
      EXPECT_EQ(s.KTWB(1), 2);
    }
    EXPECT_EQ(s.IWD(first + 1), 4);
    EXPECT_DOUBLE_EQ(s.QWD(first + 1), 1.0);
    // The water taken is the water placed, less the 1 m^3/s leaving the model.
    EXPECT_NEAR(grid_sum(s.CELL_SOURCE_FLOW), -1.0, 1e-14);
  }
}

// A "    DOWN" pump at the last segment of its branch (a flow end) is one more
// outlet structure of the branch: its water is part of the branch's outflow
// and takes no outflow entry; at a head-boundary end it takes one.
TEST(PumpEntries, ADownPumpAtTheLastSegmentIsAnOutletOfItsBranch) {
  for (const bool head_end : {false, true}) {
    SCOPED_TRACE(head_end ? "head end" : "flow end");
    FlowGrid g("pump_down", {.branches = 2, .structures = 1, .pumps = 2});
    ModelState& s = g.state();
    two_pumps(s, 97.5, 96.0);
    s.JDAY = 10.0;  // pump 1 out of its period
    s.PUMP_LATERAL(2) = false;
    s.DN_FLOW(1) = !head_end;
    s.DN_HEAD(1) = head_end;
    kv::hydraulic_devices(g.run());
    if (head_end) {
      EXPECT_EQ(s.BRANCH_STEP_INDEX(1), 0);
      EXPECT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 1);
      EXPECT_EQ(s.QOUT(1), 0.0);
      continue;
    }
    EXPECT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 0);
    EXPECT_EQ(s.BRANCH_STEP_INDEX(1), 1);
    EXPECT_DOUBLE_EQ(s.QSTR(1, 1), 1.0);
    EXPECT_NEAR(s.QOUT(1), 1.0, 1e-15);
  }
}

// ---- Spillways and gates ----------------------------------------------------

// Spillway 1: crest 97.5 m, free Q = 2 X^1.5, submerged Q = 1.5 (HT - HD)^0.5;
// it takes water with limits 3..4 at its upstream end (from the crest in
// layer 2: the zone is layers 2..4) and 2..3 at its downstream end, and places
// water entering at segment 8 between 97 and 95 m (layers 3..5), at segment 3
// over the column. Gate 1: sill 97 m, free orifice Q = 0.6 X^0.5 B,
// submerged Q = 0.5 (HT - HD)^0.5 B, weir Q = 2.5 X^1.5 (free) or
// 2 (HT - HD)^0.5 (submerged) once B >= 0.8 (HT - sill); limits 2..5 up and
// 4..5 down (from the sill in layer 3: layers 3..5), placement over the
// column at both ends. Both lateral, from segment 3 to segment 8; the tops of
// the bottom layers at 95 m.
void spillway_and_gate(ModelState& s, double opening) {
  s.SPILLWAYS_PRESENT = true;
  s.GATES_PRESENT = true;
  s.SPILLWAY_UP_SEGMENT(1) = s.GATE_UP_SEGMENT(1) = 3;
  s.SPILLWAY_DN_SEGMENT(1) = s.GATE_DN_SEGMENT(1) = 8;
  s.SPILLWAY_UP_BRANCH(1) = s.GATE_UP_BRANCH(1) = 1;
  s.SPILLWAY_DN_BRANCH(1) = s.GATE_DN_BRANCH(1) = 2;
  s.SPILLWAY_UP_WATERBODY(1) = s.GATE_UP_WATERBODY(1) = 1;
  s.SPILLWAY_DN_WATERBODY(1) = s.GATE_DN_WATERBODY(1) = 1;
  s.SPILLWAY_LATERAL(1) = s.GATE_LATERAL(1) = true;

  s.SPILLWAY_CREST(1) = 97.5;
  s.SPILLWAY_FLOW_PARAMETER_1(1) = 2.0;
  s.SPILLWAY_FLOW_PARAMETER_2(1) = 1.5;
  s.SPILLWAY_FLOW_PARAMETER_3(1) = 1.5;
  s.SPILLWAY_FLOW_PARAMETER_4(1) = 0.5;
  s.SPILLWAY_UP_TOP_LAYER_LIMIT(1) = 3;
  s.SPILLWAY_UP_BOTTOM_LAYER_LIMIT(1) = 4;
  s.SPILLWAY_DN_TOP_LAYER_LIMIT(1) = 2;
  s.SPILLWAY_DN_BOTTOM_LAYER_LIMIT(1) = 3;
  s.SPILLWAY_DN_PLACEMENT(1) = " SPECIFY";
  s.SPILLWAY_DN_TOP_ELEVATION(1) = 97.0;
  s.SPILLWAY_DN_BOTTOM_ELEVATION(1) = 95.0;

  s.GATE_SILL(1) = 97.0;
  s.GATE_OPENING(1) = opening;
  s.GATE_FLOW_PARAMETER_1(1) = 0.6;
  s.GATE_FLOW_PARAMETER_2(1) = 0.5;
  s.GATE_FLOW_PARAMETER_3(1) = 1.0;
  s.GATE_FLOW_PARAMETER_4(1) = 0.5;
  s.GATE_FLOW_PARAMETER_5(1) = 0.5;
  s.GATE_FLOW_PARAMETER_6(1) = 1.0;
  s.GATE_OPENING_PARAMETER_1(1) = 2.5;
  s.GATE_OPENING_PARAMETER_2(1) = 1.5;
  s.GATE_OPENING_PARAMETER_3(1) = 2.0;
  s.GATE_OPENING_PARAMETER_4(1) = 0.5;
  s.GATE_UP_TOP_LAYER_LIMIT(1) = 2;
  s.GATE_UP_BOTTOM_LAYER_LIMIT(1) = 5;
  s.GATE_DN_TOP_LAYER_LIMIT(1) = 4;
  s.GATE_DN_BOTTOM_LAYER_LIMIT(1) = 5;
}

// The entry a device makes: segment, zone and placement range.
struct Layers {
  int top, bottom;
};

struct CrestCase {
  const char* what;
  double head, tail;  // surfaces of segments 3 and 8, m
  double opening;     // of the gate, m
  double spillway, gate;  // flows by hand, m^3/s
};

// Forward: the spillway takes outflow entry 1 from segment 3, layers 2..4,
// and delivers inflow entry 1 at segment 8 in layers 3..5; the gate outflow
// entry 2 from layers 2..5 and inflow entry 2 over layers 2..5. Back: both
// take from segment 8 with the downstream limits (spillway layers 2..3, gate
// 3..5) and deliver at segment 3 over the column. The cells lose and gain the
// same water.
TEST(CrestDeviceEntries, EveryRegimeWithItsEntriesAndLayers) {
  const CrestCase cases[] = {
      // HD below the crest and sill; the submergence ratio (96 - 95) / (98 - 95)
      // = 1/3. Spillway 2 x 0.5^1.5; gate 0.6 x 1^0.5 x 0.5.
      {"free", 98.0, 96.0, 0.5, 0.70710678118654757, 0.3},
      // Ratio 2.8 / 3 = 0.933 > 0.67. Spillway 1.5 x 0.2^0.5; gate
      // 0.5 x 0.2^0.5 x 0.5.
      {"submerged", 98.0, 97.8, 0.5, 0.67082039324993692, 0.11180339887498948},
      // The opening 1 m is at least 0.8 x (98 - 97): the gate is a free weir,
      // 2.5 x 1^1.5.
      {"weir", 98.0, 96.0, 1.0, 0.70710678118654757, 2.5},
      // Tailwater above headwater, ratio 3 / 2.7 > 0.67: back, spillway
      // -1.5 x 0.3^0.5, gate -0.5 x 0.3^0.5 x 0.5.
      {"reverse", 97.7, 98.0, 0.5, -0.82158383625774922, -0.13693063937629152},
  };
  for (const CrestCase& c : cases) {
    SCOPED_TRACE(c.what);
    FlowGrid g("crest_entries", {.branches = 2, .gates = 1, .spillways = 1});
    ModelState& s = g.state();
    spillway_and_gate(s, c.opening);
    surface(s, 3, c.head);
    surface(s, 8, c.tail);
    kv::hydraulic_devices(g.run());
    // The levels' differences carry the round-off of elevations near 100 m.
    EXPECT_NEAR(s.SPILLWAY_FLOW_RATE(1), c.spillway, 1e-13);
    EXPECT_NEAR(s.GATE_FLOW_RATE(1), c.gate, 1e-13);

    const bool back = c.spillway < 0.0;
    const double q[] = {std::fabs(s.SPILLWAY_FLOW_RATE(1)), std::fabs(s.GATE_FLOW_RATE(1))};
    const Layers zone[] = {back ? Layers{2, 3} : Layers{2, 4}, back ? Layers{3, 5} : Layers{2, 5}};
    const Layers placed[] = {back ? Layers{2, 5} : Layers{3, 5}, Layers{2, 5}};
    ASSERT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 2);
    ASSERT_EQ(s.TRIBUTARY_ENTRY_COUNT, 2);
    for (int e = 1; e <= 2; ++e) {
      SCOPED_TRACE(e == 1 ? "spillway" : "gate");
      const double flow = q[e - 1];
      const Layers z = zone[e - 1];
      const Layers p = placed[e - 1];
      EXPECT_EQ(s.IWD(e), back ? 8 : 3);
      EXPECT_EQ(s.WITHDRAWAL_ENTRY_BRANCH(e), back ? 2 : 1);
      EXPECT_EQ(s.QWD(e), flow);
      EXPECT_EQ(s.WITHDRAWAL_TOP_LAYER(e), z.top);
      EXPECT_EQ(s.WITHDRAWAL_BOTTOM_LAYER(e), z.bottom);
      for (int k = z.top; k <= z.bottom; ++k) EXPECT_NEAR(s.QSW(k, e), flow / (z.bottom - z.top + 1), 1e-15) << k;
      EXPECT_EQ(s.TRIBUTARY_SEGMENT(e), back ? 3 : 8);
      EXPECT_EQ(s.INFLOW_ENTRY_BRANCH(e), back ? 1 : 2);
      EXPECT_EQ(s.QTR(e), flow);
      EXPECT_EQ(s.INFLOW_ENTRY_TOP_LAYER(e), p.top);
      EXPECT_EQ(s.KTWB(e), p.bottom);
      for (int k = p.top; k <= p.bottom; ++k)
        EXPECT_NEAR(s.INFLOW_LAYER_FRACTION(k, e), 1.0 / (p.bottom - p.top + 1), 1e-15) << k;
    }
    EXPECT_NEAR(grid_sum(s.CELL_SOURCE_FLOW), 0.0, 1e-15);
  }
}

// A shut gate and a spillway with both levels below its crest take no entry.
TEST(CrestDeviceEntries, AShutGateAndADrySpillwayTakeNoEntry) {
  FlowGrid g("crest_closed", {.branches = 2, .gates = 1, .spillways = 1});
  ModelState& s = g.state();
  spillway_and_gate(s, 0.0);
  surface(s, 3, 97.4);
  surface(s, 8, 96.0);
  kv::hydraulic_devices(g.run());
  EXPECT_EQ(s.SPILLWAY_FLOW_RATE(1), 0.0);
  EXPECT_EQ(s.GATE_FLOW_RATE(1), 0.0);
  EXPECT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 0);
  EXPECT_EQ(s.TRIBUTARY_ENTRY_COUNT, 0);
  EXPECT_EQ(grid_sum(s.CELL_SOURCE_FLOW), 0.0);
}

// ---- Dissolved gas below spillways and gates --------------------------------

// With dissolved oxygen the second active constituent. The water surface at
// segments 3 and 4 is 98 m: the barometric factor is
// (1 - 98 x 2.257336343115124e-5)^5.25 = 0.98844047.
struct GasGrid {
  FlowGrid g;
  ModelState& s;
  explicit GasGrid(const std::string& tag)
      : g(tag, {.branches = 2, .structures = 2, .gates = 1, .spillways = 1, .constituents_on = 1}), s(g.state()) {
    spillway_and_gate(s, 0.5);
    s.ACTIVE_CONSTITUENT_COUNT = 2;
    s.ACTIVE_CONSTITUENT_LIST(2) = s.DO_INDEX;
    s.DISSOLVED_OXYGEN_ON = true;
    surface(s, 7, 96.0);
    surface(s, 8, 96.0);
    set_layers(s.TEMPERATURE, 3, {8.0, 10.0, 12.0, 14.0});
    set_layers(s.CONSTITUENT_CONC.plane(s.DO_INDEX), 3, {9.0, 9.0, 9.0, 9.0});
    set_layers(s.TEMPERATURE, 4, {16.0, 18.0, 20.0, 22.0});
    set_layers(s.CONSTITUENT_CONC.plane(s.DO_INDEX), 4, {6.0, 7.0, 8.0, 9.0});
    set_layers(s.TEMPERATURE, 8, {20.0, 20.0, 20.0, 20.0});
    set_layers(s.CONSTITUENT_CONC.plane(s.DO_INDEX), 8, {5.0, 5.0, 5.0, 5.0});
  }
  // The spillway's gas card: equation 1 with A = 0, B = 120: 120 % of
  // saturation whatever the flow.
  void spillway_gas(const char* gas_switch = "      ON") {
    s.SPILLWAY_GAS_SWITCH(1) = gas_switch;
    s.SPILLWAY_GAS_EQUATION(1) = 1;
    s.SPILLWAY_GAS_COEFFICIENT_A(1) = 0.0;
    s.SPILLWAY_GAS_COEFFICIENT_B(1) = 120.0;
  }
  double oxygen(int entry) const { return s.CTR(s.DO_INDEX, entry); }
  void stage() {
    kv::structures::outlet_structures(g.run());
    kv::structures::reset_device_entries(s);
    kv::structures::spillway_entries(g.run());
    kv::structures::gate_entries(g.run());
  }
};

// The spillway's inflow entry takes 120 % of the saturation at its own mixed
// temperature, (8 + 10 + 12) / 3 = 10 deg C: 1.2 x exp(7.7117 - 1.31403
// ln 55.93) x 0.98844047 = 1.2 x 11.1594182 = 13.3913018 g/m^3 (one call on the
// mixed water, not 13.4087 from its three layers), and its outflow entry is
// marked for the withdrawal outputs. Switched off, or without oxygen, or
// running back, the entry carries the 9 g/m^3 of its zone, unmarked.
TEST(GasBelowStructures, ASpillwayEntryTakesTheOxygenBelowItOnceOnItsMixedWater) {
  {
    GasGrid d("gas_spillway");
    d.spillway_gas();
    d.stage();
    EXPECT_NEAR(d.s.ALTITUDE_PRESSURE_FACTOR, 0.98844047010079, 1e-13);
    EXPECT_NEAR(d.s.TTR(1), 10.0, 1e-14);
    EXPECT_NEAR(d.oxygen(1), 13.391301828555992, 1e-12);
    EXPECT_TRUE(d.s.SPILLWAY_WITHDRAWAL_FLAG(1, 1));
    EXPECT_FALSE(d.s.GATE_WITHDRAWAL_FLAG(1, 1));
    // The gate, gas off, passes its 9 g/m^3.
    EXPECT_NEAR(d.oxygen(2), 9.0, 1e-14);
    EXPECT_FALSE(d.s.GATE_WITHDRAWAL_FLAG(2, 1));
  }
  struct Unchanged {
    const char* what;
    const char* gas_switch;
    bool oxygen_on;
    double head;  // at segment 3
    double oxygen;
  };
  // Back, the water comes from segment 8 at 5 g/m^3.
  const Unchanged cases[] = {{"gas switch not on", "     OFF", true, 98.0, 9.0},
                             {"switch on but left-justified", "ON      ", true, 98.0, 9.0},
                             {"no dissolved oxygen simulated", "      ON", false, 98.0, 9.0},
                             {"running back", "      ON", true, 95.5, 5.0}};
  for (const Unchanged& c : cases) {
    SCOPED_TRACE(c.what);
    GasGrid d("gas_unchanged");
    d.spillway_gas(c.gas_switch);
    d.s.DISSOLVED_OXYGEN_ON = c.oxygen_on;
    surface(d.s, 3, c.head);
    surface(d.s, 8, c.head == 98.0 ? 96.0 : 98.0);
    d.stage();
    ASSERT_GE(d.s.TRIBUTARY_ENTRY_COUNT, 1);
    EXPECT_NEAR(d.oxygen(1), c.oxygen, 1e-14);
    EXPECT_FALSE(d.s.SPILLWAY_WITHDRAWAL_FLAG(1, 1));
  }
}

// Water of a lateral spillway handed to a branch's fed inflow (segment 7
// heads branch 2) or leaving the model keeps its oxygen and marks nothing.
TEST(GasBelowStructures, WaterOfAnOutflowEntryIntoAFedInflowOrOutOfTheModelKeepsItsOxygen) {
  for (const int delivered : {7, 0}) {
    SCOPED_TRACE(delivered);
    GasGrid d("gas_lateral_fed");
    d.spillway_gas();
    d.s.SPILLWAY_DN_SEGMENT(1) = delivered;
    d.s.SPILLWAY_DN_BRANCH(1) = delivered == 0 ? 0 : 2;
    d.stage();
    EXPECT_EQ(d.s.TRIBUTARY_ENTRY_COUNT, 1);  // the gate's
    EXPECT_FALSE(d.s.SPILLWAY_WITHDRAWAL_FLAG(1, 1));
    if (delivered == 7) {
      EXPECT_NEAR(d.s.BRANCH_CONSTITUENT_VALUE(d.s.DO_INDEX, 2), 9.0, 1e-14);
    }
  }
}

// A "    DOWN" gate at the last segment of branch 1 (segment 4, cells at 16,
// 18, 20, 22 deg C with 6, 7, 8, 9 g/m^3) beside the branch's card outlet
// (1 m^3/s at 96.5 m): gas equation 3 with A = B = 1 and a fall of C = 2 m,
// r = 1 + 0.38 x 2 x 0.78 x (1 + 0.046 T) = 2.0291008, 2.0836384, 2.1381760,
// 2.1927136 for the four layers, whose oxygen leaves at
// Cs - (Cs - C) / r = 7.9073919, 8.2281872, 8.5270971, 8.8063623. The gate
// passes 0.6 x 1^0.5 x 0.5 = 0.3 m^3/s, both outlets a quarter from each
// layer, so the branch's outflow (the card outlet's water with it) carries
// their mean 8.3672596 g/m^3. The gate's inflow entry takes the mixed water
// of the branch, 19 deg C and 7.5 g/m^3, through the fall once:
// Cs(19) = 9.1725828, r = 2.1109072, 9.1725828 - 1.6725828 / 2.1109072 =
// 8.3802302 g/m^3 (through the fall twice it would be 8.7911).
TEST(GasBelowStructures, AGateTakenAsAnOutletAdjustsTheBranchOutflowAndItsEntryOnce) {
  for (const int delivered : {8, 7}) {
    SCOPED_TRACE(delivered);
    GasGrid d("gas_gate_structure");
    ModelState& s = d.s;
    kvtest::point_structure(s, 1, 1, 1.0, 96.5, 2, 5);
    s.GATE_UP_SEGMENT(1) = 4;
    s.GATE_LATERAL(1) = false;
    s.GATE_DN_SEGMENT(1) = delivered;
    s.GATE_GAS_SWITCH(1) = "      ON";
    s.GATE_GAS_EQUATION(1) = 3;
    s.GATE_GAS_COEFFICIENT_A(1) = 1.0;
    s.GATE_GAS_COEFFICIENT_B(1) = 1.0;
    s.GATE_GAS_COEFFICIENT_C(1) = 2.0;
    d.stage();
    ASSERT_NEAR(s.GATE_FLOW_RATE(1), 0.3, 1e-15);
    EXPECT_EQ(s.BRANCH_STEP_INDEX(1), 2);
    EXPECT_NEAR(s.QOUT(1), 1.3, 1e-15);
    EXPECT_NEAR(s.OUTFLOW_TEMPERATURE(1), 19.0, 1e-13);
    EXPECT_NEAR(s.BRANCH_OUTFLOW_CONC_SUM(s.DO_INDEX, 1), 8.367259634566086, 1e-12);
    if (delivered == 8) {
      // The spillway's entry comes first.
      ASSERT_EQ(s.TRIBUTARY_ENTRY_COUNT, 2);
      EXPECT_NEAR(s.TTR(2), 19.0, 1e-13);
      EXPECT_NEAR(d.oxygen(2), 8.380230216798278, 1e-12);
    } else {
      // Only the gate's own water joins the fed inflow of branch 2, each
      // layer's oxygen as it leaves the gate.
      EXPECT_EQ(s.TRIBUTARY_ENTRY_COUNT, 1);
      EXPECT_NEAR(s.BRANCH_STEP_VALUE_A(2), 0.3, 1e-15);
      EXPECT_NEAR(s.BRANCH_CONSTITUENT_VALUE(s.DO_INDEX, 2), 8.367259634566086, 1e-12);
    }
  }
}

// ---- Pipes -------------------------------------------------------------------

// Pipe jp, lateral, from segment `up` of branch 1 to segment `dn` of branch 2
// (waterbody 1), 1 m wide and `length` m long, n = 0.013, minor losses 0.5,
// with its two inverts; both ends take water with limits 2..5.
void lateral_pipe(ModelState& s, int jp, int up, int dn, double up_invert, double dn_invert, double length) {
  s.PIPES_PRESENT = true;
  s.PIPE_UP_SEGMENT(jp) = up;
  s.PIPE_UP_BRANCH(jp) = 1;
  s.PIPE_UP_WATERBODY(jp) = 1;
  s.PIPE_DN_SEGMENT(jp) = dn;
  s.PIPE_DN_BRANCH(jp) = 2;
  s.PIPE_DN_WATERBODY(jp) = 1;
  s.PIPE_LATERAL(jp) = true;
  s.PIPE_UP_INVERT(jp) = up_invert;
  s.PIPE_DN_INVERT(jp) = dn_invert;
  s.PIPE_DIAMETER(jp) = 1.0;
  s.PIPE_LENGTH(jp) = length;
  s.PIPE_MANNING_N(jp) = 0.013;
  s.PIPE_MINOR_LOSS(jp) = 0.5;
  s.PIPE_UP_TOP_LAYER_LIMIT(jp) = s.PIPE_DN_TOP_LAYER_LIMIT(jp) = 2;
  s.PIPE_UP_BOTTOM_LAYER_LIMIT(jp) = s.PIPE_DN_BOTTOM_LAYER_LIMIT(jp) = 5;
}

// A pipe at rest (both levels, 98 m, below its higher invert of 98.5 m): pipe
// 1 from the centre of segment 3, its intake at 96.5 m in layer 3, into the
// middle of branch 2, takes outflow entry 1 and inflow entry 1 without water;
// the inflow entry carries the water of the intake cell, 10 deg C and 2 g/m^3
// (not the 12 deg C and 3.33 g/m^3 of the zone's three cells, layers 2..4). A
// "    DOWN" pipe at the last segment of branch 1 into the head of branch 2
// takes an outlet slot with no flow and leaves the branch's outflow and the
// fed inflow untouched.
TEST(PipeEntries, APipeAtRestTakesItsEntriesWithTheWaterOfItsIntakeCell) {
  FlowGrid g("pipe_rest", {.branches = 2, .structures = 1, .pipes = 2, .constituents_on = 1});
  ModelState& s = g.state();
  lateral_pipe(s, 1, 3, 8, 96.5, 98.5, 50.0);
  lateral_pipe(s, 2, 4, 7, 96.5, 98.5, 50.0);
  s.PIPE_LATERAL(2) = false;
  set_layers(s.TEMPERATURE, 3, {8.0, 10.0, 18.0, 20.0});
  set_layers(s.CONSTITUENT_CONC.plane(1), 3, {1.0, 2.0, 7.0, 9.0});
  s.OUTFLOW_TEMPERATURE(1) = 4.0;
  kv::hydraulic_devices(g.run());

  EXPECT_EQ(s.PIPE_FLOW_RATE(1), 0.0);
  ASSERT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 1);
  EXPECT_EQ(s.IWD(1), 3);
  EXPECT_EQ(s.QWD(1), 0.0);
  EXPECT_EQ(s.WITHDRAWAL_TOP_LAYER(1), 2);
  EXPECT_EQ(s.WITHDRAWAL_BOTTOM_LAYER(1), 4);
  ASSERT_EQ(s.TRIBUTARY_ENTRY_COUNT, 1);
  EXPECT_EQ(s.TRIBUTARY_SEGMENT(1), 8);
  EXPECT_EQ(s.QTR(1), 0.0);
  EXPECT_EQ(s.TTR(1), 10.0);
  EXPECT_EQ(s.CTR(1, 1), 2.0);

  EXPECT_EQ(s.BRANCH_STEP_INDEX(1), 1);
  EXPECT_EQ(s.QSTR(1, 1), 0.0);
  EXPECT_EQ(s.QOUT(1), 0.0);
  EXPECT_EQ(s.OUTFLOW_TEMPERATURE(1), 4.0);
  EXPECT_EQ(s.BRANCH_STEP_VALUE_A(2), 0.0);
  EXPECT_EQ(grid_sum(s.CELL_SOURCE_FLOW), 0.0);
}

// A full pipe (inverts 95 and 95.5 m, 1 m wide) whose downstream level, 98 m
// at segment 8, stands above its upstream one, 97.5 m at segment 3, runs
// back: it takes its water at segment 8 with its downstream end's limits
// (4..5) from its downstream invert (95.5 m, in layer 4: the zone 4..5) and
// places it at segment 3 by its upstream end's placement, between 97 and 96
// m (layers 3..4).
TEST(PipeEntries, AReversingPipeTakesAtItsDownstreamEndAndPlacesAtItsUpstreamEnd) {
  FlowGrid g("pipe_reverse", {.branches = 2, .pipes = 1});
  ModelState& s = g.state();
  lateral_pipe(s, 1, 3, 8, 95.0, 95.5, 100.0);
  s.PIPE_UP_BOTTOM_LAYER_LIMIT(1) = 3;
  s.PIPE_DN_TOP_LAYER_LIMIT(1) = 4;
  s.PIPE_UP_PLACEMENT(1) = " SPECIFY";
  s.PIPE_UP_TOP_ELEVATION(1) = 97.0;
  s.PIPE_UP_BOTTOM_ELEVATION(1) = 96.0;
  surface(s, 3, 97.5);
  kv::hydraulic_devices(g.run());

  const double q = -s.PIPE_FLOW_RATE(1);
  ASSERT_GT(q, 0.0);
  ASSERT_EQ(s.WITHDRAWAL_ENTRY_COUNT, 1);
  EXPECT_EQ(s.IWD(1), 8);
  EXPECT_EQ(s.WITHDRAWAL_ENTRY_BRANCH(1), 2);
  EXPECT_EQ(s.QWD(1), q);
  EXPECT_EQ(s.WITHDRAWAL_ELEVATION(1), 95.5);
  EXPECT_EQ(s.WITHDRAWAL_TOP_LAYER(1), 4);
  EXPECT_EQ(s.WITHDRAWAL_BOTTOM_LAYER(1), 5);
  ASSERT_EQ(s.TRIBUTARY_ENTRY_COUNT, 1);
  EXPECT_EQ(s.TRIBUTARY_SEGMENT(1), 3);
  EXPECT_EQ(s.QTR(1), q);
  EXPECT_TRUE(s.INFLOW_PLACED_SPECIFIED(1));
  EXPECT_EQ(s.INFLOW_ENTRY_TOP_LAYER(1), 3);
  EXPECT_EQ(s.KTWB(1), 4);
  EXPECT_NEAR(grid_sum(s.CELL_SOURCE_FLOW), 0.0, 1e-15);
}

// ---- A repeated attempt --------------------------------------------------------

// A pump (segment 3 to 8), a pipe (segment 2 to 9, inverts at 95 m, full,
// 0.5 m of head), a spillway and a gate (segment 3 to 8, free) in the run's
// first step. The time-step control rejects the attempt (a surface layer
// turned negative) and cuts the step to a tenth: the second attempt builds
// the same entries at the same segments in the same order, once, with the
// same pump, spillway and gate flows, and the pipe starts again from its
// state at the step start: its flow is that of a first step of 10 s.
struct FourDevices {
  FlowGrid g;
  ModelState& s;
  explicit FourDevices(const std::string& tag)
      : g(tag, {.branches = 2, .pumps = 1, .gates = 1, .spillways = 1, .pipes = 1}), s(g.state()) {
    spillway_and_gate(s, 0.5);
    surface(s, 8, 96.0);
    surface(s, 9, 97.5);
    s.PUMPS_PRESENT = true;
    s.PUMP_UP_SEGMENT(1) = 3;
    s.PUMP_UP_BRANCH(1) = 1;
    s.PUMP_UP_WATERBODY(1) = 1;
    s.PUMP_DN_SEGMENT(1) = 8;
    s.PUMP_DN_BRANCH(1) = 2;
    s.PUMP_LATERAL(1) = true;
    s.PUMP_PARAMETER_1(1) = 96.5;
    s.PUMP_PARAMETER_3(1) = 400.0;
    s.PUMP_PARAMETER_4(1) = 90.0;
    s.PUMP_PARAMETER_5(1) = 89.0;
    s.PUMP_PARAMETER_6(1) = 1.5;
    s.PUMP_TOP_LAYER_LIMIT(1) = 2;
    s.PUMP_BOTTOM_LAYER_LIMIT(1) = 5;
    lateral_pipe(s, 1, 2, 9, 95.0, 95.0, 100.0);
    s.NIT = 0;
    s.DLT_MIN_ALLOWED = 1.0;
    s.STEP_DLT_MAXIMUM = 3600.0;
    s.STEP_DLT_FRACTION = 1.0;
    for (int i = 1; i <= s.SEGMENT_COUNT; ++i) s.SURFACE_LAYER_THICKNESS(i) = 1.0;
  }

  struct Lists {
    std::vector<int> segments;
    std::vector<double> flows;
  };
  Lists lists() const {
    Lists l;
    for (int e = 1; e <= s.WITHDRAWAL_ENTRY_COUNT; ++e) {
      l.segments.push_back(s.IWD(e));
      l.flows.push_back(s.QWD(e));
    }
    for (int j = 1; j <= s.TRIBUTARY_ENTRY_COUNT; ++j) {
      l.segments.push_back(s.TRIBUTARY_SEGMENT(j));
      l.flows.push_back(s.QTR(j));
    }
    return l;
  }
};

TEST(DeviceSteps, ARepeatedAttemptBuildsTheSameEntriesAndRestartsThePipe) {
  FourDevices d("devices_repeat");
  ModelState& s = d.s;
  kv::hydraulic_devices(d.g.run());
  ASSERT_GT(s.PIPE_FLOW_RATE(1), 0.0);
  const FourDevices::Lists first = d.lists();
  // Pump, pipe, spillway, gate: from segments 3, 2, 3, 3 into 8, 9, 8, 8.
  EXPECT_EQ(first.segments, (std::vector<int>{3, 2, 3, 3, 8, 9, 8, 8}));

  s.SURFACE_LAYER_THICKNESS(3) = -0.5;
  ASSERT_FALSE(kv::timestep_control(d.g.run()));
  ASSERT_DOUBLE_EQ(s.DLT, 10.0);
  s.SURFACE_LAYER_THICKNESS(3) = 1.0;
  kv::hydraulic_devices(d.g.run());
  const FourDevices::Lists second = d.lists();
  EXPECT_EQ(second.segments, first.segments);
  for (const int n : {0, 2, 3}) EXPECT_EQ(second.flows[static_cast<std::size_t>(n)], first.flows[static_cast<std::size_t>(n)]) << n;

  FourDevices fresh("devices_fresh");
  fresh.s.DLT = 10.0;
  kv::hydraulic_devices(fresh.g.run());
  EXPECT_EQ(s.PIPE_FLOW_RATE(1), fresh.s.PIPE_FLOW_RATE(1));
  EXPECT_EQ(second.flows[1], s.PIPE_FLOW_RATE(1));
  EXPECT_EQ(second.flows[5], s.PIPE_FLOW_RATE(1));
  EXPECT_NEAR(grid_sum(s.CELL_SOURCE_FLOW), 0.0, 1e-14);
}

}  // namespace
