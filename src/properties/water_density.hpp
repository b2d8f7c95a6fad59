// The equation of state of the model: density of water from temperature,
// dissolved solids (or salinity) and inorganic suspended solids.
#pragma once

#include "state/model_state.hpp"

namespace kv {

// Density in kg/m^3 of water of the waterbody s.WATERBODY_INDEX (which the
// caller sets first), its water type and whether suspended solids count
// (s.SUSPENDED_SOLIDS_IN_DENSITY) looked up once for many cells: the density
// at temperature t (deg C) with dissolved solids or, in a salt-water
// waterbody, salinity `salinity` (g/m^3) and inorganic suspended solids
// `suspended` (g/m^3). Changes no state.
class WaterDensity {
 public:
  explicit WaterDensity(const ModelState& s)
      : solids_(s.SUSPENDED_SOLIDS_IN_DENSITY),
        fresh_(s.FRESH_WATER(s.WATERBODY_INDEX)),
        salt_(s.SALT_WATER(s.WATERBODY_INDEX)) {}

  // Whether the waterbody's water is salt water, whose terms take a call.
  bool salt_water() const { return salt_; }

  double operator()(double t, double salinity, double suspended) const {
    // Pure water (standard mean ocean water), without its 999 kg/m^3: the
    // small terms are summed first and 999 is added last, which keeps the low
    // digits.
    double rho = ((((6.536332e-9 * t - 1.120083e-6) * t + 1.001685e-4) * t - 9.095290e-3) * t + 6.793952e-2) * t +
                 0.842594;
    if (solids_) rho += 6.2e-4 * suspended;
    if (fresh_) rho += ((4.99e-8 * t - 3.87e-6) * t + 8.221e-4) * salinity;
    if (salt_) rho += salinity_terms(t, salinity);
    return rho + 999.0;
  }

 private:
  // The salinity's terms of salt water, kg/m^3.
  static double salinity_terms(double t, double salinity);

  bool solids_;
  bool fresh_;
  bool salt_;
};

// The density of one cell's water, as WaterDensity gives it.
double water_density(const ModelState& s, double t, double salinity, double suspended);

}  // namespace kv
