// Oxygen saturation: the fresh-water solubility curve in temperature, scaled
// by the barometric factor of the surface elevation.
#include "properties/oxygen_saturation.hpp"

#include <cmath>

namespace kv {

double oxygen_saturation(double t, double pressure_factor) {
  return std::exp(7.7117 - 1.31403 * std::log(t + 45.93)) * pressure_factor;
}

double altitude_pressure_factor(double elevation) {
  return std::pow(1.0 - elevation * 2.257336343115124e-05, 5.25);
}

}  // namespace kv
