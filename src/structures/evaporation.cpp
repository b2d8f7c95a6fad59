// Evaporation from the surface of one segment, m^3/s.
//
// Method: a wind-function evaporation law. The wind is taken down from its
// measurement height z to 2 m over a logarithmic profile of roughness
// 0.003 m and sheltered by the segment's wind-shelter coefficient. The wind
// function f (W/m^2/mm Hg) is either the waterbody's a Ws^b + c or the
// built-in law 3.59 dTheta^(1/3) + 4.26 Ws, with dTheta the difference of the
// virtual temperatures of saturated air at the surface and of the air (at
// least 0.0084 Ws^3). The evaporation is
//   EV = (Ts - Td) beta f B L / 2.45e9,
// with Ts the surface-cell temperature, Td the dew point, beta =
// 0.35 + 0.015 Tm + 0.0012 Tm^2 at the mean Tm of the two, B the width of the
// surface layer and L the segment length; the 2.45e9 turns the heat flux
// (W/m^2) into a flow with the latent heat of water. Condensation (Ts < Td)
// counts as none, and an ice-covered segment does not evaporate.
//
// Reads WIND_SPEED (m/s), TDEW and TAIR (deg C) of the waterbody, the
// waterbody's wind-function switch and coefficients, WIND_MEASUREMENT_HEIGHT
// (m), WIND_SHELTER, ICE_COVERED, TEMPERATURE (deg C), WIDTH and
// SEGMENT_LENGTH (m) of the segment. Changes no state.
#include <algorithm>
#include <cmath>

#include "structures/boundary_flows.hpp"

namespace kv::structures {

namespace {

// ln(2 / 0.003): the wind at 2 m over a roughness of 0.003 m, divided by
// ln(z / 0.003) = ln(333.33 z).
constexpr real kLogTwoMetres = 6.502290170873972;
constexpr real kInverseRoughness = 333.3333333333333;
// The built-in wind function.
constexpr real kFreeConvection = 3.59;
constexpr real kForcedConvection = 4.26;
constexpr real kCubeRootPower = 0.3333333;
constexpr real kCalmAirFactor = 0.0084;
// Saturation vapour pressure, mm Hg, over water (T >= 0) and over ice.
constexpr real kLog10 = 2.3026;
constexpr real kLogPressure = 1.52178834;
// The virtual-temperature factor 0.378 / 760 mm Hg.
constexpr real kVirtualFactor = 0.0004973684210526315;
constexpr real kKelvin = 273.0;
// 1 / 2.45e9: W/m^2 times m^2 to m^3/s.
constexpr real kFluxToFlow = 4.0816326530612246e-10;

real saturation_pressure(real t) {
  return t >= 0.0 ? std::exp(kLog10 * (7.5 * t / (t + 237.3)) + kLogPressure)
                  : std::exp(kLog10 * (9.5 * t / (t + 265.5)) + kLogPressure);
}

}  // namespace

real evaporation_flow(const ModelState& s, integer jw, integer i, integer kt) {
  if (s.ICE_COVERED(i)) return 0.0;
  const real ts = s.TEMPERATURE(kt, i);
  const real td = s.TDEW(jw);
  const real wind =
      s.WIND_SPEED(jw) * s.WIND_SHELTER(i) * kLogTwoMetres / std::log(kInverseRoughness * s.WIND_MEASUREMENT_HEIGHT(jw));

  real f;
  if (!s.WIND_FUNCTION_SWITCH(jw)) {
    f = s.EVAPORATION_WIND_COEFF_A(jw) * std::pow(wind, s.EVAPORATION_WIND_COEFF_B(jw)) +
        s.EVAPORATION_WIND_COEFF_C(jw);
  } else {
    const real es = saturation_pressure(ts);
    const real ed = saturation_pressure(td);
    real theta = (ts + kKelvin) / (1.0 - kVirtualFactor * es) - (s.TAIR(jw) + kKelvin) / (1.0 - kVirtualFactor * ed);
    theta = std::max(theta, kCalmAirFactor * wind * wind * wind);
    f = kFreeConvection * std::pow(theta, kCubeRootPower) + kForcedConvection * wind;
  }

  const real tm = 0.5 * (ts + td);
  const real beta = 0.35 + 0.015 * tm + 0.0012 * tm * tm;
  const real ev = (ts - td) * beta * f * s.WIDTH(kt, i) * s.SEGMENT_LENGTH(i) * kFluxToFlow;
  return std::max(0.0, ev);
}

}  // namespace kv::structures
