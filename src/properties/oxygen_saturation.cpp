// Oxygen saturation: the fresh-water solubility curve in temperature, scaled
// by the barometric factor of the surface elevation, with the salinity
// correction of salt water.
#include "properties/oxygen_saturation.hpp"

#include <cmath>

namespace kv {

double oxygen_saturation(double t, double pressure_factor) {
  return std::exp(7.7117 - 1.31403 * std::log(t + 45.93)) * pressure_factor;
}

double oxygen_saturation(double t, double salinity, double pressure_factor, bool salt_water) {
  const double fresh = oxygen_saturation(t, pressure_factor);
  if (!salt_water) return fresh;
  const double ta = t + 273.15;
  return std::exp(std::log(fresh) - salinity * (0.017674 - 10.754 / ta + 2140.7 / (ta * ta)));
}

double altitude_pressure_factor(double elevation) {
  return std::pow(1.0 - elevation * 2.257336343115124e-05, 5.25);
}

}  // namespace kv
