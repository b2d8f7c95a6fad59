// Spillway and gate flows on a prepared state against values worked out by
// hand from the head-discharge laws. One spillway and one gate see the same
// two water levels. Spillway: crest 10 m, free Q = 3 X^1.5, submerged
// Q = 2 (HT - HD)^0.5. Gate: sill 10 m, opening 0.5 m, free orifice
// Q = 0.6 X^0.5 B, submerged orifice Q = 0.5 (HT - HD)^0.5 B, no weir laws
// unless a test gives them. The tops of the bottom layers are at 0 m, so the
// submergence ratio is HD / (HT + U^2 / 2g).
#include <gtest/gtest.h>

#include <cmath>

#include "structures/structures.hpp"
#include "structures/device_grid.hpp"

namespace {

using kvtest::DeviceGrid;

// Spillway 1 and gate 1 from segment 3 of branch 1 to segment 8 of branch 2,
// both taking water at the centre of segment 3.
DeviceGrid spillway_and_gate() {
  DeviceGrid g({.gates = 1, .spillways = 1});
  kv::ModelState& s = g.state();
  s.SPILLWAY_UP_SEGMENT(1) = 3;
  s.SPILLWAY_DN_SEGMENT(1) = 8;
  s.SPILLWAY_UP_BRANCH(1) = 1;
  s.SPILLWAY_DN_BRANCH(1) = 2;
  s.SPILLWAY_UP_WATERBODY(1) = 1;
  s.SPILLWAY_DN_WATERBODY(1) = 1;
  s.SPILLWAY_LATERAL(1) = true;
  s.SPILLWAY_CREST(1) = 10.0;
  s.SPILLWAY_FLOW_PARAMETER_1(1) = 3.0;
  s.SPILLWAY_FLOW_PARAMETER_2(1) = 1.5;
  s.SPILLWAY_FLOW_PARAMETER_3(1) = 2.0;
  s.SPILLWAY_FLOW_PARAMETER_4(1) = 0.5;

  s.GATE_UP_SEGMENT(1) = 3;
  s.GATE_DN_SEGMENT(1) = 8;
  s.GATE_UP_BRANCH(1) = 1;
  s.GATE_DN_BRANCH(1) = 2;
  s.GATE_UP_WATERBODY(1) = 1;
  s.GATE_DN_WATERBODY(1) = 1;
  s.GATE_LATERAL(1) = true;
  s.GATE_SILL(1) = 10.0;
  s.GATE_OPENING(1) = 0.5;
  s.GATE_FLOW_PARAMETER_1(1) = 0.6;
  s.GATE_FLOW_PARAMETER_2(1) = 0.5;
  s.GATE_FLOW_PARAMETER_3(1) = 1.0;
  s.GATE_FLOW_PARAMETER_4(1) = 0.5;
  s.GATE_FLOW_PARAMETER_5(1) = 0.5;
  s.GATE_FLOW_PARAMETER_6(1) = 1.0;
  return g;
}

struct Levels {
  const char* what;
  double head, tail;  // surfaces of segments 3 and 8, m
  double spillway;    // expected flows, m^3/s
  double gate;
  double u = 0.0;              // surface velocity at segment 3, m/s
  double tail_bottom = 0.0;    // top of segment 8's bottom layer, m
  bool outfall = false;        // no downstream segment
};

TEST(SpillwayAndGateFlows, FreeSubmergedAndReverseRegimesByHand) {
  const Levels cases[] = {
      {"both levels below the crest", 9.0, 5.0, 0.0, 0.0},
      // Spillway: a tailwater exactly at the crest flows (>=), submerged
      // (10 / 9 > 0.67) and backwards: -2 x 1^0.5. Gate: a level exactly at
      // the sill does not flow (>).
      {"tailwater exactly at the crest", 9.0, 10.0, -2.0, 0.0},
      // X = 12 - 10 = 2: 3 x 2^1.5 = 8.48528; 0.6 x 2^0.5 x 0.5 = 0.42426.
      {"free", 12.0, 5.0, 8.485281374238571, 0.4242640687119285},
      // Tailwater 11 above the crest, ratio 11 / 20 = 0.55: free with
      // X = HT - HD = 9: 3 x 27 = 81; 0.6 x 3 x 0.5 = 0.9.
      {"free over a tailwater above the crest", 20.0, 11.0, 81.0, 0.9},
      // Ratio 10.75 / 12 = 0.896: 2 x 1.25^0.5 = 2.23607; 0.5 x 1.25^0.5 x 0.5.
      {"submerged", 12.0, 10.75, 2.23606797749979, 0.2795084971874737},
      // Tailwater above headwater: -2 x 2.25^0.5 = -3; -0.5 x 1.5 x 0.5.
      {"submerged reverse", 11.0, 13.25, -3.0, -0.375},
      // Ratio 67 / 100 exactly 0.67 is free: X = 33, 3 x 33^1.5 = 568.7117,
      // 0.6 x 33^0.5 x 0.5 = 1.72337.
      {"submergence ratio exactly at its limit", 100.0, 67.0, 568.7117020072649, 1.7233687939614086},
      // Ratio 0.6701: 2 x 32.99^0.5 = 11.48738; 0.5 x 32.99^0.5 x 0.5 = 1.43592.
      {"submergence ratio just above its limit", 100.0, 67.01, 11.487384384619503, 1.4359230480774379},
      // 67.1 / 100 = 0.671 would be submerged, but with U = 2 m/s the
      // upstream energy level is 100 + 4 / 19.62 = 100.2039 and the ratio
      // 0.6696 free: 3 x 32.9^1.5 = 566.1286; 0.6 x 32.9^0.5 x 0.5 = 1.72076.
      {"velocity head upstream", 100.0, 67.1, 566.1286081801557, 1.7207556479639985, 2.0},
      // No water above the higher bottom (11.5 m) downstream: free, X = 1.
      {"tailwater below the downstream bottom", 12.0, 11.0, 3.0, 0.3, 0.0, 11.5},
      // Out of the model: tailwater -1 (spillway) or -100 (gate), free, X = 2.
      {"outfall", 12.0, 0.0, 8.485281374238571, 0.4242640687119285, 0.0, 0.0, true},
  };
  for (const Levels& c : cases) {
    DeviceGrid g = spillway_and_gate();
    kv::ModelState& s = g.state();
    g.surface(3, c.head);
    g.surface(8, c.tail);
    s.HORIZONTAL_VELOCITY(kvtest::kDeviceSurfaceLayer, 3) = c.u;
    s.LAYER_ELEVATION(kvtest::kDeviceBottomLayer, 8) = c.tail_bottom;
    if (c.outfall) s.SPILLWAY_DN_SEGMENT(1) = s.GATE_DN_SEGMENT(1) = 0;
    kv::spillway_flow(s);
    kv::gate_flow(s);
    EXPECT_NEAR(s.SPILLWAY_FLOW_RATE(1), c.spillway, 1e-12 * (1.0 + std::fabs(c.spillway))) << c.what;
    EXPECT_NEAR(s.GATE_FLOW_RATE(1), c.gate, 1e-12 * (1.0 + std::fabs(c.gate))) << c.what;
  }
}

TEST(SpillwayAndGateFlows, LawsSwitchedOffOrReplaced) {
  struct Case {
    const char* what;
    void (*set)(kv::ModelState&);
    double head, tail;
    double spillway, gate;
  };
  const Case cases[] = {
      // No submerged laws (and no free-head datum for the gate): free over
      // the tailwater, X = 12 - 11 = 1.
      {"no submerged laws",
       [](kv::ModelState& s) {
         s.SPILLWAY_FLOW_PARAMETER_3(1) = s.GATE_FLOW_PARAMETER_4(1) = 0.0;
         s.GATE_FLOW_PARAMETER_6(1) = 0.0;
       },
       12.0, 11.0, 3.0, 0.3},
      // Without its submerged law the gate's sixth value 9 m is the datum of
      // the free head: X = 12 - 9 = 3, 0.6 x 3^0.5 x 0.5^1 = 0.51962.
      {"free-head datum of the gate",
       [](kv::ModelState& s) {
         s.GATE_FLOW_PARAMETER_4(1) = 0.0;
         s.GATE_FLOW_PARAMETER_6(1) = 9.0;
       },
       12.0, 11.0, 2.0, 0.5196152422706631},
      // Out of the model below a crest of -2 m and a sill of -150 m: the
      // outfall tailwater stands above them, X = HT - HD: spillway
      // 3 x (3 + 1)^1.5 = 24; gate 0.6 x (3 + 100)^0.5 x 0.5.
      {"outfall above the crest",
       [](kv::ModelState& s) {
         s.SPILLWAY_DN_SEGMENT(1) = s.GATE_DN_SEGMENT(1) = 0;
         s.SPILLWAY_CREST(1) = -2.0;
         s.GATE_SILL(1) = -150.0;
       },
       3.0, 0.0, 24.0, 0.6 * std::sqrt(103.0) * 0.5},
      // A closed gate passes nothing, forwards or backwards.
      {"closed gate", [](kv::ModelState& s) { s.GATE_OPENING(1) = 0.0; }, 12.0, 5.0, 8.485281374238571, 0.0},
      {"closed gate, reverse levels", [](kv::ModelState& s) { s.GATE_OPENING(1) = 0.0; }, 11.0, 13.25, -3.0, 0.0},
  };
  for (const Case& c : cases) {
    DeviceGrid g = spillway_and_gate();
    kv::ModelState& s = g.state();
    g.surface(3, c.head);
    g.surface(8, c.tail);
    c.set(s);
    kv::spillway_flow(s);
    kv::gate_flow(s);
    EXPECT_NEAR(s.SPILLWAY_FLOW_RATE(1), c.spillway, 1e-12 * (1.0 + std::fabs(c.spillway))) << c.what;
    EXPECT_NEAR(s.GATE_FLOW_RATE(1), c.gate, 1e-12 * (1.0 + std::fabs(c.gate))) << c.what;
  }
}

// Weir laws 3 X^1.5 free and 2 (HT - HD)^0.5 submerged: the gate is a weir
// when its opening is at least 0.8 of the head over the sill.
TEST(SpillwayAndGateFlows, AGateOpenedToFourFifthsOfItsHeadIsAWeir) {
  struct Case {
    const char* what;
    double opening, tail, submerged_orifice;
    double expected;
  };
  const Case cases[] = {
      // Head 2 m over the sill, opening 1.6 = 0.8 x 2: free weir 3 x 2^1.5.
      {"opening exactly 0.8 of the head", 1.6, 5.0, 0.5, 8.485281374238571},
      // Opening 1.59: free orifice 0.6 x 2^0.5 x 1.59 = 1.34916.
      {"opening just below", 1.59, 5.0, 0.5, 1.3491597385039327},
      // Tailwater 11 (ratio 0.917), the orifice's submerged law present:
      // submerged weir 2 x 1^0.5.
      {"submerged weir", 2.0, 11.0, 0.5, 2.0},
      // Without the orifice's submerged law the weir is never submerged:
      // free over the tailwater, 3 x 1^1.5.
      {"weir without a submerged orifice law", 2.0, 11.0, 0.0, 3.0},
  };
  for (const Case& c : cases) {
    DeviceGrid g = spillway_and_gate();
    kv::ModelState& s = g.state();
    s.GATE_OPENING_PARAMETER_1(1) = 3.0;
    s.GATE_OPENING_PARAMETER_2(1) = 1.5;
    s.GATE_OPENING_PARAMETER_3(1) = 2.0;
    s.GATE_OPENING_PARAMETER_4(1) = 0.5;
    s.GATE_OPENING(1) = c.opening;
    s.GATE_FLOW_PARAMETER_4(1) = c.submerged_orifice;
    g.surface(3, 12.0);
    g.surface(8, c.tail);
    kv::gate_flow(s);
    EXPECT_NEAR(s.GATE_FLOW_RATE(1), c.expected, 1e-12 * c.expected) << c.what;
  }
}

// A device set "    DOWN" at the last segment of branch 1 sees the surface
// at the segment's downstream face, half the bed drop lower (0.001 x 1000 /
// 2 = 0.5 m); delivering into the first segment of branch 2 it sees the
// surface at that segment's upstream face, half its drop higher (0.002 x
// 1000 / 2 = 1 m). Surfaces use the cosine of the waterbody's first branch.
TEST(SpillwayAndGateFlows, LevelsAtTheFacesOfTheEndSegments) {
  DeviceGrid g = spillway_and_gate();
  kv::ModelState& s = g.state();
  s.SPILLWAY_UP_SEGMENT(1) = 4;
  s.SPILLWAY_DN_SEGMENT(1) = 7;
  s.SPILLWAY_LATERAL(1) = false;
  s.BRANCH_SIN_ANGLE(1) = 0.001;
  s.BRANCH_SIN_ANGLE(2) = 0.002;
  s.BRANCH_COS_ANGLE(2) = 0.5;  // not used: branch 1 is the waterbody's first
  s.Z(7) = 0.5;
  g.surface(4, 12.5);
  g.surface(7, 10.0);
  kv::spillway_flow(s);
  // HT = 12.5 - 0.5 = 12; HD = 10 - 0.5 x 1 + 1 = 10.5; ratio 0.875,
  // submerged: 2 x 1.5^0.5.
  EXPECT_NEAR(s.SPILLWAY_FLOW_RATE(1), 2.449489742783178, 1e-12);

  // Taking water at the centre of segment 4: HT = 12.5, ratio 0.84.
  s.SPILLWAY_LATERAL(1) = true;
  kv::spillway_flow(s);
  EXPECT_NEAR(s.SPILLWAY_FLOW_RATE(1), 2.0 * std::sqrt(2.0), 1e-12);
}

}  // namespace
