#include "properties/water_density.hpp"

#include <cmath>

namespace kv {

double water_density(const ModelState& s, double t, double salinity, double suspended) {
  // Pure water (standard mean ocean water), without its 999 kg/m^3: the small
  // terms are summed first and 999 is added last, which keeps the low digits.
  double rho = ((((6.536332e-9 * t - 1.120083e-6) * t + 1.001685e-4) * t - 9.095290e-3) * t + 6.793952e-2) * t +
               0.842594;

  if (s.SUSPENDED_SOLIDS_IN_DENSITY) rho += 6.2e-4 * suspended;

  const Index jw = s.WATERBODY_INDEX;
  if (s.FRESH_WATER(jw)) rho += ((4.99e-8 * t - 3.87e-6) * t + 8.221e-4) * salinity;

  if (s.SALT_WATER(jw)) {
    const double a = (((5.3875e-9 * t - 8.2467e-7) * t + 7.6438e-5) * t - 4.0899e-3) * t + 0.824493;
    const double b = (-1.6546e-6 * t + 1.0227e-4) * t - 5.72466e-3;
    const double c = 4.8314e-4;
    // A negative salinity has no real power 1.5: that term counts it as 0.
    const double s15 = salinity > 0.0 ? std::pow(salinity, 1.5) : 0.0;
    rho += a * salinity + b * s15 + c * salinity * salinity;
  }

  return rho + 999.0;
}

}  // namespace kv
