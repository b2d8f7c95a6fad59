// The dissolved oxygen below a spillway or gate by each gas equation, against
// hand values. Water at 20 deg C under a barometric factor of 0.9: the
// saturation is exp(7.7117 - 1.31403 ln 65.93) x 0.9 = 9.0953418 x 0.9 =
// 8.1858076 g/m^3.
#include <gtest/gtest.h>

#include <cmath>

#include "structures/structures.hpp"
#include "support/small_run.hpp"

namespace {

constexpr double kSaturation = 9.095341752284368 * 0.9;

struct GasCase {
  const char* what;
  int equation;
  double a, b, c;
  double flow;  // m^3/s; x 0.035313 in thousands of ft^3/s
  double in;    // oxygen reaching the structure, g/m^3
  double expected;
};

TEST(GasBelowStructure, EachEquationByHand) {
  // r = 2 at 20 deg C: 1 + 0.38 x 1 x B x 5 x (1 - 0.55) x (1 + 0.92) = 2
  // for B = 1 / 1.6416.
  const double b_for_ratio_2 = 1.0 / 1.6416;
  const GasCase cases[] = {
      {"equation 1, A = 0: 120 % whatever the flow", 1, 0.0, 120.0, 0.0, 500.0, 3.0, 1.2 * kSaturation},
      // 1 x 2000 x 0.035313 + 100 = 170.6 %: held at 145 %.
      {"equation 1 capped", 1, 1.0, 100.0, 0.0, 2000.0, 3.0, 1.45 * kSaturation},
      {"equation 1 below 100 %: saturation", 1, 0.0, 99.9, 0.0, 500.0, 3.0, kSaturation},
      // 0.5 x 1000 x 0.035313 + 100 = 117.6565 %.
      {"equation 1", 1, 0.5, 100.0, 0.0, 1000.0, 3.0, 1.176565 * kSaturation},
      {"equation 2, A = 100, B = 0: saturation", 2, 100.0, 0.0, 0.3, 1000.0, 3.0, kSaturation},
      // 110 + 10 exp(0.01 x 35.313) = 110 + 14.235162 = 124.235162 %.
      {"equation 2", 2, 110.0, 10.0, 0.01, 1000.0, 3.0, 1.24235162 * kSaturation},
      {"deficit ratio, A B C = 0: unchanged", 3, 0.0, 1.0, 5.0, 1000.0, 5.0, 5.0},
      {"deficit ratio 2 below saturation", 3, 1.0, b_for_ratio_2, 5.0, 1000.0, kSaturation - 4.0,
       kSaturation - 2.0},
      {"deficit ratio 2 above saturation", 3, 1.0, b_for_ratio_2, 5.0, 1000.0, kSaturation + 4.0,
       kSaturation + 2.0},
      {"deficit ratio at saturation", 3, 1.0, b_for_ratio_2, 5.0, 1000.0, kSaturation, kSaturation},
      {"equation 0 is the deficit ratio", 0, 1.0, b_for_ratio_2, 5.0, 1000.0, kSaturation - 4.0, kSaturation - 2.0},
      {"equation 4 is the deficit ratio", 4, 1.0, b_for_ratio_2, 5.0, 1000.0, kSaturation - 4.0, kSaturation - 2.0},
  };
  auto run = kvtest::sized_run({.gates = 1, .spillways = 1});
  kv::ModelState& s = run->state;
  s.ALTITUDE_PRESSURE_FACTOR = 0.9;
  for (const GasCase& c : cases) {
    s.SPILLWAY_GAS_EQUATION(1) = s.GATE_GAS_EQUATION(1) = c.equation;
    s.SPILLWAY_GAS_COEFFICIENT_A(1) = s.GATE_GAS_COEFFICIENT_A(1) = c.a;
    s.SPILLWAY_GAS_COEFFICIENT_B(1) = s.GATE_GAS_COEFFICIENT_B(1) = c.b;
    s.SPILLWAY_GAS_COEFFICIENT_C(1) = s.GATE_GAS_COEFFICIENT_C(1) = c.c;
    s.SPILLWAY_FLOW_RATE(1) = s.GATE_FLOW_RATE(1) = c.flow;
    for (kv::integer kind : {kv::SPILLWAY_KIND, kv::GATE_KIND}) {
      double oxygen = c.in;
      kv::gas_below_structure(s, kind, 1, 20.0, oxygen);
      EXPECT_NEAR(oxygen, c.expected, 1e-7) << c.what << ", kind " << kind;
    }
  }
}

// The kind picks the device's table: spillway 1 and gate 1 of different
// coefficients and flows give their own results.
TEST(GasBelowStructure, TheKindPicksTheSpillwayOrTheGate) {
  auto run = kvtest::sized_run({.gates = 1, .spillways = 1});
  kv::ModelState& s = run->state;
  s.ALTITUDE_PRESSURE_FACTOR = 0.9;
  s.SPILLWAY_GAS_EQUATION(1) = 1;
  s.SPILLWAY_GAS_COEFFICIENT_B(1) = 120.0;
  s.GATE_GAS_EQUATION(1) = 1;
  s.GATE_GAS_COEFFICIENT_B(1) = 130.0;
  double below_spillway = 0.0;
  double below_gate = 0.0;
  kv::gas_below_structure(s, kv::SPILLWAY_KIND, 1, 20.0, below_spillway);
  kv::gas_below_structure(s, kv::GATE_KIND, 1, 20.0, below_gate);
  EXPECT_NEAR(below_spillway, 1.2 * kSaturation, 1e-12);
  EXPECT_NEAR(below_gate, 1.3 * kSaturation, 1e-12);
}

}  // namespace
