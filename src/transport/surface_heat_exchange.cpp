// Surface heat exchange of a waterbody and its segments.
//
// Sun: the day of the year from the Julian day, the equation of time (h), the
// hour angle from the longitude's offset to its 15-degree time-zone meridian
// (rad), Spencer's Fourier series for the declination (rad) and the altitude
// from the latitude (deg). Short-wave radiation SRON (W/m^2): an empirical
// clear-sky polynomial in the altitude, reduced for cloud cover.
//
// Equilibrium temperature: Edinger's linearised surface balance, iterated in
// deg F and BTU/ft^2/day (the units of its coefficients) until two estimates
// agree within 0.05 deg F, at most 10 passes; ET back in deg C and CSHE in m/s
// (W/m^2/deg C over RHO_CP).
//
// Term-by-term fluxes (W/m^2) at a given surface temperature: evaporation and
// conduction (Bowen ratio 0.47 mmHg/deg C) with a wind function that is either
// a W^b + c or the built-in free-plus-forced convection form, and the
// back radiation of the surface (emissivity 0.97 times Stefan-Boltzmann).
#include <cmath>

#include "properties/surface_air.hpp"
#include "state/constants.hpp"
#include "transport/surface_heat.hpp"

namespace kv {

namespace {

// The equilibrium iteration stops when two estimates agree within this, deg F.
constexpr double kEquilibriumTolerance = 0.05;
constexpr int kEquilibriumPasses = 10;
// Units of the equilibrium method: W/m^2 to BTU/ft^2/day, m/s to mph, and
// BTU/ft^2/day/deg F to W/m^2/deg C.
constexpr double kWattsToBtu = 7.60796;
constexpr double kMetresPerSecondToMph = 2.23714;
constexpr double kBtuPerDegreeFToWattsPerDegreeC = 0.23659;
// Wind-function unit factors for the exponents 1 and 2 (m/s to mph, W to BTU).
constexpr double kWindFactorExponent1 = 3.401062;
constexpr double kWindFactorExponent2 = 1.520411;

double fourth_power(double x) {
  const double x2 = x * x;
  return x2 * x2;
}

}  // namespace

void sun_position(ModelState& s, double day) {
  const Index jw = s.WATERBODY_INDEX;
  // Day of the year: the whole years since day 0, a leap day every fourth.
  const integer year = static_cast<integer>(day * 0.0027397260273972603);
  const integer d = year / 4 + static_cast<integer>(day - 365.0 * year);
  const double tau = (d - 1) * PI * 0.005479452054794521;  // 2 pi (D - 1) / 365

  s.EQUATION_OF_TIME =
      0.17 * std::sin((d - 80) * PI * 0.010723860589812333) - 0.129 * std::sin((d - 8) * PI * 0.005633802816901409);

  // Hours from local noon of the time-zone meridian to radians from noon.
  const double lambda = s.WATERBODY_LONGITUDE(jw);
  const double meridian_offset = (lambda - 15.0 * std::trunc(lambda * 0.06666666666666667)) * 0.0666667;
  const double hour = meridian_offset + (day - std::trunc(day)) * 24.0 + s.EQUATION_OF_TIME;
  s.HOUR_ANGLE(jw) = hour * 0.261799 - 3.141588;

  s.SUN_DECLINATION(jw) = 0.006918 - 0.399912 * std::cos(tau) + 0.070257 * std::sin(tau) -
                          0.006758 * std::cos(2.0 * tau) + 0.000907 * std::sin(2.0 * tau) -
                          0.002697 * std::cos(3.0 * tau) + 0.00148 * std::sin(3.0 * tau);

  const double phi = s.WATERBODY_LATITUDE(jw) * 0.0174533;
  const double delta = s.SUN_DECLINATION(jw);
  s.SUN_ALTITUDE(jw) =
      std::asin(std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(s.HOUR_ANGLE(jw))) *
      57.2957795;
}

void compute_solar_radiation(ModelState& s, const double& day) {
  sun_position(s, day);
  const Index jw = s.WATERBODY_INDEX;
  const double a = s.SUN_ALTITUDE(jw);
  if (a <= 0.0) {
    s.SRON(jw) = 0.0;
    return;
  }
  const double c = s.CLOUD(jw);
  const double clear_sky = 2.044 * a + 0.1296 * a * a - 0.001941 * a * a * a + 7.591e-6 * fourth_power(a);
  s.SRON(jw) = (24.0 - 0.156 * c * c) * clear_sky * 0.123516;
}

void equilibrium_temperature(ModelState& s) {
  const Index jw = s.WATERBODY_INDEX;
  const Index i = s.SEGMENT_INDEX;
  const double td = s.TDEW(jw) * 1.8 + 32.0;  // deg F
  const double ta = s.TAIR(jw) * 1.8 + 32.0;
  const double sr = s.SRON(jw) * s.SHADE(i) * kWattsToBtu;
  const double u2 =
      wind_at_two_metres(s.WIND_SPEED(jw) * s.WIND_SHELTER(i), s.WIND_MEASUREMENT_HEIGHT(jw)) * kMetresPerSecondToMph;

  const double b = s.EVAPORATION_WIND_COEFF_B(jw);
  if (b == 1.0) s.WIND_FUNCTION_UNIT_FACTOR = kWindFactorExponent1;
  if (b == 2.0) s.WIND_FUNCTION_UNIT_FACTOR = kWindFactorExponent2;
  const double fw = s.EVAPORATION_WIND_COEFF_C(jw) * kWattsToBtu +
                    s.WIND_FUNCTION_UNIT_FACTOR * s.EVAPORATION_WIND_COEFF_A(jw) * std::pow(u2, b);
  // Net radiation: short wave plus atmospheric long wave, less the 1801 of
  // the linearised back radiation.
  const double rn = (sr + 3.1872e-8 * fourth_power(ta + 459.67)) - 1801.0;

  // Estimate from a trial equilibrium temperature et (deg F); sets cshe.
  double cshe = 0.0;
  const auto estimate = [&](double et) {
    const double t = (td + et) / 2.0;
    const double beta = (0.000204 * t * t - 0.0085 * t) + 0.255;
    cshe = (beta + 0.26) * fw + 15.7;
    return rn / cshe + ((cshe - 15.7) * (beta * td + 0.26 * ta)) / ((beta + 0.26) * cshe);
  };

  double et = td;
  double e = estimate(et);
  for (int pass = 1; pass <= kEquilibriumPasses; ++pass) {
    if (std::fabs(e - et) <= kEquilibriumTolerance) break;
    et = e;
    e = estimate(et);
  }
  s.ET(i) = et * 0.5555555555555556 - 17.77777777777778;
  // BTU/ft^2/day/deg F to W/m^2/deg C, then over RHO_CP to m/s.
  s.CSHE(i) = cshe * kBtuPerDegreeFToWattsPerDegreeC / RHO_CP;
}

void surface_heat_terms(ModelState& s, const double& ts) {
  const Index jw = s.WATERBODY_INDEX;
  const Index i = s.SEGMENT_INDEX;
  const double ea = saturation_vapour_pressure(s.TDEW(jw));
  const double es = saturation_vapour_pressure(ts);
  const double u2 = wind_at_two_metres(s.WIND_SPEED(jw) * s.WIND_SHELTER(i), s.WIND_MEASUREMENT_HEIGHT(jw));

  double fw = 0.0;
  if (!s.WIND_FUNCTION_SWITCH(jw)) {
    fw = s.EVAPORATION_WIND_COEFF_A(jw) * std::pow(u2, s.EVAPORATION_WIND_COEFF_B(jw)) + s.EVAPORATION_WIND_COEFF_C(jw);
  } else {
    const double dtv = virtual_temperature_difference(ts, es, s.TAIR(jw), ea, u2);
    fw = 3.59 * std::pow(dtv, 0.3333) + 4.26 * u2;
  }
  s.EVAPORATION_HEAT(i) = (es - ea) * fw;
  s.CONDUCTION_HEAT(i) = (ts - s.TAIR(jw)) * fw * 0.47;
  s.BACK_RADIATION(i) = 5.51e-8 * fourth_power(ts + 273.15);
}

double long_wave_radiation(double tair, double cloud) {
  const double t3 = (tair + 273.15) * (tair + 273.15) * (tair + 273.15);
  return 5.1507e-13 * (t3 * t3) * (1.0 + 0.0017 * cloud * cloud);
}

}  // namespace kv
