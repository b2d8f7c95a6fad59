// The water-quality kinetics family: its private work arrays, the table of
// its entries, and the entries themselves. Every entry works on the current
// position that its caller sets in the state (WATERBODY_INDEX, SURFACE_LAYER,
// BRANCH_INDEX, BRANCH_FIRST_SEGMENT .. BRANCH_LAST_SEGMENT) and, in each
// segment I of the branch, on the active cells from SURFACE_LAYER down to
// BOTTOM_LAYER(I), a column at a time; what an entry computes for a column
// reads no other column's kinetics, so that the dispatch may hand it a part
// of the branch at a time. Source and sink terms and kinetic fluxes are
// rates per unit volume, g/m^3/s (the settling coefficients of the sorbed
// phosphate, fluxes 1 and 2, in 1/s); rates are held per second and
// settling velocities in m/s. An entry that loops over the segments of the
// branch uses SEGMENT_INDEX as its counter and leaves it one past the last
// segment (at the first when the branch has none).
//
// The dispatch calls the constituent entries through the table of the family
// (one entry per constituent number), so that each process is a function of
// its own file; the processes still to be built are the empty entries of
// pending_entries.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "properties/light_attenuation.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv::kinetics {

// An entry without an argument, and one with a group or constituent number.
using Entry = void (*)(Run& run);
using NumberedEntry = void (*)(Run& run, integer number);

// The entry of one constituent number: an entry of its own (the single
// constituents), or a group entry with the group number (a generic
// constituent or a group: its number minus the first number of its group
// plus 1). Neither for dissolved solids, inorganic carbon and alkalinity.
struct ConstituentEntry {
  Entry single = nullptr;
  NumberedEntry group_entry = nullptr;
  integer group = 0;
};

// The entries the dispatch and the boundary terms call, set at start-up.
struct Entries {
  // Index n: the entry of constituent n (index 0 unused).
  std::vector<ConstituentEntry> constituent;
  // On kinetics-update steps, per waterbody with carbon equilibrium on.
  Entry inorganic_carbon = nullptr;
  Entry ph_carbonate = nullptr;
  // In every step: the sediment compartment, and each epiphyton group.
  Entry sediment = nullptr;
  NumberedEntry epiphyton = nullptr;
  // The join routines of constituent n at a branch end that is an internal
  // head at a segment of another waterbody (upstream, downstream).
  NumberedEntry upstream_join = nullptr;
  NumberedEntry downstream_join = nullptr;
};

// The private data of the family, created once at start-up: the fifteen work
// arrays (layer, segment[, group]), dimensionless multipliers and g/m^3 sums,
// empty in a run without constituents, and the entry table. Only the
// kinetics entries read or write them; an element keeps its last value
// between calls.
struct KineticsFamily final : FamilyData {
  // Temperature multipliers of the rates, 0 to 1 (rising limbs).
  Array<real, 2> OM_TEMPERATURE_MULTIPLIER;        // organic-matter decay
  Array<real, 2> SEDIMENT_TEMPERATURE_MULTIPLIER;  // sediment and sediment-oxygen-demand decay
  Array<real, 2> NH4_TEMPERATURE_MULTIPLIER;       // nitrification
  Array<real, 2> NO3_TEMPERATURE_MULTIPLIER;       // denitrification and NO3 sediment uptake
  // Work sums of the derived constituents and the nutrient and carbon
  // entries, g/m^3; each entry that owns one writes it before reading it.
  Array<real, 2> DISSOLVED_ORGANIC_MATTER_WORK;    // LDOM + RDOM
  Array<real, 2> PARTICULATE_ORGANIC_MATTER_WORK;  // LPOM + RPOM
  Array<real, 2> PO4_CBOD_DECAY_SOURCE;            // PO4 released by the decay of all CBOD groups
  Array<real, 2> NH4_CBOD_DECAY_SOURCE;            // NH4 released by the decay of all CBOD groups
  Array<real, 2> TIC_CBOD_DECAY_SOURCE;            // inorganic carbon released by the decay of all CBOD groups
  // Group multipliers, 0 to 1: rising limb times falling limb, and each limb.
  Array<real, 3> ALGAL_TEMPERATURE_MULTIPLIER;
  Array<real, 3> ALGAL_RISING_LIMB_MULTIPLIER;
  Array<real, 3> ALGAL_FALLING_LIMB_MULTIPLIER;
  Array<real, 3> EPIPHYTON_TEMPERATURE_MULTIPLIER;
  Array<real, 3> EPIPHYTON_RISING_LIMB_MULTIPLIER;
  Array<real, 3> EPIPHYTON_FALLING_LIMB_MULTIPLIER;

  Entries entries;
};

// The family data of the run; a std::logic_error when the start-up sizing has
// not created it.
KineticsFamily& family(Run& run);

// ---- Helpers shared by the entries --------------------------------------

// The temperature factor theta^(T - 20) of a rate given at 20 deg C, T the
// cell temperature in deg C.
inline real temperature_factor(real theta, real t) { return std::pow(theta, t - 20.0); }

// The constant of the layer-averaged Steele light function, as the method
// gives it (not the exact value of e).
inline constexpr real STEELE_CONSTANT = 2.718282;

// Light limit of growth over a layer of thickness h (m): the Steele function
// averaged over the layer, with the light at the layer top and bottom relative
// to the saturating light (l_top, l_bottom), exp(-l_top) and exp(-l_bottom),
// the extinction g (1/m) and the depth over which it attenuated l_top to
// l_bottom (m). With no extinction the light is uniform over that depth and
// the limit is the value the average tends to as g tends to 0.
inline real steele_light_limit(real l_top, real exp_top, real exp_bottom, real g, real attenuation_depth, real h) {
  if (g == 0.0) return STEELE_CONSTANT * l_top * exp_top * attenuation_depth / h;
  const real change = exp_bottom - exp_top;
  const real divisor = g * h;
  // No change of the light (none at night) gives a zero, which a positive
  // divisor leaves as it is.
  if (change == 0.0 && divisor > 0.0) return STEELE_CONSTANT * change;
  return STEELE_CONSTANT * change / divisor;
}

// The light relative to saturation at a cell's top and exp(-light), which
// the cell's limit and the next cell's take: carried down the column so that
// each cell forms one new exponential of the light. With kept attenuations,
// a cell's attenuation is taken from them where the heat's radiation formed
// it with the very same exponent.
struct ColumnLight {
  real level;
  real exp_level;
  ColumnAttenuations kept;
  // exp(-0) is 1: no light at the surface (night) forms no exponential.
  explicit ColumnLight(real l, ColumnAttenuations a = ColumnAttenuations())
      : level(l), exp_level(l == 0.0 ? 1.0 : std::exp(-l)), kept(a) {}
};

// Sets (layer, segment) arrays to 0 over every layer of the segments of the
// current branch (the entries that rebuild a sum from 0 in whole columns).
inline void clear_branch_columns(const ModelState& s, std::initializer_list<ArrayRef<real, 2>> arrays) {
  for (const ArrayRef<real, 2>& a : arrays)
    for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i)
      for (Index k = 1; k <= s.LAYER_COUNT; ++k) a(k, i) = 0.0;
}

// The light limit of growth in cell (k, i), kt the surface layer: the Steele
// function averaged over the cell, the light relative to saturation falling
// with the cell's extinction g (1/m) from l at the cell's top; on return l
// holds the light at its bottom and its exponential. The surface cell is lit
// from the surface to its bottom depth and averaged over its own thickness,
// a cell below over its height.
inline real cell_light_limit(const ModelState& s, Index kt, Index k, Index i, real g, ColumnLight& l) {
  const bool surface = k == kt;
  const real h = surface ? s.SURFACE_CELL_WORK_A(i) : s.LAYER_HEIGHT(k, s.WATERBODY_INDEX);
  const real depth = surface ? s.LAYER_BOTTOM_DEPTH(kt, i) : h;
  const real top = l.level;
  const real exp_top = l.exp_level;
  const real exponent = -g * depth;
  // No light at the top (night) stays none: zero times an attenuation of 0
  // to 1 is that very zero, so the light and its exponential stand as they
  // are without forming either exponential.
  if (!(top == 0.0 && exponent <= 0.0)) {
    l.level = top * (l.kept ? l.kept(k, exponent) : std::exp(exponent));
    // A light that did not fall (no extinction) keeps its exponential.
    l.exp_level = l.level == top ? exp_top : std::exp(-l.level);
  }
  return steele_light_limit(top, exp_top, l.exp_level, g, depth, h);
}

// Monod limit c / (half + c) of a nutrient at c (g/m^3) for a half-saturation
// half (g/m^3); 1 (no limit) when the half-saturation is exactly 0.
inline real nutrient_limit(real c, real half) { return half != 0.0 ? c / (half + c) : 1.0; }

// The phosphorus, nitrogen and silica limits of growth in cell (k, i) for a
// group's half-saturations (g/m^3): of the dissolved phosphate (the share
// not sorbed onto solids and iron), of the inorganic nitrogen NH4 + NO3 and
// of the dissolved silica.
struct NutrientLimits {
  real phosphorus, nitrogen, silica;
};
inline NutrientLimits nutrient_limits(const ModelState& s, Index k, Index i, real half_p, real half_n, real half_si) {
  const real dissolved_p = (1.0 - (s.PO4_PARTITION_FRACTION_1(k, i) + s.PO4_PARTITION_FRACTION_2(k, i))) * s.PO4(k, i);
  return {nutrient_limit(dissolved_p, half_p), nutrient_limit(s.NH4(k, i) + s.NO3(k, i), half_n),
          nutrient_limit(s.DSI(k, i), half_si)};
}

// The largest growth rate (1/s) the phosphate (all of it) and the inorganic
// nitrogen of cell (k, i) can supply in one step to biomass c (g/m^3) of
// phosphorus and nitrogen fractions p and n, given as the step times each,
// DLT p and DLT n (s): very large, not infinite, for no biomass.
inline real nutrient_supply_cap(const ModelState& s, Index k, Index i, real dlt_p, real dlt_n, real c) {
  return std::min((s.NH4(k, i) + s.NO3(k, i)) / (dlt_n * c + DIVISION_GUARD),
                  s.PO4(k, i) / (dlt_p * c + DIVISION_GUARD));
}

// Net settling (g/m^3/s) of cell (k, i) for concentrations c (g/m^3) settling
// at w (m/s), kt the surface layer: the surface cell loses w C(KT) over its
// top width per its cross-sectional area; a cell below gains
// w (C(K-1) - C(K)) / H(K), what comes from the cell above less what goes to
// the cell below (the bottom cell's loss leaves the column).
inline real net_settling(const ModelState& s, const ArrayRef<real, 2>& c, real w, Index kt, Index k, Index i) {
  if (k == kt) return -(w * c(kt, i) * s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i) / s.SURFACE_CELL_WORK_B(i));
  return w * (c(k - 1, i) - c(k, i)) / s.LAYER_HEIGHT(k, s.WATERBODY_INDEX);
}

// Sets every layer (1 .. LAYER_COUNT) of column i of each view to 0: the
// group sums of an entry start from it, and inactive cells keep it.
inline void clear_column(const ModelState& s, Index i, std::initializer_list<ArrayRef<real, 2>> views) {
  for (const ArrayRef<real, 2>& v : views)
    for (Index k = 1; k <= s.LAYER_COUNT; ++k) v(k, i) = 0.0;
}

// Ends a loop over the segments of the current branch: SEGMENT_INDEX one past
// the last segment, or the first segment when the branch has none.
inline void leave_segment_counter(ModelState& s) {
  s.SEGMENT_INDEX =
      s.BRANCH_LAST_SEGMENT >= s.BRANCH_FIRST_SEGMENT ? s.BRANCH_LAST_SEGMENT + 1 : s.BRANCH_FIRST_SEGMENT;
}

// ---- Entries of the family ------------------------------------------------

// Temperature multipliers of every active cell of the current branch from the
// new temperature T2 (writes arrays 1 to 4 and 10 to 15 of the family).
void temperature_rate_multipliers(Run& run);
// Process rates of every active cell of the current branch: the oxygen
// switches, the decay fluxes, the CBOD decay rates, the sediment oxygen
// demand, the phosphate partition with the settling of sorbed phosphate, and
// the algal limits and rates. Runs right after temperature_rate_multipliers
// for the same branch.
void kinetic_rates(Run& run);

// Source and sink of generic constituent jg (1 .. GENERIC_CONSTITUENT_COUNT)
// into GENERIC_SS: zero- and first-order decay and settling.
void generic_constituent_kinetics(Run& run, integer jg);
// Source and sink of suspended-solids group js into SUSPENDED_SOLIDS_SS: settling.
void suspended_solids_kinetics(Run& run, integer js);

// The entries of the other constituents (one for each single constituent, a
// numbered one for each group), each writing its constituent's view of
// CONSTITUENT_SS and its kinetic fluxes; and the entries of the sediment
// compartment and of an epiphyton group, which are not transported and
// advance their concentrations in place by one step.
void phosphate_kinetics(Run& run);
void ammonium_kinetics(Run& run);
void nitrate_kinetics(Run& run);
void dissolved_silica_kinetics(Run& run);
void particulate_silica_kinetics(Run& run);
void iron_kinetics(Run& run);
void labile_dom_kinetics(Run& run);
void refractory_dom_kinetics(Run& run);
void labile_pom_kinetics(Run& run);
void refractory_pom_kinetics(Run& run);
void dissolved_oxygen_kinetics(Run& run);
void algae_kinetics(Run& run, integer ja);
void cbod_kinetics(Run& run, integer jc);
void inorganic_carbon_kinetics(Run& run);
void ph_carbonate_equilibrium(Run& run);
// The surface gas-transfer velocity REAERATION_RATE (m/s) of segment
// SEGMENT_INDEX of the current waterbody and branch; called by the oxygen and
// inorganic-carbon entries.
void reaeration_coefficient(Run& run);
void sediment_kinetics(Run& run);
void epiphyton_kinetics(Run& run, integer je);
// The join routines of constituent c (the joins between waterbodies).
void upstream_join_concentration(Run& run, integer c);
void downstream_join_concentration(Run& run, integer c);

// ---- The constituent step of one branch and of the run --------------------

// The kinetics of the current branch: on kinetics-update steps the altitude
// factor, the rates when RATES_NEEDED, every active constituent's entry and
// the carbon entries; in every step the sediment and the epiphyton groups;
// the entries over a few segments of the branch at a time.
void kinetics_dispatch(Run& run);
// The inflow, outflow and branch-end terms of every active constituent of
// the current branch, added to CONSTITUENT_BOUNDARY_SOURCE_SINK (g/s).
void constituent_boundary_terms(Run& run);
// Adds the mass moved by each listed kinetic flux of the waterbody
// WATERBODY_INDEX in this step to KINETIC_FLUX_SUM (g), when the grid output
// or the restart records read the sums.
void accumulate_kinetic_fluxes(Run& run);

}  // namespace kv::kinetics
