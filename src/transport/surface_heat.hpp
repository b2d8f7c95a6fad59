// The surface heat budget: the family of routines that give the sun's position
// and short-wave radiation, the equilibrium temperature, the term-by-term
// surface fluxes and the shade of a segment, and the routines of the heat and
// ice step built on them, which turn those results into the heat source of the
// cells of a branch (TEMPERATURE_SOURCE_SINK, deg C m^3/s) and book it into
// the branch's energy balance (deg C m^3).
//
// Every routine works on the current position of the state, which the caller
// sets first: WATERBODY_INDEX, BRANCH_INDEX, BRANCH_FIRST_SEGMENT (the
// branch's current upstream segment CUS), BRANCH_LAST_SEGMENT (its downstream
// segment), SURFACE_LAYER (KT of the waterbody) and SEGMENT_INDEX. Routines
// that loop over segments leave SEGMENT_INDEX at the last one.
//
// The heat and ice step of one accepted step, per waterbody jw (SURFACE_LAYER
// = KT(jw)):
//   surface_radiation_of_waterbody(s);
//   then per branch jb of jw (BRANCH_FIRST_SEGMENT = CUS(jb),
//   BRANCH_LAST_SEGMENT = BR_DOWNSTREAM_SEGMENT(jb)):
//     surface_heat_of_branch(s, kept);
//     ice_cover_of_branch(s);
//     and then the branch's inflow and outflow heat terms.
// A segment added by the moving surface whose DYNAMIC_SHADE is set gets
// shading(s) with its position set.
#pragma once

#include "state/model_state.hpp"

namespace kv {

class LightAttenuations;

// ---- Sun, radiation and surface fluxes -------------------------------------

// Position of the sun over the current waterbody at model time `day` (Julian
// day): EQUATION_OF_TIME (h), and per waterbody HOUR_ANGLE (rad),
// SUN_DECLINATION (rad, a Fourier series in the day of the year) and
// SUN_ALTITUDE (deg), from WATERBODY_LATITUDE and WATERBODY_LONGITUDE (deg).
void sun_position(ModelState& s, double day);

// The sun's position at `day` and the clear-sky short-wave radiation, reduced
// for cloud cover CLOUD (0 to 10) by (24 - 0.156 C^2) / 24, into SRON (W/m^2)
// of the current waterbody; 0 while the sun is not above the horizon.
void compute_solar_radiation(ModelState& s, const double& day);

// Equilibrium temperature ET (deg C) and surface heat exchange coefficient
// CSHE (m/s, the W/m^2/deg C coefficient over RHO_CP) of the current segment
// (Edinger's method, iterated in deg F and BTU/ft^2/day), from TDEW, TAIR,
// WIND_SPEED and SRON of the current waterbody, WIND_SHELTER and SHADE of the
// segment. Keeps WIND_FUNCTION_UNIT_FACTOR for wind exponents other than 1 or 2.
void equilibrium_temperature(ModelState& s);

// Evaporation, conduction and back radiation (W/m^2) of the current segment at
// surface temperature ts (deg C): EVAPORATION_HEAT, CONDUCTION_HEAT and
// BACK_RADIATION. ts is not changed.
void surface_heat_terms(ModelState& s, const double& ts);

// Atmospheric long-wave radiation, W/m^2, from air temperature tair (deg C) and
// cloud cover (0 to 10): Swinbank's clear-sky form with a cloud factor.
double long_wave_radiation(double tair, double cloud);

// Shade factor SHADE (0 full shade to 1 none) of the current segment from its
// 18 topographic horizon angles and its bank vegetation. When SOLAR_FROM_FILE
// is set it first computes the sun's position for JDAY (SRON is not touched);
// otherwise the caller has called compute_solar_radiation in this step.
void shading(ModelState& s);

// ---- The heat and ice step ------------------------------------------------

// First for each waterbody, unless its surface exchange is off: the sun and
// SRON (unless short-wave radiation is read) and, under the term-by-term
// method, LONG_WAVE_RADIATION.
void surface_radiation_of_waterbody(ModelState& s);

// Each segment of the current branch, unless the waterbody's surface exchange
// is off: the shade of a DYNAMIC_SHADE segment; on open water the surface
// exchange (term by term or by the equilibrium temperature) and the short-wave
// radiation penetrating the column and into the bed; in every segment the heat
// exchanged with the bed. Books HEAT_SURFACE_EXCHANGE and HEAT_SURFACE_TERM_B.
// The radiation's attenuation over each cell is taken from and kept in kept.
void surface_heat_of_branch(ModelState& s, const LightAttenuations& kept);

// The ice of the current branch when the waterbody computes ice and its
// surface exchange is on: the freezing flags, then each segment by the simple
// or the detailed method. Sets ICETH, ICE_COVERED, SEGMENT_WORK_O; books HEAT_ICE.
void ice_cover_of_branch(ModelState& s);

// SEGMENT_FLAG_TIME_LOOP_HEAD of each segment of the current branch (every
// active cell at or below ICE_FORMATION_TEMPERATURE) and
// BRANCH_FLAG_TIME_LOOP_HEAD (every segment's ice at least ICE_MINIMUM_THICKNESS).
void ice_freezing_flags(ModelState& s);

// Simple ice method: thickness (m) after a step of dlt seconds of ice of
// thickness iceth over water at t deg C, with the equilibrium temperature et
// (deg C) and exchange coefficient cshe (m/s) of the surface. The ice grows by
// conduction through the ice and the surface exchange in series and melts by
// the water's heat; never below 0. With cshe = 0 (term-by-term heat exchange)
// the surface resistance is infinite and only the water term acts.
double simple_ice_thickness(double iceth, double et, double cshe, double t, double dlt);

// The current segment under the simple method: ICETH, ICE_COVERED,
// SEGMENT_WORK_O, and under ice the water's heat given to the ice. A covered
// segment of an equilibrium-method waterbody first gets the ET and CSHE of
// this step's meteorology.
void simple_ice_of_segment(ModelState& s);

// Temperature (deg C) of the surface of the current segment's ice, found by
// relaxing the surface balance against conduction through ICETH, starting from
// TAIR; leaves the net surface flux in SURFACE_HEAT_TERM_B (W/m^2).
double ice_surface_temperature(ModelState& s);

// The current segment under the detailed method: new ice on supercooled open
// water, the ice surface temperature, radiation through the ice, melt at the
// surface, growth at the bottom and melt from below, then the new ICETH
// (ice thinner than 0.005 m melts away), ICE_COVERED and SEGMENT_WORK_O.
void detailed_ice_of_segment(ModelState& s);

}  // namespace kv
