// Dissolved-oxygen saturation of fresh water and the barometric correction of
// gas saturation with the height of the water surface. Shared by the gas
// transfer below spillways and gates, the oxygen kinetics and the withdrawal
// outputs.
#pragma once

namespace kv {

// Saturation concentration of dissolved oxygen in fresh water, g/m^3, at
// temperature t (deg C) and under the barometric factor `pressure_factor`
// (1 at sea level): exp(7.7117 - 1.31403 ln(t + 45.93)) times the factor.
// t + 45.93 must be positive (it is for any liquid water). Changes no state.
double oxygen_saturation(double t, double pressure_factor);

// The barometric factor of gas saturation at a water surface `elevation` m
// above sea level: (1 - elevation x 2.257336343115124e-5)^5.25, the standard
// atmosphere's pressure relative to sea level.
double altitude_pressure_factor(double elevation);

}  // namespace kv
