// Kinetic process rates of every active cell of the current branch, from the
// clipped concentrations (g/m^3), the new temperature T2 (deg C), the cell
// geometry (m, m^2, m^3) and the temperature multipliers of the family.
// In this order over the branch:
//  1. the oxygen switches (1 or 0: dissolved oxygen at or above the anoxic
//     limit OXYGEN_LIMIT, at or below it, at or above 1e-10 g/m^3) and the
//     first-order decay fluxes of sediment, ammonium (nitrification), nitrate
//     (denitrification), organic matter and CBOD, g/m^3/s; the CBOD decay
//     rates, 1/s, with the factor theta^(T - 20);
//  2. the sediment oxygen demand (g/m^2/s) of the segment spread over the
//     cells that touch the bed, each cell taking the bed width it exposes
//     (its width less that of the cell below) over its cross-sectional area,
//     so that the cells of a column together take the demand over the
//     surface width; a single-layer column takes it all in its surface cell;
//  3. the partition of phosphate onto inorganic suspended solids and iron and
//     the settling coefficients (1/s) of the sorbed phosphate, fluxes 1 and 2;
//  4. per algal group, the light limit (the Steele function averaged over
//     each layer, the light attenuated from the surface down the column), the
//     phosphorus, nitrogen and silica limits (Monod, 1 for a half-saturation
//     of 0), growth capped by the nutrients the step can supply, respiration,
//     excretion and mortality (1/s) and the net settling term (g/m^3/s).
// The surface cell takes its own thickness SURFACE_CELL_WORK_A, area
// SURFACE_CELL_WORK_B and volume SEGMENT_WORK_H. Writes the switches, the
// CBOD decay rates, INORGANIC_SUSPENDED_SOLIDS, the partition fractions, the
// algal limits and rates, and kinetic fluxes 1, 2, 15, 27, 42-44, 47-49, 54,
// 69 and 73; reads no concentration below the bottom cell except the one cell
// that the rising-algae term of a bottom layer takes (the start-up keeps every
// bottom layer above the last layer of the grid).
#include <algorithm>
#include <cmath>

#include "kinetics/kinetics.hpp"
#include "state/constants.hpp"

namespace kv::kinetics {

namespace {

// 0.5 + 0.5 sign: 1 when x >= 0, else 0.
real at_or_above_zero(real x) { return x >= 0.0 ? 1.0 : 0.0; }

// Dissolved oxygen at or above this, g/m^3, counts as present.
constexpr real OXYGEN_PRESENT_LIMIT = 1.0e-10;

// Step 1 for column i: switches, decay fluxes and CBOD decay.
void switches_and_decay(ModelState& s, const KineticsFamily& f, Index jw, Index kt, Index i) {
  const Index kb = s.BOTTOM_LAYER(i);
  const real limit = s.OXYGEN_LIMIT;
  // The waterbody's rates, taken once rather than looked up in every cell.
  const real sediment_rate = s.SEDIMENT_DECAY_RATE(jw);
  const real nitrification_rate = s.NITRIFICATION_RATE(jw);
  const real denitrification_rate = s.DENITRIFICATION_RATE(jw);
  const real ldom_rate = s.LDOM_DECAY_RATE(jw);
  const real rdom_rate = s.RDOM_DECAY_RATE(jw);
  const real lpom_rate = s.LPOM_DECAY_RATE(jw);
  const real rpom_rate = s.RPOM_DECAY_RATE(jw);
  const real ldom_to_rdom_rate = s.LDOM_TO_RDOM_RATE(jw);
  const real lpom_to_rpom_rate = s.LPOM_TO_RPOM_RATE(jw);
  for (Index k = kt; k <= kb; ++k) {
    const real oxygen = s.DO(k, i);
    const real aerobic = at_or_above_zero(oxygen - limit);
    const real anoxic = at_or_above_zero(limit - oxygen);
    const real o = at_or_above_zero(oxygen - OXYGEN_PRESENT_LIMIT);
    s.AEROBIC_SWITCH(k, i) = aerobic;
    s.ANOXIC_SWITCH(k, i) = anoxic;
    s.OXYGEN_PRESENT_SWITCH(k, i) = o;
    s.SEDIMENT_DECAY_FLUX(k, i) = f.SEDIMENT_TEMPERATURE_MULTIPLIER(k, i) * sediment_rate * s.SEDIMENT_CONC(k, i) * o;
    s.NH4_NITRIFICATION_FLUX(k, i) = f.NH4_TEMPERATURE_MULTIPLIER(k, i) * nitrification_rate * s.NH4(k, i) * aerobic;
    s.NO3_DENITRIFICATION_FLUX(k, i) = f.NO3_TEMPERATURE_MULTIPLIER(k, i) * denitrification_rate * s.NO3(k, i) * anoxic;
    const real m = f.OM_TEMPERATURE_MULTIPLIER(k, i);
    const real ldom = s.LDOM(k, i);
    const real lpom = s.LPOM(k, i);
    s.LDOM_DECAY_FLUX(k, i) = m * ldom_rate * ldom * o;
    s.RDOM_DECAY_FLUX(k, i) = m * rdom_rate * s.RDOM(k, i) * o;
    s.LPOM_DECAY_FLUX(k, i) = m * lpom_rate * lpom * o;
    s.RPOM_DECAY_FLUX(k, i) = m * rpom_rate * s.RPOM(k, i) * o;
    s.LDOM_TO_RDOM_DECAY_FLUX(k, i) = m * ldom_to_rdom_rate * ldom * o;
    s.LPOM_TO_RPOM_DECAY_FLUX(k, i) = m * lpom_to_rpom_rate * lpom * o;
    s.CBOD_DECAY_FLUX(k, i) = 0.0;
  }
  // The groups are summed in group order in every cell.
  for (Index jc = 1; jc <= s.CBOD_GROUP_COUNT; ++jc)
    for (Index k = kt; k <= kb; ++k) {
      const real rate = temperature_factor(s.CBOD_TEMPERATURE_COEFF(jc), s.T2(k, i)) * s.CBOD_REFERENCE_DECAY_RATE(jc) *
                        s.OXYGEN_PRESENT_SWITCH(k, i);
      s.CBOD_DECAY_RATE(k, i, jc) = rate;
      s.CBOD_DECAY_FLUX(k, i) += rate * s.CBOD(k, i, jc);
    }
}

// Step 2 for column i: the sediment oxygen demand per unit volume of each cell
// (a column without active cells gets none).
void sediment_oxygen_demand(ModelState& s, const KineticsFamily& f, Index kt, Index i) {
  const Index kb = s.BOTTOM_LAYER(i);
  if (kb < kt) return;
  const real d = s.SEDIMENT_OXYGEN_DEMAND(i);
  const ArrayRef<real, 2>& mult = f.SEDIMENT_TEMPERATURE_MULTIPLIER;
  const real surface_width = s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i);
  if (s.SEGMENT_SKIP_FLAG(i)) {
    s.SOD_DECAY_FLUX(kt, i) = d / s.SURFACE_CELL_WORK_B(i) * mult(kt, i) * surface_width;
    return;
  }
  s.SOD_DECAY_FLUX(kt, i) = d / s.SURFACE_CELL_WORK_B(i) * mult(kt, i) * (surface_width - s.WIDTH(kt + 1, i));
  for (Index k = kt + 1; k <= kb - 1; ++k)
    s.SOD_DECAY_FLUX(k, i) = d / s.CELL_AREA(k, i) * mult(k, i) * (s.WIDTH(k, i) - s.WIDTH(k + 1, i));
  // In a column of one active cell this replaces the surface value.
  s.SOD_DECAY_FLUX(kb, i) = d / s.CELL_AREA(kb, i) * mult(kb, i) * s.WIDTH(kb, i);
}

// Step 3 for column i: partition of phosphate and settling of the sorbed part.
void phosphate_partition(ModelState& s, Index jw, Index kt, Index i) {
  const Index kb = s.BOTTOM_LAYER(i);
  const real p = s.PO4_PARTITION_COEFFICIENT(jw);
  const real iron_velocity = s.FE_SETTLING_VELOCITY(jw);
  for (Index k = kt; k <= kb; ++k) {
    real x = 0.0;
    for (Index js = 1; js <= s.SUSPENDED_SOLIDS_GROUP_COUNT; ++js) x += s.SUSPENDED_SOLIDS(k, i, js);
    s.INORGANIC_SUSPENDED_SOLIDS(k, i) = x;
    const real q = 1.0 / ((x + s.FE(k, i)) * p + 1.0);
    s.PO4_PARTITION_FRACTION_2(k, i) = p * s.FE(k, i) * q;
    real solids = 0.0;
    for (Index js = 1; js <= s.SUSPENDED_SOLIDS_GROUP_COUNT; ++js)
      solids += s.SUSPENDED_SOLIDS_SETTLING_VELOCITY(js) * p * q * s.SUSPENDED_SOLIDS(k, i, js);
    const real w = iron_velocity * s.PO4_PARTITION_FRACTION_2(k, i) + solids;
    if (k == kt) {
      s.TISS_SETTLING_OUT_FLUX(kt, i) =
          w * s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i) / s.SURFACE_CELL_WORK_B(i) * s.AEROBIC_SWITCH(kt, i);
    } else {
      s.TISS_SETTLING_IN_FLUX(k, i) = s.TISS_SETTLING_OUT_FLUX(k - 1, i);
      s.TISS_SETTLING_OUT_FLUX(k, i) = w / s.LAYER_HEIGHT(k, jw) * s.AEROBIC_SWITCH(k, i);
    }
    s.PO4_PARTITION_FRACTION_1(k, i) = p * q * x;
  }
}

// Step 4 for algal group ja over the columns first .. last. The group's
// coefficients and views are taken once, not looked up again in every cell.
void algae_group(ModelState& s, const KineticsFamily& f, const LightAttenuations& kept, Index jw, Index kt, Index ja,
                 Index first, Index last) {
  const bool extinction_from_file = s.LIGHT_EXTINCTION_FILE_ON(jw);
  const real surface_light = (1.0 - s.SURFACE_ABSORBED_SOLAR_FRACTION(jw)) * s.SRON(jw);
  const real saturating_light = s.ALGAE_SATURATING_LIGHT(ja);
  const real water_extinction = s.WATER_LIGHT_EXTINCTION(jw);
  const real pom_extinction = s.POM_LIGHT_EXTINCTION(jw);
  const real solids_extinction = s.INORGANIC_SS_LIGHT_EXTINCTION(jw);
  const real w = s.ALGAE_SETTLING_VELOCITY(ja);
  const real half_p = s.ALGAE_HALF_SAT_P(ja);
  const real half_n = s.ALGAE_HALF_SAT_N(ja);
  const real half_si = s.ALGAE_HALF_SAT_SI(ja);
  // The step times the phosphorus and nitrogen fractions, s.
  const real dlt_p = s.DLT * s.ALGAE_P_FRACTION(ja);
  const real dlt_n = s.DLT * s.ALGAE_N_FRACTION(ja);
  const real growth_rate = s.ALGAE_GROWTH_RATE(ja);
  const real respiration_rate = s.ALGAE_RESPIRATION_RATE(ja);
  const real mortality_rate = s.ALGAE_MORTALITY_RATE(ja);
  const real excretion_rate = s.ALGAE_EXCRETION_RATE(ja);
  const ArrayRef<real, 2> a = s.ALGAE.plane(ja);
  const ArrayRef<real, 2>& b = s.WIDTH;
  const ArrayRef<real, 2> mult = f.ALGAL_TEMPERATURE_MULTIPLIER.plane(ja);
  const ArrayRef<real, 2> rising = f.ALGAL_RISING_LIMB_MULTIPLIER.plane(ja);
  const ArrayRef<real, 2> falling = f.ALGAL_FALLING_LIMB_MULTIPLIER.plane(ja);
  const ArrayRef<real, 2> light_limit = s.ALGAL_LIGHT_LIMIT.plane(ja);
  const ArrayRef<real, 2> phosphorus_limit = s.ALGAL_PHOSPHORUS_LIMIT.plane(ja);
  const ArrayRef<real, 2> nitrogen_limit = s.ALGAL_NITROGEN_LIMIT.plane(ja);
  const ArrayRef<real, 2> silica_limit = s.ALGAL_SILICA_LIMIT.plane(ja);
  const ArrayRef<real, 2> growth_of = s.ALGAL_CELL_GROWTH_RATE.plane(ja);
  const ArrayRef<real, 2> respiration_of = s.ALGAL_CELL_RESPIRATION_RATE.plane(ja);
  const ArrayRef<real, 2> mortality_of = s.ALGAL_CELL_MORTALITY_RATE.plane(ja);
  const ArrayRef<real, 2> excretion_of = s.ALGAL_CELL_EXCRETION_RATE.plane(ja);
  const ArrayRef<real, 2> settling_of = s.ALGAL_CELL_SETTLING_RATE.plane(ja);
  for (Index i = first; i <= last; ++i) {
    const Index kb = s.BOTTOM_LAYER(i);
    ColumnLight light_level(surface_light * s.SHADE(i) / saturating_light, kept.column(i));  // at the top of the cell
    // The column's light limits first, down the column: the cells' other
    // terms then take no exponential, so their values stay in registers.
    for (Index k = kt; k <= kb; ++k) {
      // Extinction of the cell, 1/m: water and particulate organic matter, and
      // the solids and algae unless the extinction comes from the input file.
      real g = water_extinction + pom_extinction * (s.LPOM(k, i) + s.RPOM(k, i));
      if (!extinction_from_file) {
        // The solids' sum of step 3, the very same sum of the same groups.
        const real solids = s.INORGANIC_SUSPENDED_SOLIDS(k, i);
        real algae = 0.0;
        for (Index j = 1; j <= s.ALGAL_GROUP_COUNT; ++j) algae += s.ALGAE_LIGHT_EXTINCTION(j) * s.ALGAE(k, i, j);
        g = g + solids_extinction * solids + algae;
      }
      light_limit(k, i) = cell_light_limit(s, kt, k, i, g, light_level);
    }
    for (Index k = kt; k <= kb; ++k) {
      const real light = light_limit(k, i);
      const NutrientLimits n = nutrient_limits(s, k, i, half_p, half_n, half_si);
      phosphorus_limit(k, i) = n.phosphorus;
      nitrogen_limit(k, i) = n.nitrogen;
      silica_limit(k, i) = n.silica;
      const real limit = std::min({n.silica, light, n.nitrogen, n.phosphorus});

      const real cap = nutrient_supply_cap(s, k, i, dlt_p, dlt_n, a(k, i));
      const real m = mult(k, i);
      const real growth = std::min(m * growth_rate * limit, cap);
      growth_of(k, i) = growth;
      respiration_of(k, i) = m * respiration_rate * s.OXYGEN_PRESENT_SWITCH(k, i);
      // Mortality rises above the base rate as the falling limb drops.
      mortality_of(k, i) = (rising(k, i) - falling(k, i) + 1.0) * mortality_rate;
      excretion_of(k, i) = std::min((1.0 - light) * excretion_rate * m, growth);

      // Net settling; algae with w < 0 rise into the cell from the one below.
      real settling = 0.0;
      if (k == kt) {
        settling = w < 0.0 ? -w * a(kt + 1, i) * b(kt + 1, i) * s.SEGMENT_LENGTH(i) / s.SEGMENT_WORK_H(i)
                           : -w * a(kt, i) * b(s.SEGMENT_SURFACE_LAYER(i), i) / s.SURFACE_CELL_WORK_B(i);
      } else {
        const real h = s.LAYER_HEIGHT(k, jw);
        settling = w < 0.0 ? -w * (a(k + 1, i) * b(k + 1, i) / (b(k, i) * h) - a(k, i) / h)
                           : w * (a(k - 1, i) - a(k, i)) / h;
      }
      settling_of(k, i) = settling;
    }
  }
}

}  // namespace

void kinetic_rates(Run& run) {
  ModelState& s = run.state;
  const KineticsFamily& f = family(run);
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const Index first = s.BRANCH_FIRST_SEGMENT;
  const Index last = s.BRANCH_LAST_SEGMENT;
  // Steps 1 to 3 touch one column at a time, so they run column by column.
  for (Index i = first; i <= last; ++i) {
    switches_and_decay(s, f, jw, kt, i);
    sediment_oxygen_demand(s, f, kt, i);
    phosphate_partition(s, jw, kt, i);
  }
  const LightAttenuations& kept = light_attenuations(run);
  for (Index ja = 1; ja <= s.ALGAL_GROUP_COUNT; ++ja) algae_group(s, f, kept, jw, kt, ja, first, last);
  leave_segment_counter(s);
}

}  // namespace kv::kinetics
