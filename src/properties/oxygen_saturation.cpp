// The barometric factor of gas saturation at the water surface, the standard
// atmosphere's pressure relative to sea level (dimensionless) from the
// surface elevation (m). The oxygen saturation itself, the fresh-water
// solubility curve in temperature with the salinity correction of salt
// water, is defined in the header for the cell loops that call it.
#include "properties/oxygen_saturation.hpp"

#include <cmath>

namespace kv {

double altitude_pressure_factor(double elevation) {
  return std::pow(1.0 - elevation * 2.257336343115124e-05, 5.25);
}

}  // namespace kv
