// Constituent and kinetic-coefficient cards: every card's fields as the
// fixture models write them, the switch matrices, the lines the cards take
// with no groups and with more than nine waterbodies, the F8.2 reaeration
// coefficients, the refused update interval, temperature limbs and the
// kinetic coefficients the kinetics divide by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/late_cards_support.hpp"

namespace {

using kvtest::ModelFields;
using kvtest::OFF;
using kvtest::ON;

// Constituent axis of "devices": 1 TDS, 2-3 generic, 4 SS, 5 PO4 ... 14 RPOM,
// 15-16 CBOD, 17-18 algae, 19 DO, 20 TIC, 21 alkalinity.
const ModelFields kModels[] = {
    {"devices",
     {
         KV_TXT(CONSTITUENTS_SWITCH, ON), KV_TXT(LIMITING_FACTOR_SWITCH, ON),
         KV_NUM(CONSTITUENT_UPDATE_INTERVAL, 4),
         // Names as read: a left-justified name stays left-justified here.
         KV_TXT(CONSTITUENT_NAME(1), "     TDS"), KV_TXT(CONSTITUENT_NAME(2), "AGE     "),
         KV_TXT(CONSTITUENT_NAME(3), "  TRACER"), KV_TXT(CONSTITUENT_NAME(21), "     ALK"),
         KV_TXT(CONSTITUENT_SWITCH(7), ON), KV_TXT(CONSTITUENT_SWITCH(8), OFF), KV_TXT(CONSTITUENT_SWITCH(19), ON),
         KV_TXT(CONSTITUENT_SWITCH(21), OFF),
         KV_TXT(DERIVED_SHORT_NAME(1), "     DOC"), KV_TXT(DERIVED_SHORT_NAME(16), "  %DOSAT"),
         KV_TXT(DERIVED_SHORT_NAME(23), "     CO3"),
         KV_NUM(INITIAL_CONCENTRATION(1, 1), 120.0), KV_NUM(INITIAL_CONCENTRATION(3, 1), -1.0),
         KV_NUM(INITIAL_CONCENTRATION(5, 1), 0.015), KV_NUM(INITIAL_CONCENTRATION(16, 1), -2.0),
         KV_NUM(INITIAL_CONCENTRATION(21, 1), 60.0),
         KV_NUM(WATER_LIGHT_EXTINCTION(1), 0.45), KV_NUM(INORGANIC_SS_LIGHT_EXTINCTION(1), 0.012),
         KV_NUM(POM_LIGHT_EXTINCTION(1), 0.125), KV_NUM(SURFACE_ABSORBED_SOLAR_FRACTION(1), 0.55),
         KV_TXT(LIGHT_EXTINCTION_FILE_SWITCH(1), ON), KV_TXT(LIGHT_EXTINCTION_INTERPOLATE_SWITCH(1), OFF),
         // Card 01: a list over the algal groups.
         KV_NUM(ALGAE_LIGHT_EXTINCTION(1), 0.2), KV_NUM(ALGAE_LIGHT_EXTINCTION(2), 0.3),
         // Card 02: one line per generic constituent.
         KV_NUM(GENERIC_TEMPERATURE_COEFF(1), 1.024), KV_NUM(GENERIC_ZERO_ORDER_DECAY(1), 0.5),
         KV_NUM(GENERIC_FIRST_ORDER_DECAY(1), 0.1), KV_NUM(GENERIC_SETTLING_VELOCITY(1), 0.0),
         KV_NUM(GENERIC_TEMPERATURE_COEFF(2), 1.047), KV_NUM(GENERIC_ZERO_ORDER_DECAY(2), 0.0),
         KV_NUM(GENERIC_FIRST_ORDER_DECAY(2), 0.25), KV_NUM(GENERIC_SETTLING_VELOCITY(2), 1.5),
         KV_NUM(SUSPENDED_SOLIDS_SETTLING_VELOCITY(1), 1.75),
         // Card 04: nine fields per algal group, per day as read.
         KV_NUM(ALGAE_GROWTH_RATE(1), 2.0), KV_NUM(ALGAE_RESPIRATION_RATE(1), 0.04),
         KV_NUM(ALGAE_EXCRETION_RATE(1), 0.045), KV_NUM(ALGAE_MORTALITY_RATE(1), 0.1),
         KV_NUM(ALGAE_SETTLING_VELOCITY(1), 0.15), KV_NUM(ALGAE_HALF_SAT_P(1), 0.003),
         KV_NUM(ALGAE_HALF_SAT_N(1), 0.014), KV_NUM(ALGAE_HALF_SAT_SI(1), 0.0),
         KV_NUM(ALGAE_SATURATING_LIGHT(1), 75.0), KV_NUM(ALGAE_GROWTH_RATE(2), 1.1),
         KV_NUM(ALGAE_HALF_SAT_SI(2), 0.003), KV_NUM(ALGAE_SATURATING_LIGHT(2), 150.0),
         KV_NUM(ALGAE_TEMPERATURE_RISE_LOW(1), 5.0), KV_NUM(ALGAE_TEMPERATURE_RISE_HIGH(1), 20.0),
         KV_NUM(ALGAE_TEMPERATURE_FALL_LOW(1), 25.0), KV_NUM(ALGAE_TEMPERATURE_FALL_HIGH(1), 35.0),
         KV_NUM(ALGAE_TEMPERATURE_RISE_LOW_FRACTION(1), 0.1), KV_NUM(ALGAE_TEMPERATURE_RISE_HIGH_FRACTION(1), 0.99),
         KV_NUM(ALGAE_TEMPERATURE_FALL_LOW_FRACTION(1), 0.98), KV_NUM(ALGAE_TEMPERATURE_FALL_HIGH_FRACTION(1), 0.11),
         KV_NUM(ALGAE_TEMPERATURE_FALL_HIGH(2), 30.0), KV_NUM(ALGAE_TEMPERATURE_FALL_HIGH_FRACTION(2), 0.15),
         // Card 06: six reals, an integer, a real.
         KV_NUM(ALGAE_P_FRACTION(1), 0.005), KV_NUM(ALGAE_N_FRACTION(1), 0.08), KV_NUM(ALGAE_C_FRACTION(1), 0.45),
         KV_NUM(ALGAE_SI_FRACTION(1), 0.0), KV_NUM(ALGAE_CHLOROPHYLL_RATIO(1), 65.0),
         KV_NUM(ALGAE_MORTALITY_POM_FRACTION(1), 0.8), KV_NUM(ALGAE_AMMONIUM_PREFERENCE_OPTION(1), 1),
         KV_NUM(ALGAE_AMMONIUM_PREFERENCE_HALF_SAT(1), 0.001), KV_NUM(ALGAE_SI_FRACTION(2), 0.18),
         KV_NUM(ALGAE_AMMONIUM_PREFERENCE_OPTION(2), 2), KV_NUM(ALGAE_AMMONIUM_PREFERENCE_HALF_SAT(2), 0.002),
         KV_TXT(EPIPHYTON_SWITCH(1, 1), ON), KV_TXT(EPIPHYTON_OUTPUT_SWITCH(1, 1), ON),
         KV_NUM(EPIPHYTON_INITIAL_VALUE(1, 1), 12.5),
         KV_NUM(EPIPHYTON_GROWTH_RATE(1), 1.5), KV_NUM(EPIPHYTON_RESPIRATION_RATE(1), 0.05),
         KV_NUM(EPIPHYTON_EXCRETION_RATE(1), 0.045), KV_NUM(EPIPHYTON_MORTALITY_RATE(1), 0.06),
         KV_NUM(EPIPHYTON_LOSS_RATE(1), 0.11), KV_NUM(EPIPHYTON_HALF_SAT_P(1), 0.0025),
         KV_NUM(EPIPHYTON_HALF_SAT_N(1), 0.016), KV_NUM(EPIPHYTON_HALF_SAT_SI(1), 0.0015),
         KV_NUM(EPIPHYTON_SATURATING_LIGHT(1), 80.0), KV_NUM(EPIPHYTON_HALF_SAT_BIOMASS(1), 12.0),
         KV_NUM(EPIPHYTON_AMMONIUM_PREFERENCE_OPTION(1), 1), KV_NUM(EPIPHYTON_AMMONIUM_PREFERENCE_HALF_SAT(1), 0.003),
         KV_NUM(EPIPHYTON_TEMPERATURE_RISE_LOW(1), 4.0), KV_NUM(EPIPHYTON_TEMPERATURE_RISE_HIGH(1), 16.0),
         KV_NUM(EPIPHYTON_TEMPERATURE_FALL_LOW(1), 22.0), KV_NUM(EPIPHYTON_TEMPERATURE_FALL_HIGH(1), 32.0),
         KV_NUM(EPIPHYTON_TEMPERATURE_RISE_LOW_FRACTION(1), 0.12),
         KV_NUM(EPIPHYTON_TEMPERATURE_RISE_HIGH_FRACTION(1), 0.96),
         KV_NUM(EPIPHYTON_TEMPERATURE_FALL_LOW_FRACTION(1), 0.95),
         KV_NUM(EPIPHYTON_TEMPERATURE_FALL_HIGH_FRACTION(1), 0.13),
         KV_NUM(EPIPHYTON_P_FRACTION(1), 0.0055), KV_NUM(EPIPHYTON_N_FRACTION(1), 0.085),
         KV_NUM(EPIPHYTON_C_FRACTION(1), 0.44), KV_NUM(EPIPHYTON_SI_FRACTION(1), 0.05),
         KV_NUM(EPIPHYTON_TO_DERIVED_RATIO(1), 0.2), KV_NUM(EPIPHYTON_MORTALITY_POM_FRACTION(1), 0.65),
         KV_NUM(LDOM_DECAY_RATE(1), 0.1), KV_NUM(RDOM_DECAY_RATE(1), 0.001), KV_NUM(LDOM_TO_RDOM_RATE(1), 0.01),
         KV_NUM(LPOM_DECAY_RATE(1), 0.08), KV_NUM(RPOM_DECAY_RATE(1), 0.0025), KV_NUM(LPOM_TO_RPOM_RATE(1), 0.005),
         KV_NUM(POM_SETTLING_VELOCITY(1), 0.35),
         KV_NUM(OM_P_FRACTION(1), 0.004), KV_NUM(OM_N_FRACTION(1), 0.075), KV_NUM(OM_C_FRACTION(1), 0.43),
         KV_NUM(OM_SI_FRACTION(1), 0.17),
         KV_NUM(OM_TEMPERATURE_LOW(1), 4.5), KV_NUM(OM_TEMPERATURE_HIGH(1), 25.0),
         KV_NUM(OM_TEMPERATURE_LOW_FRACTION(1), 0.12), KV_NUM(OM_TEMPERATURE_HIGH_FRACTION(1), 0.985),
         KV_NUM(CBOD_REFERENCE_DECAY_RATE(1), 0.25), KV_NUM(CBOD_TEMPERATURE_COEFF(1), 1.0147),
         KV_NUM(CBOD_O2_RATIO(1), 1.4), KV_NUM(CBOD_REFERENCE_DECAY_RATE(2), 0.12),
         KV_NUM(CBOD_TEMPERATURE_COEFF(2), 1.024), KV_NUM(CBOD_O2_RATIO(2), 1.2),
         KV_NUM(CBOD_P_FRACTION(1), 0.0041), KV_NUM(CBOD_N_FRACTION(1), 0.061), KV_NUM(CBOD_C_FRACTION(1), 0.32),
         KV_NUM(CBOD_C_FRACTION(2), 0.34),
         KV_NUM(PO4_SEDIMENT_RELEASE(1), 0.015), KV_NUM(PO4_PARTITION_COEFFICIENT(1), 1.2),
         KV_NUM(NH4_SEDIMENT_RELEASE(1), 0.08), KV_NUM(NITRIFICATION_RATE(1), 0.12),
         KV_NUM(NH4_TEMPERATURE_LOW(1), 5.5), KV_NUM(NH4_TEMPERATURE_HIGH(1), 30.0),
         KV_NUM(NH4_TEMPERATURE_LOW_FRACTION(1), 0.1), KV_NUM(NH4_TEMPERATURE_HIGH_FRACTION(1), 0.98),
         KV_NUM(DENITRIFICATION_RATE(1), 0.09), KV_NUM(NO3_SEDIMENT_UPTAKE_RATE(1), 0.0015),
         KV_NUM(NO3_TEMPERATURE_LOW(1), 6.0), KV_NUM(NO3_TEMPERATURE_HIGH(1), 31.0),
         KV_NUM(NO3_TEMPERATURE_LOW_FRACTION(1), 0.14), KV_NUM(NO3_TEMPERATURE_HIGH_FRACTION(1), 0.97),
         KV_NUM(DSI_SEDIMENT_RELEASE(1), 0.13), KV_NUM(PBSI_SETTLING_VELOCITY(1), 0.22),
         KV_NUM(PBSI_DECAY_RATE(1), 0.31), KV_NUM(DSI_SETTLING_VELOCITY(1), 0.44),
         KV_NUM(FE_SEDIMENT_RELEASE(1), 0.3), KV_NUM(FE_SETTLING_VELOCITY(1), 2.0),
         KV_NUM(CO2_SEDIMENT_RELEASE(1), 0.6),
         KV_NUM(O2_NITRIFICATION_RATIO(1), 4.57), KV_NUM(O2_OM_RATIO(1), 1.4),
         KV_NUM(ALGAL_O2_RESPIRATION_RATIO(1), 1.1), KV_NUM(ALGAL_O2_GROWTH_RATIO(1), 1.4),
         KV_NUM(ALGAL_O2_RESPIRATION_RATIO(2), 1.2), KV_NUM(ALGAL_O2_GROWTH_RATIO(2), 1.5),
         KV_NUM(EPIPHYTON_O2_RESPIRATION_RATIO(1), 1.15), KV_NUM(EPIPHYTON_O2_GROWTH_RATIO(1), 1.45),
         KV_NUM(OXYGEN_LIMIT, 0.2),
         KV_TXT(SEDIMENT_COMPUTE_SWITCH(1), ON), KV_TXT(SEDIMENT_OUTPUT_SWITCH(1), ON),
         KV_NUM(SEDIMENT_INITIAL_CONCENTRATION(1), 5.5), KV_NUM(SEDIMENT_DECAY_RATE(1), 0.08),
         KV_NUM(SOD_SCALE_FACTOR(1), 1.25), KV_NUM(SEDIMENT_INITIAL_SCALE_FACTOR(1), 0.75),
         KV_NUM(SEDIMENT_TEMPERATURE_LOW(1), 4.25), KV_NUM(SEDIMENT_TEMPERATURE_HIGH(1), 28.0),
         KV_NUM(SEDIMENT_TEMPERATURE_LOW_FRACTION(1), 0.11), KV_NUM(SEDIMENT_TEMPERATURE_HIGH_FRACTION(1), 0.96),
         // Card 37: twenty segments on three lines, per day as read.
         KV_NUM(SEDIMENT_OXYGEN_DEMAND(1), 0.1), KV_NUM(SEDIMENT_OXYGEN_DEMAND(9), 0.9),
         KV_NUM(SEDIMENT_OXYGEN_DEMAND(10), 1.0), KV_NUM(SEDIMENT_OXYGEN_DEMAND(19), 1.9),
         KV_NUM(SEDIMENT_OXYGEN_DEMAND(20), 2.0),
         // F8.2: the digits 125, 50 and -200 without a point read 1.25, 0.5
         // and -2; "7.5" keeps its point.
         KV_TXT(REAERATION_WATERBODY_TYPE(1), " ESTUARY"), KV_NUM(REAERATION_EQUATION(1), 3),
         KV_NUM(REAERATION_COEFF_A(1), 1.25), KV_NUM(REAERATION_COEFF_B(1), 0.5),
         KV_NUM(REAERATION_COEFF_C(1), 7.5), KV_NUM(REAERATION_COEFF_D(1), -2.0),
     }},
    {"reservoir",
     {
         KV_TXT(CONSTITUENTS_SWITCH, ON), KV_TXT(LIMITING_FACTOR_SWITCH, OFF),
         KV_NUM(CONSTITUENT_UPDATE_INTERVAL, 1), KV_TXT(CONSTITUENT_NAME(2), "     SS1"),
         KV_TXT(CONSTITUENT_NAME(13), "   CBOD1"), KV_TXT(CONSTITUENT_NAME(14), "    ALG1"),
         KV_NUM(INITIAL_CONCENTRATION(1, 1), 1.5), KV_NUM(INITIAL_CONCENTRATION(17, 1), 17.5),
         KV_NUM(WATER_LIGHT_EXTINCTION(1), 0.51), KV_NUM(ALGAE_LIGHT_EXTINCTION(1), 0.2),
         KV_NUM(SUSPENDED_SOLIDS_SETTLING_VELOCITY(1), 2.0), KV_NUM(ALGAE_GROWTH_RATE(1), 2.5),
         KV_NUM(ALGAE_SATURATING_LIGHT(1), 76.0), KV_NUM(ALGAE_AMMONIUM_PREFERENCE_OPTION(1), 2),
         // No epiphyton: the group cards still read group 1 for every waterbody.
         KV_TXT(EPIPHYTON_SWITCH(1, 1), OFF), KV_NUM(EPIPHYTON_INITIAL_VALUE(1, 1), 0.0),
         KV_NUM(EPIPHYTON_O2_RESPIRATION_RATIO(1), 1.1), KV_NUM(EPIPHYTON_O2_GROWTH_RATIO(1), 1.4),
         KV_NUM(POM_SETTLING_VELOCITY(1), 1.1), KV_NUM(CBOD_REFERENCE_DECAY_RATE(1), 0.25),
         KV_NUM(CO2_SEDIMENT_RELEASE(1), 1.1), KV_NUM(OXYGEN_LIMIT, 0.1),
         KV_NUM(SEDIMENT_OXYGEN_DEMAND(1), 0.0), KV_NUM(SEDIMENT_OXYGEN_DEMAND(2), 1.5),
         KV_NUM(SEDIMENT_OXYGEN_DEMAND(11), 1.5), KV_NUM(SEDIMENT_OXYGEN_DEMAND(12), 0.0),
         // Blank F8.2 fields read 0.
         KV_TXT(REAERATION_WATERBODY_TYPE(1), "   RIVER"), KV_NUM(REAERATION_EQUATION(1), 2),
         KV_NUM(REAERATION_COEFF_A(1), 1.0), KV_NUM(REAERATION_COEFF_B(1), 0.0),
     }},
    {"nodevices",
     {
         // Constituents off: an update interval of 0 is not used and not refused.
         KV_TXT(CONSTITUENTS_SWITCH, OFF), KV_NUM(CONSTITUENT_UPDATE_INTERVAL, 0),
         KV_TXT(CONSTITUENT_NAME(1), "     TDS"), KV_TXT(CONSTITUENT_NAME(14), "     ALK"),
         KV_TXT(CONSTITUENT_SWITCH(11), OFF), KV_TXT(CONSTITUENT_SWITCH(12), ON),
         KV_NUM(INITIAL_CONCENTRATION(14, 1), 14.5), KV_NUM(WATER_LIGHT_EXTINCTION(1), 0.61),
         KV_NUM(LDOM_DECAY_RATE(1), 0.11), KV_NUM(CO2_SEDIMENT_RELEASE(1), 2.1), KV_NUM(OXYGEN_LIMIT, 0.2),
         KV_NUM(SEDIMENT_OXYGEN_DEMAND(2), 2.5), KV_NUM(SEDIMENT_OXYGEN_DEMAND(8), 0.0),
         KV_NUM(REAERATION_EQUATION(1), 3),
     }},
    {"twowaterbodies",
     {
         KV_TXT(CONSTITUENTS_SWITCH, ON), KV_TXT(LIMITING_FACTOR_SWITCH, ON), KV_NUM(CONSTITUENT_UPDATE_INTERVAL, 10),
         KV_TXT(CONSTITUENT_NAME(12), "    ALG1"), KV_TXT(CONSTITUENT_NAME(15), "     ALK"),
         KV_NUM(INITIAL_CONCENTRATION(1, 1), 1.5), KV_NUM(INITIAL_CONCENTRATION(1, 2), 2.0),
         KV_NUM(INITIAL_CONCENTRATION(2, 2), -1.0), KV_NUM(INITIAL_CONCENTRATION(15, 2), 16.0),
         KV_NUM(WATER_LIGHT_EXTINCTION(1), 0.81), KV_NUM(WATER_LIGHT_EXTINCTION(2), 0.82),
         KV_TXT(EPIPHYTON_SWITCH(2, 1), OFF), KV_TXT(EPIPHYTON_OUTPUT_SWITCH(2, 1), OFF),
         KV_NUM(ALGAE_GROWTH_RATE(1), 5.5), KV_NUM(LDOM_DECAY_RATE(2), 0.12), KV_NUM(POM_SETTLING_VELOCITY(2), 4.2),
         KV_NUM(CO2_SEDIMENT_RELEASE(1), 4.1), KV_NUM(CO2_SEDIMENT_RELEASE(2), 4.2), KV_NUM(OXYGEN_LIMIT, 0.4),
         KV_TXT(SEDIMENT_COMPUTE_SWITCH(1), ON), KV_TXT(SEDIMENT_COMPUTE_SWITCH(2), OFF),
         KV_NUM(SEDIMENT_OXYGEN_DEMAND(24), 0.0), KV_NUM(SEDIMENT_OXYGEN_DEMAND(23), 4.5),
         KV_TXT(REAERATION_WATERBODY_TYPE(1), "   RIVER"), KV_TXT(REAERATION_WATERBODY_TYPE(2), "    LAKE"),
         KV_NUM(REAERATION_EQUATION(1), 5), KV_NUM(REAERATION_EQUATION(2), 6), KV_NUM(REAERATION_COEFF_A(2), 1.0),
     }},
};

// Holds no state of its own: the parameter is one entry of kModels, that is a model name with its
// table of expected fields, and each test builds its own Run.
class ConstituentCards : public ::testing::TestWithParam<ModelFields> {};

// One pass per fixture model: the late cards are read once into a new Run, then the count returned
// by the read is checked, and last the stored fields are compared with the model's table. A wrong
// count does not end the test, so the field comparison still runs and helps to find the card at
// which the reading went out of step.
TEST_P(ConstituentCards, EveryCardReadsItsFieldsAndLines) {
  const ModelFields& m = GetParam();
  // The Run is created here and not inside the helper because the state it holds is examined after
  // the read has returned.
  auto run = std::make_unique<kv::Run>();
  const int left = kvtest::read_after_dimensions(*run, kvtest::late_cards_file(m.model), kvtest::read_late_groups);
  // The count must be 0 as well as the fields right: a last card of the wrong length could still
  // leave each listed field with its expected value.
  EXPECT_EQ(left, 0);
  kvtest::expect_fields(run->state, m.fields);
}

// The generator makes the model name the last part of the test name, for instance
// FixtureModels/ConstituentCards.EveryCardReadsItsFieldsAndLines/devices. GoogleTest requires
// these names to be unique within the suite and made of letters, digits and underscores, so a new
// model in kModels must keep to that.
INSTANTIATE_TEST_SUITE_P(FixtureModels, ConstituentCards, ::testing::ValuesIn(kModels),
                         [](const auto& param_info) { return std::string(param_info.param.model); });

// The switch matrices of the fixtures follow simple rules, stated here as the
// fixtures were written; every entry of every matrix is compared.
struct MatrixRules {
  // Serves twice: it selects the fixture that late_cards_file assembles, and it names the test
  // instance.
  const char* model;
  // Expected CONSTITUENT_SWITCH(jc), with jc counted from 1 as in the model state. The rules are
  // plain function pointers, so the lambdas that fill them must not capture anything.
  bool (*active)(int jc);
  // Expected DERIVED_WATERBODY_SWITCH(j, jw), asked for j from 1 to 23.
  bool (*derived)(int j, int jw);
  // Expected KINETIC_FLUX_WATERBODY_SWITCH(j, jw), asked for j from 1 to 73.
  bool (*flux)(int j, int jw);
  // From here on the first argument is a constituent again, not a row of derived values or fluxes.
  // This rule is compared with CONSTITUENT_WATERBODY_SWITCH. The entries of kRules fill the
  // members by position, and the two-argument rules share one type, so two of them in the wrong
  // order would compile without a message.
  bool (*output)(int jc, int jw);
  // Compared with CONSTITUENT_BRANCH_SWITCH_A; the letter in the state's name is the only thing
  // that tells the three branch matrices apart.
  bool (*inflow)(int jc, int jb);
  // Indexed by tributary, not by branch, although it stands between two branch rules. The order
  // here is inflow, tributary, distributed, precipitation.
  bool (*tributary)(int jc, int jt);
  // Compared with CONSTITUENT_BRANCH_SWITCH_B.
  bool (*distributed)(int jc, int jb);
  // Compared with CONSTITUENT_BRANCH_SWITCH_C.
  bool (*precipitation)(int jc, int jb);
  // GoogleTest finds this function by argument-dependent lookup when it prints a parameter.
  // Without it the report would show the raw bytes of the struct, which here are mostly pointers.
  friend void PrintTo(const MatrixRules& m, std::ostream* os) { *os << m.model; }
};

// The lambdas follow the member order of MatrixRules. In "devices" the active rule turns on 1 to
// 7, 11 to 15, 17 and 19, which is 14 of the 21 constituents and agrees with the entries for 7, 8,
// 19 and 21 in kModels. In "twowaterbodies" the inflow rule puts constituent 1 on branch 2 (1 % 3
// + 1), constituent 2 on branch 3 and constituent 3 on branch 1, so exchanged indices show up. Its
// flux rule gives rows 9, 19 to 69 for waterbody 1 and 8, 18 to 68 for waterbody 2.
const MatrixRules kRules[] = {
    {"devices", [](int jc) { return jc <= 7 || (jc >= 11 && jc <= 15) || jc == 17 || jc == 19; },
     [](int j, int) { return j % 2 == 0; }, [](int j, int) { return j % 4 == 1; },
     [](int jc, int) { return jc % 2 == 1; }, [](int jc, int jb) { return jb == 1 ? jc <= 10 : jc % 2 == 0; },
     [](int jc, int jt) { return jt == 1 ? jc % 3 == 0 : jc > 15; },
     [](int jc, int jb) { return jb == 1 ? jc == 1 : jc == 19; },
     [](int jc, int jb) { return jb == 1 && (jc == 1 || jc == 19); }},
    {"twowaterbodies", [](int) { return true; }, [](int j, int jw) { return j == jw; },
     [](int j, int jw) { return (j + jw) % 10 == 0; }, [](int jc, int jw) { return jc >= 10 * (jw - 1); },
     [](int jc, int jb) { return jb == jc % 3 + 1; }, [](int jc, int) { return jc == 1; },
     [](int, int) { return false; }, [](int jc, int jb) { return jc == 1 && jb == 3; }},
    {"reservoir", [](int jc) { return jc == 1 || jc >= 12; }, [](int j, int) { return j == 16; },
     [](int j, int) { return j == 73; }, [](int jc, int) { return jc == 1; }, [](int jc, int) { return jc == 1; },
     [](int, int) { return false; }, [](int, int) { return false; }, [](int, int) { return false; }},
};

// A second fixture class is needed because TestWithParam is bound to one parameter type, and this
// suite runs over MatrixRules instead of ModelFields.
class ConstituentSwitchMatrices : public ::testing::TestWithParam<MatrixRules> {};

// Reads the same late cards as the field test but compares whole matrices, so that a value stored
// one row or one column off is found even where no single field of kModels looks. The comparisons
// use EXPECT and print their indices: a shifted matrix shows its full pattern of wrong entries in
// one run.
TEST_P(ConstituentSwitchMatrices, EveryEntryAsWritten) {
  const MatrixRules& m = GetParam();
  auto run = std::make_unique<kv::Run>();
  // A wrong count is recorded but the comparison goes on, as the matrices show where the reading
  // slipped.
  EXPECT_EQ(kvtest::read_after_dimensions(*run, kvtest::late_cards_file(m.model), kvtest::read_late_groups), 0);
  // A reference into the Run, valid as long as `run` lives, which is to the end of the test.
  const kv::ModelState& s = run->state;
  // Turns the answer of a rule into the text the state holds, so that both sides of each
  // comparison are strings of the same form.
  auto sw = [](bool on) { return std::string(on ? ON : OFF); };
  // The upper bounds of the constituent, waterbody, branch and tributary loops come from the state
  // that was just read, not from the rules. A count of 0 makes its loop compare nothing, so a rule
  // over an empty axis is never asked.
  for (int jc = 1; jc <= s.CONSTITUENT_COUNT; ++jc) {
    // The overall switch has one index and is therefore compared here, outside the loops over
    // waterbodies, branches and tributaries.
    EXPECT_EQ(s.CONSTITUENT_SWITCH(jc).str(), sw(m.active(jc))) << jc;
    for (int jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
      EXPECT_EQ(s.CONSTITUENT_WATERBODY_SWITCH(jc, jw).str(), sw(m.output(jc, jw))) << jc << "," << jw;
    // The three branch matrices have the same shape and are compared side by side: a card stored
    // in its neighbour's matrix fails here wherever the two rules differ. In "devices",
    // constituent 2 on branch 1 is on for inflow and off for the other two.
    for (int jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
      EXPECT_EQ(s.CONSTITUENT_BRANCH_SWITCH_A(jc, jb).str(), sw(m.inflow(jc, jb))) << jc << "," << jb;
      EXPECT_EQ(s.CONSTITUENT_BRANCH_SWITCH_B(jc, jb).str(), sw(m.distributed(jc, jb))) << jc << "," << jb;
      EXPECT_EQ(s.CONSTITUENT_BRANCH_SWITCH_C(jc, jb).str(), sw(m.precipitation(jc, jb))) << jc << "," << jb;
    }
    // In "devices" tributary 1 takes the multiples of 3, and a further tributary the constituents
    // above 15.
    for (int jt = 1; jt <= s.TRIBUTARY_COUNT; ++jt)
      EXPECT_EQ(s.CONSTITUENT_TRIBUTARY_SWITCH(jc, jt).str(), sw(m.tributary(jc, jt))) << jc << "," << jt;
  }
  // Derived constituents and kinetic fluxes have axes of their own, independent of the constituent
  // count, so they are compared outside the constituent loop.
  for (int jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    // The row counts 23 and 73 are fixed numbers here and again in the test with ten waterbodies;
    // a change of either axis must be made in both tests.
    for (int j = 1; j <= 23; ++j)
      EXPECT_EQ(s.DERIVED_WATERBODY_SWITCH(j, jw).str(), sw(m.derived(j, jw))) << j << "," << jw;
    // The rule for "reservoir" turns on row 73 alone, so a read that stopped a row short would be
    // seen at the very end of the matrix.
    for (int j = 1; j <= 73; ++j)
      EXPECT_EQ(s.KINETIC_FLUX_WATERBODY_SWITCH(j, jw).str(), sw(m.flux(j, jw))) << j << "," << jw;
  }
}

// Only the models listed in kRules run here; "nodevices" has a field table in kModels but no
// matrix rules.
INSTANTIATE_TEST_SUITE_P(FixtureModels, ConstituentSwitchMatrices, ::testing::ValuesIn(kRules),
                         [](const auto& param_info) { return std::string(param_info.param.model); });

// Ten waterbodies: a derived-constituent row goes on in column 1 of its second
// line without a label, a kinetic-flux row, a matrix row and an epiphyton
// group on a second labelled line; per-waterbody cards take ten lines.
TEST(ConstituentCardsTenWaterbodies, RowsOfMoreThanNineValues) {
  // The smallest count that makes a row overflow: nine values fit behind the label, so the tenth
  // has to go to a second line. The test builds a complete control text in `t`, card by card in
  // the order of reading, reads it in one go, and then checks values on both sides of the line
  // breaks.
  const int nw = 10;
  // Must agree with the group counts written below, since one line or row per constituent is
  // written for several cards. The "devices" axis has 21 constituents with two generic, one SS,
  // two CBOD and two algal groups; without these seven, 14 remain.
  const int nc = 14;  // no groups
  // Produces exactly eight columns, left-justified: "CST" gets five blanks and "Distributed" is
  // cut to "Distribu". The cut comes first so that the subtraction in the padding cannot go below
  // 0; a label of another width would move each value behind it out of its field.
  auto label = [](const std::string& l) {
    const std::string cut = l.substr(0, 8);
    return cut + std::string(8 - cut.size(), ' ');
  };
  // Right-justifies a value in its field of eight columns. The value must have at most eight
  // characters, because the subtraction is unsigned and would wrap around for a longer one.
  auto f8 = [](const std::string& v) { return std::string(8 - v.size(), ' ') + v; };
  // A row of ten values: nine behind the label, the tenth on a second line.
  auto row = [&](const std::string& lab, const std::string& first9, const std::string& tenth, bool second_label) {
    // The first line is filled exactly: 8 columns of label and 9 times 8 of values make 80.
    std::string s = label(lab);
    for (int i = 0; i < 9; ++i) s += f8(first9);
    // For row("KF", "OFF", "ON", true) the second line is "KF" padded to eight columns followed by
    // "      ON", so the tenth value stands in columns 9 to 16. Without the second label it would
    // stand in columns 1 to 8.
    return s + "\n" + (second_label ? label(lab) : "") + f8(tenth) + "\n";
  };
  // Two lines stand before the data of a card, a blank one and a heading. The helpers below build
  // on this, so their line counts include these two.
  auto skip = [](const std::string& heading) { return "\n" + heading + "\n"; };

  // The opening cards are written out by hand because they fix the array sizes before the
  // constituent cards are read. Their values also start in column 9, behind eight blank columns in
  // place of a label.
  std::string t = "ten waterbodies\n\nTitle\n";
  // Ten title lines are written, the same number in every run; the last one is followed by the
  // blank line that opens the next card.
  for (int i = 1; i <= 10; ++i) t += "        title line " + std::to_string(i) + "\n";
  // Ten waterbodies and ten branches, so both kinds of matrix row overflow their first line; the
  // third value gives the 30 segments that the SOD card below has to cover.
  t += "\nSizes\n              10      10      30       5\n";
  t += "\nDevices\n               0       1       0       0       0       0       0       0\n";
  // The five group counts are 0, which leads to the 14 constituents of `nc`.
  t += "\nGroups\n               0       0       0       0       0\n";
  t += "\nDates\n               1\n";

  // The constituents are off: the blank kinetic coefficients are not checked.
  t += skip("Constituents") + label("CST") + f8("OFF") + f8("OFF") + f8("2") + "\n";
  // This card has the name itself in the first eight columns, right-justified, where others have a
  // free label; the switch follows in the next field.
  t += skip("Names");
  for (int jc = 1; jc <= nc; ++jc) t += f8("C" + std::to_string(jc)) + f8("ON") + "\n";
  t += skip("Derived");  // row j: "      ON" for waterbody 10 only
  // Built without row() because the first field is data, not a label: the name is stored and
  // compared below with its leading blanks, and label() would move it to the left.
  for (int j = 1; j <= 23; ++j) {
    t += f8("D" + std::to_string(j));
    // Nine values close the first line at column 80; the ON added after the line feed is the value
    // of waterbody 10.
    for (int jw = 1; jw <= 9; ++jw) t += f8("OFF");
    t += "\n" + f8("ON") + "\n";
  }
  t += skip("Fluxes");
  // Row 5 alone has a different tenth value. A second line taken for a new row would move this ON
  // to another place, which the checks of rows 5 and 6 below would show.
  for (int j = 1; j <= 73; ++j) t += row("KF", "OFF", j == 5 ? "ON" : "OFF", true);
  t += skip("Initial");
  // The tenth value carries the number of its row, 1.5 for the first constituent and 14.5 for the
  // last, so a row stored in the wrong place is recognised by its value.
  for (int jc = 1; jc <= nc; ++jc) t += row("C", "1.", std::to_string(jc) + ".5", true);
  // One loop can write both cards because waterbodies and branches are equal in number here; with
  // different counts each card would need rows of its own length.
  for (const char* c : {"Output", "Inflow"}) {  // ten waterbodies, ten branches
    t += skip(c);
    for (int jc = 1; jc <= nc; ++jc) t += row(c, "OFF", "ON", true);
  }
  t += skip("Tributary");
  // One line per constituent with nothing behind the label. A row here does not overflow, so this
  // card takes 14 lines where its neighbours take 28.
  for (int jc = 1; jc <= nc; ++jc) t += label("Trib") + "\n";
  // Left OFF in the tenth column too, in contrast to the inflow rows: the check of the
  // precipitation switch below would fail if the two matrices were mixed up.
  for (const char* c : {"Distributed", "Precip"}) {
    t += skip(c);
    for (int jc = 1; jc <= nc; ++jc) t += row(c, "OFF", "OFF", true);
  }
  // Writes a heading block and ten lines, of which the first nine carry only a label. A reader
  // that took a single line for all waterbodies would not reach the value in the tenth line and
  // would leave nine lines for the next card.
  auto per_wb = [&](const std::string& heading, const std::string& values_of_wb10) {
    std::string s = skip(heading);
    for (int jw = 1; jw < nw; ++jw) s += label(heading) + "\n";
    return s + label(heading) + values_of_wb10 + "\n";
  };
  // A card over groups still takes one data line when its group count is 0, so the line must be
  // present even though it holds nothing but the label.
  auto empty = [&](const std::string& heading) { return skip(heading) + label(heading) + "\n"; };
  // Only the tenth line has a value, which lets the checks tell waterbody 9, read from blanks,
  // from waterbody 10.
  t += per_wb("Extinct", f8("0.25"));
  t += empty("Alg ext") + empty("Generic") + empty("SS set") + empty("Algal") + empty("Alg tmp") +
       empty("Alg stoi");
  // The epiphyton cards are written with a full row for group 1 although the group count is 0.
  // They take one row per group over the waterbodies, two lines here, whereas the other group
  // cards take one line.
  t += skip("Epi sw") + row("Epi1", "OFF", "ON", true);
  t += skip("Epi out") + row("Epi1", "OFF", "OFF", true);
  // The -1. in the tenth place differs from the nine zeros before it and is looked for at
  // waterbody 10, group 1.
  t += skip("Epi init") + row("Epi1", "0.", "-1.", true);
  t += empty("Epi 13") + empty("Epi 14") + empty("Epi 15") + empty("Epi 16");
  // Cards with no values at all still count: each must take its ten lines, or the cards after it
  // would be read from the wrong place.
  for (const char* c : {"17", "18", "19", "20"}) t += per_wb(c, "");
  t += empty("CBOD 21") + empty("CBOD 22");
  for (const char* c : {"23", "24", "25", "26", "27", "28", "29"}) t += per_wb(c, "");
  // The value 0.75 comes back as CO2_SEDIMENT_RELEASE(10). It stands behind a long run of blank
  // cards, so it also shows that none of them took a wrong number of lines.
  t += per_wb("30", f8("0.75"));
  t += per_wb("31", "") + empty("Alg 32") + empty("Epi 33");
  // A single value for the whole model, hence one line with no repetition over waterbodies.
  t += skip("O2 limit") + label("O2") + f8("0.3") + "\n";
  // The sediment is on in waterbody 10 while its decay rate stays blank and reads 0. That passes
  // because the constituents are off; with them on, a decay rate of 0 in a computed sediment is
  // refused.
  t += per_wb("Sediment", f8("ON") + f8("OFF"));
  t += per_wb("36", "");
  // Thirty segments at nine per line need four lines: the first three cover segments 1 to 27 and
  // are blank, and the fourth holds 28, 29 and 30 with the values 4, 5 and 6.
  t += skip("SOD") + label("SOD") + "\n" + label("SOD") + "\n" + label("SOD") + "\n" + label("SOD") + f8("4.") +
       f8("5.") + f8("6.") + "\n";
  // The coefficient is written as the digits 250 without a point, which a field with two implied
  // decimals reads as 2.50.
  t += per_wb("Reaer", f8("LAKE") + f8("7") + f8("250"));

  auto run = std::make_unique<kv::Run>();
  // Calls the reader of the constituent cards directly, not the reader of the late groups used
  // with the fixtures, because the text ends with the reaeration card.
  const int left = kvtest::read_after_dimensions(*run, t, kv::input::read_constituent_cards);
  EXPECT_EQ(left, 0);
  const kv::ModelState& s = run->state;
  // Waterbody 9 is the last value of the first line and waterbody 10 the only one of the second,
  // so the two checks stand on either side of the break, for each of the 23 rows.
  for (int j = 1; j <= 23; ++j) {
    // The name is compared with its padding, "D1" behind six blanks.
    EXPECT_EQ(s.DERIVED_SHORT_NAME(j).str(), f8("D" + std::to_string(j))) << j;
    EXPECT_EQ(s.DERIVED_WATERBODY_SWITCH(j, 9).str(), OFF) << j;
    EXPECT_EQ(s.DERIVED_WATERBODY_SWITCH(j, 10).str(), ON) << j;
  }
  // These three checks fix the single ON of the matrix in both directions: on at row 5, column 10,
  // off one column before it and off one row after it.
  EXPECT_EQ(s.KINETIC_FLUX_WATERBODY_SWITCH(5, 10).str(), ON);
  EXPECT_EQ(s.KINETIC_FLUX_WATERBODY_SWITCH(5, 9).str(), OFF);
  EXPECT_EQ(s.KINETIC_FLUX_WATERBODY_SWITCH(6, 10).str(), OFF);
  EXPECT_EQ(s.INITIAL_CONCENTRATION(1, 9), 1.0);
  EXPECT_EQ(s.INITIAL_CONCENTRATION(1, 10), 1.5);
  // The last row and last column of the card: 14 rows of two lines each must have been counted
  // correctly to arrive here.
  EXPECT_EQ(s.INITIAL_CONCENTRATION(14, 10), 14.5);
  EXPECT_EQ(s.CONSTITUENT_WATERBODY_SWITCH(14, 10).str(), ON);
  EXPECT_EQ(s.CONSTITUENT_BRANCH_SWITCH_A(14, 10).str(), ON);
  EXPECT_EQ(s.CONSTITUENT_BRANCH_SWITCH_C(14, 10).str(), OFF);
  // A blank field reads as 0, so waterbody 9 has this value from its label-only line.
  EXPECT_EQ(s.WATER_LIGHT_EXTINCTION(9), 0.0);
  EXPECT_EQ(s.WATER_LIGHT_EXTINCTION(10), 0.25);
  // The state is indexed by waterbody first and group second, the reverse of the card, where each
  // row belongs to a group and runs over the waterbodies.
  EXPECT_EQ(s.EPIPHYTON_SWITCH(10, 1).str(), ON);
  EXPECT_EQ(s.EPIPHYTON_INITIAL_VALUE(10, 1), -1.0);
  EXPECT_EQ(s.CO2_SEDIMENT_RELEASE(10), 0.75);
  EXPECT_EQ(s.OXYGEN_LIMIT, 0.3);
  EXPECT_EQ(s.SEDIMENT_COMPUTE_SWITCH(10).str(), ON);
  // Segment 28 is the first value of the fourth line; a different number of values per line would
  // put the 4 elsewhere.
  EXPECT_EQ(s.SEDIMENT_OXYGEN_DEMAND(28), 4.0);
  EXPECT_EQ(s.SEDIMENT_OXYGEN_DEMAND(30), 6.0);
  // Text fields keep their leading blanks, so the expected string has the full eight columns.
  EXPECT_EQ(s.REAERATION_WATERBODY_TYPE(10).str(), "    LAKE");
  EXPECT_EQ(s.REAERATION_EQUATION(10), 7);
  EXPECT_EQ(s.REAERATION_COEFF_A(10), 2.5);
}

// One test body serves the four suites below: update interval, temperature limbs, reaeration slope
// and kinetic divisors. Each gives its own Refusal values, and new refused values need only
// another entry.
class ConstituentCardRefusals : public ::testing::TestWithParam<kvtest::Refusal> {};

// The assertions are made in the helper. Each Refusal gives it a test name, a model, the fixture
// piece to edit, the line and its replacement, and the card and text of the expected record. The
// two lines are written column by column, since a shifted blank would change which field a value
// falls into.
TEST_P(ConstituentCardRefusals, StopTheRunThroughTheErrorFile) { kvtest::expect_refusal(GetParam()); }

// Kinetics run when the step count is a multiple of the update interval.
INSTANTIATE_TEST_SUITE_P(
    UpdateInterval, ConstituentCardRefusals,
    ::testing::Values(
        kvtest::Refusal{"intervalzero", "reservoir", kvtest::kConstituentPiece, "CST           ON     OFF       1",
                        "CST           ON     OFF       0", "CONSTITUENT_CONTROL_CARD",
                        "field 3 (CONSTITUENT_UPDATE_INTERVAL): the value 0 must be 1 or more when the constituents "
                        "are computed"},
        kvtest::Refusal{"intervalnegative", "devices", kvtest::kConstituentPiece, "CST           ON      ON       4",
                        "CST           ON      ON      -4", "CONSTITUENT_CONTROL_CARD",
                        "field 3 (CONSTITUENT_UPDATE_INTERVAL): the value -4 must be 1 or more when the "
                        "constituents are computed"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The logistic limbs of the temperature multipliers take the logarithm of
// K2 (1 - K1) / (K1 (1 - K2)) and divide by the difference of their two
// temperatures: a value at or beyond 0 or 1, or two equal temperatures, is
// refused, each card by its own field, every limb of it.
INSTANTIATE_TEST_SUITE_P(
    TemperatureLimbs, ConstituentCardRefusals,
    ::testing::Values(
        kvtest::Refusal{"omfractionzero", "devices", kvtest::kConstituentPiece,
                        "OM tmp       4.5     25.    0.12   0.985", "OM tmp       4.5     25.      0.   0.985",
                        "COEFFICIENT_CARD_20 item 1",
                        "field 3 (OM_TEMPERATURE_LOW_FRACTION): the value 0 must lie strictly between 0 and 1"},
        kvtest::Refusal{"nh4equaltemperatures", "devices", kvtest::kConstituentPiece,
                        "NH4 tmp      5.5     30.     0.1    0.98", "NH4 tmp      5.5     5.5     0.1    0.98",
                        "COEFFICIENT_CARD_25 item 1",
                        "field 2 (NH4_TEMPERATURE_HIGH): the value 5.5 must differ from the lower temperature "
                        "of its limb (field 1, NH4_TEMPERATURE_LOW)"},
        kvtest::Refusal{"no3fractionnegative", "devices", kvtest::kConstituentPiece,
                        "NO3 tmp       6.     31.    0.14    0.97", "NO3 tmp       6.     31.   -0.14    0.97",
                        "COEFFICIENT_CARD_27 item 1",
                        "field 3 (NO3_TEMPERATURE_LOW_FRACTION): the value -0.14 must lie strictly between 0 "
                        "and 1"},
        kvtest::Refusal{"sedimentfractionabove", "devices", kvtest::kConstituentPiece,
                        "Sed tmp     4.25     28.    0.11    0.96", "Sed tmp     4.25     28.    0.11     1.2",
                        "COEFFICIENT_CARD_36 item 1",
                        "field 4 (SEDIMENT_TEMPERATURE_HIGH_FRACTION): the value 1.2 must lie strictly between "
                        "0 and 1"},
        // The second algal group's falling limb.
        kvtest::Refusal{"algalfallone", "devices", kvtest::kConstituentPiece,
                        "Alg tmp       2.     10.     18.     30.    0.05    0.97    0.96    0.15",
                        "Alg tmp       2.     10.     18.     30.    0.05    0.97    0.96      1.",
                        "COEFFICIENT_CARD_05 item 2",
                        "field 8 (ALGAE_TEMPERATURE_FALL_HIGH_FRACTION): the value 1 must lie strictly between 0 "
                        "and 1"},
        kvtest::Refusal{"algalriseequal", "devices", kvtest::kConstituentPiece,
                        "Alg tmp       5.     20.     25.     35.     0.1    0.99    0.98    0.11",
                        "Alg tmp      20.     20.     25.     35.     0.1    0.99    0.98    0.11",
                        "COEFFICIENT_CARD_05 item 1",
                        "field 2 (ALGAE_TEMPERATURE_RISE_HIGH): the value 20 must differ from the lower temperature "
                        "of its limb (field 1, ALGAE_TEMPERATURE_RISE_LOW)"},
        kvtest::Refusal{"epiphytonfallequal", "devices", kvtest::kConstituentPiece,
                        "Epi tmp       4.     16.     22.     32.    0.12    0.96    0.95    0.13",
                        "Epi tmp       4.     16.     22.     22.    0.12    0.96    0.95    0.13",
                        "COEFFICIENT_CARD_15 item 1",
                        "field 4 (EPIPHYTON_TEMPERATURE_FALL_HIGH): the value 22 must differ from the lower "
                        "temperature of its limb (field 3, EPIPHYTON_TEMPERATURE_FALL_LOW)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A river reaeration equation that takes a root of the bed slope (5, 7, 8,
// 10, and 9 with a fractional exponent D) cannot be evaluated on a branch of
// negative slope: the whole program stops at the reaeration card, naming the
// equation field of the waterbody. Branch 2 of "twowaterbodies" belongs to
// its waterbody 1, a river with equation 5 and dissolved oxygen computed.
INSTANTIATE_TEST_SUITE_P(
    ReaerationSlope, ConstituentCardRefusals,
    ::testing::Values(kvtest::Refusal{
        "reaerationnegativeslope", "twowaterbodies", "cards_1_time_branch_waterbody.txt",
        "BR2           12      15       0       5       0       0       3   0.003",
        "BR2           12      15       0       5       0       0       3  -0.003", "REAERATION_CARD item 1",
        "field 2 (REAERATION_EQUATION): the value 5 takes a root of the bed slope, and branch 2 of the waterbody "
        "has a negative BRANCH_SLOPE"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Which settings the slope check refuses, on the late cards of
// "twowaterbodies" with waterbody 1 of branches 1 and 2 and branch 2 at a
// slope of -0.003: only the root-taking river equations, only where the
// reaeration is computed (dissolved oxygen, or the waterbody's pH), only
// with the constituents computed, and not at a slope of 0.
TEST(ConstituentCardReaerationSlope, RefusedOnlyWhereARootOfANegativeSlopeIsTaken) {
  // The three lines are the fixture's own text and serve both as search keys and as the unchanged
  // setting of a case. replace_line matches the whole line, blanks included, so a change of these
  // lines in the fixture must be repeated here. This one is waterbody 1 as a river with equation
  // 5; the digits 100 read 1.00.
  const std::string kReaeration = "Reaer      RIVER       5     100";
  const std::string kOxygen = "      DO      ON";
  // The two switches behind the name belong to waterbodies 1 and 2 in that order, and both are off
  // in the fixture.
  const std::string kPh = "      PH     OFF     OFF";
  // Each case states its complete setting, so that it can be read, added or removed without regard
  // to the others.
  struct Case {
    const char* what;
    // Whole replacement lines, not values. A case that leaves a card alone repeats the fixture's
    // line, and the replacement then changes nothing.
    std::string reaeration, oxygen, ph;
    // Given as a number because the slope is set directly in the state and not through an edited
    // card.
    double slope;
    // `constituents` chooses whether the CST line is edited; `refused` is the expected outcome.
    bool constituents, refused;
  };
  // The first case is the refused base and the later ones vary it. The two cases of equation 9
  // differ only in the last field: the digits 25 read D as 0.25, a fractional power, and 200 reads
  // 2, which a negative slope can be raised to. The lake keeps equation number 5, so the waterbody
  // type alone decides there. The pH cases switch oxygen off first, as oxygen alone would already
  // make the reaeration necessary, and then show that only the pH of the waterbody owning branch 2
  // counts.
  const Case cases[] = {
      {"equation 5", kReaeration, kOxygen, kPh, -0.003, true, true},
      {"equation 7", "Reaer      RIVER       7", kOxygen, kPh, -0.003, true, true},
      {"equation 8", "Reaer      RIVER       8", kOxygen, kPh, -0.003, true, true},
      {"equation 10", "Reaer      RIVER      10", kOxygen, kPh, -0.003, true, true},
      {"equation 9, D 0.25", "Reaer      RIVER       9     100     100     100      25", kOxygen, kPh, -0.003,
       true, true},
      {"equation 9, D 2", "Reaer      RIVER       9     100     100     100     200", kOxygen, kPh, -0.003, true,
       false},
      {"equation 3, linear in the slope", "Reaer      RIVER       3", kOxygen, kPh, -0.003, true, false},
      {"equation 0, no slope", "Reaer      RIVER       0", kOxygen, kPh, -0.003, true, false},
      {"a lake", "Reaer       LAKE       5", kOxygen, kPh, -0.003, true, false},
      {"an estuary", "Reaer    ESTUARY       1", kOxygen, kPh, -0.003, true, false},
      {"slope 0", "Reaer      RIVER       8", kOxygen, kPh, 0.0, true, false},
      {"no oxygen, no pH", kReaeration, "      DO     OFF", kPh, -0.003, true, false},
      {"no oxygen, pH of waterbody 1", kReaeration, "      DO     OFF", "      PH      ON     OFF", -0.003, true,
       true},
      {"no oxygen, pH of waterbody 2", kReaeration, "      DO     OFF", "      PH     OFF      ON", -0.003, true,
       false},
      {"no constituents", kReaeration, kOxygen, kPh, -0.003, false, false},
  };
  for (const Case& c : cases) {
    // Assembled anew for each case, so that the edits of one case do not remain in the next and
    // the search keys are found again.
    std::string control = kvtest::late_cards_file("twowaterbodies");
    // The three replacements are made without condition: even where the line stays the same,
    // replace_line reports a failure if the fixture no longer contains it.
    control = kvtest::replace_line(control, kReaeration, c.reaeration);
    control = kvtest::replace_line(control, kOxygen, c.oxygen);
    control = kvtest::replace_line(control, kPh, c.ph);
    // Changes the first switch only; the other two fields of the line stay as they are.
    if (!c.constituents)
      control = kvtest::replace_line(control, "CST           ON      ON      10", "CST          OFF      ON      10");
    // A new Run for each case, because a refused read ends in the middle of the cards and leaves
    // its state partly filled.
    auto run = std::make_unique<kv::Run>();
    bool refused = false;
    // The stop is caught inside the test process, which lets one test go through many settings.
    // The exact text of the record is checked by the ReaerationSlope suite, so here only the fact
    // of the stop matters, and the returned count is not used.
    try {
      // The callback runs when the dimension cards have been read and before the late cards. The
      // values it sets would otherwise come from earlier cards that this shortened control text
      // does not read, and they must be in place before the reaeration card is checked.
      kvtest::read_after_dimensions(*run, control, [&](kv::Run& r, kv::input::CardReader& cards) {
        kv::ModelState& s = r.state;
        // Waterbody 1 owns branches 1 to 2, both ends included, which makes the sloping branch 2
        // one of its own.
        s.WB_FIRST_BRANCH(1) = 1;
        s.WB_LAST_BRANCH(1) = 2;
        // Waterbody 2 has the single branch 3, so its first and last branch are the same number.
        // This is why its pH switch does not bring branch 2 into the check.
        s.WB_FIRST_BRANCH(2) = s.WB_LAST_BRANCH(2) = 3;
        // Branch 2 is not the first of its waterbody: a check that looked at the first branch
        // alone would miss it.
        s.BRANCH_SLOPE(2) = c.slope;
        // Called last, because the slope check runs while these cards are being read.
        kvtest::read_late_groups(r, cards);
      });
    } catch (const kv::ModelStop&) {
      // Set only when ModelStop arrives; a read that goes through leaves the flag false, and
      // another type of exception is not taken for a refusal.
      refused = true;
    }
    // EXPECT lets the remaining cases run after a failure, and the text of the case tells which
    // setting was judged wrongly.
    EXPECT_EQ(refused, c.refused) << c.what;
  }
}

// The ammonium preference is option 1 or 2, and option 2 divides by its
// half-saturation where ammonium or nitrate is 0; the epiphyton growth
// divides by the areal biomass plus its half-saturation, and the biomass is 0
// in an empty cell; the organic matter settling onto the bed is weighed by
// the sediment decay rate it is divided by.
INSTANTIATE_TEST_SUITE_P(
    KineticDivisors, ConstituentCardRefusals,
    ::testing::Values(
        kvtest::Refusal{"algalpreferencethree", "devices", kvtest::kConstituentPiece,
                        "Alg stoi   0.005    0.08    0.45      0.     65.     0.8       1   0.001",
                        "Alg stoi   0.005    0.08    0.45      0.     65.     0.8       3   0.001",
                        "COEFFICIENT_CARD_06 item 1",
                        "field 7 (ALGAE_AMMONIUM_PREFERENCE_OPTION): the value 3 must be 1 (in proportion to "
                        "ammonium) or 2 (with a half-saturation)"},
        kvtest::Refusal{"algalpreferencehalfzero", "devices", kvtest::kConstituentPiece,
                        "Alg stoi   0.006    0.07    0.42    0.18     50.     0.7       2   0.002",
                        "Alg stoi   0.006    0.07    0.42    0.18     50.     0.7       2      0.",
                        "COEFFICIENT_CARD_06 item 2",
                        "field 8 (ALGAE_AMMONIUM_PREFERENCE_HALF_SAT): the value 0 must not be 0 with preference "
                        "option 2 (field 7)"},
        kvtest::Refusal{"epiphytonpreferenceblank", "devices", kvtest::kConstituentPiece,
                        "Epi half     80.     12.       1   0.003", "Epi half     80.     12.           0.003",
                        "COEFFICIENT_CARD_14 item 1",
                        "field 3 (EPIPHYTON_AMMONIUM_PREFERENCE_OPTION): the value 0 must be 1 (in proportion to "
                        "ammonium) or 2 (with a half-saturation)"},
        kvtest::Refusal{"epiphytonpreferencehalfzero", "devices", kvtest::kConstituentPiece,
                        "Epi half     80.     12.       1   0.003", "Epi half     80.     12.       2      0.",
                        "COEFFICIENT_CARD_14 item 1",
                        "field 4 (EPIPHYTON_AMMONIUM_PREFERENCE_HALF_SAT): the value 0 must not be 0 with "
                        "preference option 2 (field 3)"},
        kvtest::Refusal{"epiphytonbiomasshalfzero", "devices", kvtest::kConstituentPiece,
                        "Epi half     80.     12.       1   0.003", "Epi half     80.      0.       1   0.003",
                        "COEFFICIENT_CARD_14 item 1",
                        "field 2 (EPIPHYTON_HALF_SAT_BIOMASS): the value 0 must not be 0 when the constituents are "
                        "computed"},
        kvtest::Refusal{"sedimentdecayzero", "devices", kvtest::kConstituentPiece,
                        "Sediment      ON      ON     5.5    0.08    1.25    0.75",
                        "Sediment      ON      ON     5.5      0.    1.25    0.75", "SEDIMENT_CARD item 1",
                        "field 4 (SEDIMENT_DECAY_RATE): the value 0 must not be 0 when the sediment is computed "
                        "(field 1)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A sediment that is not computed is never divided by its decay rate: a rate
// of 0 is read as it stands in a waterbody whose sediment is off, and every
// value above without constituents.
TEST(ConstituentCardKineticDivisors, AreNotCheckedWhereUnused) {
  // Two situations follow one another: first the constituents are on and the sediment of one
  // waterbody is off, then the sediment is on and the constituents are off. Either switch alone
  // must be enough to leave the divisors unchecked.
  std::string control = kvtest::late_cards_file("twowaterbodies");
  // The line with both switches OFF is that of waterbody 2; waterbody 1 has its sediment on. Only
  // the fourth field changes, from 0.1 to 0.
  control = kvtest::replace_line(control, "Sediment     OFF     OFF      0.     0.1      1.      1.",
                                 "Sediment     OFF     OFF      0.      0.      1.      1.");
  auto run = std::make_unique<kv::Run>();
  // A refusal would throw ModelStop out of the read and fail the test, so reaching the comparison
  // already shows that no check stopped it.
  EXPECT_EQ(kvtest::read_after_dimensions(*run, control, kvtest::read_late_groups), 0);
  // The 0 must be stored as written and not exchanged for some other value.
  EXPECT_EQ(run->state.SEDIMENT_DECAY_RATE(2), 0.0);

  control = kvtest::late_cards_file("devices");
  // This edit is what makes the following three acceptable: with the constituents on, such values
  // are refused in the KineticDivisors suite.
  control = kvtest::replace_line(control, "CST           ON      ON       4", "CST          OFF      ON       4");
  // Option 2 with a half-saturation of 0, the combination that would divide by 0 where ammonium or
  // nitrate is absent.
  control = kvtest::replace_line(control, "Alg stoi   0.005    0.08    0.45      0.     65.     0.8       1   0.001",
                                 "Alg stoi   0.005    0.08    0.45      0.     65.     0.8       2      0.");
  // Puts two refused values into one line: a biomass half-saturation of 0 and a preference option
  // 7, which is neither 1 nor 2.
  control = kvtest::replace_line(control, "Epi half     80.     12.       1   0.003",
                                 "Epi half     80.      0.       7   0.003");
  // The sediment switch in field 1 stays ON, so it is the constituent switch alone that keeps the
  // decay rate of 0 from being refused.
  control = kvtest::replace_line(control, "Sediment      ON      ON     5.5    0.08    1.25    0.75",
                                 "Sediment      ON      ON     5.5      0.    1.25    0.75");
  // Replaces the Run of the first half, which is destroyed here, so that nothing of the
  // two-waterbody state is carried into the second read.
  run = std::make_unique<kv::Run>();
  EXPECT_EQ(kvtest::read_after_dimensions(*run, control, kvtest::read_late_groups), 0);
  // The three values come back exactly as written, including the option 7 that has no meaning to
  // the kinetics.
  EXPECT_EQ(run->state.ALGAE_AMMONIUM_PREFERENCE_OPTION(1), 2);
  EXPECT_EQ(run->state.EPIPHYTON_AMMONIUM_PREFERENCE_OPTION(1), 7);
  EXPECT_EQ(run->state.SEDIMENT_DECAY_RATE(1), 0.0);
}

// Without constituents the multipliers are never computed: a limb that would
// be refused is read as it stands.
TEST(ConstituentCardLimbs, AreNotCheckedWithoutConstituents) {
  // Uses the model and the card that the refusal "omfractionzero" stops on, so the difference in
  // outcome comes from the constituent switch.
  std::string control = kvtest::late_cards_file("devices");
  control = kvtest::replace_line(control, "CST           ON      ON       4", "CST          OFF      ON       4");
  // Breaks both rules of a limb at once. With K1 = 1 and K2 = 0 the argument of the logarithm is 0
  // * 0 / (1 * 1) = 0, and the temperature difference is 4.5 - 4.5 = 0, so neither the logarithm
  // nor the division could be carried out.
  control = kvtest::replace_line(control, "OM tmp       4.5     25.    0.12   0.985",
                                 "OM tmp       4.5     4.5      1.      0.");
  auto run = std::make_unique<kv::Run>();
  // Must return normally: a check made without regard to the constituent switch would throw here.
  EXPECT_EQ(kvtest::read_after_dimensions(*run, control, kvtest::read_late_groups), 0);
  // The fraction at the upper bound and the equal temperature are looked up afterwards to make
  // sure that they were stored unchanged and not merely passed over.
  EXPECT_EQ(run->state.OM_TEMPERATURE_LOW_FRACTION(1), 1.0);
  EXPECT_EQ(run->state.OM_TEMPERATURE_HIGH(1), 4.5);
}

}  // namespace
