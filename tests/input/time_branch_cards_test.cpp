// The file units handed out before the cards, the lists cleared, and the
// time-control, time-step, branch and waterbody cards of the four fixture
// models, with the checks that refuse counts and numbers the run cannot use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/card_groups.hpp"
#include "state/constants.hpp"

namespace {

using kvtest::FieldCase;
using kvtest::GroupRead;
using kvtest::GroupRefusal;

// Reads the first card group from the fixture texts and compares the resulting model state, or the
// refusal, with values written here by hand. The parameterised field test runs a shared table of
// expected fields against each fixture. The other reading tests take a text from head_and_groups,
// often edit it with replace_line, hand it to a GroupRead and inspect its state, its stopped flag
// and its line positions. Refusal cases hold one edit and the report it must cause, and leave the
// comparison to a helper. The edits depend on exact column positions, so spaces inside the quoted
// card lines are part of the test data.
const std::string kOn = "      ON";
// Text fields are compared with their blanks. Both constants are eight characters wide with the
// word at the right edge: five blanks and "OFF" here, six blanks and "ON" above. Option texts in
// the table follow the same width, so "ULTIMATE" has no blanks and "    MANN" has four. A trimmed
// expected value would not match.
const std::string kOff = "     OFF";

// Expected values: the fields as written in the fixtures, read by the card
// rules (F8.3 digits without a point are thousandths).
const std::vector<FieldCase> kFields = {
    // reservoir: ten time-step entries (nine on the first line, one on the second).
    KV_FIELD("reservoir", START_TIME_DAYS, 60.25),
    KV_FIELD("reservoir", END_TIME_DAYS, 245.5),
    KV_FIELD("reservoir", YEAR, 2003L),
    KV_FIELD("reservoir", DLT_DATE_COUNT, 10L),
    KV_FIELD("reservoir", DLT_MIN_ALLOWED, 1.5),
    KV_FIELD("reservoir", TIMESTEP_LIST_DATES(1), 60.25),
    KV_FIELD("reservoir", TIMESTEP_LIST_DATES(9), 140.0),
    KV_FIELD("reservoir", TIMESTEP_LIST_DATES(10), 150.0),
    KV_FIELD("reservoir", TIMESTEP_LIST_MAXIMA(1), 3600.0),
    KV_FIELD("reservoir", TIMESTEP_LIST_MAXIMA(9), 2800.0),
    KV_FIELD("reservoir", TIMESTEP_LIST_MAXIMA(10), 2700.0),
    KV_FIELD("reservoir", TIMESTEP_LIST_FRACTIONS(1), 0.9),
    KV_FIELD("reservoir", TIMESTEP_LIST_FRACTIONS(9), 0.5),
    KV_FIELD("reservoir", TIMESTEP_LIST_FRACTIONS(10), 0.45),
    KV_FIELD("reservoir", VISCOSITY_LIMIT_SWITCH(1), kOn),
    KV_FIELD("reservoir", CELERITY_LIMIT_SWITCH(1), kOff),
    KV_FIELD("reservoir", BR_UPSTREAM_SEGMENT(1), 2L),
    KV_FIELD("reservoir", BR_DOWNSTREAM_SEGMENT(1), 11L),
    KV_FIELD("reservoir", UP_HEAD_SEGMENT(1), 0L),
    KV_FIELD("reservoir", DN_HEAD_SEGMENT(1), 0L),
    KV_FIELD("reservoir", BRANCH_CARD_ITEM5(1), 0L),
    KV_FIELD("reservoir", BRANCH_CARD_ITEM6(1), 0L),
    KV_FIELD("reservoir", MIN_LAYERS_FOR_SEGMENT(1), 3L),
    KV_FIELD("reservoir", BRANCH_SLOPE(1), 0.002),  // written "2"
    KV_FIELD("reservoir", WATERBODY_LATITUDE(1), 45.5),
    KV_FIELD("reservoir", WATERBODY_LONGITUDE(1), -122.75),
    KV_FIELD("reservoir", WATERBODY_BASE_ELEVATION(1), 95.0),
    KV_FIELD("reservoir", WB_FIRST_BRANCH(1), 1L),
    KV_FIELD("reservoir", WB_LAST_BRANCH(1), 1L),
    KV_FIELD("reservoir", WATERBODY_GEOMETRY_INDEX(1), 1L),
    KV_FIELD("reservoir", INITIAL_TEMPERATURE(1), 8.5),
    KV_FIELD("reservoir", INITIAL_ICE_THICKNESS(1), 0.0),
    KV_FIELD("reservoir", WATER_TYPE(1), std::string("   FRESH")),
    KV_FIELD("reservoir", VOLUME_BALANCE_SWITCH(1), kOn),
    KV_FIELD("reservoir", ENERGY_BALANCE_SWITCH(1), kOn),
    KV_FIELD("reservoir", MASS_BALANCE_SWITCH(1), kOff),
    KV_FIELD("reservoir", BRANCH_INFLOW_BY_DENSITY_SWITCH(1), kOff),
    KV_FIELD("reservoir", EVAPORATION_SWITCH(1), kOn),
    KV_FIELD("reservoir", PRECIPITATION_SWITCH(1), kOff),
    KV_FIELD("reservoir", WIND_OFF_SWITCH(1), kOn),
    KV_FIELD("reservoir", INFLOW_OFF_SWITCH(1), kOn),
    KV_FIELD("reservoir", OUTFLOW_OFF_SWITCH(1), kOff),
    KV_FIELD("reservoir", SURFACE_EXCHANGE_OFF_SWITCH(1), kOn),
    KV_FIELD("reservoir", BRANCH_INFLOW_INTERPOLATE_SWITCH(1), kOn),
    KV_FIELD("reservoir", DISTRIBUTED_TRIBUTARY_INTERPOLATE_SWITCH(1), kOff),
    KV_FIELD("reservoir", HEAD_BOUNDARY_INTERPOLATE_SWITCH(1), kOn),
    KV_FIELD("reservoir", TERM_BY_TERM_HEAT_OPTION(1), std::string("    TERM")),
    KV_FIELD("reservoir", SOLAR_FROM_FILE_SWITCH(1), kOff),
    KV_FIELD("reservoir", EVAPORATION_FORMULA_SWITCH(1), kOff),
    KV_FIELD("reservoir", METEOROLOGY_INTERPOLATE_SWITCH(1), kOn),
    KV_FIELD("reservoir", FETCH_SWITCH(1), kOn),
    KV_FIELD("reservoir", EVAPORATION_WIND_COEFF_C(1), 9.2),
    KV_FIELD("reservoir", EVAPORATION_WIND_COEFF_A(1), 0.46),
    KV_FIELD("reservoir", EVAPORATION_WIND_COEFF_B(1), 2.0),
    KV_FIELD("reservoir", WIND_MEASUREMENT_HEIGHT(1), 10.0),
    KV_FIELD("reservoir", ICE_SWITCH(1), kOff),
    KV_FIELD("reservoir", ICE_METHOD_SWITCH(1), std::string("  DETAIL")),
    KV_FIELD("reservoir", ICE_ALBEDO(1), 0.25),
    KV_FIELD("reservoir", ICE_WATER_HEAT_EXCHANGE(1), 10.5),
    KV_FIELD("reservoir", ICE_SURFACE_ABSORBED_FRACTION(1), 0.6),
    KV_FIELD("reservoir", ICE_LIGHT_EXTINCTION(1), 0.07),
    KV_FIELD("reservoir", ICE_MINIMUM_THICKNESS(1), 0.05),
    KV_FIELD("reservoir", ICE_FORMATION_TEMPERATURE(1), 3.0),
    KV_FIELD("reservoir", TRANSPORT_SCHEME(1), std::string("ULTIMATE")),
    KV_FIELD("reservoir", VERTICAL_TRANSPORT_IMPLICITNESS(1), 0.55),
    KV_FIELD("reservoir", HORIZONTAL_VISCOSITY(1), 1.0),
    KV_FIELD("reservoir", HORIZONTAL_DIFFUSIVITY(1), 1.25),
    KV_FIELD("reservoir", BOTTOM_HEAT_EXCHANGE_COEFFICIENT(1), 0.3),
    KV_FIELD("reservoir", SEDIMENT_TEMPERATURE(1), 11.5),
    KV_FIELD("reservoir", INTERFACIAL_FRICTION_FACTOR(1), 0.01),
    KV_FIELD("reservoir", SEDIMENT_SOLAR_HEAT_FRACTION(1), 0.45),
    KV_FIELD("reservoir", FRICTION_TYPE(1), std::string("    MANN")),
    KV_FIELD("reservoir", VERTICAL_VISCOSITY_FORMULATION(1), std::string("    NICK")),
    KV_FIELD("reservoir", VERTICAL_VISCOSITY_IMPLICIT_SWITCH(1), std::string("     IMP")),
    KV_FIELD("reservoir", VERTICAL_VISCOSITY_COEFFICIENT(1), 0.001),

    // nodevices: one time-step entry of three; a level waterbody whose
    // reference branch is left 0; an external head downstream.
    KV_FIELD("nodevices", START_TIME_DAYS, 1.0),
    KV_FIELD("nodevices", END_TIME_DAYS, 32.0),
    KV_FIELD("nodevices", YEAR, 2011L),
    KV_FIELD("nodevices", DLT_DATE_COUNT, 1L),
    KV_FIELD("nodevices", DLT_MIN_ALLOWED, 0.5),
    KV_FIELD("nodevices", TIMESTEP_LIST_DATES(1), 1.0),
    KV_FIELD("nodevices", TIMESTEP_LIST_DATES(2), 0.0),
    KV_FIELD("nodevices", TIMESTEP_LIST_MAXIMA(1), 600.0),
    KV_FIELD("nodevices", TIMESTEP_LIST_MAXIMA(2), 0.0),
    KV_FIELD("nodevices", TIMESTEP_LIST_FRACTIONS(1), 0.95),
    KV_FIELD("nodevices", VISCOSITY_LIMIT_SWITCH(1), kOff),
    KV_FIELD("nodevices", CELERITY_LIMIT_SWITCH(1), kOn),
    KV_FIELD("nodevices", BR_UPSTREAM_SEGMENT(1), 2L),
    KV_FIELD("nodevices", BR_DOWNSTREAM_SEGMENT(1), 7L),
    KV_FIELD("nodevices", DN_HEAD_SEGMENT(1), -1L),
    KV_FIELD("nodevices", MIN_LAYERS_FOR_SEGMENT(1), 1L),
    KV_FIELD("nodevices", BRANCH_SLOPE(1), 0.0),
    KV_FIELD("nodevices", WATERBODY_LATITUDE(1), 38.25),
    KV_FIELD("nodevices", WATERBODY_LONGITUDE(1), -89.5),
    KV_FIELD("nodevices", WATERBODY_BASE_ELEVATION(1), 150.0),
    KV_FIELD("nodevices", WATERBODY_GEOMETRY_INDEX(1), 0L),
    KV_FIELD("nodevices", INITIAL_TEMPERATURE(1), -1.0),
    KV_FIELD("nodevices", INITIAL_ICE_THICKNESS(1), 0.05),
    KV_FIELD("nodevices", WATER_TYPE(1), std::string("    SALT")),
    KV_FIELD("nodevices", VOLUME_BALANCE_SWITCH(1), kOn),
    KV_FIELD("nodevices", ENERGY_BALANCE_SWITCH(1), kOff),
    KV_FIELD("nodevices", MASS_BALANCE_SWITCH(1), kOn),
    KV_FIELD("nodevices", BRANCH_INFLOW_BY_DENSITY_SWITCH(1), kOff),
    KV_FIELD("nodevices", EVAPORATION_SWITCH(1), kOn),
    KV_FIELD("nodevices", PRECIPITATION_SWITCH(1), kOff),
    KV_FIELD("nodevices", WIND_OFF_SWITCH(1), kOn),
    KV_FIELD("nodevices", INFLOW_OFF_SWITCH(1), kOff),
    KV_FIELD("nodevices", OUTFLOW_OFF_SWITCH(1), kOn),
    KV_FIELD("nodevices", BRANCH_INFLOW_INTERPOLATE_SWITCH(1), kOff),
    KV_FIELD("nodevices", DISTRIBUTED_TRIBUTARY_INTERPOLATE_SWITCH(1), kOn),
    KV_FIELD("nodevices", HEAD_BOUNDARY_INTERPOLATE_SWITCH(1), kOff),
    KV_FIELD("nodevices", TERM_BY_TERM_HEAT_OPTION(1), std::string(" EQUILIB")),
    KV_FIELD("nodevices", SOLAR_FROM_FILE_SWITCH(1), kOn),
    KV_FIELD("nodevices", EVAPORATION_FORMULA_SWITCH(1), kOn),
    KV_FIELD("nodevices", METEOROLOGY_INTERPOLATE_SWITCH(1), kOff),
    KV_FIELD("nodevices", FETCH_SWITCH(1), kOff),
    KV_FIELD("nodevices", EVAPORATION_WIND_COEFF_C(1), 8.1),
    KV_FIELD("nodevices", WIND_MEASUREMENT_HEIGHT(1), 2.0),
    KV_FIELD("nodevices", ICE_SWITCH(1), kOn),
    KV_FIELD("nodevices", ICE_METHOD_SWITCH(1), std::string("  SIMPLE")),
    KV_FIELD("nodevices", ICE_FORMATION_TEMPERATURE(1), 4.0),
    KV_FIELD("nodevices", TRANSPORT_SCHEME(1), std::string("  UPWIND")),
    KV_FIELD("nodevices", VERTICAL_TRANSPORT_IMPLICITNESS(1), 0.6),
    KV_FIELD("nodevices", INTERFACIAL_FRICTION_FACTOR(1), 0.015),
    KV_FIELD("nodevices", FRICTION_TYPE(1), std::string("   CHEZY")),
    KV_FIELD("nodevices", VERTICAL_VISCOSITY_FORMULATION(1), std::string("   PARAB")),
    KV_FIELD("nodevices", VERTICAL_VISCOSITY_IMPLICIT_SWITCH(1), std::string("     EXP")),
    KV_FIELD("nodevices", VERTICAL_VISCOSITY_COEFFICIENT(1), 0.4),

    // devices: twelve time-step entries (nine, then three); two branches,
    // the first slope written with its point, the second as digits.
    KV_FIELD("devices", START_TIME_DAYS, 120.5),
    KV_FIELD("devices", END_TIME_DAYS, 180.75),
    KV_FIELD("devices", YEAR, 2015L),
    KV_FIELD("devices", DLT_DATE_COUNT, 12L),
    KV_FIELD("devices", DLT_MIN_ALLOWED, 2.0),
    KV_FIELD("devices", TIMESTEP_LIST_DATES(1), 120.5),
    KV_FIELD("devices", TIMESTEP_LIST_DATES(9), 128.0),
    KV_FIELD("devices", TIMESTEP_LIST_DATES(10), 129.0),
    KV_FIELD("devices", TIMESTEP_LIST_DATES(12), 131.0),
    KV_FIELD("devices", TIMESTEP_LIST_MAXIMA(10), 1000.0),
    KV_FIELD("devices", TIMESTEP_LIST_MAXIMA(12), 1200.0),
    KV_FIELD("devices", TIMESTEP_LIST_FRACTIONS(1), 0.91),
    KV_FIELD("devices", TIMESTEP_LIST_FRACTIONS(10), 0.82),
    KV_FIELD("devices", TIMESTEP_LIST_FRACTIONS(12), 0.8),
    KV_FIELD("devices", BR_UPSTREAM_SEGMENT(1), 2L),
    KV_FIELD("devices", BR_DOWNSTREAM_SEGMENT(1), 9L),
    KV_FIELD("devices", MIN_LAYERS_FOR_SEGMENT(1), 2L),
    KV_FIELD("devices", BRANCH_SLOPE(1), 0.0015),  // written "0.0015"
    KV_FIELD("devices", BR_UPSTREAM_SEGMENT(2), 12L),
    KV_FIELD("devices", BR_DOWNSTREAM_SEGMENT(2), 19L),
    KV_FIELD("devices", UP_HEAD_SEGMENT(2), 0L),
    KV_FIELD("devices", DN_HEAD_SEGMENT(2), 7L),
    KV_FIELD("devices", MIN_LAYERS_FOR_SEGMENT(2), 4L),
    KV_FIELD("devices", BRANCH_SLOPE(2), 0.005),  // written "5"
    KV_FIELD("devices", WATERBODY_LATITUDE(1), 52.1),
    KV_FIELD("devices", WATERBODY_LONGITUDE(1), 13.4),
    KV_FIELD("devices", WATERBODY_BASE_ELEVATION(1), 40.0),
    KV_FIELD("devices", WB_FIRST_BRANCH(1), 1L),
    KV_FIELD("devices", WB_LAST_BRANCH(1), 2L),
    KV_FIELD("devices", WATERBODY_GEOMETRY_INDEX(1), 1L),
    KV_FIELD("devices", INITIAL_TEMPERATURE(1), 12.25),
    KV_FIELD("devices", INITIAL_ICE_THICKNESS(1), 0.1),
    KV_FIELD("devices", VOLUME_BALANCE_SWITCH(1), kOn),
    KV_FIELD("devices", MASS_BALANCE_SWITCH(1), kOn),
    KV_FIELD("devices", BRANCH_INFLOW_BY_DENSITY_SWITCH(1), kOn),
    KV_FIELD("devices", EVAPORATION_SWITCH(1), kOff),
    KV_FIELD("devices", WIND_OFF_SWITCH(1), kOff),
    KV_FIELD("devices", INFLOW_OFF_SWITCH(1), kOn),
    KV_FIELD("devices", BRANCH_INFLOW_INTERPOLATE_SWITCH(1), kOn),
    KV_FIELD("devices", DISTRIBUTED_TRIBUTARY_INTERPOLATE_SWITCH(1), kOn),
    KV_FIELD("devices", HEAD_BOUNDARY_INTERPOLATE_SWITCH(1), kOff),
    KV_FIELD("devices", BRANCH_INFLOW_INTERPOLATE_SWITCH(2), kOff),
    KV_FIELD("devices", DISTRIBUTED_TRIBUTARY_INTERPOLATE_SWITCH(2), kOff),
    KV_FIELD("devices", HEAD_BOUNDARY_INTERPOLATE_SWITCH(2), kOn),
    KV_FIELD("devices", SOLAR_FROM_FILE_SWITCH(1), kOn),
    KV_FIELD("devices", EVAPORATION_FORMULA_SWITCH(1), kOff),
    KV_FIELD("devices", METEOROLOGY_INTERPOLATE_SWITCH(1), kOn),
    KV_FIELD("devices", FETCH_SWITCH(1), kOff),
    KV_FIELD("devices", EVAPORATION_WIND_COEFF_A(1), 0.47),
    KV_FIELD("devices", EVAPORATION_WIND_COEFF_B(1), 2.1),
    KV_FIELD("devices", WIND_MEASUREMENT_HEIGHT(1), 6.5),
    KV_FIELD("devices", ICE_ALBEDO(1), 0.2),
    KV_FIELD("devices", ICE_LIGHT_EXTINCTION(1), 0.09),
    KV_FIELD("devices", ICE_MINIMUM_THICKNESS(1), 0.03),
    KV_FIELD("devices", TRANSPORT_SCHEME(1), std::string("QUICKEST")),
    KV_FIELD("devices", HORIZONTAL_DIFFUSIVITY(1), 1.75),
    KV_FIELD("devices", SEDIMENT_SOLAR_HEAT_FRACTION(1), 0.55),
    KV_FIELD("devices", VERTICAL_VISCOSITY_FORMULATION(1), std::string("     RNG")),
    KV_FIELD("devices", VERTICAL_VISCOSITY_COEFFICIENT(1), 0.35),

    // twowaterbodies: per-waterbody cards take one line per waterbody, the
    // branch cards one per branch; entries beyond the count stay 0.
    KV_FIELD("twowaterbodies", DLT_DATE_COUNT, 3L),
    KV_FIELD("twowaterbodies", TIMESTEP_LIST_DATES(3), 220.0),
    KV_FIELD("twowaterbodies", TIMESTEP_LIST_DATES(4), 0.0),
    KV_FIELD("twowaterbodies", TIMESTEP_LIST_DATES(5), 0.0),
    KV_FIELD("twowaterbodies", TIMESTEP_LIST_MAXIMA(3), 1500.0),
    KV_FIELD("twowaterbodies", TIMESTEP_LIST_FRACTIONS(3), 0.6),
    KV_FIELD("twowaterbodies", VISCOSITY_LIMIT_SWITCH(1), kOff),
    KV_FIELD("twowaterbodies", CELERITY_LIMIT_SWITCH(2), kOn),
    KV_FIELD("twowaterbodies", BRANCH_SLOPE(1), 0.001),  // written "1"
    KV_FIELD("twowaterbodies", BRANCH_SLOPE(2), 0.003),  // written "0.003"
    KV_FIELD("twowaterbodies", BRANCH_SLOPE(3), 0.0),
    KV_FIELD("twowaterbodies", BR_UPSTREAM_SEGMENT(3), 18L),
    KV_FIELD("twowaterbodies", BR_DOWNSTREAM_SEGMENT(3), 23L),
    KV_FIELD("twowaterbodies", DN_HEAD_SEGMENT(2), 5L),
    KV_FIELD("twowaterbodies", UP_HEAD_SEGMENT(3), -9L),
    KV_FIELD("twowaterbodies", MIN_LAYERS_FOR_SEGMENT(3), 4L),
    KV_FIELD("twowaterbodies", WATERBODY_LATITUDE(2), 40.25),
    KV_FIELD("twowaterbodies", WATERBODY_LONGITUDE(2), -105.0),
    KV_FIELD("twowaterbodies", WATERBODY_BASE_ELEVATION(2), 75.0),
    KV_FIELD("twowaterbodies", WB_FIRST_BRANCH(1), 1L),
    KV_FIELD("twowaterbodies", WB_LAST_BRANCH(1), 2L),
    KV_FIELD("twowaterbodies", WB_FIRST_BRANCH(2), 3L),
    KV_FIELD("twowaterbodies", WB_LAST_BRANCH(2), 3L),
    KV_FIELD("twowaterbodies", WATERBODY_GEOMETRY_INDEX(2), 3L),
    KV_FIELD("twowaterbodies", INITIAL_TEMPERATURE(1), -2.0),
    KV_FIELD("twowaterbodies", INITIAL_TEMPERATURE(2), 6.5),
    KV_FIELD("twowaterbodies", INITIAL_ICE_THICKNESS(2), 0.15),
    KV_FIELD("twowaterbodies", WATER_TYPE(2), std::string("    SALT")),
    KV_FIELD("twowaterbodies", VOLUME_BALANCE_SWITCH(2), kOff),
    KV_FIELD("twowaterbodies", ENERGY_BALANCE_SWITCH(2), kOn),
    KV_FIELD("twowaterbodies", PRECIPITATION_SWITCH(1), kOn),
    KV_FIELD("twowaterbodies", PRECIPITATION_SWITCH(2), kOff),
    KV_FIELD("twowaterbodies", SURFACE_EXCHANGE_OFF_SWITCH(1), kOff),
    KV_FIELD("twowaterbodies", WIND_OFF_SWITCH(2), kOff),
    KV_FIELD("twowaterbodies", INFLOW_OFF_SWITCH(2), kOff),
    KV_FIELD("twowaterbodies", OUTFLOW_OFF_SWITCH(2), kOn),
    KV_FIELD("twowaterbodies", DISTRIBUTED_TRIBUTARY_INTERPOLATE_SWITCH(2), kOn),
    KV_FIELD("twowaterbodies", HEAD_BOUNDARY_INTERPOLATE_SWITCH(1), kOff),
    KV_FIELD("twowaterbodies", BRANCH_INFLOW_INTERPOLATE_SWITCH(3), kOn),
    KV_FIELD("twowaterbodies", TERM_BY_TERM_HEAT_OPTION(2), std::string(" EQUILIB")),
    KV_FIELD("twowaterbodies", EVAPORATION_FORMULA_SWITCH(1), kOn),
    KV_FIELD("twowaterbodies", EVAPORATION_WIND_COEFF_C(2), 9.4),
    KV_FIELD("twowaterbodies", WIND_MEASUREMENT_HEIGHT(2), 8.5),
    KV_FIELD("twowaterbodies", ICE_SWITCH(2), kOn),
    KV_FIELD("twowaterbodies", ICE_WATER_HEAT_EXCHANGE(2), 10.2),
    KV_FIELD("twowaterbodies", ICE_SURFACE_ABSORBED_FRACTION(1), 0.61),
    KV_FIELD("twowaterbodies", ICE_FORMATION_TEMPERATURE(2), 3.2),
    KV_FIELD("twowaterbodies", TRANSPORT_SCHEME(2), std::string("  UPWIND")),
    KV_FIELD("twowaterbodies", VERTICAL_TRANSPORT_IMPLICITNESS(2), 0.65),
    KV_FIELD("twowaterbodies", HORIZONTAL_VISCOSITY(2), 1.3),
    KV_FIELD("twowaterbodies", BOTTOM_HEAT_EXCHANGE_COEFFICIENT(2), 0.32),
    KV_FIELD("twowaterbodies", SEDIMENT_TEMPERATURE(1), 11.1),
    KV_FIELD("twowaterbodies", FRICTION_TYPE(1), std::string("   CHEZY")),
    KV_FIELD("twowaterbodies", FRICTION_TYPE(2), std::string("    MANN")),
    KV_FIELD("twowaterbodies", VERTICAL_VISCOSITY_FORMULATION(1), std::string("     KVN")),
    KV_FIELD("twowaterbodies", VERTICAL_VISCOSITY_FORMULATION(2), std::string("      W2")),
    KV_FIELD("twowaterbodies", VERTICAL_VISCOSITY_IMPLICIT_SWITCH(2), std::string("     IMP")),
    KV_FIELD("twowaterbodies", VERTICAL_VISCOSITY_COEFFICIENT(2), 0.3),
    // The formulation each option text chooses; a text of none of the four
    // names (here "      W2") the default.
    KV_FIELD("reservoir", VERTICAL_VISCOSITY_OPTION(1), static_cast<long>(kv::VerticalViscosity::Nikuradse)),
    KV_FIELD("nodevices", VERTICAL_VISCOSITY_OPTION(1), static_cast<long>(kv::VerticalViscosity::Parabolic)),
    KV_FIELD("devices", VERTICAL_VISCOSITY_OPTION(1), static_cast<long>(kv::VerticalViscosity::Rng)),
    KV_FIELD("twowaterbodies", VERTICAL_VISCOSITY_OPTION(1), static_cast<long>(kv::VerticalViscosity::Kvn)),
    KV_FIELD("twowaterbodies", VERTICAL_VISCOSITY_OPTION(2), static_cast<long>(kv::VerticalViscosity::Default)),
};

// The parameter is a fixture name. The plain TEST cases below use the same suite name without
// using this class: GoogleTest registers the parameterised ones under the instantiation prefix, as
// "Fixtures/TimeBranchCards", so the two kinds form separate suites. Their test names must still
// differ, because both macros build a class name from the suite name and the test name.
class TimeBranchCards : public ::testing::TestWithParam<std::string> {};

// The whole table goes in together with the fixture name, because the rows of all four models
// stand in one list and contradict each other when mixed: YEAR is 2003 for reservoir and 2011 for
// nodevices. Indices count from 1. Long lists are probed where a line ends: of the ten reservoir
// dates, entry 9 (140.0) closes the first line and entry 10 (150.0) opens the second. Entries just
// past a count are probed too, such as date 4 of twowaterbodies, which has three and must read
// 0.0.
TEST_P(TimeBranchCards, EveryCardReadsItsFieldsAndOnlyItsLines) {
  kvtest::expect_groups_read(GetParam(), 1, kFields);
}

// The lambda uses the fixture name as the test name suffix, so a failure shows the model instead
// of a running number. GoogleTest accepts letters, digits and underscores there and requires the
// names to be unique. Table rows for a further model need its name added to this list, otherwise
// no instance is run for them.
INSTANTIATE_TEST_SUITE_P(Fixtures, TimeBranchCards,
                         ::testing::Values("reservoir", "nodevices", "devices", "twowaterbodies"),
                         [](const auto& p) { return p.param; });

// One row of expected unit numbers for one waterbody of one model.
struct Units {
  // Compared through std::string in the loop, since comparing two character pointers would compare
  // addresses instead of text.
  const char* model;
  // Counts from 1, as the state arrays are indexed.
  int waterbody;
  // Three consecutive numbers in the order in which they are handed out within a waterbody.
  int bathymetry, vertical, longitudinal;
};

// The numbers follow 40 + 3 * (waterbody - 1), plus 0, 1 or 2 for the bathymetry, vertical and
// longitudinal files. Waterbody 2 therefore starts at 40 + 3 = 43 and ends at 45. The graph file
// takes the number after the last waterbody, and NEXT_FILE_UNIT is left pointing at the first
// number still free.
TEST(TimeBranchCards, FileUnitsAreHandedOutThreePerWaterbodyThenTheGraphFile) {
  // The model with two waterbodies is needed to pin down the order. Numbering by kind of file
  // would also give 40, 41, 42 for a single waterbody, but with two it would give the first
  // waterbody 40, 42 and 44 instead of 40, 41 and 42.
  const Units table[] = {{"reservoir", 1, 40, 41, 42}, {"twowaterbodies", 1, 40, 41, 42},
                         {"twowaterbodies", 2, 43, 44, 45}};
  // Each model is read once and both readings stay alive through the loop and the checks after it,
  // since the loop refers to their states by reference instead of copying them.
  GroupRead one(kvtest::head_and_groups("reservoir", 1), 1);
  GroupRead two(kvtest::head_and_groups("twowaterbodies", 1), 1);
  for (const Units& u : table) {
    // Any name other than "reservoir" selects the twowaterbodies state, so a row for a third model
    // needs its own reading and its own case here.
    const kv::ModelState& s = std::string(u.model) == "reservoir" ? one.state() : two.state();
    // Adds the model and the waterbody to each failure message; the expectations below are the
    // same source lines for every row and could not be told apart otherwise.
    SCOPED_TRACE(std::string(u.model) + " waterbody " + std::to_string(u.waterbody));
    EXPECT_EQ(s.BATHYMETRY_FILE_UNIT(u.waterbody), u.bathymetry);
    EXPECT_EQ(s.VERTICAL_PROFILE_FILE_UNIT(u.waterbody), u.vertical);
    EXPECT_EQ(s.LONGITUDINAL_PROFILE_FILE_UNIT(u.waterbody), u.longitudinal);
  }
  // With one waterbody the three units end at 42, so the graph file gets 40 + 3 * 1 = 43 and the
  // next free number is 44.
  EXPECT_EQ(one.state().GRAPH_FILE_UNIT, 43);
  EXPECT_EQ(one.state().NEXT_FILE_UNIT, 44);
  // With two waterbodies the units end at 45, which moves both numbers up by three, to 46 and 47.
  EXPECT_EQ(two.state().GRAPH_FILE_UNIT, 46);
  EXPECT_EQ(two.state().NEXT_FILE_UNIT, 47);
}

// Fills the arrays with non-zero values, reads the group and expects zeros. Checking a fresh state
// alone would prove little, because arrays that start out as zero would pass even if the reader
// never cleared them.
TEST(TimeBranchCards, InflowEntriesAndDateListsAreClearedBeforeTheCards) {
  // The 0 holds back the card group, so that the arrays can be filled first; read_groups(1) below
  // then does the reading. With 1 here the clearing would already be over before the fill values
  // were written.
  GroupRead read(kvtest::head_and_groups("devices", 1), 0);
  // A reference to the state inside the reading: the fill values must land in the very object that
  // read_groups works on, and a copy would leave it untouched.
  kv::ModelState& s = read.state();
  // Values left from anything before: every one of them must read 0 afterwards.
  for (auto* a : {&s.TRIBUTARY_SEGMENT, &s.INFLOW_ENTRY_BRANCH, &s.INFLOW_ENTRY_TOP_LAYER, &s.KTWB}) a->fill(7);
  // The arrays are spread over three loops because a braced list of pointers compiles only if all
  // its elements have one type. An array added to the test goes into the loop of its own type and
  // also needs its own expectation below, or its fill value is never looked at.
  for (auto* a : {&s.QTR, &s.TTR, &s.TIME_SERIES_DATES, &s.WITHDRAWAL_OUTPUT_DATES, &s.RESTART_DATES,
                  &s.TRIBUTARY_BOTTOM_ELEVATION, &s.TRIBUTARY_TOP_ELEVATION})
    a->fill(7.5);
  // Same fill value as the loop above, for arrays of another type. Together the three loops cover
  // 4 + 7 + 9 = 20 arrays, and each of them has one all_zero check further down.
  for (auto* a : {&s.CTR, &s.INFLOW_LAYER_FRACTION, &s.SNAPSHOT_DATES, &s.PROFILE_DATES, &s.SPREADSHEET_DATES,
                  &s.CONTOUR_DATES, &s.PLOT_DATES, &s.SCREEN_OUTPUT_DATES, &s.GRID_TEXT_DATES})
    a->fill(7.5);
  // This is the step under test. It must come after the fills and before the checks.
  read.read_groups(1);
  // Ends the test if the reading was refused, since the contents of the arrays would then say
  // nothing about a completed group.
  ASSERT_FALSE(read.stopped);
  // Generic, so that one lambda serves the integer and the floating-point arrays. It leaves at the
  // first element that differs from 0; a NaN counts as different too. An array without elements
  // yields true, so the result has meaning only for arrays that hold something.
  auto all_zero = [](const auto& a) {
    for (const auto& v : a)
      if (v != 0) return false;
    return true;
  };
  // One expectation per array instead of a loop, so that a failure prints the name of the array
  // that kept its value and the remaining arrays are still checked.
  EXPECT_TRUE(all_zero(s.TRIBUTARY_SEGMENT));
  EXPECT_TRUE(all_zero(s.INFLOW_ENTRY_BRANCH));
  EXPECT_TRUE(all_zero(s.INFLOW_ENTRY_TOP_LAYER));
  EXPECT_TRUE(all_zero(s.KTWB));
  EXPECT_TRUE(all_zero(s.QTR));
  EXPECT_TRUE(all_zero(s.TTR));
  EXPECT_TRUE(all_zero(s.CTR));
  EXPECT_TRUE(all_zero(s.INFLOW_LAYER_FRACTION));
  EXPECT_TRUE(all_zero(s.SNAPSHOT_DATES));
  EXPECT_TRUE(all_zero(s.TIME_SERIES_DATES));
  EXPECT_TRUE(all_zero(s.PROFILE_DATES));
  EXPECT_TRUE(all_zero(s.SPREADSHEET_DATES));
  EXPECT_TRUE(all_zero(s.CONTOUR_DATES));
  EXPECT_TRUE(all_zero(s.PLOT_DATES));
  EXPECT_TRUE(all_zero(s.SCREEN_OUTPUT_DATES));
  EXPECT_TRUE(all_zero(s.GRID_TEXT_DATES));
  EXPECT_TRUE(all_zero(s.WITHDRAWAL_OUTPUT_DATES));
  EXPECT_TRUE(all_zero(s.RESTART_DATES));
  EXPECT_TRUE(all_zero(s.TRIBUTARY_BOTTOM_ELEVATION));
  EXPECT_TRUE(all_zero(s.TRIBUTARY_TOP_ELEVATION));
  // The size matters next to all_zero, which would also accept an empty array. Of the six entries
  // four belong to the devices, which leaves two for the tributaries.
  EXPECT_EQ(s.TRIBUTARY_SEGMENT.size(), 6);  // the tributaries and the four devices
}

// One line of the reservoir fixture written another way, and what it reads.
struct EditedField {
  // Shown as the trace text when the row fails.
  const char* name;
  // Must match the fixture text including every blank, because it is what replace_line looks for.
  const char* from;
  // Takes the place of the text above; the rest of the fixture is left as it is, so a changed
  // result can be traced to this one edit.
  const char* to;
  // The single value to check after the edit. It is built with the same macro as the rows of the
  // big table.
  FieldCase field;
};

// Fields are found by column and not by the blanks between them. Columns 1 to 8 hold the label and
// each field takes the next eight, so in "WB 1          ON     OFF" the first switch ends in
// column 16 and the second in column 24.
TEST(TimeBranchCards, FieldsReadAsTheyStandInTheirColumns) {
  // The rows vary one field at a time. A slope of "1250" has no point and reads as 1250 / 1000 =
  // 1.25, while "0.002" keeps its own point. "WB 1    ON" puts the word in columns 9 and 10, so it
  // comes back with six blanks behind it and is not shifted. The line cut off after column 16
  // leaves nothing for columns 17 to 24, which read as eight blanks. In the same way a missing
  // number, such as the year, reads as 0.
  const EditedField table[] = {
      {"slope with its point", "BR1            2      11       0       0       0       0       3       2",
       "BR1            2      11       0       0       0       0       3   0.002",
       KV_FIELD("reservoir", BRANCH_SLOPE(1), 0.002)},
      {"slope digits fill the field", "BR1            2      11       0       0       0       0       3       2",
       "BR1            2      11       0       0       0       0       3    1250",
       KV_FIELD("reservoir", BRANCH_SLOPE(1), 1.25)},
      {"switch on the left stays as written", "WB 1          ON     OFF", "WB 1    ON          OFF",
       KV_FIELD("reservoir", VISCOSITY_LIMIT_SWITCH(1), std::string("ON      "))},
      {"lower case stays as written", "WB 1          ON     OFF", "WB 1          on     OFF",
       KV_FIELD("reservoir", VISCOSITY_LIMIT_SWITCH(1), std::string("      on"))},
      {"short line reads blanks", "WB 1          ON     OFF", "WB 1          ON",
       KV_FIELD("reservoir", CELERITY_LIMIT_SWITCH(1), std::string("        "))},
      {"blank year reads 0", "           60.25   245.5    2003", "           60.25   245.5",
       KV_FIELD("reservoir", YEAR, 0L)},
      {"minus one selects the profile file", "WB 1         8.5     0.0   FRESH", "WB 1        -1.5     0.0   FRESH",
       KV_FIELD("reservoir", INITIAL_TEMPERATURE(1), -1.5)},
      {"wind measured just above 0.01 m", "WB 1        TERM     OFF     OFF      ON      ON     9.2    0.46     2.0    10.0",
       "WB 1        TERM     OFF     OFF      ON      ON     9.2    0.46     2.0  0.0101",
       KV_FIELD("reservoir", WIND_MEASUREMENT_HEIGHT(1), 0.0101)},
  };
  // Kept unchanged: each row edits its own copy, so the edits do not add up, and the line count at
  // the end of the loop is taken from this text.
  const std::string base = kvtest::head_and_groups("reservoir", 1);
  for (const EditedField& e : table) {
    SCOPED_TRACE(e.name);
    // A new reading for each row, so no value from an earlier row can stand in for one that was
    // not read.
    GroupRead read(kvtest::replace_line(base, e.from, e.to), 1);
    // A refusal ends the whole test here, including the rows that have not run yet.
    ASSERT_FALSE(read.stopped);
    // The general helper takes a list, so the one expected field is wrapped in braces.
    kvtest::expect_fields(read.state(), "reservoir", {e.field});
    // A shortened or altered line must still count as one line. If the reader went on to the
    // following line to fill the blank fields, the position after the last group would no longer
    // equal the number of lines in the unedited text.
    EXPECT_EQ(read.lines_after.back(), kvtest::line_count(base));
  }
}

// A count of 0 reads its three lists (each one empty data line) and is then
// refused: the run could take no step.
TEST(TimeBranchCards, NoTimeStepEntryTakesOneEmptyLinePerListAndIsRefused) {
  // Four edits are applied one after the other to the same text: the count first, then the data of
  // each of the three lists.
  std::string text = kvtest::head_and_groups("reservoir", 1);
  // Turns the count from 10 into 0. Both numbers end in the same column, so the minimum step of
  // 1.5 behind it keeps its place.
  text = kvtest::replace_line(text, "              10     1.5", "               0     1.5");
  // Ten entries take two lines, since a line has room for nine: 8 label columns + 9 * 8 = 80.
  // Replacing both lines and the break between them by nothing leaves the line break that follows,
  // and so exactly one empty line.
  text = kvtest::replace_line(text, "           60.25    70.0    80.0    90.0   100.0   110.0   120.0   130.0   140.0\n"
                                    "           150.0",
                              "");
  // The maxima get the same treatment; two data lines left here would be taken for the lines of a
  // later card.
  text = kvtest::replace_line(text, "          3600.0  3500.0  3400.0  3300.0  3200.0  3100.0  3000.0  2900.0  2800.0\n"
                                    "          2700.0",
                              "");
  // The fractions are the last of the three lists, and their single empty line is the last one
  // read before the refusal.
  text = kvtest::replace_line(text, "             0.9    0.85     0.8    0.75     0.7    0.65     0.6    0.55     0.5\n"
                                    "            0.45",
                              "");
  // Taken after the edits, because they shorten the text and would shift a line number found
  // earlier. The card starts one line before its title, hence the - 1: the title stands at
  // fraction_card + 1 and the data line at fraction_card + 2.
  const long fraction_card = kvtest::line_starting(text, "DLT FRN") - 1;
  {
    // The inner scope ends this reading before the same text is given to expect_refused. This
    // first pass is there for the stopping position, the second for the report.
    GroupRead read(text, 1);
    EXPECT_TRUE(read.stopped);
    // Stopped right after the fraction card's one data line.
    EXPECT_EQ(read.control_line(), fraction_card + 2);
  }
  // The report names the fraction card, where reading stopped, but blames DLT_DATE_COUNT, item 1
  // of the earlier control card. Entry 0 says that no list entry is at fault. A count of 11 or -1
  // is handled differently: the table of refusals below expects those at the control card itself.
  kvtest::expect_refused("nodates", text,
                         kvtest::record("TIMESTEP_FRACTION_LIST_CARD", 0, fraction_card, 1, "DLT_DATE_COUNT",
                                        "0 of TIMESTEP_CONTROL_CARD leaves the time-step lists without an entry; "
                                        "at least 1 is needed"));
}


// The longest step is a day and the whole stable step; the end may be as late
// as the clock holds.
TEST(TimeBranchCards, TheLimitsThemselvesAreAccepted) {
  // Three values are moved up to their bounds in one text, so a single reading shows that all of
  // them pass. The partners just beyond are in the refusal table: an end of 1.0E+30, a step of
  // 86400.5 and a fraction of 1.9.
  std::string text = kvtest::head_and_groups("reservoir", 1);
  // The new end fills all eight of its columns and touches the 60.25 before it, so the two numbers
  // are parted by column alone. Its value of 2147000000 lies 483646 below the bound of 2147483646
  // given in the refusal message.
  text = kvtest::replace_line(text, "           60.25   245.5    2003", "           60.252.147E+9    2003");
  // 86400 seconds are 24 * 3600, one full day. The bound itself is allowed, so the check must
  // refuse values above it and not those equal to it.
  text = kvtest::replace_line(text,
                              "          3600.0  3500.0  3400.0  3300.0  3200.0  3100.0  3000.0  2900.0  2800.0",
                              "         86400.0  3500.0  3400.0  3300.0  3200.0  3100.0  3000.0  2900.0  2800.0");
  // A fraction of 1.0 uses the stable step in full and is the largest value allowed.
  text = kvtest::replace_line(text, "             0.9    0.85     0.8    0.75     0.7    0.65     0.6    0.55     0.5",
                              "             1.0    0.85     0.8    0.75     0.7    0.65     0.6    0.55     0.5");
  GroupRead read(text, 1);
  // Stops here on a refusal, since the values below would then not come from a complete reading.
  ASSERT_FALSE(read.stopped);
  // The values are compared as well as accepted, which would show a reader that quietly lowered
  // them instead of taking them as written.
  EXPECT_DOUBLE_EQ(read.state().END_TIME_DAYS, 2147000000.0);
  EXPECT_DOUBLE_EQ(read.state().TIMESTEP_LIST_MAXIMA(1), 86400.0);
  EXPECT_DOUBLE_EQ(read.state().TIMESTEP_LIST_FRACTIONS(1), 1.0);
}

// Needs a class of its own because its parameter is a whole refusal case, whereas TimeBranchCards
// is parameterised by a fixture name.
class TimeBranchRefusals : public ::testing::TestWithParam<GroupRefusal> {};

// The case carries everything the helper is given, so a further refusal is one more row in the
// list below and needs no new test code.
TEST_P(TimeBranchRefusals, StopThroughTheErrorFileAndWriteNothingElse) {
  kvtest::expect_group_refusal(GetParam());
}

// A row gives the tag, the model, the line and its replacement, then the expected report: card,
// title, entry, item, field and message. The entry counts through the list or the cards and the
// item within the line: the second fraction on the second line is entry 9 + 2 = 11, item 2. Some
// bounds depend on other fields: with branch 2 starting at 12, an end of 11 is refused against 12
// to 19. Segment 10 is no valid head there, as the branches span 2 to 9 and 12 to 19. Tags become
// test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Checks, TimeBranchRefusals,
    ::testing::Values(
        // Found by the mutation test: a run to day 1e300 never ended.
        GroupRefusal{"endbeyondtheclock", "reservoir", "           60.25   245.5    2003",
                "           60.25 1.0E+30    2003", "TIME_CONTROL_CARD", "TIME CON", 0, 2, "END_TIME_DAYS",
                "1e+30 must not exceed 2147483646: the model clock counts its days in a 4-byte integer and would "
                "never reach a later end"},
        GroupRefusal{"datecountabovelists", "reservoir", "              10     1.5", "              11     1.5",
                "TIMESTEP_CONTROL_CARD", "DLT CON", 0, 1, "DLT_DATE_COUNT", "11 must lie between 1 and 10"},
        GroupRefusal{"negativedatecount", "nodevices", "               1     0.5", "              -1     0.5",
                "TIMESTEP_CONTROL_CARD", "DLT CON", 0, 1, "DLT_DATE_COUNT", "-1 must lie between 1 and 3"},
        GroupRefusal{"zerominimumstep", "reservoir", "              10     1.5", "              10     0.0",
                "TIMESTEP_CONTROL_CARD", "DLT CON", 0, 2, "DLT_MIN_ALLOWED", "0 must be greater than 0"},
        GroupRefusal{"negativeminimumstep", "reservoir", "              10     1.5", "              10    -0.5",
                "TIMESTEP_CONTROL_CARD", "DLT CON", 0, 2, "DLT_MIN_ALLOWED", "-0.5 must be greater than 0"},
        GroupRefusal{"zeromaximumstep", "reservoir",
                "          3600.0  3500.0  3400.0  3300.0  3200.0  3100.0  3000.0  2900.0  2800.0",
                "          3600.0     0.0  3400.0  3300.0  3200.0  3100.0  3000.0  2900.0  2800.0",
                "MAX_TIMESTEP_LIST_CARD", "DLT MAX", 2, 2, "TIMESTEP_LIST_MAXIMA", "0 must be greater than 0"},
        GroupRefusal{"zerofractionsecondline", "devices", "            0.82    0.81     0.8",
                "            0.82       0     0.8", "TIMESTEP_FRACTION_LIST_CARD", "DLT FRN", 11, 2,
                "TIMESTEP_LIST_FRACTIONS", "0 must be greater than 0"},
        // A step of more than a day jumps past the whole day the calendar waits for.
        GroupRefusal{"maximumstepaboveaday", "reservoir",
                "          3600.0  3500.0  3400.0  3300.0  3200.0  3100.0  3000.0  2900.0  2800.0",
                "          3600.0 86400.5  3400.0  3300.0  3200.0  3100.0  3000.0  2900.0  2800.0",
                "MAX_TIMESTEP_LIST_CARD", "DLT MAX", 2, 2, "TIMESTEP_LIST_MAXIMA",
                "86400.5 must not exceed 86400: a longer step would pass over a whole day, and the calendar and "
                "the winter period would never move on again"},
        // Found by the mutation test: a fraction above 1 repeated the first step forever.
        GroupRefusal{"fractionaboveone", "devices", "            0.82    0.81     0.8",
                "            0.82     1.9     0.8", "TIMESTEP_FRACTION_LIST_CARD", "DLT FRN", 11, 2,
                "TIMESTEP_LIST_FRACTIONS",
                "1.9 must not exceed 1: a step longer than the stable one would be rejected and taken again "
                "without end"},
        GroupRefusal{"branchonboundary", "reservoir",
                "BR1            2      11       0       0       0       0       3       2",
                "BR1            1      11       0       0       0       0       3       2", "BRANCH_GEOMETRY_CARD",
                "BRANCH G", 1, 1, "BR_UPSTREAM_SEGMENT", "1 must lie between 2 and 11"},
        GroupRefusal{"branchpastgrid", "devices",
                "BR2           12      19       0       7       0       0       4       5",
                "BR2           12      20       0       7       0       0       4       5", "BRANCH_GEOMETRY_CARD",
                "BRANCH G", 2, 2, "BR_DOWNSTREAM_SEGMENT", "20 must lie between 12 and 19"},
        GroupRefusal{"branchreversed", "devices",
                "BR2           12      19       0       7       0       0       4       5",
                "BR2           12      11       0       7       0       0       4       5", "BRANCH_GEOMETRY_CARD",
                "BRANCH G", 2, 2, "BR_DOWNSTREAM_SEGMENT", "11 must lie between 12 and 19"},
        GroupRefusal{"headonboundarysegment", "devices",
                "BR2           12      19       0       7       0       0       4       5",
                "BR2           12      19       0      10       0       0       4       5", "BRANCH_GEOMETRY_CARD",
                "BRANCH G", 2, 4, "DN_HEAD_SEGMENT",
                "10 names no segment of any branch (a positive end code is an internal head)"},
        GroupRefusal{"headbeyondgrid", "twowaterbodies",
                "BR2           12      15       0       5       0       0       3   0.003",
                "BR2           12      15      30       5       0       0       3   0.003", "BRANCH_GEOMETRY_CARD",
                "BRANCH G", 2, 3, "UP_HEAD_SEGMENT",
                "30 names no segment of any branch (a positive end code is an internal head)"},
        GroupRefusal{"nofirstbranch", "reservoir", "WB 1        45.5 -122.75    95.0       1       1       1",
                "WB 1        45.5 -122.75    95.0       0       1       1", "WATERBODY_LOCATION_CARD", "LOCATION", 1,
                4, "WB_FIRST_BRANCH", "0 must lie between 1 and 1"},
        GroupRefusal{"lastbranchbeyond", "devices", "WB 1        52.1    13.4    40.0       1       2       1",
                "WB 1        52.1    13.4    40.0       1       3       1", "WATERBODY_LOCATION_CARD", "LOCATION", 1,
                5, "WB_LAST_BRANCH", "3 must lie between 1 and 2"},
        // The wind is carried up from its measurement height over a roughness
        // height of 0.01 m.
        GroupRefusal{"windheightatroughness", "nodevices",
                "WB 1     EQUILIB      ON      ON     OFF     OFF     8.1    0.52     1.8     2.0",
                "WB 1     EQUILIB      ON      ON     OFF     OFF     8.1    0.52     1.8    0.01",
                "SURFACE_HEAT_EXCHANGE_CARD", "HEAT EXC", 1, 9, "WIND_MEASUREMENT_HEIGHT",
                "0.01 must be greater than 0.01: the wind is carried from this height up to 10 m over a "
                "roughness height of 0.01 m"},
        GroupRefusal{"windheightzero", "twowaterbodies",
                "WB 2     EQUILIB      ON     OFF      ON     OFF     9.4    0.49     2.3     8.5",
                "WB 2     EQUILIB      ON     OFF      ON     OFF     9.4    0.49     2.3     0.0",
                "SURFACE_HEAT_EXCHANGE_CARD", "HEAT EXC", 2, 9, "WIND_MEASUREMENT_HEIGHT",
                "0 must be greater than 0.01: the wind is carried from this height up to 10 m over a "
                "roughness height of 0.01 m"},
        GroupRefusal{"azmaxzero", "reservoir", "WB 1        NICK     IMP   0.001", "WB 1        NICK     IMP     0.0",
                "VERTICAL_VISCOSITY_CARD", "EDDY VIS", 1, 3, "VERTICAL_VISCOSITY_COEFFICIENT",
                "0 must be greater than 0: the stratification damping takes the logarithm of the viscosity over it"},
        GroupRefusal{"azmaxnegative", "twowaterbodies", "WB 2          W2     IMP     0.3",
                "WB 2          W2     IMP    -0.3", "VERTICAL_VISCOSITY_CARD", "EDDY VIS", 2, 3,
                "VERTICAL_VISCOSITY_COEFFICIENT",
                "-0.3 must be greater than 0: the stratification damping takes the logarithm of the viscosity "
                "over it"},
        // The wall-unit formulation takes its friction velocity from the square
        // root of the bed slope of a sloping branch: the branch card is named.
        GroupRefusal{"negativeslopewallunits", "devices",
                "BR1            2       9       0       0       0       0       2  0.0015",
                "BR1            2       9       0       0       0       0       2 -0.0015", "BRANCH_GEOMETRY_CARD",
                "BRANCH G", 1, 8, "BRANCH_SLOPE",
                "-0.0015 is negative, but waterbody 1 uses the vertical viscosity \"     RNG\" "
                "(VERTICAL_VISCOSITY_CARD item 1, field 1), whose friction velocity takes the square root of the slope"},
        GroupRefusal{"referencebranchoutside", "twowaterbodies",
                "WB 1        40.5 -105.25   110.0       1       2       1",
                "WB 1        40.5 -105.25   110.0       1       2       3", "WATERBODY_LOCATION_CARD", "LOCATION", 1,
                6, "WATERBODY_GEOMETRY_INDEX", "3 must lie between 1 and 2"},
        // The logarithmic wind profiles need the measurement height above 0.01 m.
        GroupRefusal{"windheightatbound", "reservoir",
                "WB 1        TERM     OFF     OFF      ON      ON     9.2    0.46     2.0    10.0",
                "WB 1        TERM     OFF     OFF      ON      ON     9.2    0.46     2.0    0.01",
                "SURFACE_HEAT_EXCHANGE_CARD", "HEAT EXC", 1, 9, "WIND_MEASUREMENT_HEIGHT",
                "0.01 must be greater than 0.01: the wind is carried from this height up to 10 m over a "
                "roughness height of 0.01 m"}),
    [](const auto& p) { return std::string(p.param.tag); });

}  // namespace
