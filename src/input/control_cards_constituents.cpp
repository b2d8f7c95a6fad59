// Constituent and kinetic-coefficient cards: the constituent control card,
// the names and switches of the constituent axis, the derived-constituent and
// kinetic-flux output switches, the initial concentrations, the output and
// inflow switch matrices, light extinction and every kinetic coefficient.
// Rates are kept per day as read; they are held per second from a later stage.
// When the constituents are computed, the values the kinetics take a
// logarithm of, a root of or divide by are checked as they are read: the
// logistic limbs of the temperature multipliers, the ammonium-preference
// options with their half-saturations, the epiphyton biomass half-saturation,
// the decay rate of a waterbody's organic sediment when it is computed, and
// the reaeration equations against the bed slopes of their waterbody's
// branches.
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "input/cards.hpp"
#include "input/control_cards.hpp"
#include "input/control_cards_checks.hpp"
#include "input/option_flags.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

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

// One logistic limb of a temperature multiplier: its two temperatures, deg C,
// and the multiplier values at them, named by the prefix of the four arrays.
struct Limb {
  ArrayRef<real, 1> low, high, low_fraction, high_fraction;
  std::string_view prefix;
};
#define KV_LIMB(s, PREFIX) \
  Limb { s.PREFIX##_LOW, s.PREFIX##_HIGH, s.PREFIX##_LOW_FRACTION, s.PREFIX##_HIGH_FRACTION, #PREFIX }

// A card of temperature limbs, one line per item: the two temperatures of
// each limb in turn, then the two values of each limb in turn. When the
// constituents are computed every limb is checked: it takes the logarithm of
// k_high (1 - k_low) / (k_low (1 - k_high)) and divides by t_high - t_low, so
// both values must lie strictly between 0 and 1 and the temperatures differ.
template <std::size_t M>
void read_limb_card(CardReader& cards, std::string_view card, std::string_view layout, Index items, bool check,
                    const std::array<Limb, M>& limbs) {
  cards.read(card, layout, CardTargets().for_items(items, [&](Index i, CardTargets& t) {
    for (const Limb& l : limbs) t.once(&l.low(i), &l.high(i));
    for (const Limb& l : limbs) t.once(&l.low_fraction(i), &l.high_fraction(i));
  }));
  if (!check) return;
  const char* const open_unit = "must lie strictly between 0 and 1";
  for (Index i = 1; i <= items; ++i)
    for (std::size_t j = 0; j < M; ++j) {
      const Limb& l = limbs[j];
      const std::string name(l.prefix);
      const int low_field = static_cast<int>(2 * j + 1);
      const int fraction_field = static_cast<int>(2 * (M + j) + 1);
      const long item = static_cast<long>(i);
      require_real(cards, 0.0 < l.low_fraction(i) && l.low_fraction(i) < 1.0, l.low_fraction(i), fraction_field,
                   name + "_LOW_FRACTION", open_unit, item);
      require_real(cards, 0.0 < l.high_fraction(i) && l.high_fraction(i) < 1.0, l.high_fraction(i),
                   fraction_field + 1, name + "_HIGH_FRACTION", open_unit, item);
      require_real(cards, l.high(i) != l.low(i), l.high(i), low_field + 1, name + "_HIGH",
                   "must differ from the lower temperature of its limb (field " + std::to_string(low_field) + ", " +
                       name + "_LOW)",
                   item);
    }
}

// A river equation that raises the bed slope to a fractional power (5 and
// 10: its fourth root; 7 and 8; 9 unless its exponent D is whole) has no
// value for a negative slope. Where the reaeration is
// computed (dissolved oxygen on, or the carbon equilibrium of the
// waterbody), such an equation with a negative slope on any branch of the
// waterbody is refused.
void check_reaeration_slopes(const ModelState& s, const CardReader& cards) {
  const bool oxygen = switch_on(s.CONSTITUENT_SWITCH(s.DO_INDEX));
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    if (!oxygen && !switch_on(s.DERIVED_WATERBODY_SWITCH(PH_DERIVED_INDEX, jw))) continue;
    if (!(s.REAERATION_WATERBODY_TYPE(jw) == "   RIVER")) continue;
    const integer equation = s.REAERATION_EQUATION(jw);
    const real d = s.REAERATION_COEFF_D(jw);
    const bool root = equation == 5 || equation == 7 || equation == 8 || equation == 10 ||
                      (equation == 9 && d != std::trunc(d));
    if (!root) continue;
    for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) {
      if (jb < s.WB_FIRST_BRANCH(jw) || jb > s.WB_LAST_BRANCH(jw)) continue;
      cards.require(s.BRANCH_SLOPE(jb) >= 0.0, equation, 2, "REAERATION_EQUATION",
                    "takes a root of the bed slope, and branch " + std::to_string(jb) +
                        " of the waterbody has a negative BRANCH_SLOPE",
                    static_cast<long>(jw));
    }
  }
}

// The ammonium preference of each group of a card (the share of nitrogen
// uptake taken from ammonium): option 1, in proportion to NH4, or option 2,
// with a half-saturation that it divides by where NH4 or NO3 is 0, so that
// one must not be 0. Fields of the option and, next to it, its half-saturation.
void check_ammonium_preference(const CardReader& cards, Index groups, const ArrayRef<integer, 1>& option,
                               const ArrayRef<real, 1>& half_saturation, int option_field, std::string_view prefix) {
  const std::string name(prefix);
  for (Index j = 1; j <= groups; ++j) {
    const long item = static_cast<long>(j);
    cards.require(option(j) == 1 || option(j) == 2, option(j), option_field, name + "_OPTION",
                  "must be 1 (in proportion to ammonium) or 2 (with a half-saturation)", item);
    if (option(j) == 2)
      require_real(cards, half_saturation(j) != 0.0, half_saturation(j), option_field + 1, name + "_HALF_SAT",
                   "must not be 0 with preference option 2 (field " + std::to_string(option_field) + ")", item);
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
  read_limb_card<2>(cards, "COEFFICIENT_CARD_05", "(//(8X,8F8.0))", na, computed,
                    {KV_LIMB(s, ALGAE_TEMPERATURE_RISE), KV_LIMB(s, ALGAE_TEMPERATURE_FALL)});
  cards.read("COEFFICIENT_CARD_06", "(//(8X,6F8.0,I8,F8.0))",
             CardTargets().per_item(na, s.ALGAE_P_FRACTION, s.ALGAE_N_FRACTION, s.ALGAE_C_FRACTION,
                                    s.ALGAE_SI_FRACTION, s.ALGAE_CHLOROPHYLL_RATIO, s.ALGAE_MORTALITY_POM_FRACTION,
                                    s.ALGAE_AMMONIUM_PREFERENCE_OPTION, s.ALGAE_AMMONIUM_PREFERENCE_HALF_SAT));
  if (computed)
    check_ammonium_preference(cards, na, s.ALGAE_AMMONIUM_PREFERENCE_OPTION, s.ALGAE_AMMONIUM_PREFERENCE_HALF_SAT, 7,
                              "ALGAE_AMMONIUM_PREFERENCE");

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
  if (computed) {
    check_ammonium_preference(cards, ne, s.EPIPHYTON_AMMONIUM_PREFERENCE_OPTION,
                              s.EPIPHYTON_AMMONIUM_PREFERENCE_HALF_SAT, 3, "EPIPHYTON_AMMONIUM_PREFERENCE");
    // Growth is limited by B / (B + half-saturation), B the areal biomass,
    // which is 0 where a cell holds no epiphyton.
    for (Index e = 1; e <= ne; ++e)
      require_real(cards, s.EPIPHYTON_HALF_SAT_BIOMASS(e) != 0.0, s.EPIPHYTON_HALF_SAT_BIOMASS(e), 2,
                   "EPIPHYTON_HALF_SAT_BIOMASS", "must not be 0 when the constituents are computed",
                   static_cast<long>(e));
  }
  read_limb_card<2>(cards, "COEFFICIENT_CARD_15", "(//(8X,8F8.0))", ne, computed,
                    {KV_LIMB(s, EPIPHYTON_TEMPERATURE_RISE), KV_LIMB(s, EPIPHYTON_TEMPERATURE_FALL)});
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
  read_limb_card<1>(cards, "COEFFICIENT_CARD_20", "(//(8X,4F8.0))", nw, computed, {KV_LIMB(s, OM_TEMPERATURE)});
  cards.read("COEFFICIENT_CARD_21", "(//(8X,3F8.0))",
             CardTargets().per_item(s.CBOD_GROUP_COUNT, s.CBOD_REFERENCE_DECAY_RATE, s.CBOD_TEMPERATURE_COEFF,
                                    s.CBOD_O2_RATIO));
  cards.read("COEFFICIENT_CARD_22", "(//(8X,3F8.0))",
             CardTargets().per_item(s.CBOD_GROUP_COUNT, s.CBOD_P_FRACTION, s.CBOD_N_FRACTION, s.CBOD_C_FRACTION));
  cards.read("COEFFICIENT_CARD_23", "(//(8X,2F8.0))",
             CardTargets().per_item(nw, s.PO4_SEDIMENT_RELEASE, s.PO4_PARTITION_COEFFICIENT));
  cards.read("COEFFICIENT_CARD_24", "(//(8X,2F8.0))",
             CardTargets().per_item(nw, s.NH4_SEDIMENT_RELEASE, s.NITRIFICATION_RATE));
  read_limb_card<1>(cards, "COEFFICIENT_CARD_25", "(//(8X,4F8.0))", nw, computed, {KV_LIMB(s, NH4_TEMPERATURE)});
  cards.read("COEFFICIENT_CARD_26", "(//(8X,2F8.0))",
             CardTargets().per_item(nw, s.DENITRIFICATION_RATE, s.NO3_SEDIMENT_UPTAKE_RATE));
  read_limb_card<1>(cards, "COEFFICIENT_CARD_27", "(//(8X,4F8.0))", nw, computed, {KV_LIMB(s, NO3_TEMPERATURE)});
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
  // The organic matter settling onto the bed is weighed by its decay rate
  // over the sediment's.
  if (computed)
    for (Index jw = 1; jw <= nw; ++jw)
      if (switch_on(s.SEDIMENT_COMPUTE_SWITCH(jw)))
        require_real(cards, s.SEDIMENT_DECAY_RATE(jw) != 0.0, s.SEDIMENT_DECAY_RATE(jw), 4, "SEDIMENT_DECAY_RATE",
                     "must not be 0 when the sediment is computed (field 1)", static_cast<long>(jw));
  read_limb_card<1>(cards, "COEFFICIENT_CARD_36", "(//(8X,4F8.0))", nw, computed,
                    {KV_LIMB(s, SEDIMENT_TEMPERATURE)});
  cards.read("COEFFICIENT_CARD_37", "(//(8X,9F8.0))", CardTargets().list(s.SEGMENT_COUNT, s.SEDIMENT_OXYGEN_DEMAND));
  // The four coefficients have two implied decimals.
  cards.read("REAERATION_CARD", "(//(8X,A8,I8,4F8.2))",
             CardTargets().per_item(nw, s.REAERATION_WATERBODY_TYPE, s.REAERATION_EQUATION, s.REAERATION_COEFF_A,
                                    s.REAERATION_COEFF_B, s.REAERATION_COEFF_C, s.REAERATION_COEFF_D));
  if (computed) check_reaeration_slopes(s, cards);
}

#undef KV_LIMB

}  // namespace kv::input
