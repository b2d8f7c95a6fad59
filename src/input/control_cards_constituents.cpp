// Constituent and kinetic-coefficient cards: the constituent control card,
// the names and switches of the constituent axis, the derived-constituent and
// kinetic-flux output switches, the initial concentrations, the output and
// inflow switch matrices, light extinction and every kinetic coefficient.
// Rates are kept per day as read; they are held per second from a later stage.
// When the constituents are computed, the logistic limbs of the temperature
// multipliers are checked as they are read.
#include <string>
#include <string_view>

#include "input/cards.hpp"
#include "input/control_cards.hpp"
#include "input/control_cards_checks.hpp"
#include "run/run.hpp"

namespace kv::input {

namespace {

// A matrix card: the two lines before it, then one read per row item of one
// value per column item, nine to a line behind a label.
template <class T>
void read_matrix(CardReader& cards, std::string_view card, std::string_view layout, Index rows, Index columns,
                 const Array<T, 2>& matrix) {
  cards.read(card, "(/)", CardTargets());
  for (Index r = 1; r <= rows; ++r)
    cards.read(card, layout,
               CardTargets().for_items(columns, [&](Index c, CardTargets& t) { t.once(&matrix(r, c)); }));
}

// An epiphyton group card: group 1 behind the two lines of the card, the
// other groups on the lines that follow; each group holds one value per
// waterbody.
template <class T>
void read_epiphyton_groups(Run& run, CardReader& cards, std::string_view card, std::string_view first_layout,
                           std::string_view next_layout, const Array<T, 2>& values) {
  const ModelState& s = run.state;
  for (Index g = 1; g <= s.EPIPHYTON_GROUP_EXTENT; ++g)
    cards.read(card, g == 1 ? first_layout : next_layout, CardTargets().list(s.WATERBODY_COUNT, values.plane(g)));
}

// One logistic limb of a temperature multiplier on its card: the field
// numbers and names of its two temperatures and of the multiplier values at
// them (the lower one first in each pair).
struct LimbFields {
  int temperature_field;
  int fraction_field;
  std::string_view low, high, low_fraction, high_fraction;
};

// The limb through (t_low, k_low) and (t_high, k_high) takes the logarithm of
// k_high (1 - k_low) / (k_low (1 - k_high)) and divides by t_high - t_low:
// both values must lie strictly between 0 and 1 and the temperatures differ.
void require_limb(const CardReader& cards, const LimbFields& f, real t_low, real t_high, real k_low, real k_high,
                  long item) {
  const char* const open_unit = "must lie strictly between 0 and 1";
  require_real(cards, 0.0 < k_low && k_low < 1.0, k_low, f.fraction_field, f.low_fraction, open_unit, item);
  require_real(cards, 0.0 < k_high && k_high < 1.0, k_high, f.fraction_field + 1, f.high_fraction, open_unit, item);
  require_real(cards, t_high != t_low, t_high, f.temperature_field + 1, f.high,
               "must differ from the lower temperature of its limb (field " + std::to_string(f.temperature_field) +
                   ", " + std::string(f.low) + ")",
               item);
}

// The single rising limb of a per-waterbody card: the two temperatures in
// fields 1 and 2, the values at them in fields 3 and 4.
template <class A>
void require_waterbody_limbs(const CardReader& cards, Index nw, const LimbFields& f, const A& t_low, const A& t_high,
                             const A& k_low, const A& k_high) {
  for (Index jw = 1; jw <= nw; ++jw)
    require_limb(cards, f, t_low(jw), t_high(jw), k_low(jw), k_high(jw), static_cast<long>(jw));
}

// The rising and falling limbs of a group card: the four temperatures in
// fields 1 to 4, the four values at them in fields 5 to 8.
template <class A>
void require_group_limbs(const CardReader& cards, Index groups, const LimbFields& rise, const LimbFields& fall,
                         const A& rise_low, const A& rise_high, const A& fall_low, const A& fall_high,
                         const A& rise_low_k, const A& rise_high_k, const A& fall_low_k, const A& fall_high_k) {
  for (Index g = 1; g <= groups; ++g) {
    require_limb(cards, rise, rise_low(g), rise_high(g), rise_low_k(g), rise_high_k(g), static_cast<long>(g));
    require_limb(cards, fall, fall_low(g), fall_high(g), fall_low_k(g), fall_high_k(g), static_cast<long>(g));
  }
}

}  // namespace

void read_constituent_cards(Run& run, CardReader& cards) {
  ModelState& s = run.state;
  const Index nw = s.WATERBODY_COUNT;
  const Index nc = s.CONSTITUENT_COUNT;
  const Index na = s.ALGAL_GROUP_COUNT;
  const Index ne = s.EPIPHYTON_GROUP_COUNT;

  cards.read("CONSTITUENT_CONTROL_CARD", "(//8X,2A8,I8)",
             CardTargets().once(&s.CONSTITUENTS_SWITCH, &s.LIMITING_FACTOR_SWITCH, &s.CONSTITUENT_UPDATE_INTERVAL));
  // Kinetics run when the step count is a multiple of the interval; the
  // interval and the kinetic coefficients are used only when the constituents
  // are computed.
  const bool computed = s.CONSTITUENTS_SWITCH == "      ON";
  if (computed)
    cards.require(s.CONSTITUENT_UPDATE_INTERVAL >= 1, s.CONSTITUENT_UPDATE_INTERVAL, 3,
                  "CONSTITUENT_UPDATE_INTERVAL", "must be 1 or more when the constituents are computed");

  cards.read("CONSTITUENT_NAME_CARD", "(//(2A8))",
             CardTargets().per_item(nc, s.CONSTITUENT_NAME, s.CONSTITUENT_SWITCH));

  // Short name in the label columns, then one switch per waterbody; a row of
  // more than nine waterbodies goes on from column 1.
  cards.read("DERIVED_SWITCH_CARD", "(/)", CardTargets());
  for (Index j = 1; j <= s.DERIVED_CONSTITUENT_COUNT; ++j)
    cards.read("DERIVED_SWITCH_CARD", "(A8,(:9A8))",
               CardTargets().once(&s.DERIVED_SHORT_NAME(j)).for_items(nw, [&](Index jw, CardTargets& t) {
                 t.once(&s.DERIVED_WATERBODY_SWITCH(j, jw));
               }));

  read_matrix(cards, "KINETIC_FLUX_SWITCH_CARD", "(:8X,9A8)", s.KINETIC_FLUX_COUNT, nw,
              s.KINETIC_FLUX_WATERBODY_SWITCH);
  read_matrix(cards, "INITIAL_CONCENTRATION_CARD", "(:8X,9F8.0)", nc, nw, s.INITIAL_CONCENTRATION);
  read_matrix(cards, "CONSTITUENT_OUTPUT_SWITCH_CARD", "(:8X,9A8)", nc, nw, s.CONSTITUENT_WATERBODY_SWITCH);
  read_matrix(cards, "BRANCH_INFLOW_CONSTITUENT_CARD", "(:8X,9A8)", nc, s.BRANCH_COUNT,
              s.CONSTITUENT_BRANCH_SWITCH_A);
  read_matrix(cards, "TRIBUTARY_CONSTITUENT_CARD", "(:8X,9A8)", nc, s.TRIBUTARY_COUNT,
              s.CONSTITUENT_TRIBUTARY_SWITCH);
  read_matrix(cards, "DISTRIBUTED_TRIBUTARY_CONSTITUENT_CARD", "(:8X,9A8)", nc, s.BRANCH_COUNT,
              s.CONSTITUENT_BRANCH_SWITCH_B);
  read_matrix(cards, "PRECIPITATION_CONSTITUENT_CARD", "(:8X,9A8)", nc, s.BRANCH_COUNT,
              s.CONSTITUENT_BRANCH_SWITCH_C);

  cards.read("LIGHT_EXTINCTION_CARD", "(//(8X,4F8.0,2A8))",
             CardTargets().per_item(nw, s.WATER_LIGHT_EXTINCTION, s.INORGANIC_SS_LIGHT_EXTINCTION,
                                    s.POM_LIGHT_EXTINCTION, s.SURFACE_ABSORBED_SOLAR_FRACTION,
                                    s.LIGHT_EXTINCTION_FILE_SWITCH, s.LIGHT_EXTINCTION_INTERPOLATE_SWITCH));

  // Kinetic coefficients.
  cards.read("COEFFICIENT_CARD_01", "(//(8X,9F8.0))", CardTargets().list(na, s.ALGAE_LIGHT_EXTINCTION));
  cards.read("COEFFICIENT_CARD_02", "(//(8X,4F8.0))",
             CardTargets().per_item(s.GENERIC_CONSTITUENT_COUNT, s.GENERIC_TEMPERATURE_COEFF,
                                    s.GENERIC_ZERO_ORDER_DECAY, s.GENERIC_FIRST_ORDER_DECAY,
                                    s.GENERIC_SETTLING_VELOCITY));
  cards.read("COEFFICIENT_CARD_03", "(//(8X,9F8.0))",
             CardTargets().list(s.SUSPENDED_SOLIDS_GROUP_COUNT, s.SUSPENDED_SOLIDS_SETTLING_VELOCITY));
  cards.read("COEFFICIENT_CARD_04", "(//(8X,9F8.0))",
             CardTargets().per_item(na, s.ALGAE_GROWTH_RATE, s.ALGAE_RESPIRATION_RATE, s.ALGAE_EXCRETION_RATE,
                                    s.ALGAE_MORTALITY_RATE, s.ALGAE_SETTLING_VELOCITY, s.ALGAE_HALF_SAT_P,
                                    s.ALGAE_HALF_SAT_N, s.ALGAE_HALF_SAT_SI, s.ALGAE_SATURATING_LIGHT));
  cards.read("COEFFICIENT_CARD_05", "(//(8X,8F8.0))",
             CardTargets().per_item(na, s.ALGAE_TEMPERATURE_RISE_LOW, s.ALGAE_TEMPERATURE_RISE_HIGH,
                                    s.ALGAE_TEMPERATURE_FALL_LOW, s.ALGAE_TEMPERATURE_FALL_HIGH,
                                    s.ALGAE_TEMPERATURE_RISE_LOW_FRACTION, s.ALGAE_TEMPERATURE_RISE_HIGH_FRACTION,
                                    s.ALGAE_TEMPERATURE_FALL_LOW_FRACTION, s.ALGAE_TEMPERATURE_FALL_HIGH_FRACTION));
  if (computed)
    require_group_limbs(cards, na,
                        {1, 5, "ALGAE_TEMPERATURE_RISE_LOW", "ALGAE_TEMPERATURE_RISE_HIGH",
                         "ALGAE_TEMPERATURE_RISE_LOW_FRACTION", "ALGAE_TEMPERATURE_RISE_HIGH_FRACTION"},
                        {3, 7, "ALGAE_TEMPERATURE_FALL_LOW", "ALGAE_TEMPERATURE_FALL_HIGH",
                         "ALGAE_TEMPERATURE_FALL_LOW_FRACTION", "ALGAE_TEMPERATURE_FALL_HIGH_FRACTION"},
                        s.ALGAE_TEMPERATURE_RISE_LOW, s.ALGAE_TEMPERATURE_RISE_HIGH, s.ALGAE_TEMPERATURE_FALL_LOW,
                        s.ALGAE_TEMPERATURE_FALL_HIGH, s.ALGAE_TEMPERATURE_RISE_LOW_FRACTION,
                        s.ALGAE_TEMPERATURE_RISE_HIGH_FRACTION, s.ALGAE_TEMPERATURE_FALL_LOW_FRACTION,
                        s.ALGAE_TEMPERATURE_FALL_HIGH_FRACTION);
  cards.read("COEFFICIENT_CARD_06", "(//(8X,6F8.0,I8,F8.0))",
             CardTargets().per_item(na, s.ALGAE_P_FRACTION, s.ALGAE_N_FRACTION, s.ALGAE_C_FRACTION,
                                    s.ALGAE_SI_FRACTION, s.ALGAE_CHLOROPHYLL_RATIO, s.ALGAE_MORTALITY_POM_FRACTION,
                                    s.ALGAE_AMMONIUM_PREFERENCE_OPTION, s.ALGAE_AMMONIUM_PREFERENCE_HALF_SAT));

  read_epiphyton_groups(run, cards, "EPIPHYTON_SWITCH_CARD", "(//(8X,9A8))", "(8X,9A8)", s.EPIPHYTON_SWITCH);
  read_epiphyton_groups(run, cards, "EPIPHYTON_OUTPUT_SWITCH_CARD", "(//(8X,9A8))", "(8X,9A8)",
                        s.EPIPHYTON_OUTPUT_SWITCH);
  read_epiphyton_groups(run, cards, "EPIPHYTON_INITIAL_CARD", "(//(8X,9F8.0))", "(8X,9F8.0)",
                        s.EPIPHYTON_INITIAL_VALUE);
  cards.read("COEFFICIENT_CARD_13", "(//(8X,8F8.0))",
             CardTargets().per_item(ne, s.EPIPHYTON_GROWTH_RATE, s.EPIPHYTON_RESPIRATION_RATE,
                                    s.EPIPHYTON_EXCRETION_RATE, s.EPIPHYTON_MORTALITY_RATE, s.EPIPHYTON_LOSS_RATE,
                                    s.EPIPHYTON_HALF_SAT_P, s.EPIPHYTON_HALF_SAT_N, s.EPIPHYTON_HALF_SAT_SI));
  cards.read("COEFFICIENT_CARD_14", "(//(8X,2F8.0,I8,F8.0))",
             CardTargets().per_item(ne, s.EPIPHYTON_SATURATING_LIGHT, s.EPIPHYTON_HALF_SAT_BIOMASS,
                                    s.EPIPHYTON_AMMONIUM_PREFERENCE_OPTION, s.EPIPHYTON_AMMONIUM_PREFERENCE_HALF_SAT));
  cards.read("COEFFICIENT_CARD_15", "(//(8X,8F8.0))",
             CardTargets().per_item(ne, s.EPIPHYTON_TEMPERATURE_RISE_LOW, s.EPIPHYTON_TEMPERATURE_RISE_HIGH,
                                    s.EPIPHYTON_TEMPERATURE_FALL_LOW, s.EPIPHYTON_TEMPERATURE_FALL_HIGH,
                                    s.EPIPHYTON_TEMPERATURE_RISE_LOW_FRACTION,
                                    s.EPIPHYTON_TEMPERATURE_RISE_HIGH_FRACTION,
                                    s.EPIPHYTON_TEMPERATURE_FALL_LOW_FRACTION,
                                    s.EPIPHYTON_TEMPERATURE_FALL_HIGH_FRACTION));
  if (computed)
    require_group_limbs(cards, ne,
                        {1, 5, "EPIPHYTON_TEMPERATURE_RISE_LOW", "EPIPHYTON_TEMPERATURE_RISE_HIGH",
                         "EPIPHYTON_TEMPERATURE_RISE_LOW_FRACTION", "EPIPHYTON_TEMPERATURE_RISE_HIGH_FRACTION"},
                        {3, 7, "EPIPHYTON_TEMPERATURE_FALL_LOW", "EPIPHYTON_TEMPERATURE_FALL_HIGH",
                         "EPIPHYTON_TEMPERATURE_FALL_LOW_FRACTION", "EPIPHYTON_TEMPERATURE_FALL_HIGH_FRACTION"},
                        s.EPIPHYTON_TEMPERATURE_RISE_LOW, s.EPIPHYTON_TEMPERATURE_RISE_HIGH,
                        s.EPIPHYTON_TEMPERATURE_FALL_LOW, s.EPIPHYTON_TEMPERATURE_FALL_HIGH,
                        s.EPIPHYTON_TEMPERATURE_RISE_LOW_FRACTION, s.EPIPHYTON_TEMPERATURE_RISE_HIGH_FRACTION,
                        s.EPIPHYTON_TEMPERATURE_FALL_LOW_FRACTION, s.EPIPHYTON_TEMPERATURE_FALL_HIGH_FRACTION);
  cards.read("COEFFICIENT_CARD_16", "(//(8X,6F8.0))",
             CardTargets().per_item(ne, s.EPIPHYTON_P_FRACTION, s.EPIPHYTON_N_FRACTION, s.EPIPHYTON_C_FRACTION,
                                    s.EPIPHYTON_SI_FRACTION, s.EPIPHYTON_TO_DERIVED_RATIO,
                                    s.EPIPHYTON_MORTALITY_POM_FRACTION));
  cards.read("COEFFICIENT_CARD_17", "(//(8X,3F8.0))",
             CardTargets().per_item(nw, s.LDOM_DECAY_RATE, s.RDOM_DECAY_RATE, s.LDOM_TO_RDOM_RATE));
  cards.read("COEFFICIENT_CARD_18", "(//(8X,4F8.0))",
             CardTargets().per_item(nw, s.LPOM_DECAY_RATE, s.RPOM_DECAY_RATE, s.LPOM_TO_RPOM_RATE,
                                    s.POM_SETTLING_VELOCITY));
  cards.read("COEFFICIENT_CARD_19", "(//(8X,4F8.0))",
             CardTargets().per_item(nw, s.OM_P_FRACTION, s.OM_N_FRACTION, s.OM_C_FRACTION, s.OM_SI_FRACTION));
  cards.read("COEFFICIENT_CARD_20", "(//(8X,4F8.0))",
             CardTargets().per_item(nw, s.OM_TEMPERATURE_LOW, s.OM_TEMPERATURE_HIGH, s.OM_TEMPERATURE_LOW_FRACTION,
                                    s.OM_TEMPERATURE_HIGH_FRACTION));
  if (computed)
    require_waterbody_limbs(cards, nw,
                            {1, 3, "OM_TEMPERATURE_LOW", "OM_TEMPERATURE_HIGH", "OM_TEMPERATURE_LOW_FRACTION",
                             "OM_TEMPERATURE_HIGH_FRACTION"},
                            s.OM_TEMPERATURE_LOW, s.OM_TEMPERATURE_HIGH, s.OM_TEMPERATURE_LOW_FRACTION,
                            s.OM_TEMPERATURE_HIGH_FRACTION);
  cards.read("COEFFICIENT_CARD_21", "(//(8X,3F8.0))",
             CardTargets().per_item(s.CBOD_GROUP_COUNT, s.CBOD_REFERENCE_DECAY_RATE, s.CBOD_TEMPERATURE_COEFF,
                                    s.CBOD_O2_RATIO));
  cards.read("COEFFICIENT_CARD_22", "(//(8X,3F8.0))",
             CardTargets().per_item(s.CBOD_GROUP_COUNT, s.CBOD_P_FRACTION, s.CBOD_N_FRACTION, s.CBOD_C_FRACTION));
  cards.read("COEFFICIENT_CARD_23", "(//(8X,2F8.0))",
             CardTargets().per_item(nw, s.PO4_SEDIMENT_RELEASE, s.PO4_PARTITION_COEFFICIENT));
  cards.read("COEFFICIENT_CARD_24", "(//(8X,2F8.0))",
             CardTargets().per_item(nw, s.NH4_SEDIMENT_RELEASE, s.NITRIFICATION_RATE));
  cards.read("COEFFICIENT_CARD_25", "(//(8X,4F8.0))",
             CardTargets().per_item(nw, s.NH4_TEMPERATURE_LOW, s.NH4_TEMPERATURE_HIGH, s.NH4_TEMPERATURE_LOW_FRACTION,
                                    s.NH4_TEMPERATURE_HIGH_FRACTION));
  if (computed)
    require_waterbody_limbs(cards, nw,
                            {1, 3, "NH4_TEMPERATURE_LOW", "NH4_TEMPERATURE_HIGH", "NH4_TEMPERATURE_LOW_FRACTION",
                             "NH4_TEMPERATURE_HIGH_FRACTION"},
                            s.NH4_TEMPERATURE_LOW, s.NH4_TEMPERATURE_HIGH, s.NH4_TEMPERATURE_LOW_FRACTION,
                            s.NH4_TEMPERATURE_HIGH_FRACTION);
  cards.read("COEFFICIENT_CARD_26", "(//(8X,2F8.0))",
             CardTargets().per_item(nw, s.DENITRIFICATION_RATE, s.NO3_SEDIMENT_UPTAKE_RATE));
  cards.read("COEFFICIENT_CARD_27", "(//(8X,4F8.0))",
             CardTargets().per_item(nw, s.NO3_TEMPERATURE_LOW, s.NO3_TEMPERATURE_HIGH, s.NO3_TEMPERATURE_LOW_FRACTION,
                                    s.NO3_TEMPERATURE_HIGH_FRACTION));
  if (computed)
    require_waterbody_limbs(cards, nw,
                            {1, 3, "NO3_TEMPERATURE_LOW", "NO3_TEMPERATURE_HIGH", "NO3_TEMPERATURE_LOW_FRACTION",
                             "NO3_TEMPERATURE_HIGH_FRACTION"},
                            s.NO3_TEMPERATURE_LOW, s.NO3_TEMPERATURE_HIGH, s.NO3_TEMPERATURE_LOW_FRACTION,
                            s.NO3_TEMPERATURE_HIGH_FRACTION);
  cards.read("COEFFICIENT_CARD_28", "(//(8X,4F8.0))",
             CardTargets().per_item(nw, s.DSI_SEDIMENT_RELEASE, s.PBSI_SETTLING_VELOCITY, s.PBSI_DECAY_RATE,
                                    s.DSI_SETTLING_VELOCITY));
  cards.read("COEFFICIENT_CARD_29", "(//(8X,2F8.0))",
             CardTargets().per_item(nw, s.FE_SEDIMENT_RELEASE, s.FE_SETTLING_VELOCITY));
  cards.read("COEFFICIENT_CARD_30", "(//(8X,F8.0))", CardTargets().per_item(nw, s.CO2_SEDIMENT_RELEASE));
  cards.read("COEFFICIENT_CARD_31", "(//(8X,2F8.0))",
             CardTargets().per_item(nw, s.O2_NITRIFICATION_RATIO, s.O2_OM_RATIO));
  cards.read("COEFFICIENT_CARD_32", "(//(8X,2F8.0))",
             CardTargets().per_item(na, s.ALGAL_O2_RESPIRATION_RATIO, s.ALGAL_O2_GROWTH_RATIO));
  cards.read("COEFFICIENT_CARD_33", "(//(8X,2F8.0))",
             CardTargets().per_item(s.EPIPHYTON_GROUP_EXTENT, s.EPIPHYTON_O2_RESPIRATION_RATIO,
                                    s.EPIPHYTON_O2_GROWTH_RATIO));
  cards.read("OXYGEN_LIMIT_CARD", "(//(8X,F8.0))", CardTargets().once(&s.OXYGEN_LIMIT));
  cards.read("SEDIMENT_CARD", "(//(8X,2A8,4F8.0))",
             CardTargets().per_item(nw, s.SEDIMENT_COMPUTE_SWITCH, s.SEDIMENT_OUTPUT_SWITCH,
                                    s.SEDIMENT_INITIAL_CONCENTRATION, s.SEDIMENT_DECAY_RATE, s.SOD_SCALE_FACTOR,
                                    s.SEDIMENT_INITIAL_SCALE_FACTOR));
  cards.read("COEFFICIENT_CARD_36", "(//(8X,4F8.0))",
             CardTargets().per_item(nw, s.SEDIMENT_TEMPERATURE_LOW, s.SEDIMENT_TEMPERATURE_HIGH,
                                    s.SEDIMENT_TEMPERATURE_LOW_FRACTION, s.SEDIMENT_TEMPERATURE_HIGH_FRACTION));
  if (computed)
    require_waterbody_limbs(cards, nw,
                            {1, 3, "SEDIMENT_TEMPERATURE_LOW", "SEDIMENT_TEMPERATURE_HIGH",
                             "SEDIMENT_TEMPERATURE_LOW_FRACTION", "SEDIMENT_TEMPERATURE_HIGH_FRACTION"},
                            s.SEDIMENT_TEMPERATURE_LOW, s.SEDIMENT_TEMPERATURE_HIGH,
                            s.SEDIMENT_TEMPERATURE_LOW_FRACTION, s.SEDIMENT_TEMPERATURE_HIGH_FRACTION);
  cards.read("COEFFICIENT_CARD_37", "(//(8X,9F8.0))", CardTargets().list(s.SEGMENT_COUNT, s.SEDIMENT_OXYGEN_DEMAND));
  // The four coefficients have two implied decimals.
  cards.read("REAERATION_CARD", "(//(8X,A8,I8,4F8.2))",
             CardTargets().per_item(nw, s.REAERATION_WATERBODY_TYPE, s.REAERATION_EQUATION, s.REAERATION_COEFF_A,
                                    s.REAERATION_COEFF_B, s.REAERATION_COEFF_C, s.REAERATION_COEFF_D));
}

}  // namespace kv::input
