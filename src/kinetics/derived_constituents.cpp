// The derived constituents 1 to 17 and 19 of every active cell of the model,
// from the concentrations after the step's transport (g/m^3):
//  - organic carbon, nitrogen and phosphorus, dissolved (DOM = LDOM + RDOM by
//    the organic-matter fraction, plus the CBOD groups by theirs) and
//    particulate (POM = LPOM + RPOM by its fraction, plus the algal groups by
//    theirs), and their totals; TKN = total organic nitrogen + NH4;
//  - total nitrogen = total organic nitrogen + NH4 + NO3; total phosphorus =
//    total organic phosphorus + PO4, where PO4 already holds the phosphorus
//    sorbed to the solids and iron (the partition only splits it), so no
//    sorbed term is added;
//  - net primary production, g/m^2/day: algal growth less respiration (1/s)
//    times biomass times the cell's thickness times 86400 s/day;
//  - chlorophyll a (each group over its biomass-to-chlorophyll ratio), total
//    algae, total suspended solids (algae + inorganic solids + POM) and total
//    CBOD ((DOM + POM + algae) by the oxygen ratio of organic matter, plus
//    the CBOD groups);
//  - oxygen per cent saturation, 100 DO / Cs with Cs the saturation at T2,
//    salinity and the barometric factor the kinetics dispatch set last.
// Net primary production, total algae, chlorophyll a and total suspended
// solids are zero in every inactive cell; the others keep older values
// there. Group sums run in group order, a column at a time. Writes those
// views of DERIVED_CONC and the family's two organic-matter work sums; walks
// every waterbody, branch and segment and leaves the current position at the
// last of them.
#include "kinetics/kinetics.hpp"
#include "properties/oxygen_saturation.hpp"
#include "run/stages.hpp"
#include "state/constants.hpp"

namespace kv {

namespace {

// The algal sums of column i (cells kt .. kb): net primary production and
// the algal shares of the particulate sums, total algae, chlorophyll a and
// total suspended solids.
void algal_sums(ModelState& s, Index jw, Index kt, Index i) {
  const Index kb = s.BOTTOM_LAYER(i);
  for (Index ja = 1; ja <= s.ALGAL_GROUP_COUNT; ++ja) {
    const real carbon = s.ALGAE_C_FRACTION(ja);
    const real phosphorus = s.ALGAE_P_FRACTION(ja);
    const real nitrogen = s.ALGAE_N_FRACTION(ja);
    const real chlorophyll_ratio = s.ALGAE_CHLOROPHYLL_RATIO(ja);
    for (Index k = kt; k <= kb; ++k) {
      const real a = s.ALGAE(k, i, ja);
      const real thickness = k == kt ? s.SURFACE_CELL_WORK_A(i) : s.LAYER_HEIGHT(k, jw);
      s.NET_PRIMARY_PRODUCTION(k, i) +=
          (s.ALGAL_CELL_GROWTH_RATE(k, i, ja) - s.ALGAL_CELL_RESPIRATION_RATE(k, i, ja)) * a * thickness *
          SECONDS_PER_DAY;
      s.TOTAL_ALGAE(k, i) += a;
      s.PARTICULATE_ORGANIC_CARBON(k, i) += a * carbon;
      s.PARTICULATE_ORGANIC_PHOSPHORUS(k, i) += a * phosphorus;
      s.PARTICULATE_ORGANIC_NITROGEN(k, i) += a * nitrogen;
      s.CHLOROPHYLL_A(k, i) += a / chlorophyll_ratio;
      s.TOTAL_SUSPENDED_SOLIDS(k, i) += a;
    }
  }
}

// The CBOD sums of column i: the CBOD shares of the dissolved sums and of
// total CBOD.
void cbod_sums(ModelState& s, Index kt, Index i) {
  const Index kb = s.BOTTOM_LAYER(i);
  for (Index jc = 1; jc <= s.CBOD_GROUP_COUNT; ++jc) {
    const real carbon = s.CBOD_C_FRACTION(jc);
    const real phosphorus = s.CBOD_P_FRACTION(jc);
    const real nitrogen = s.CBOD_N_FRACTION(jc);
    for (Index k = kt; k <= kb; ++k) {
      const real c = s.CBOD(k, i, jc);
      s.DISSOLVED_ORGANIC_CARBON(k, i) += c * carbon;
      s.DISSOLVED_ORGANIC_PHOSPHORUS(k, i) += c * phosphorus;
      s.DISSOLVED_ORGANIC_NITROGEN(k, i) += c * nitrogen;
      s.TOTAL_CBOD(k, i) += c;
    }
  }
}

// Column i of waterbody jw.
void derived_column(ModelState& s, kinetics::KineticsFamily& f, Index jw, Index kt, Index i) {
  const Index kb = s.BOTTOM_LAYER(i);
  // The group sums gather first in the views they end in.
  for (Index k = kt; k <= kb; ++k) {
    s.DISSOLVED_ORGANIC_CARBON(k, i) = 0.0;
    s.DISSOLVED_ORGANIC_PHOSPHORUS(k, i) = 0.0;
    s.DISSOLVED_ORGANIC_NITROGEN(k, i) = 0.0;
    s.PARTICULATE_ORGANIC_CARBON(k, i) = 0.0;
    s.PARTICULATE_ORGANIC_PHOSPHORUS(k, i) = 0.0;
    s.PARTICULATE_ORGANIC_NITROGEN(k, i) = 0.0;
    s.TOTAL_CBOD(k, i) = 0.0;
  }
  algal_sums(s, jw, kt, i);
  cbod_sums(s, kt, i);

  const real om_carbon = s.OM_C_FRACTION(jw);
  const real om_phosphorus = s.OM_P_FRACTION(jw);
  const real om_nitrogen = s.OM_N_FRACTION(jw);
  const real om_oxygen = s.O2_OM_RATIO(jw);
  const bool salt = s.SALT_WATER(jw);
  for (Index k = kt; k <= kb; ++k) {
    const real dom = s.LDOM(k, i) + s.RDOM(k, i);
    const real pom = s.LPOM(k, i) + s.RPOM(k, i);
    f.DISSOLVED_ORGANIC_MATTER_WORK(k, i) = dom;
    f.PARTICULATE_ORGANIC_MATTER_WORK(k, i) = pom;
    s.DISSOLVED_ORGANIC_CARBON(k, i) = dom * om_carbon + s.DISSOLVED_ORGANIC_CARBON(k, i);
    s.PARTICULATE_ORGANIC_CARBON(k, i) = pom * om_carbon + s.PARTICULATE_ORGANIC_CARBON(k, i);
    s.TOTAL_ORGANIC_CARBON(k, i) = s.DISSOLVED_ORGANIC_CARBON(k, i) + s.PARTICULATE_ORGANIC_CARBON(k, i);
    s.DISSOLVED_ORGANIC_PHOSPHORUS(k, i) = dom * om_phosphorus + s.DISSOLVED_ORGANIC_PHOSPHORUS(k, i);
    s.DISSOLVED_ORGANIC_NITROGEN(k, i) = dom * om_nitrogen + s.DISSOLVED_ORGANIC_NITROGEN(k, i);
    s.PARTICULATE_ORGANIC_PHOSPHORUS(k, i) = pom * om_phosphorus + s.PARTICULATE_ORGANIC_PHOSPHORUS(k, i);
    s.PARTICULATE_ORGANIC_NITROGEN(k, i) = pom * om_nitrogen + s.PARTICULATE_ORGANIC_NITROGEN(k, i);
    s.TOTAL_ORGANIC_PHOSPHORUS(k, i) = s.DISSOLVED_ORGANIC_PHOSPHORUS(k, i) + s.PARTICULATE_ORGANIC_PHOSPHORUS(k, i);
    s.TOTAL_ORGANIC_NITROGEN(k, i) = s.DISSOLVED_ORGANIC_NITROGEN(k, i) + s.PARTICULATE_ORGANIC_NITROGEN(k, i);
    s.TOTAL_KJELDAHL_NITROGEN(k, i) = s.TOTAL_ORGANIC_NITROGEN(k, i) + s.NH4(k, i);
    s.TOTAL_CBOD(k, i) = (dom + pom + s.TOTAL_ALGAE(k, i)) * om_oxygen + s.TOTAL_CBOD(k, i);
    s.TOTAL_PHOSPHORUS(k, i) = s.TOTAL_ORGANIC_PHOSPHORUS(k, i) + s.PO4(k, i);
    s.TOTAL_NITROGEN(k, i) = s.TOTAL_ORGANIC_NITROGEN(k, i) + s.NH4(k, i) + s.NO3(k, i);
    const real saturation =
        oxygen_saturation(s.T2(k, i), s.DISSOLVED_SOLIDS(k, i), s.ALTITUDE_PRESSURE_FACTOR, salt);
    s.DO_PERCENT_SATURATION(k, i) = 100.0 * s.DO(k, i) / saturation;
    s.TOTAL_SUSPENDED_SOLIDS(k, i) += s.INORGANIC_SUSPENDED_SOLIDS(k, i) + pom;
  }
}

}  // namespace

void derived_constituents(Run& run) {
  ModelState& s = run.state;
  kinetics::KineticsFamily& f = kinetics::family(run);
  s.NET_PRIMARY_PRODUCTION.fill(0.0);
  s.TOTAL_ALGAE.fill(0.0);
  s.TOTAL_SUSPENDED_SOLIDS.fill(0.0);
  s.CHLOROPHYLL_A.fill(0.0);
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.WATERBODY_INDEX = jw;
    s.SURFACE_LAYER = s.KT(jw);
    const Index kt = s.SURFACE_LAYER;
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      s.BRANCH_INDEX = jb;
      for (Index i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
        s.SEGMENT_INDEX = static_cast<integer>(i);
        derived_column(s, f, jw, kt, i);
      }
    }
  }
}

}  // namespace kv
