// Saturation vapour pressure, the wind at 2 m and the virtual-temperature
// difference over a water surface (see surface_air.hpp).
#include "properties/surface_air.hpp"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {
// ln(10), for the base-10 Magnus form written with exp.
constexpr double kLn10 = 2.3026;
// ln(4.58): the saturation vapour pressure at 0 deg C, mmHg.
constexpr double kLnPressureAtZero = 1.52178834;
// Water vapour lowers the density of air: 0.378 / 760 per mmHg.
constexpr double kVapourPerMmHg = 0.0004973684210526315;
}  // namespace

double saturation_vapour_pressure(double t) {
  if (t > 0.0) return std::exp(kLn10 * (7.5 * t / (t + 237.3)) + kLnPressureAtZero);
  return std::exp(kLn10 * (9.5 * t / (t + 265.5)) + kLnPressureAtZero);
}

double wind_at_two_metres(double wind, double z) {
  // 6.502290170873972 is ln(2 / 0.003); 333.33 is 1 / 0.003 m.
  return wind * (6.502290170873972 / std::log(z * 333.3333333333333));
}

double virtual_temperature_difference(double ts, double es, double ta, double ea, double u2) {
  const double dtv = (ts + 273.0) / (1.0 - kVapourPerMmHg * es) - (ta + 273.0) / (1.0 - kVapourPerMmHg * ea);
  return std::max(dtv, 0.0084 * u2 * u2 * u2);
}

}  // namespace kv
