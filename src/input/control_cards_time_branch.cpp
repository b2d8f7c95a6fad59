// The file units handed out before the cards, the lists cleared, then the
// time-control, time-step, branch and waterbody cards of the control file.
#include "input/cards.hpp"
#include "input/control_cards.hpp"
#include "input/control_cards_checks.hpp"
#include "io/files.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

#include <string>

namespace kv::input {

namespace {

// Lowest height above the water at which wind may be measured, m.
constexpr double kLowestWindMeasurementHeight = 0.01;

// The last whole day the day counter of the calendar holds.
constexpr double kLastClockDay = 2147483646.0;

// Units of the bathymetry and the two initial-profile files of every
// waterbody, three in a row per waterbody, then the output description file.
void hand_out_units(ModelState& s) {
  s.NEXT_FILE_UNIT = io::FIRST_HANDED_OUT_UNIT;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.BATHYMETRY_FILE_UNIT(jw) = io::hand_out_unit(s.NEXT_FILE_UNIT);
    s.VERTICAL_PROFILE_FILE_UNIT(jw) = io::hand_out_unit(s.NEXT_FILE_UNIT);
    s.LONGITUDINAL_PROFILE_FILE_UNIT(jw) = io::hand_out_unit(s.NEXT_FILE_UNIT);
  }
  s.GRAPH_FILE_UNIT = io::hand_out_unit(s.NEXT_FILE_UNIT);
}

// The inflow entries and the dated lists: entries a card leaves unfilled read 0.
void clear_lists(ModelState& s) {
  s.TRIBUTARY_SEGMENT.fill(0);
  s.INFLOW_ENTRY_BRANCH.fill(0);
  s.INFLOW_ENTRY_TOP_LAYER.fill(0);
  s.KTWB.fill(0);
  s.QTR.fill(0.0);
  s.TTR.fill(0.0);
  s.CTR.fill(0.0);
  s.INFLOW_LAYER_FRACTION.fill(0.0);
  s.SNAPSHOT_DATES.fill(0.0);
  s.TIME_SERIES_DATES.fill(0.0);
  s.PROFILE_DATES.fill(0.0);
  s.SPREADSHEET_DATES.fill(0.0);
  s.CONTOUR_DATES.fill(0.0);
  s.PLOT_DATES.fill(0.0);
  s.SCREEN_OUTPUT_DATES.fill(0.0);
  s.GRID_TEXT_DATES.fill(0.0);
  s.WITHDRAWAL_OUTPUT_DATES.fill(0.0);
  s.RESTART_DATES.fill(0.0);
  s.TRIBUTARY_BOTTOM_ELEVATION.fill(0.0);
  s.TRIBUTARY_TOP_ELEVATION.fill(0.0);
}

void check_branches(const CardReader& cards, const ModelState& s) {
  // Every branch has a boundary segment before and after it, which the grid
  // set-up indexes.
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    cards.require(s.BR_UPSTREAM_SEGMENT(jb), 2, s.SEGMENT_COUNT - 1, 1, "BR_UPSTREAM_SEGMENT", jb);
    cards.require(s.BR_DOWNSTREAM_SEGMENT(jb), s.BR_UPSTREAM_SEGMENT(jb), s.SEGMENT_COUNT - 1, 2,
                  "BR_DOWNSTREAM_SEGMENT", jb);
  }
  // A positive end code is an internal head at a segment of another branch;
  // the set-up searches the branches for it.
  constexpr const char* kNoBranch = "names no segment of any branch (a positive end code is an internal head)";
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
    if (s.UP_HEAD_SEGMENT(jb) > 0)
      cards.require(branch_of_segment(s, s.UP_HEAD_SEGMENT(jb)) != 0, s.UP_HEAD_SEGMENT(jb), 3, "UP_HEAD_SEGMENT",
                    kNoBranch, jb);
    if (s.DN_HEAD_SEGMENT(jb) > 0)
      cards.require(branch_of_segment(s, s.DN_HEAD_SEGMENT(jb)) != 0, s.DN_HEAD_SEGMENT(jb), 4, "DN_HEAD_SEGMENT",
                    kNoBranch, jb);
  }
}

void check_waterbodies(const CardReader& cards, const ModelState& s) {
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const integer first = s.WB_FIRST_BRANCH(jw);
    const integer last = s.WB_LAST_BRANCH(jw);
    cards.require(first, 1, s.BRANCH_COUNT, 4, "WB_FIRST_BRANCH", jw);
    cards.require(last, first, s.BRANCH_COUNT, 5, "WB_LAST_BRANCH", jw);
    // The layer elevations of a waterbody with a sloping branch are walked
    // from its reference branch; a level waterbody does not use it.
    bool sloping = false;
    for (Index jb = first; jb <= last; ++jb) sloping = sloping || s.BRANCH_SLOPE(jb) != 0.0;
    if (sloping) cards.require(s.WATERBODY_GEOMETRY_INDEX(jw), first, last, 6, "WATERBODY_GEOMETRY_INDEX", jw);
  }
}

// The wind is carried from its measurement height to 10 m (wind forcing) and
// to 2 m (evaporation, surface heat exchange) by logarithmic profiles over
// roughness heights of 0.01 m and 0.003 m: at 0.01 m or below the first
// logarithm is 0 or negative.
void check_wind_measurement_height(const CardReader& cards, const ModelState& s) {
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    require_greater(cards, s.WIND_MEASUREMENT_HEIGHT(jw), kLowestWindMeasurementHeight, 9, "WIND_MEASUREMENT_HEIGHT",
                    jw, "the wind is carried from this height up to 10 m over a roughness height of 0.01 m");
}

VerticalViscosity viscosity_formulation(const text8& option) {
  if (option == "    NICK") return VerticalViscosity::Nikuradse;
  if (option == "   PARAB") return VerticalViscosity::Parabolic;
  if (option == "     RNG") return VerticalViscosity::Rng;
  if (option == "     KVN") return VerticalViscosity::Kvn;
  return VerticalViscosity::Default;
}

// The formulation of every waterbody from its option text; the upper limit
// AZMAX, whose logarithm the damping takes; under the two formulations with a
// friction velocity from the bed slope, the square root of every slope of the
// waterbody's branches (the branch card, read earlier, from line
// branch_card_line).
void check_vertical_viscosity(const CardReader& cards, ModelState& s, long branch_card_line) {
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const VerticalViscosity option = viscosity_formulation(s.VERTICAL_VISCOSITY_FORMULATION(jw));
    s.VERTICAL_VISCOSITY_OPTION(jw) = static_cast<integer>(option);
    require_greater(cards, s.VERTICAL_VISCOSITY_COEFFICIENT(jw), 0.0, 3, "VERTICAL_VISCOSITY_COEFFICIENT", jw,
                  "the stratification damping takes the logarithm of the viscosity over it");
    if (option != VerticalViscosity::Parabolic && option != VerticalViscosity::Rng) continue;
    const std::string why = "is negative, but waterbody " + std::to_string(jw) + " uses the vertical viscosity \"" +
                            std::string(s.VERTICAL_VISCOSITY_FORMULATION(jw).view()) + "\" (VERTICAL_VISCOSITY_CARD item " +
                            std::to_string(jw) + ", field 1), whose friction velocity takes the square root of the slope";
    for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb)
      cards.require_earlier("BRANCH_GEOMETRY_CARD", branch_card_line, s.BRANCH_SLOPE(jb) >= 0.0,
                            io::real_text(s.BRANCH_SLOPE(jb)).view(), 8, "BRANCH_SLOPE", why, jb);
  }
}

}  // namespace

void read_time_branch_waterbody_cards(Run& run, CardReader& cards) {
  ModelState& s = run.state;
  hand_out_units(s);
  clear_lists(s);

  cards.read("TIME_CONTROL_CARD", "(//8X,2F8.0,I8)",
             CardTargets().once(&s.START_TIME_DAYS, &s.END_TIME_DAYS, &s.YEAR));
  // The calendar counts whole days in a 4-byte integer: a later end is never
  // reached.
  require_at_most(cards, s.END_TIME_DAYS, kLastClockDay, 2, "END_TIME_DAYS",
                  "the model clock counts its days in a 4-byte integer and would never reach a later end");

  cards.read("TIMESTEP_CONTROL_CARD", "(//8X,I8,8F8.0)", CardTargets().once(&s.DLT_DATE_COUNT, &s.DLT_MIN_ALLOWED));
  // A count of 0 still reads its three (empty) lists and is refused after them.
  const Index dates = s.DLT_DATE_COUNT;
  if (dates != 0) cards.require(s.DLT_DATE_COUNT, 1, s.DATE_LIST_EXTENT, 1, "DLT_DATE_COUNT");
  require_positive(cards, s.DLT_MIN_ALLOWED, 2, "DLT_MIN_ALLOWED");
  cards.read("TIMESTEP_DATE_LIST_CARD", "(//(:8X,9F8.0))", CardTargets().list(dates, s.TIMESTEP_LIST_DATES));
  // The step starts at the maximum of its entry and is the fraction of the
  // stable step: 0 or less would never move the clock on.
  cards.read("MAX_TIMESTEP_LIST_CARD", "(//(:8X,9F8.0))", CardTargets().list(dates, s.TIMESTEP_LIST_MAXIMA));
  // The calendar moves on when the model day reaches the next whole day
  // exactly (by its integer part), so no step may pass over a whole day.
  for (Index i = 1; i <= dates; ++i) {
    require_positive(cards, s.TIMESTEP_LIST_MAXIMA(i), list_field(i), "TIMESTEP_LIST_MAXIMA", i);
    require_at_most(cards, s.TIMESTEP_LIST_MAXIMA(i), SECONDS_PER_DAY, list_field(i), "TIMESTEP_LIST_MAXIMA",
                    "a longer step would pass over a whole day, and the calendar and the winter period would never "
                    "move on again",
                    i);
  }
  cards.read("TIMESTEP_FRACTION_LIST_CARD", "(//(:8X,9F8.0))", CardTargets().list(dates, s.TIMESTEP_LIST_FRACTIONS));
  // A fraction above 1 makes every step longer than the stable one: the step
  // control would reject it and take it again without end.
  for (Index i = 1; i <= dates; ++i) {
    require_positive(cards, s.TIMESTEP_LIST_FRACTIONS(i), list_field(i), "TIMESTEP_LIST_FRACTIONS", i);
    require_at_most(cards, s.TIMESTEP_LIST_FRACTIONS(i), 1.0, list_field(i), "TIMESTEP_LIST_FRACTIONS",
                    "a step longer than the stable one would be rejected and taken again without end", i);
  }
  // Without an entry the first step has neither a length nor a limit.
  cards.require(dates >= 1, dates, 1, "DLT_DATE_COUNT",
                "of TIMESTEP_CONTROL_CARD leaves the time-step lists without an entry; at least 1 is needed");

  cards.read("TIMESTEP_TERM_CARD", "(//(8X,2A8))",
             CardTargets().per_item(s.WATERBODY_COUNT, s.VISCOSITY_LIMIT_SWITCH, s.CELERITY_LIMIT_SWITCH));

  cards.read("BRANCH_GEOMETRY_CARD", "(//(8X,7I8,F8.3))",
             CardTargets().per_item(s.BRANCH_COUNT, s.BR_UPSTREAM_SEGMENT, s.BR_DOWNSTREAM_SEGMENT, s.UP_HEAD_SEGMENT,
                                    s.DN_HEAD_SEGMENT, s.BRANCH_CARD_ITEM5, s.BRANCH_CARD_ITEM6,
                                    s.MIN_LAYERS_FOR_SEGMENT, s.BRANCH_SLOPE));
  const long branch_card_line = cards.first_line();
  check_branches(cards, s);

  cards.read("WATERBODY_LOCATION_CARD", "(//(8X,3F8.0,3I8))",
             CardTargets().per_item(s.WATERBODY_COUNT, s.WATERBODY_LATITUDE, s.WATERBODY_LONGITUDE,
                                    s.WATERBODY_BASE_ELEVATION, s.WB_FIRST_BRANCH, s.WB_LAST_BRANCH,
                                    s.WATERBODY_GEOMETRY_INDEX));
  check_waterbodies(cards, s);

  cards.read("WATERBODY_INITIAL_CARD", "(//(8X,2F8.0,A8))",
             CardTargets().per_item(s.WATERBODY_COUNT, s.INITIAL_TEMPERATURE, s.INITIAL_ICE_THICKNESS, s.WATER_TYPE));

  cards.read("CALCULATION_SWITCH_CARD", "(//(8X,6A8))",
             CardTargets().per_item(s.WATERBODY_COUNT, s.VOLUME_BALANCE_SWITCH, s.ENERGY_BALANCE_SWITCH,
                                    s.MASS_BALANCE_SWITCH, s.BRANCH_INFLOW_BY_DENSITY_SWITCH, s.EVAPORATION_SWITCH,
                                    s.PRECIPITATION_SWITCH));

  cards.read("BOUNDARY_OFF_CARD", "(//(8X,4A8))",
             CardTargets().per_item(s.WATERBODY_COUNT, s.WIND_OFF_SWITCH, s.INFLOW_OFF_SWITCH, s.OUTFLOW_OFF_SWITCH,
                                    s.SURFACE_EXCHANGE_OFF_SWITCH));

  cards.read("BRANCH_INTERPOLATION_CARD", "(//(8X,3A8))",
             CardTargets().per_item(s.BRANCH_COUNT, s.BRANCH_INFLOW_INTERPOLATE_SWITCH,
                                    s.DISTRIBUTED_TRIBUTARY_INTERPOLATE_SWITCH, s.HEAD_BOUNDARY_INTERPOLATE_SWITCH));

  cards.read("SURFACE_HEAT_EXCHANGE_CARD", "(//(8X,5A8,4F8.0))",
             CardTargets().per_item(s.WATERBODY_COUNT, s.TERM_BY_TERM_HEAT_OPTION, s.SOLAR_FROM_FILE_SWITCH,
                                    s.EVAPORATION_FORMULA_SWITCH, s.METEOROLOGY_INTERPOLATE_SWITCH, s.FETCH_SWITCH,
                                    s.EVAPORATION_WIND_COEFF_C, s.EVAPORATION_WIND_COEFF_A,
                                    s.EVAPORATION_WIND_COEFF_B, s.WIND_MEASUREMENT_HEIGHT));
  check_wind_measurement_height(cards, s);

  cards.read("ICE_CARD", "(//(8X,2A8,6F8.0))",
             CardTargets().per_item(s.WATERBODY_COUNT, s.ICE_SWITCH, s.ICE_METHOD_SWITCH, s.ICE_ALBEDO,
                                    s.ICE_WATER_HEAT_EXCHANGE, s.ICE_SURFACE_ABSORBED_FRACTION,
                                    s.ICE_LIGHT_EXTINCTION, s.ICE_MINIMUM_THICKNESS, s.ICE_FORMATION_TEMPERATURE));

  cards.read("TRANSPORT_CARD", "(//(8X,A8,F8.0))",
             CardTargets().per_item(s.WATERBODY_COUNT, s.TRANSPORT_SCHEME, s.VERTICAL_TRANSPORT_IMPLICITNESS));

  cards.read("HYDRAULIC_COEFFICIENT_CARD", "(//(8X,6F8.0,A8))",
             CardTargets().per_item(s.WATERBODY_COUNT, s.HORIZONTAL_VISCOSITY, s.HORIZONTAL_DIFFUSIVITY,
                                    s.BOTTOM_HEAT_EXCHANGE_COEFFICIENT, s.SEDIMENT_TEMPERATURE,
                                    s.INTERFACIAL_FRICTION_FACTOR, s.SEDIMENT_SOLAR_HEAT_FRACTION, s.FRICTION_TYPE));

  cards.read("VERTICAL_VISCOSITY_CARD", "(//(8X,2A8,F8.0))",
             CardTargets().per_item(s.WATERBODY_COUNT, s.VERTICAL_VISCOSITY_FORMULATION,
                                    s.VERTICAL_VISCOSITY_IMPLICIT_SWITCH, s.VERTICAL_VISCOSITY_COEFFICIENT));
  check_vertical_viscosity(cards, s, branch_card_line);
}

}  // namespace kv::input
