// Source and sink of total inorganic carbon (g/m^3/s as carbon) in every
// active cell of the current branch: carbon released by the sediment oxygen
// demand where oxygen is present, by the decay of organic matter and of the
// organic sediment (their carbon fraction), by the decay of the CBOD groups,
// and the net of algal and epiphyton respiration less growth (fluxes 67 and
// 68, negative when uptake dominates); the surface cell of a segment without
// ice also exchanges carbon dioxide with the air,
// (C_CO2 - CO2) K 0.923 Bt / A, with the saturation
// C_CO2 = 0.286 exp(-0.0314 T) x the barometric factor (g/m^3 as carbon, T
// the old-level surface temperature, deg C), CO2 that of the last carbonate
// equilibrium, K the oxygen transfer velocity (m/s; computed here when no
// oxygen entry has set it), 0.923 the ratio of the transfer velocities of
// carbon dioxide and oxygen, Bt the surface width (m) and A the surface
// cell's area (m^2). Fluxes 67, 68 and TIC_CBOD_DECAY_SOURCE are rebuilt from
// 0 over the whole columns of the branch. Writes TIC_SS, the two fluxes, the
// work array and, when it was 0, REAERATION_RATE.
#include <cmath>

#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

namespace {

// Carbon dioxide saturation at sea level and 0 deg C, g/m^3 as carbon, and
// its temperature coefficient, 1/deg C.
constexpr real CO2_SATURATION_AT_0C = 0.286;
constexpr real CO2_SATURATION_SLOPE = -0.0314;
// Transfer velocity of carbon dioxide over that of oxygen.
constexpr real CO2_TO_O2_TRANSFER = 0.923;

// The net carbon of respiration less growth of the n groups of one kind
// (algae or epiphyton) in column i, cells kt .. kb, added to its flux:
// (respiration - growth) x the group's carbon fraction x biomass.
struct GroupKind {
  Index n;
  ArrayRef<real, 3> growth, respiration, biomass;
  ArrayRef<real, 1> carbon_fraction;
};
void add_group_carbon(const GroupKind& g, const ArrayRef<real, 2>& flux, Index kt, Index kb, Index i) {
  for (Index j = 1; j <= g.n; ++j) {
    const real fraction = g.carbon_fraction(j);
    for (Index k = kt; k <= kb; ++k)
      flux(k, i) += (g.respiration(k, i, j) - g.growth(k, i, j)) * fraction * g.biomass(k, i, j);
  }
}

// The group sums of column i, cells kt .. kb: the CBOD decay source and
// fluxes 67 and 68.
void group_carbon_sources(ModelState& s, KineticsFamily& f, Index kt, Index i) {
  const Index kb = s.BOTTOM_LAYER(i);
  for (Index jc = 1; jc <= s.CBOD_GROUP_COUNT; ++jc) {
    const real fraction = s.CBOD_C_FRACTION(jc);
    for (Index k = kt; k <= kb; ++k)
      f.TIC_CBOD_DECAY_SOURCE(k, i) += s.CBOD_DECAY_RATE(k, i, jc) * s.CBOD(k, i, jc) * fraction;
  }
  add_group_carbon({s.ALGAL_GROUP_COUNT, s.ALGAL_CELL_GROWTH_RATE, s.ALGAL_CELL_RESPIRATION_RATE, s.ALGAE,
                    s.ALGAE_C_FRACTION},
                   s.TIC_ALGAL_UPTAKE_FLUX, kt, kb, i);
  add_group_carbon({s.EPIPHYTON_GROUP_COUNT, s.EPIPHYTON_CELL_GROWTH_RATE, s.EPIPHYTON_CELL_RESPIRATION_RATE,
                    s.EPIPHYTON_CONC, s.EPIPHYTON_C_FRACTION},
                   s.TIC_EPIPHYTON_UPTAKE_FLUX, kt, kb, i);
}

}  // namespace

void inorganic_carbon_kinetics(Run& run) {
  ModelState& s = run.state;
  KineticsFamily& f = family(run);
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const Index first = s.BRANCH_FIRST_SEGMENT;
  const Index last = s.BRANCH_LAST_SEGMENT;
  const real sediment_release = s.CO2_SEDIMENT_RELEASE(jw);
  const real carbon_fraction = s.OM_C_FRACTION(jw);

  s.SEGMENT_INDEX = static_cast<integer>(first);
  clear_branch_columns(s, {s.TIC_ALGAL_UPTAKE_FLUX, s.TIC_EPIPHYTON_UPTAKE_FLUX, f.TIC_CBOD_DECAY_SOURCE});

  for (Index i = first; i <= last; ++i) {
    group_carbon_sources(s, f, kt, i);
    for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k)
      s.TIC_SS(k, i) = sediment_release * s.SOD_DECAY_FLUX(k, i) * s.OXYGEN_PRESENT_SWITCH(k, i) +
                       (s.LPOM_DECAY_FLUX(k, i) + s.RPOM_DECAY_FLUX(k, i) + s.LDOM_DECAY_FLUX(k, i) +
                        s.RDOM_DECAY_FLUX(k, i) + s.SEDIMENT_DECAY_FLUX(k, i)) *
                           carbon_fraction +
                       s.TIC_ALGAL_UPTAKE_FLUX(k, i) + s.TIC_EPIPHYTON_UPTAKE_FLUX(k, i) +
                       f.TIC_CBOD_DECAY_SOURCE(k, i);
    if (!s.ICE_COVERED(i)) {
      // No oxygen entry has set the segment's transfer velocity yet.
      if (s.REAERATION_RATE(i) == 0.0) {
        s.SEGMENT_INDEX = static_cast<integer>(i);
        reaeration_coefficient(run);
      }
      const real saturation = CO2_SATURATION_AT_0C * std::exp(CO2_SATURATION_SLOPE * s.TEMPERATURE(kt, i)) *
                              s.ALTITUDE_PRESSURE_FACTOR;
      s.TIC_SS(kt, i) += (saturation - s.CO2(kt, i)) * s.REAERATION_RATE(i) * CO2_TO_O2_TRANSFER *
                         s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i) / s.SURFACE_CELL_WORK_B(i);
    }
  }
  leave_segment_counter(s);
}

}  // namespace kv::kinetics
