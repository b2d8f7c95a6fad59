// Source and sink of dissolved oxygen (g/m^3/s) in every active cell of the
// current branch, as the sum of its kinetic fluxes: production by algal and
// epiphyton growth, less their respiration, the decay of organic matter (POM,
// DOM and the CBOD groups, each by its oxygen ratio), nitrification, the
// decay of the organic sediment and the sediment oxygen demand where oxygen is
// present; the surface cell of a segment without ice also gains the
// reaeration (Cs - DO) K Bt / A, with Cs the saturation at the surface
// temperature T2, salinity and barometric factor, K the transfer velocity
// (m/s), Bt the surface width (m) and A the surface cell's area (m^2).
// Fluxes 55 to 58 and 63 are sums over the groups, rebuilt from 0 over the
// whole columns of the branch; 59 to 62, 65 and 66 are assigned in the
// active cells; 64 only at the surface of a segment without ice (under ice it
// keeps the value of the last open-water update). Reads the decay fluxes and
// switches of the process rates, the algal, epiphyton and CBOD rates; writes
// DO_SS, the fluxes 55 to 66, DO_SATURATION and REAERATION_RATE.
#include "kinetics/kinetics.hpp"
#include "properties/oxygen_saturation.hpp"

namespace kv::kinetics {

namespace {

// The oxygen of the growth and respiration of the n groups of one kind
// (algae or epiphyton) in column i, cells kt .. kb, added to the production
// and respiration fluxes: rate x biomass x the group's oxygen ratio.
struct GroupKind {
  Index n;
  ArrayRef<real, 3> growth, respiration, biomass;
  ArrayRef<real, 1> growth_ratio, respiration_ratio;
};
void add_group_oxygen(const GroupKind& g, const ArrayRef<real, 2>& production, const ArrayRef<real, 2>& use,
                      Index kt, Index kb, Index i) {
  for (Index j = 1; j <= g.n; ++j) {
    const real growth = g.growth_ratio(j);
    const real respiration = g.respiration_ratio(j);
    for (Index k = kt; k <= kb; ++k) {
      const real c = g.biomass(k, i, j);
      production(k, i) += g.growth(k, i, j) * c * growth;
      use(k, i) += g.respiration(k, i, j) * c * respiration;
    }
  }
}

// The group sums of column i, cells kt .. kb: fluxes 63, 55, 57, 56 and 58.
void group_oxygen_fluxes(ModelState& s, Index kt, Index i) {
  const Index kb = s.BOTTOM_LAYER(i);
  for (Index jc = 1; jc <= s.CBOD_GROUP_COUNT; ++jc) {
    const real ratio = s.CBOD_O2_RATIO(jc);
    for (Index k = kt; k <= kb; ++k)
      s.DO_CBOD_UPTAKE_FLUX(k, i) += ratio * s.CBOD_DECAY_RATE(k, i, jc) * s.CBOD(k, i, jc);
  }
  add_group_oxygen({s.ALGAL_GROUP_COUNT, s.ALGAL_CELL_GROWTH_RATE, s.ALGAL_CELL_RESPIRATION_RATE, s.ALGAE,
                    s.ALGAL_O2_GROWTH_RATIO, s.ALGAL_O2_RESPIRATION_RATIO},
                   s.DO_ALGAL_PRODUCTION_FLUX, s.DO_ALGAL_RESPIRATION_FLUX, kt, kb, i);
  add_group_oxygen({s.EPIPHYTON_GROUP_COUNT, s.EPIPHYTON_CELL_GROWTH_RATE, s.EPIPHYTON_CELL_RESPIRATION_RATE,
                    s.EPIPHYTON_CONC, s.EPIPHYTON_O2_GROWTH_RATIO, s.EPIPHYTON_O2_RESPIRATION_RATIO},
                   s.DO_EPIPHYTON_PRODUCTION_FLUX, s.DO_EPIPHYTON_RESPIRATION_FLUX, kt, kb, i);
}

}  // namespace

void dissolved_oxygen_kinetics(Run& run) {
  ModelState& s = run.state;
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const Index first = s.BRANCH_FIRST_SEGMENT;
  const Index last = s.BRANCH_LAST_SEGMENT;
  const real om_ratio = s.O2_OM_RATIO(jw);
  const real nitrification_ratio = s.O2_NITRIFICATION_RATIO(jw);
  const bool salt = s.SALT_WATER(jw);

  s.SEGMENT_INDEX = static_cast<integer>(first);
  clear_branch_columns(s, {s.DO_ALGAL_PRODUCTION_FLUX, s.DO_EPIPHYTON_PRODUCTION_FLUX, s.DO_ALGAL_RESPIRATION_FLUX,
                           s.DO_EPIPHYTON_RESPIRATION_FLUX, s.DO_CBOD_UPTAKE_FLUX});

  for (Index i = first; i <= last; ++i) {
    s.DO_SS(kt, i) = 0.0;
    group_oxygen_fluxes(s, kt, i);
    for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k) {
      s.DO_POM_DECAY_FLUX(k, i) = (s.LPOM_DECAY_FLUX(k, i) + s.RPOM_DECAY_FLUX(k, i)) * om_ratio;
      s.DO_DOM_DECAY_FLUX(k, i) = (s.LDOM_DECAY_FLUX(k, i) + s.RDOM_DECAY_FLUX(k, i)) * om_ratio;
      s.DO_OM_DECAY_FLUX(k, i) = s.DO_POM_DECAY_FLUX(k, i) + s.DO_DOM_DECAY_FLUX(k, i) + s.DO_CBOD_UPTAKE_FLUX(k, i);
      s.DO_NITRIFICATION_FLUX(k, i) = s.NH4_NITRIFICATION_FLUX(k, i) * nitrification_ratio;
      s.DO_SEDIMENT_UPTAKE_FLUX(k, i) = s.SEDIMENT_DECAY_FLUX(k, i) * om_ratio;
      s.DO_SOD_UPTAKE_FLUX(k, i) = s.SOD_DECAY_FLUX(k, i) * s.OXYGEN_PRESENT_SWITCH(k, i);
      s.DO_SS(k, i) = s.DO_ALGAL_PRODUCTION_FLUX(k, i) + s.DO_EPIPHYTON_PRODUCTION_FLUX(k, i) -
                      s.DO_ALGAL_RESPIRATION_FLUX(k, i) - s.DO_EPIPHYTON_RESPIRATION_FLUX(k, i) -
                      s.DO_OM_DECAY_FLUX(k, i) - s.DO_NITRIFICATION_FLUX(k, i) - s.DO_SOD_UPTAKE_FLUX(k, i) -
                      s.DO_SEDIMENT_UPTAKE_FLUX(k, i);
    }
    s.DO_SATURATION = oxygen_saturation(s.T2(kt, i), s.DISSOLVED_SOLIDS(kt, i), s.ALTITUDE_PRESSURE_FACTOR, salt);
    if (!s.ICE_COVERED(i)) {
      s.SEGMENT_INDEX = static_cast<integer>(i);
      reaeration_coefficient(run);
      s.DO_REAERATION_FLUX(kt, i) = (s.DO_SATURATION - s.DO(kt, i)) * s.REAERATION_RATE(i) *
                                    s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i) / s.SURFACE_CELL_WORK_B(i);
      s.DO_SS(kt, i) += s.DO_REAERATION_FLUX(kt, i);
    }
  }
  leave_segment_counter(s);
}

}  // namespace kv::kinetics
