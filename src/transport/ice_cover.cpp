// Ice cover of the segments of a branch: thickness, cover flag and the heat
// the ice exchanges with the water.
//
// Simple method: the ice grows by the heat the surface loses, driven by the
// equilibrium temperature of the step (computed for covered segments too)
// through the surface and ice resistances in series
// (1 / (CSHE RHO_CP) and ICETH / 2.12 W/m/deg C), and melts by the heat of the
// water under it, which gives the ice 1 W/m^2 per deg C above 0.
//
// Detailed method: supercooled open water freezes (the heat that took it below
// 0 deg C makes the ice, which counts once it reaches 0.005 m); on covered
// segments the ice-surface temperature balances the surface fluxes against
// conduction through the ice (a relaxation of at most 499 passes); a surface
// above 0 deg C melts the ice, one below 0 deg C grows it at the bottom;
// short-wave radiation passes the ice into the water; water above 0 deg C melts
// the ice from below. Ice under 0.005 m melts away, and in the winter period
// ice goes where neither the column is freezing nor the whole branch is iced.
//
// Reads TEMPERATURE, DENSITY, the surface cell's thickness SURFACE_CELL_WORK_A,
// ET, CSHE, SRON, SHADE, TAIR, LONG_WAVE_RADIATION and the ice coefficients of
// the waterbody. Writes ICETH (m), ICE_COVERED, SEGMENT_WORK_O (1 open, 0
// covered), the freezing flags and SURFACE_HEAT_TERM_B (W/m^2, the ice
// surface's net flux); adds its heat to TEMPERATURE_SOURCE_SINK, booked into HEAT_ICE.
#include <algorithm>
#include <cmath>

#include "state/constants.hpp"
#include "transport/heat_source.hpp"
#include "transport/surface_heat.hpp"

namespace kv {

namespace {

using balance::Heat;

// Thermal conductivity of ice, W/m/deg C, and its inverse.
constexpr double kIceConductivity = 2.12;
constexpr double kIceResistivity = 0.4716981132075471;
// Thickness of ice that one J/m^2 forms or melts, m (1 / (ice density x latent heat)).
constexpr double kIcePerJoule = 3.273403726963929e-9;
// Thickness of ice formed per deg C x kg/m^3 x m of supercooled water: its
// specific heat 4186 J/kg/deg C times kIcePerJoule.
constexpr double kIcePerSupercooling = 1.3702468001071006e-5;
constexpr double kWaterSpecificHeat = 4186.0;  // J/kg/deg C
// Heat of the ice per metre and deg C of its surface temperature, J/m^4/deg C
// (the ice's mean temperature is half its surface temperature).
constexpr double kIceHeatContent = 958594.0;
// A flux of 1 W/m^2 as a source of deg C m/s (1 / 4.18e6).
constexpr double kWattsToSource = 2.392e-7;
// Surface resistance of the simple method, 1 / (CSHE RHO_CP), as 5.65e-8 / (CSHE 0.2367).
constexpr double kSurfaceResistanceNumerator = 5.65e-8;
constexpr double kSurfaceResistanceScale = 0.2367;
// Ice thinner than this melts away, and new ice counts from it, m.
constexpr double kThinnestIce = 0.005;
// Relaxation of the ice-surface temperature: step per W/m^2 of residual, the
// residual that ends it, and the most passes.
constexpr double kIceSurfaceStep = 0.002;
constexpr double kIceSurfaceTolerance = 1.0;
constexpr int kIceSurfacePasses = 499;
// The short-wave radiation the ice does not reflect is divided by this, both
// the part it absorbs at its surface and the part it lets into the water.
constexpr double kIceShortWaveDivisor = 0.94;

}  // namespace

double simple_ice_thickness(double iceth, double et, double cshe, double t, double dlt) {
  // With cshe = 0 the surface resistance is +inf and -et / inf is 0: the
  // formula's limit, which IEEE arithmetic gives (no fast-math, no traps).
  const double resistance = kSurfaceResistanceNumerator / (cshe * kSurfaceResistanceScale) + iceth * kIceResistivity;
  return std::max(0.0, iceth + (-et / resistance - t) * dlt * kIcePerJoule);
}

void ice_freezing_flags(ModelState& s) {
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  bool thick_everywhere = true;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    bool freezing = true;
    for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k)
      freezing = freezing && s.TEMPERATURE(k, i) <= s.ICE_FORMATION_TEMPERATURE(jw);
    s.SEGMENT_FLAG_TIME_LOOP_HEAD(i) = freezing;
    thick_everywhere = thick_everywhere && s.ICETH(i) >= s.ICE_MINIMUM_THICKNESS(jw);
  }
  s.BRANCH_FLAG_TIME_LOOP_HEAD(s.BRANCH_INDEX) = thick_everywhere;
}

void simple_ice_of_segment(ModelState& s) {
  const Index i = s.SEGMENT_INDEX;
  const Index kt = s.SURFACE_LAYER;
  // The ice follows this step's meteorology: the surface exchange computed
  // the equilibrium temperature of open water only, so a covered segment's is
  // brought up to date here (its heat goes to the ice, not the water).
  if (s.ICE_COVERED(i) && !s.TERM_BY_TERM_HEAT(s.WATERBODY_INDEX)) equilibrium_temperature(s);
  const double t = s.TEMPERATURE(kt, i);
  const double h = simple_ice_thickness(s.ICETH(i), s.ET(i), s.CSHE(i), t, s.DLT);
  s.ICETH(i) = h;
  s.ICE_COVERED(i) = h > 0.0;
  s.SEGMENT_WORK_O(i) = s.ICE_COVERED(i) ? 0.0 : 1.0;
  if (s.ICE_COVERED(i))
    add_heat_source(s, Heat::Ice, kt, i, -t * surface_width(s, i) * s.SEGMENT_LENGTH(i) * kWattsToSource);
}

double ice_surface_temperature(ModelState& s) {
  const Index jw = s.WATERBODY_INDEX;
  const Index i = s.SEGMENT_INDEX;
  // Short-wave radiation absorbed at the ice surface, W/m^2 like the other
  // terms of the surface balance (so not divided by RHO_CP, which would make
  // it a source of deg C m/s and leave the ice surface without sunlight).
  const double absorbed =
      (1.0 - s.ICE_ALBEDO(jw)) * s.SRON(jw) / kIceShortWaveDivisor * s.SHADE(i) * s.ICE_SURFACE_ABSORBED_FRACTION(jw);
  double ti = s.TAIR(jw);
  for (int pass = 1; pass <= kIceSurfacePasses; ++pass) {
    surface_heat_terms(s, ti);
    const double net =
        absorbed + s.LONG_WAVE_RADIATION(jw) - s.BACK_RADIATION(i) - s.EVAPORATION_HEAT(i) - s.CONDUCTION_HEAT(i);
    s.SURFACE_HEAT_TERM_B(i) = net;
    // What the surface gains beyond what conduction through the ice carries away.
    const double residual = net - kIceConductivity * ti / s.ICETH(i);
    if (std::fabs(residual) > kIceSurfaceTolerance) ti += kIceSurfaceStep * residual;
    if (!(residual > kIceSurfaceTolerance)) break;
  }
  return ti;
}

void detailed_ice_of_segment(ModelState& s) {
  const Index jw = s.WATERBODY_INDEX;
  const Index i = s.SEGMENT_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const double t = s.TEMPERATURE(kt, i);
  const double bs = surface_width(s, i);
  const double length = s.SEGMENT_LENGTH(i);
  const double dlt = s.DLT;
  double frozen = 0.0;  // thickness frozen on open water or melted from below, m

  if (t < 0.0 && !s.ICE_COVERED(i)) {
    // The supercooling of the surface cell, deg C x kg/m^3 x m, turns into ice.
    const double f = t * s.DENSITY(kt, i) * s.SURFACE_CELL_WORK_A(i);
    frozen = -f * kIcePerSupercooling;
    if (frozen >= kThinnestIce)
      add_heat_source(s, Heat::Ice, kt, i, -(f * bs * kWaterSpecificHeat / (RHO_CP * dlt) * length));
    else
      frozen = 0.0;
  }

  if (s.ICE_COVERED(i)) {
    const double ti = ice_surface_temperature(s);
    // Short-wave radiation through the ice into the water.
    add_heat_source(s, Heat::Ice, kt, i,
                    (1.0 - s.ICE_SURFACE_ABSORBED_FRACTION(jw)) * (1.0 - s.ICE_ALBEDO(jw)) * length * s.SRON(jw) /
                        (RHO_CP * kIceShortWaveDivisor) * s.SHADE(i) *
                        std::exp(-s.ICE_LIGHT_EXTINCTION(jw) * s.ICETH(i)) * bs);
    if (ti > 0.0) {
      s.ICE_HEAT_TERM_B = -(ti * s.ICETH(i) * kIceHeatContent * kIcePerJoule);  // the surface melts
    } else if (ti < 0.0) {
      s.ICE_HEAT_TERM_A = kIceConductivity * (-ti) / s.ICETH(i) * dlt * kIcePerJoule;  // the bottom grows
    }
    if (t > 0.0) {
      // The water melts the ice from below.
      frozen = -(dlt * s.ICE_WATER_HEAT_EXCHANGE(jw) * t * kIcePerJoule);
      add_heat_source(s, Heat::Ice, kt, i, -t * s.ICE_WATER_HEAT_EXCHANGE(jw) * bs * length * kWattsToSource);
    }
  }

  double h = s.ICE_HEAT_TERM_B + s.ICETH(i) + s.ICE_HEAT_TERM_A + frozen;
  if (h < kThinnestIce) h = 0.0;
  if (s.WINTER_PERIOD && !s.BRANCH_FLAG_TIME_LOOP_HEAD(s.BRANCH_INDEX) && !s.SEGMENT_FLAG_TIME_LOOP_HEAD(i)) h = 0.0;
  s.ICETH(i) = h;
  s.ICE_COVERED(i) = h > 0.0;
  s.SEGMENT_WORK_O(i) = s.ICE_COVERED(i) ? 0.0 : 1.0;
  s.ICE_HEAT_TERM_A = 0.0;
  s.ICE_HEAT_TERM_B = 0.0;
}

void ice_cover_of_branch(ModelState& s) {
  const Index jw = s.WATERBODY_INDEX;
  if (s.SURFACE_EXCHANGE_OFF(jw) || !s.ICE_ON(jw)) return;
  ice_freezing_flags(s);
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    s.SEGMENT_INDEX = static_cast<integer>(i);
    if (s.ICE_METHOD_DETAIL(jw))
      detailed_ice_of_segment(s);
    else
      simple_ice_of_segment(s);
  }
}

}  // namespace kv
