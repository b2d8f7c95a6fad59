// Dissolved oxygen of the water below a spillway or gate. Equations 1 and 2
// give the total dissolved gas below the structure in per cent of saturation
// from its flow (linear, or exponential, in the flow in thousands of ft^3/s),
// held between 100 % and 145 % of saturation; any other equation number
// divides the oxygen deficit of the water reaching the structure by a deficit
// ratio r = 1 + 0.38 A B C (1 - 0.11 C)(1 + 0.046 T) (A water quality, B
// structure type, C fall height in m), which the structure-card checks keep at
// 1 or more.
//
// Reads the device's gas equation and coefficients, its flow (m^3/s), the
// water temperature (deg C) and ALTITUDE_PRESSURE_FACTOR; returns the oxygen
// below the device, g/m^3.
#include <algorithm>
#include <cmath>

#include "properties/oxygen_saturation.hpp"
#include "structures/structures.hpp"

namespace kv {

namespace {

// m^3/s to thousands of ft^3/s.
constexpr real kThousandCubicFeetPerSecond = 0.035313;
// Total dissolved gas below the structure, per cent of saturation.
constexpr real kGasCapPercent = 145.0;
constexpr real kSaturationPercent = 100.0;

struct GasLaw {
  integer equation;
  real a, b, c;
  real flow;  // m^3/s
};

GasLaw gas_law(const ModelState& s, integer kind, integer device) {
  if (kind == SPILLWAY_KIND)
    return {s.SPILLWAY_GAS_EQUATION(device), s.SPILLWAY_GAS_COEFFICIENT_A(device), s.SPILLWAY_GAS_COEFFICIENT_B(device),
            s.SPILLWAY_GAS_COEFFICIENT_C(device), s.SPILLWAY_FLOW_RATE(device)};
  return {s.GATE_GAS_EQUATION(device), s.GATE_GAS_COEFFICIENT_A(device), s.GATE_GAS_COEFFICIENT_B(device),
          s.GATE_GAS_COEFFICIENT_C(device), s.GATE_FLOW_RATE(device)};
}

}  // namespace

void gas_below_structure(const ModelState& s, integer kind, integer device, real temperature,
                         real& concentration) {
  const real saturation = oxygen_saturation(temperature, s.ALTITUDE_PRESSURE_FACTOR);
  const GasLaw law = gas_law(s, kind, device);
  const real flow = law.flow * kThousandCubicFeetPerSecond;

  if (law.equation == 1 || law.equation == 2) {
    real percent = law.equation == 1 ? law.a * flow + law.b : law.a + law.b * std::exp(law.c * flow);
    percent = std::min(percent, kGasCapPercent);
    concentration = percent < kSaturationPercent ? saturation : percent * saturation * 0.01;
    return;
  }
  const real ratio = 1.0 + 0.38 * law.a * law.b * law.c * (1.0 - 0.11 * law.c) * (1.0 + 0.046 * temperature);
  concentration = saturation - (saturation - concentration) / ratio;
}

}  // namespace kv
