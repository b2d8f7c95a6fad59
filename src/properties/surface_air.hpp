// Properties of the air just above the water surface that the surface heat
// exchange and the evaporation both use: the saturation vapour pressure over
// water or ice (Magnus form, mmHg), the wind at 2 m from the wind measured at
// another height (logarithmic profile over a roughness length of 0.003 m), and
// the virtual-temperature difference that drives free convection in the
// built-in evaporation wind function. Pure functions: they change no state.
#pragma once

namespace kv {

// Saturation vapour pressure, mmHg, at t deg C: over water above 0, over ice
// at and below 0. Both forms give 4.58 mmHg at 0, so the choice of form at
// exactly 0 does not change the value. t = -265.5 leaves the ice form undefined.
double saturation_vapour_pressure(double t);

// Wind speed at 2 m above the water, in the unit of `wind`, from `wind`
// measured at height z (m): wind ln(2 / 0.003) / ln(z / 0.003). The read-time
// check keeps z above 0.01 m, so the logarithm is positive.
double wind_at_two_metres(double wind, double z);

// Virtual-temperature difference, deg C, between air saturated at the water
// surface (ts deg C, its vapour pressure es mmHg) and the air above (ta deg C,
// vapour pressure ea mmHg), raised to at least 0.0084 u2^3 (u2 the wind at 2 m,
// m/s) so that the free-convection term never lacks a forced-convection floor.
double virtual_temperature_difference(double ts, double es, double ta, double ea, double u2);

}  // namespace kv
