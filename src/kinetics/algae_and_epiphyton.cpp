// The living biomass of the current branch, per active cell:
//  - an algal group (suspended, transported): its source and sink, g/m^3/s,
//    (growth - excretion - mortality - respiration) x concentration plus its
//    net settling, from the rates of the process rates;
//  - an epiphyton group (attached to the wetted bed and banks of each cell,
//    not transported): its whole kinetics, advanced in place by one step with
//    the temperature multipliers and oxygen switch of the last update. Per
//    cell from the surface down: the light limit (the Steele function averaged
//    over the cell, the light attenuated from the surface by the extinction of
//    water, algae, organic matter and suspended solids, 1/m); the phosphorus,
//    nitrogen and silica limits (Monod, 1 for a half-saturation of 0); the
//    areal biomass, g/m^2, over the cell's wetted perimeter (the bed ledge it
//    exposes and both banks); growth limited by the smallest limit and by the
//    biomass (B / (B + half-saturation)), capped by the phosphate and
//    inorganic nitrogen one step can supply; respiration, mortality,
//    excretion; the loss over the wetted surface; then the explicit step
//    C + (growth - respiration - mortality - excretion - loss) C DLT.
// Light relative to the saturating light (W/m^2 over W/m^2), rates 1/s, the
// loss coefficient m/s. With no extinction the light limit takes the value it
// tends to as the extinction tends to 0; a cell without wetted perimeter has
// no surface to grow on, so no biomass and no growth there.
#include <algorithm>

#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

void algae_kinetics(Run& run, integer ja) {
  ModelState& s = run.state;
  const ArrayRef<real, 2> a = s.ALGAE.plane(ja);
  const ArrayRef<real, 2> ss = s.ALGAE_SS.plane(ja);
  const ArrayRef<real, 2> growth = s.ALGAL_CELL_GROWTH_RATE.plane(ja);
  const ArrayRef<real, 2> excretion = s.ALGAL_CELL_EXCRETION_RATE.plane(ja);
  const ArrayRef<real, 2> mortality = s.ALGAL_CELL_MORTALITY_RATE.plane(ja);
  const ArrayRef<real, 2> respiration = s.ALGAL_CELL_RESPIRATION_RATE.plane(ja);
  const ArrayRef<real, 2> settling = s.ALGAL_CELL_SETTLING_RATE.plane(ja);
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i)
    for (Index k = s.SURFACE_LAYER; k <= s.BOTTOM_LAYER(i); ++k)
      ss(k, i) = (growth(k, i) - excretion(k, i) - mortality(k, i) - respiration(k, i)) * a(k, i) + settling(k, i);
  leave_segment_counter(s);
}

namespace {

// The waterbody's extinction coefficients, taken once per call: of water
// (1/m), and of particulate organic matter and inorganic suspended solids
// (m^2/g).
struct Extinction {
  real water, pom, solids;
};

// Light extinction of cell (k, i), 1/m: water, the algal groups, particulate
// organic matter and the suspended-solids groups.
real cell_extinction(const ModelState& s, const Extinction& e, Index k, Index i) {
  real algae = 0.0;
  for (Index j = 1; j <= s.ALGAL_GROUP_COUNT; ++j) algae += s.ALGAE_LIGHT_EXTINCTION(j) * s.ALGAE(k, i, j);
  real solids = 0.0;
  for (Index j = 1; j <= s.SUSPENDED_SOLIDS_GROUP_COUNT; ++j) solids += e.solids * s.SUSPENDED_SOLIDS(k, i, j);
  return e.water + algae + e.pom * (s.LPOM(k, i) + s.RPOM(k, i)) + solids;
}

}  // namespace

void epiphyton_kinetics(Run& run, integer je) {
  ModelState& s = run.state;
  const KineticsFamily& f = family(run);
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const real dlt = s.DLT;
  const ArrayRef<real, 2> c = s.EPIPHYTON_CONC.plane(je);
  const ArrayRef<real, 2> mult = f.EPIPHYTON_TEMPERATURE_MULTIPLIER.plane(je);
  const ArrayRef<real, 2> rising = f.EPIPHYTON_RISING_LIMB_MULTIPLIER.plane(je);
  const ArrayRef<real, 2> falling = f.EPIPHYTON_FALLING_LIMB_MULTIPLIER.plane(je);
  const real growth_rate = s.EPIPHYTON_GROWTH_RATE(je);
  const real respiration_rate = s.EPIPHYTON_RESPIRATION_RATE(je);
  const real mortality_rate = s.EPIPHYTON_MORTALITY_RATE(je);
  const real excretion_rate = s.EPIPHYTON_EXCRETION_RATE(je);
  const real loss_rate = s.EPIPHYTON_LOSS_RATE(je);
  const real half_biomass = s.EPIPHYTON_HALF_SAT_BIOMASS(je);
  const real surface_light = (1.0 - s.SURFACE_ABSORBED_SOLAR_FRACTION(jw)) * s.SRON(jw);
  const real saturating_light = s.EPIPHYTON_SATURATING_LIGHT(je);
  const Extinction extinction{s.WATER_LIGHT_EXTINCTION(jw), s.POM_LIGHT_EXTINCTION(jw),
                              s.INORGANIC_SS_LIGHT_EXTINCTION(jw)};
  const real half_p = s.EPIPHYTON_HALF_SAT_P(je);
  const real half_n = s.EPIPHYTON_HALF_SAT_N(je);
  const real half_si = s.EPIPHYTON_HALF_SAT_SI(je);
  // The step times the phosphorus and nitrogen fractions, s.
  const real dlt_p = dlt * s.EPIPHYTON_P_FRACTION(je);
  const real dlt_n = dlt * s.EPIPHYTON_N_FRACTION(je);
  // The group's views, taken once rather than looked up in every cell.
  const ArrayRef<real, 2> light_limit = s.EPIPHYTON_LIGHT_LIMIT.plane(je);
  const ArrayRef<real, 2> phosphorus_limit = s.EPIPHYTON_PHOSPHORUS_LIMIT.plane(je);
  const ArrayRef<real, 2> nitrogen_limit = s.EPIPHYTON_NITROGEN_LIMIT.plane(je);
  const ArrayRef<real, 2> silica_limit = s.EPIPHYTON_SILICA_LIMIT.plane(je);
  const ArrayRef<real, 2> biomass_of = s.EPIPHYTON_BIOMASS.plane(je);
  const ArrayRef<real, 2> growth_of = s.EPIPHYTON_CELL_GROWTH_RATE.plane(je);
  const ArrayRef<real, 2> respiration_of = s.EPIPHYTON_CELL_RESPIRATION_RATE.plane(je);
  const ArrayRef<real, 2> mortality_of = s.EPIPHYTON_CELL_MORTALITY_RATE.plane(je);
  const ArrayRef<real, 2> excretion_of = s.EPIPHYTON_CELL_EXCRETION_RATE.plane(je);
  const ArrayRef<real, 2> loss_of = s.EPIPHYTON_CELL_RATE_5.plane(je);
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    const Index kb = s.BOTTOM_LAYER(i);
    const real surface_width = s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i);
    // The light relative to saturation at the top of the cell.
    ColumnLight light_level(surface_light * s.SHADE(i) * (1.0 / saturating_light));
    // The column's light limits first, down the column: the cells' other
    // terms then take no exponential, so their values stay in registers.
    for (Index k = kt; k <= kb; ++k)
      light_limit(k, i) = cell_light_limit(s, kt, k, i, cell_extinction(s, extinction, k, i), light_level);
    for (Index k = kt; k <= kb; ++k) {
      const bool surface = k == kt;
      const real h = surface ? s.SURFACE_CELL_WORK_A(i) : s.LAYER_HEIGHT(k, jw);
      const real light = light_limit(k, i);
      const NutrientLimits n = nutrient_limits(s, k, i, half_p, half_n, half_si);
      phosphorus_limit(k, i) = n.phosphorus;
      nitrogen_limit(k, i) = n.nitrogen;
      silica_limit(k, i) = n.silica;
      const real limit = std::min({n.silica, n.nitrogen, n.phosphorus, light});

      // Wetted perimeter (m): the bed ledge the cell exposes and both banks;
      // a single-layer column has its whole surface width as bed.
      real area = 0.0;
      real perimeter = 0.0;
      if (surface) {
        area = s.SURFACE_CELL_WORK_B(i);
        perimeter = s.SEGMENT_SKIP_FLAG(i) ? surface_width + 2.0 * h : surface_width - s.WIDTH(kt + 1, i) + 2.0 * h;
      } else {
        area = s.CELL_AREA(k, i);
        perimeter = s.WIDTH(k, i) - s.WIDTH(k + 1, i) + 2.0 * h;
      }
      const real conc = c(k, i);
      real biomass = 0.0;
      real potential = 0.0;
      if (perimeter > 0.0) {
        biomass = conc * area / perimeter;
        potential = growth_rate * mult(k, i) * limit * (1.0 - biomass / (biomass + half_biomass));
      }
      biomass_of(k, i) = biomass;

      // Growth the step's phosphate and inorganic nitrogen can supply.
      const real growth = std::min(potential, nutrient_supply_cap(s, k, i, dlt_p, dlt_n, conc));
      const real respiration = respiration_rate * mult(k, i) * s.OXYGEN_PRESENT_SWITCH(k, i);
      // Mortality rises above the base rate as the falling limb drops.
      const real mortality = mortality_rate * (1.0 + rising(k, i) - falling(k, i));
      const real excretion = std::min(growth, (1.0 - light) * excretion_rate * mult(k, i));
      growth_of(k, i) = growth;
      respiration_of(k, i) = respiration;
      mortality_of(k, i) = mortality;
      excretion_of(k, i) = excretion;
      loss_of(k, i) = loss_rate;

      // The loss coefficient (m/s) over the wetted surface: the top width per
      // cross-sectional area in the surface cell, 1 / height below.
      const real loss = surface ? loss_rate * surface_width / s.SURFACE_CELL_WORK_B(i) : loss_rate / h;
      c(k, i) = conc + (growth - respiration - mortality - excretion - loss) * conc * dlt;
    }
  }
  leave_segment_counter(s);
}

}  // namespace kv::kinetics
