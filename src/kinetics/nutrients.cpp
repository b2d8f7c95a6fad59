// Source and sink terms (g/m^3/s) of the inorganic nutrients, per active cell
// of the current branch: phosphate (PO4), ammonium (NH4), nitrate (NO3),
// dissolved silica (DSi), particulate biogenic silica (PBSi) and iron (Fe).
// Each entry writes the kinetic fluxes of its processes (g/m^3/s) and their
// sum into its constituent's view of CONSTITUENT_SS. The terms:
//  - uptake by algal and epiphyton growth and release by their respiration,
//    at each group's stoichiometric fraction (g nutrient per g biomass);
//  - release by the decay of organic matter, of the organic sediment and of
//    the CBOD groups, at their fractions; release from the bed in proportion
//    to the sediment oxygen demand, in anoxic cells only;
//  - nitrification (NH4 to NO3), denitrification and the nitrate the bed takes
//    up through the bed area each cell exposes;
//  - the split of nitrogen uptake between NH4 and NO3 by each group's
//    ammonium preference: option 1 in proportion to NH4, option 2 with a
//    half-saturation (the control input admits only these two options, and
//    no half-saturation of 0 with option 2);
//  - settling: the sorbed share of phosphate and silica with the settling
//    coefficients of the process rates (fluxes 1 and 2, 1/s); PBSi and Fe as
//    particles at their settling velocities (m/s), only out of cells at or
//    above the anoxic limit.
// The group sums start from 0 in every layer of the branch's segments, so
// inactive cells hold 0 there. Reads the clipped concentrations (g/m^3), the
// process rates, the epiphyton rates of the last epiphyton step and the
// surface-cell geometry; writes only its constituent's terms and fluxes and
// the family's CBOD release sums of PO4 and NH4.
#include "kinetics/kinetics.hpp"
#include "state/constants.hpp"

namespace kv::kinetics {

namespace {

// The settling of the sorbed share of c into cell (k, i): what arrives from
// the cell above at its settling-out coefficient less what leaves at the
// cell's own. The layer above the surface holds no water, so nothing arrives
// in the surface cell: the coefficient of that layer is taken times 0.
inline real sorbed_settling(const ModelState& s, const ArrayRef<real, 2>& c, Index kt, Index k, Index i) {
  const real arriving = k == kt ? 0.0 : s.TISS_SETTLING_IN_FLUX(k, i) * c(k - 1, i);
  return arriving - s.TISS_SETTLING_OUT_FLUX(k, i) * c(k, i);
}

// The settling of a particle (PBSi, Fe) at w (m/s) into cell (k, i), which
// leaves only cells whose oxygen is at or above the anoxic limit.
inline real aerobic_settling(const ModelState& s, const ArrayRef<real, 2>& c, real w, Index kt, Index k, Index i) {
  const ArrayRef<real, 2>& aerobic = s.AEROBIC_SWITCH;
  if (k == kt)
    return -w * c(kt, i) * aerobic(kt, i) * s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i) / s.SURFACE_CELL_WORK_B(i);
  return (c(k - 1, i) * aerobic(k - 1, i) - c(k, i) * aerobic(k, i)) * w / s.LAYER_HEIGHT(k, s.WATERBODY_INDEX);
}

// flux(k, i) += rate(k, i) x conc(k, i) x fraction over the active cells of
// column i: one group's share of a group sum.
void add_group(const ArrayRef<real, 2>& flux, const ArrayRef<real, 2>& rate, const ArrayRef<real, 2>& conc,
               real fraction, Index kt, Index kb, Index i) {
  for (Index k = kt; k <= kb; ++k) flux(k, i) += rate(k, i) * conc(k, i) * fraction;
}

// The uptake of a nutrient by growth over column i, into the algal and the
// epiphyton flux, at each group's fraction.
void growth_uptake(const ModelState& s, const ArrayRef<real, 2>& algal, const ArrayRef<real, 2>& epiphyton,
                   const ArrayRef<real, 1>& algae_fraction, const ArrayRef<real, 1>& epiphyton_fraction, Index kt,
                   Index kb, Index i) {
  for (Index ja = 1; ja <= s.ALGAL_GROUP_COUNT; ++ja)
    add_group(algal, s.ALGAL_CELL_GROWTH_RATE.plane(ja), s.ALGAE.plane(ja), algae_fraction(ja), kt, kb, i);
  for (Index je = 1; je <= s.EPIPHYTON_GROUP_COUNT; ++je)
    add_group(epiphyton, s.EPIPHYTON_CELL_GROWTH_RATE.plane(je), s.EPIPHYTON_CONC.plane(je), epiphyton_fraction(je), kt,
              kb, i);
}

// The share of a group's nitrogen uptake taken from ammonium, from NH4 and
// NO3 (g/m^3) and the group's half-saturation h (g/m^3) of option 2. The
// control input admits options 1 and 2 only, so any option but 2 is 1 here.
real ammonium_preference(integer option, real h, real nh4, real no3) {
  if (option == 2) return nh4 * h / ((no3 + nh4 + DIVISION_GUARD) * (h + no3)) + nh4 * no3 / ((h + nh4) * (h + no3));
  return nh4 / (no3 + nh4 + DIVISION_GUARD);
}

// Nitrogen uptake by growth from one form (ammonium, or else nitrate) over
// column i, into the algal and the epiphyton flux: the algal groups with a
// nitrogen half-saturation above 0 (the others take up no nitrogen) and every
// epiphyton group, each at its share of the form (its ammonium preference p,
// or 1 - p for nitrate).
void nitrogen_uptake(const ModelState& s, const ArrayRef<real, 2>& algal, const ArrayRef<real, 2>& epiphyton,
                     bool ammonium, Index kt, Index kb, Index i) {
  auto share = [&](integer option, real h, Index k) {
    const real p = ammonium_preference(option, h, s.NH4(k, i), s.NO3(k, i));
    return ammonium ? p : 1.0 - p;
  };
  for (Index ja = 1; ja <= s.ALGAL_GROUP_COUNT; ++ja) {
    if (!(s.ALGAE_HALF_SAT_N(ja) > 0.0)) continue;
    const integer option = s.ALGAE_AMMONIUM_PREFERENCE_OPTION(ja);
    const real h = s.ALGAE_AMMONIUM_PREFERENCE_HALF_SAT(ja);
    const real fraction = s.ALGAE_N_FRACTION(ja);
    for (Index k = kt; k <= kb; ++k)
      algal(k, i) += s.ALGAL_CELL_GROWTH_RATE(k, i, ja) * s.ALGAE(k, i, ja) * share(option, h, k) * fraction;
  }
  for (Index je = 1; je <= s.EPIPHYTON_GROUP_COUNT; ++je) {
    const integer option = s.EPIPHYTON_AMMONIUM_PREFERENCE_OPTION(je);
    const real h = s.EPIPHYTON_AMMONIUM_PREFERENCE_HALF_SAT(je);
    const real fraction = s.EPIPHYTON_N_FRACTION(je);
    for (Index k = kt; k <= kb; ++k)
      epiphyton(k, i) +=
          s.EPIPHYTON_CELL_GROWTH_RATE(k, i, je) * s.EPIPHYTON_CONC(k, i, je) * share(option, h, k) * fraction;
  }
}

// The nitrate the bed of column i takes up, as the sediment oxygen demand is
// spread: each cell over the bed width it exposes (its width less that of the
// cell below) per its cross-sectional area, the bottom cell over its whole
// width; a single-layer column in its surface cell over the surface width.
void nitrate_sediment_uptake(ModelState& s, const KineticsFamily& f, Index jw, Index kt, Index i) {
  const Index kb = s.BOTTOM_LAYER(i);
  if (kb < kt) return;
  const real r = s.NO3_SEDIMENT_UPTAKE_RATE(jw);
  const ArrayRef<real, 2>& m = f.NO3_TEMPERATURE_MULTIPLIER;
  const ArrayRef<real, 2>& uptake = s.NO3_SEDIMENT_UPTAKE_FLUX;
  const real surface_width = s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i);
  if (s.SEGMENT_SKIP_FLAG(i)) {
    uptake(kt, i) = s.NO3(kt, i) * r * m(kt, i) * surface_width / s.SURFACE_CELL_WORK_B(i);
    return;
  }
  uptake(kt, i) = s.NO3(kt, i) * r * m(kt, i) * (surface_width - s.WIDTH(kt + 1, i)) / s.SURFACE_CELL_WORK_B(i);
  for (Index k = kt + 1; k <= kb - 1; ++k)
    uptake(k, i) = s.NO3(k, i) * r * m(k, i) * (s.WIDTH(k, i) - s.WIDTH(k + 1, i)) / s.CELL_AREA(k, i);
  uptake(kb, i) = s.NO3(kb, i) * r * m(kb, i) / s.LAYER_HEIGHT(kb, jw);
}

// The exchange of a nutrient that the biomass and organic matter hold
// (phosphate or ammonium): its fluxes and the fractions of it that each
// holds (g per g).
struct BoundNutrient {
  ArrayRef<real, 2> algal_respiration, algal_growth, algal_net;
  ArrayRef<real, 2> epiphyton_respiration, epiphyton_growth, epiphyton_net;
  ArrayRef<real, 2> pom_decay, dom_decay, om_decay, sediment_decay, sod_release;
  ArrayRef<real, 2> cbod_decay;  // the family's release by the CBOD groups
  ArrayRef<real, 1> algae_fraction, epiphyton_fraction, cbod_fraction;
  real om_fraction;  // of organic matter and the sediment
  real bed_release;  // share of the sediment oxygen demand
};

// Column i of a bound nutrient, after its uptake by growth: the group sums of
// the release by respiration and CBOD decay, then per cell the net exchange
// with the biomass and the release by decay and from an anoxic bed, which
// bound_nutrient_source sums.
void bound_nutrient_column(const ModelState& s, const BoundNutrient& n, Index kt, Index kb, Index i) {
  for (Index jc = 1; jc <= s.CBOD_GROUP_COUNT; ++jc)
    add_group(n.cbod_decay, s.CBOD_DECAY_RATE.plane(jc), s.CBOD.plane(jc), n.cbod_fraction(jc), kt, kb, i);
  for (Index ja = 1; ja <= s.ALGAL_GROUP_COUNT; ++ja)
    add_group(n.algal_respiration, s.ALGAL_CELL_RESPIRATION_RATE.plane(ja), s.ALGAE.plane(ja), n.algae_fraction(ja), kt,
              kb, i);
  for (Index je = 1; je <= s.EPIPHYTON_GROUP_COUNT; ++je)
    add_group(n.epiphyton_respiration, s.EPIPHYTON_CELL_RESPIRATION_RATE.plane(je), s.EPIPHYTON_CONC.plane(je),
              n.epiphyton_fraction(je), kt, kb, i);
  // The fractions taken once rather than read again in every cell.
  const real om_fraction = n.om_fraction;
  const real bed_release = n.bed_release;
  for (Index k = kt; k <= kb; ++k) {
    n.epiphyton_net(k, i) = n.epiphyton_respiration(k, i) - n.epiphyton_growth(k, i);
    n.algal_net(k, i) = n.algal_respiration(k, i) - n.algal_growth(k, i);
    const real pom = (s.LPOM_DECAY_FLUX(k, i) + s.RPOM_DECAY_FLUX(k, i)) * om_fraction;
    const real dom = (s.LDOM_DECAY_FLUX(k, i) + s.RDOM_DECAY_FLUX(k, i)) * om_fraction;
    n.pom_decay(k, i) = pom;
    n.dom_decay(k, i) = dom;
    n.om_decay(k, i) = pom + dom;
    n.sediment_decay(k, i) = s.SEDIMENT_DECAY_FLUX(k, i) * om_fraction;
    n.sod_release(k, i) = bed_release * s.SOD_DECAY_FLUX(k, i) * s.ANOXIC_SWITCH(k, i);
  }
}

// The sum of the exchanges of bound_nutrient_column in cell (k, i) but the
// CBOD release.
inline real bound_nutrient_source(const BoundNutrient& n, Index k, Index i) {
  return n.algal_net(k, i) + n.epiphyton_net(k, i) + n.om_decay(k, i) + n.sediment_decay(k, i) + n.sod_release(k, i);
}

}  // namespace

void phosphate_kinetics(Run& run) {
  ModelState& s = run.state;
  KineticsFamily& f = family(run);
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const BoundNutrient p{
      s.PO4_ALGAL_RESPIRATION_FLUX, s.PO4_ALGAL_GROWTH_FLUX,   s.PO4_ALGAL_NET_FLUX,   s.PO4_EPIPHYTON_RESPIRATION_FLUX,
      s.PO4_EPIPHYTON_GROWTH_FLUX,  s.PO4_EPIPHYTON_NET_FLUX,  s.PO4_POM_DECAY_FLUX,   s.PO4_DOM_DECAY_FLUX,
      s.PO4_OM_DECAY_FLUX,          s.PO4_SEDIMENT_DECAY_FLUX, s.PO4_SOD_RELEASE_FLUX, f.PO4_CBOD_DECAY_SOURCE,
      s.ALGAE_P_FRACTION,           s.EPIPHYTON_P_FRACTION,    s.CBOD_P_FRACTION,      s.OM_P_FRACTION(jw),
      s.PO4_SEDIMENT_RELEASE(jw)};
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    clear_column(s, i,
                 {p.algal_respiration, p.algal_growth, p.epiphyton_respiration, p.epiphyton_growth, p.cbod_decay});
    const Index kb = s.BOTTOM_LAYER(i);
    growth_uptake(s, p.algal_growth, p.epiphyton_growth, p.algae_fraction, p.epiphyton_fraction, kt, kb, i);
    bound_nutrient_column(s, p, kt, kb, i);
    for (Index k = kt; k <= kb; ++k) {
      s.PO4_NET_SETTLING_FLUX(k, i) = sorbed_settling(s, s.PO4, kt, k, i);
      s.PO4_SS(k, i) = bound_nutrient_source(p, k, i) + s.PO4_NET_SETTLING_FLUX(k, i) + p.cbod_decay(k, i);
    }
  }
  leave_segment_counter(s);
}

void ammonium_kinetics(Run& run) {
  ModelState& s = run.state;
  KineticsFamily& f = family(run);
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const BoundNutrient n{
      s.NH4_ALGAL_RESPIRATION_FLUX, s.NH4_ALGAL_GROWTH_FLUX,   s.NH4_ALGAL_NET_FLUX,   s.NH4_EPIPHYTON_RESPIRATION_FLUX,
      s.NH4_EPIPHYTON_GROWTH_FLUX,  s.NH4_EPIPHYTON_NET_FLUX,  s.NH4_POM_DECAY_FLUX,   s.NH4_DOM_DECAY_FLUX,
      s.NH4_OM_DECAY_FLUX,          s.NH4_SEDIMENT_DECAY_FLUX, s.NH4_SOD_RELEASE_FLUX, f.NH4_CBOD_DECAY_SOURCE,
      s.ALGAE_N_FRACTION,           s.EPIPHYTON_N_FRACTION,    s.CBOD_N_FRACTION,      s.OM_N_FRACTION(jw),
      s.NH4_SEDIMENT_RELEASE(jw)};
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    clear_column(s, i,
                 {n.algal_respiration, n.algal_growth, n.epiphyton_respiration, n.epiphyton_growth, n.cbod_decay});
    const Index kb = s.BOTTOM_LAYER(i);
    // Growth takes its ammonium share; respiration returns all its nitrogen
    // as ammonium.
    nitrogen_uptake(s, n.algal_growth, n.epiphyton_growth, true, kt, kb, i);
    bound_nutrient_column(s, n, kt, kb, i);
    for (Index k = kt; k <= kb; ++k)
      s.NH4_SS(k, i) = bound_nutrient_source(n, k, i) + n.cbod_decay(k, i) - s.NH4_NITRIFICATION_FLUX(k, i);
  }
  leave_segment_counter(s);
}

void nitrate_kinetics(Run& run) {
  ModelState& s = run.state;
  const KineticsFamily& f = family(run);
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    clear_column(s, i, {s.NO3_ALGAL_GROWTH_FLUX, s.NO3_EPIPHYTON_GROWTH_FLUX});
    const Index kb = s.BOTTOM_LAYER(i);
    nitrate_sediment_uptake(s, f, jw, kt, i);
    nitrogen_uptake(s, s.NO3_ALGAL_GROWTH_FLUX, s.NO3_EPIPHYTON_GROWTH_FLUX, false, kt, kb, i);
    for (Index k = kt; k <= kb; ++k)
      s.NO3_SS(k, i) = s.NH4_NITRIFICATION_FLUX(k, i) - s.NO3_DENITRIFICATION_FLUX(k, i) -
                       s.NO3_ALGAL_GROWTH_FLUX(k, i) - s.NO3_EPIPHYTON_GROWTH_FLUX(k, i) -
                       s.NO3_SEDIMENT_UPTAKE_FLUX(k, i);
  }
  leave_segment_counter(s);
}

void dissolved_silica_kinetics(Run& run) {
  ModelState& s = run.state;
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const real decay = s.PBSI_DECAY_RATE(jw);
  const real sediment = s.OM_SI_FRACTION(jw);
  const real release = s.DSI_SEDIMENT_RELEASE(jw);
  // The share of the sorbed-matter settling coefficients that silica takes,
  // used as read.
  const real settling = s.DSI_SETTLING_VELOCITY(jw);
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    clear_column(s, i, {s.DSI_ALGAL_GROWTH_FLUX, s.DSI_EPIPHYTON_GROWTH_FLUX});
    const Index kb = s.BOTTOM_LAYER(i);
    growth_uptake(s, s.DSI_ALGAL_GROWTH_FLUX, s.DSI_EPIPHYTON_GROWTH_FLUX, s.ALGAE_SI_FRACTION, s.EPIPHYTON_SI_FRACTION,
                  kt, kb, i);
    for (Index k = kt; k <= kb; ++k) {
      s.DSI_PBSI_DECAY_FLUX(k, i) = decay * s.PBSI(k, i);
      s.DSI_SEDIMENT_DECAY_FLUX(k, i) = s.SEDIMENT_DECAY_FLUX(k, i) * sediment;
      s.DSI_SOD_RELEASE_FLUX(k, i) = release * s.SOD_DECAY_FLUX(k, i) * s.ANOXIC_SWITCH(k, i);
      s.DSI_NET_SETTLING_FLUX(k, i) = sorbed_settling(s, s.DSI, kt, k, i) * settling;
      s.DSI_SS(k, i) = s.DSI_PBSI_DECAY_FLUX(k, i) + s.DSI_SEDIMENT_DECAY_FLUX(k, i) + s.DSI_SOD_RELEASE_FLUX(k, i) +
                       s.DSI_NET_SETTLING_FLUX(k, i) - s.DSI_ALGAL_GROWTH_FLUX(k, i) -
                       s.DSI_EPIPHYTON_GROWTH_FLUX(k, i);
    }
  }
  leave_segment_counter(s);
}

void particulate_silica_kinetics(Run& run) {
  ModelState& s = run.state;
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const real decay = s.PBSI_DECAY_RATE(jw);
  const real w = s.PBSI_SETTLING_VELOCITY(jw);
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    clear_column(s, i, {s.PBSI_ALGAL_MORTALITY_FLUX});
    const Index kb = s.BOTTOM_LAYER(i);
    for (Index ja = 1; ja <= s.ALGAL_GROUP_COUNT; ++ja)
      add_group(s.PBSI_ALGAL_MORTALITY_FLUX, s.ALGAL_CELL_MORTALITY_RATE.plane(ja), s.ALGAE.plane(ja),
                s.ALGAE_SI_FRACTION(ja), kt, kb, i);
    for (Index k = kt; k <= kb; ++k) {
      s.PBSI_DECAY_FLUX(k, i) = decay * s.PBSI(k, i);
      s.PBSI_NET_SETTLING_FLUX(k, i) = aerobic_settling(s, s.PBSI, w, kt, k, i);
      s.PBSI_SS(k, i) = s.PBSI_ALGAL_MORTALITY_FLUX(k, i) - s.PBSI_DECAY_FLUX(k, i) + s.PBSI_NET_SETTLING_FLUX(k, i);
    }
  }
  leave_segment_counter(s);
}

void iron_kinetics(Run& run) {
  ModelState& s = run.state;
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const real w = s.FE_SETTLING_VELOCITY(jw);
  const real release = s.FE_SEDIMENT_RELEASE(jw);
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i)
    for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k) {
      s.FE_NET_SETTLING_FLUX(k, i) = aerobic_settling(s, s.FE, w, kt, k, i);
      s.FE_SEDIMENT_RELEASE_FLUX(k, i) = release * s.SOD_DECAY_FLUX(k, i) * s.ANOXIC_SWITCH(k, i);
      s.FE_SS(k, i) = s.FE_SEDIMENT_RELEASE_FLUX(k, i) + s.FE_NET_SETTLING_FLUX(k, i);
    }
  leave_segment_counter(s);
}

}  // namespace kv::kinetics
