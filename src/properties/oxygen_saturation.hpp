// Dissolved-oxygen saturation of fresh and salt water and the barometric
// correction of gas saturation with the height of the water surface. Shared
// by the gas transfer below spillways and gates, the oxygen kinetics, the
// oxygen per cent saturation of the derived constituents and the withdrawal
// outputs.
#pragma once

#include <cmath>

namespace kv {

// Saturation concentration of dissolved oxygen in fresh water, g/m^3, at
// temperature t (deg C) and under the barometric factor `pressure_factor`
// (1 at sea level): exp(7.7117 - 1.31403 ln(t + 45.93)) times the factor.
// t + 45.93 must be positive (it is for any liquid water). Changes no state.
// Defined here so that the cell loops that call it keep their views in hand.
inline double oxygen_saturation(double t, double pressure_factor) {
  return std::exp(7.7117 - 1.31403 * std::log(t + 45.93)) * pressure_factor;
}

// The same with the salinity correction of oxygen solubility when
// `salt_water` is set: with Ta = t + 273.15 K and the salinity (ppt),
// exp(ln Cs - salinity x (0.017674 - 10.754 / Ta + 2140.7 / Ta^2)), applied
// to the pressure-corrected fresh-water value Cs. Without the flag the
// salinity is not read and the fresh-water value is returned.
inline double oxygen_saturation(double t, double salinity, double pressure_factor, bool salt_water) {
  const double fresh = oxygen_saturation(t, pressure_factor);
  if (!salt_water) return fresh;
  const double ta = t + 273.15;
  return std::exp(std::log(fresh) - salinity * (0.017674 - 10.754 / ta + 2140.7 / (ta * ta)));
}

// The barometric factor of gas saturation at a water surface `elevation` m
// above sea level: (1 - elevation x 2.257336343115124e-5)^5.25, the standard
// atmosphere's pressure relative to sea level.
double altitude_pressure_factor(double elevation);

}  // namespace kv
