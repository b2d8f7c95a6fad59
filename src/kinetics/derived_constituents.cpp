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
// solids are zero in every inactive cell (each cell is cleared only where no
// column writes it); the others keep older values there. Group sums run in
// group order, a cell at a time. Writes those views of DERIVED_CONC and the
// family's two organic-matter work sums; walks every waterbody, branch and
// segment and leaves the current position at the last of them.
#include <algorithm>

#include "kinetics/kinetics.hpp"
#include "properties/oxygen_saturation.hpp"
#include "run/stages.hpp"
#include "state/constants.hpp"

namespace kv {

namespace {

// The organic carbon, phosphorus and nitrogen of a cell's parts, g/m^3.
struct OrganicSums {
  real carbon = 0.0;
  real phosphorus = 0.0;
  real nitrogen = 0.0;
  // Adds a part of `mass` g/m^3 with these fractions of carbon, phosphorus
  // and nitrogen.
  void add(real mass, real carbon_fraction, real phosphorus_fraction, real nitrogen_fraction) {
    carbon += mass * carbon_fraction;
    phosphorus += mass * phosphorus_fraction;
    nitrogen += mass * nitrogen_fraction;
  }
};

// Column i of waterbody jw, a cell at a time: each cell's group sums gather
// in registers from 0, in group order, and are stored once.
void derived_column(ModelState& s, kinetics::KineticsFamily& f, Index jw, Index kt, Index i) {
  const Index kb = s.BOTTOM_LAYER(i);
  const integer algal_groups = s.ALGAL_GROUP_COUNT;
  const integer cbod_groups = s.CBOD_GROUP_COUNT;
  const real om_carbon = s.OM_C_FRACTION(jw);
  const real om_phosphorus = s.OM_P_FRACTION(jw);
  const real om_nitrogen = s.OM_N_FRACTION(jw);
  const real om_oxygen = s.O2_OM_RATIO(jw);
  const bool salt = s.SALT_WATER(jw);
  for (Index k = kt; k <= kb; ++k) {
    // The algal sums: net primary production, the algal shares of the
    // particulate sums, total algae, chlorophyll a and total suspended solids.
    const real thickness = k == kt ? s.SURFACE_CELL_WORK_A(i) : s.LAYER_HEIGHT(k, jw);
    real production = 0.0;
    real algae = 0.0;
    real chlorophyll = 0.0;
    OrganicSums particulate;
    for (integer ja = 1; ja <= algal_groups; ++ja) {
      const real a = s.ALGAE(k, i, ja);
      production +=
          (s.ALGAL_CELL_GROWTH_RATE(k, i, ja) - s.ALGAL_CELL_RESPIRATION_RATE(k, i, ja)) * a * thickness *
          SECONDS_PER_DAY;
      algae += a;
      particulate.add(a, s.ALGAE_C_FRACTION(ja), s.ALGAE_P_FRACTION(ja), s.ALGAE_N_FRACTION(ja));
      chlorophyll += a / s.ALGAE_CHLOROPHYLL_RATIO(ja);
    }
    // The CBOD sums: the CBOD shares of the dissolved sums and of total CBOD.
    real cbod = 0.0;
    OrganicSums dissolved;
    for (integer jc = 1; jc <= cbod_groups; ++jc) {
      const real c = s.CBOD(k, i, jc);
      dissolved.add(c, s.CBOD_C_FRACTION(jc), s.CBOD_P_FRACTION(jc), s.CBOD_N_FRACTION(jc));
      cbod += c;
    }

    // The organic-matter shares join the group sums last.
    const real dom = s.LDOM(k, i) + s.RDOM(k, i);
    const real pom = s.LPOM(k, i) + s.RPOM(k, i);
    f.DISSOLVED_ORGANIC_MATTER_WORK(k, i) = dom;
    f.PARTICULATE_ORGANIC_MATTER_WORK(k, i) = pom;
    dissolved.carbon = dom * om_carbon + dissolved.carbon;
    particulate.carbon = pom * om_carbon + particulate.carbon;
    dissolved.phosphorus = dom * om_phosphorus + dissolved.phosphorus;
    dissolved.nitrogen = dom * om_nitrogen + dissolved.nitrogen;
    particulate.phosphorus = pom * om_phosphorus + particulate.phosphorus;
    particulate.nitrogen = pom * om_nitrogen + particulate.nitrogen;
    const real organic_phosphorus = dissolved.phosphorus + particulate.phosphorus;
    const real organic_nitrogen = dissolved.nitrogen + particulate.nitrogen;
    s.DISSOLVED_ORGANIC_CARBON(k, i) = dissolved.carbon;
    s.PARTICULATE_ORGANIC_CARBON(k, i) = particulate.carbon;
    s.TOTAL_ORGANIC_CARBON(k, i) = dissolved.carbon + particulate.carbon;
    s.DISSOLVED_ORGANIC_PHOSPHORUS(k, i) = dissolved.phosphorus;
    s.DISSOLVED_ORGANIC_NITROGEN(k, i) = dissolved.nitrogen;
    s.PARTICULATE_ORGANIC_PHOSPHORUS(k, i) = particulate.phosphorus;
    s.PARTICULATE_ORGANIC_NITROGEN(k, i) = particulate.nitrogen;
    s.TOTAL_ORGANIC_PHOSPHORUS(k, i) = organic_phosphorus;
    s.TOTAL_ORGANIC_NITROGEN(k, i) = organic_nitrogen;
    s.TOTAL_KJELDAHL_NITROGEN(k, i) = organic_nitrogen + s.NH4(k, i);
    s.TOTAL_CBOD(k, i) = (dom + pom + algae) * om_oxygen + cbod;
    s.TOTAL_PHOSPHORUS(k, i) = organic_phosphorus + s.PO4(k, i);
    s.TOTAL_NITROGEN(k, i) = organic_nitrogen + s.NH4(k, i) + s.NO3(k, i);
    const real saturation =
        oxygen_saturation(s.T2(k, i), s.DISSOLVED_SOLIDS(k, i), s.ALTITUDE_PRESSURE_FACTOR, salt);
    s.DO_PERCENT_SATURATION(k, i) = 100.0 * s.DO(k, i) / saturation;
    s.NET_PRIMARY_PRODUCTION(k, i) = production;
    s.TOTAL_ALGAE(k, i) = algae;
    s.CHLOROPHYLL_A(k, i) = chlorophyll;
    // The algae's share of the suspended solids is their total.
    s.TOTAL_SUSPENDED_SOLIDS(k, i) = algae + (s.INORGANIC_SUSPENDED_SOLIDS(k, i) + pom);
  }
}

// Sets net primary production, total algae, total suspended solids and
// chlorophyll a to 0 in every cell that no branch's column writes: the
// columns of a branch are written from their waterbody's surface layer down
// to their bottom layer, so those of column i from the highest such surface
// layer down; the active cells are left to the writes.
void clear_inactive_cells(ModelState& s) {
  const Index layers = s.LAYER_COUNT;
  for (Index i = 1; i <= s.SEGMENT_COUNT; ++i) {
    Index top = layers + 1;
    for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
      for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb)
        if (s.CUS(jb) <= i && i <= s.BR_DOWNSTREAM_SEGMENT(jb)) top = std::min<Index>(top, s.KT(jw));
    const Index bottom = s.BOTTOM_LAYER(i);
    // With no cell written the whole column is cleared.
    const Index last_above = top <= bottom ? top - 1 : layers;
    for (const ArrayRef<real, 2>* a :
         {&s.NET_PRIMARY_PRODUCTION, &s.TOTAL_ALGAE, &s.TOTAL_SUSPENDED_SOLIDS, &s.CHLOROPHYLL_A}) {
      for (Index k = 1; k <= last_above; ++k) (*a)(k, i) = 0.0;
      for (Index k = std::max(last_above, bottom) + 1; k <= layers; ++k) (*a)(k, i) = 0.0;
    }
  }
}

}  // namespace

void derived_constituents(Run& run) {
  ModelState& s = run.state;
  kinetics::KineticsFamily& f = kinetics::family(run);
  clear_inactive_cells(s);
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
