// The equation of state: the salinity terms of salt water, and the density of
// one cell (see water_density.hpp).
#include "properties/water_density.hpp"

#include <cmath>

namespace kv {

double WaterDensity::salinity_terms(double t, double salinity) {
  const double a = (((5.3875e-9 * t - 8.2467e-7) * t + 7.6438e-5) * t - 4.0899e-3) * t + 0.824493;
  const double b = (-1.6546e-6 * t + 1.0227e-4) * t - 5.72466e-3;
  const double c = 4.8314e-4;
  // A negative salinity has no real power 1.5: that term counts it as 0.
  const double s15 = salinity > 0.0 ? std::pow(salinity, 1.5) : 0.0;
  return a * salinity + b * s15 + c * salinity * salinity;
}

double water_density(const ModelState& s, double t, double salinity, double suspended) {
  return WaterDensity(s)(t, salinity, suspended);
}

}  // namespace kv
