// Source and sink terms (g/m^3/s) of the organic-matter pools and the CBOD
// groups, per active cell of the current branch. Organic matter moves through
// the pools so: algal excretion and the dissolved share of algal and
// epiphyton mortality feed labile dissolved organic matter (LDOM), the
// particulate share of algal mortality feeds labile particulate organic
// matter (LPOM); LDOM passes to refractory DOM (RDOM) and LPOM to refractory
// POM (RPOM) at the transfer rates; every pool decays at its own rate; the
// particulate pools settle at the waterbody's POM velocity (m/s) whatever the
// oxygen. The decays and transfers are the fluxes of the process rates; the
// nutrients and oxygen their decay releases are booked by those entries. A
// CBOD group only decays, at its rate of the process rates (1/s). Reads the
// clipped concentrations (g/m^3), the algal rates and the epiphyton rates of
// the last epiphyton step; writes each pool's view of CONSTITUENT_SS and its
// kinetic fluxes (45, 46, 50, 52, 53), the algal and epiphyton inputs
// starting from 0 in every layer of the branch's segments.
#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

void labile_dom_kinetics(Run& run) {
  ModelState& s = run.state;
  const Index kt = s.SURFACE_LAYER;
  const ArrayRef<real, 2>& algal = s.LDOM_ALGAL_MORTALITY_FLUX;
  const ArrayRef<real, 2>& epiphyton = s.LDOM_EPIPHYTON_MORTALITY_FLUX;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    clear_column(s, i, {algal, epiphyton});
    const Index kb = s.BOTTOM_LAYER(i);
    for (Index ja = 1; ja <= s.ALGAL_GROUP_COUNT; ++ja) {
      const real dissolved = 1.0 - s.ALGAE_MORTALITY_POM_FRACTION(ja);
      for (Index k = kt; k <= kb; ++k)
        algal(k, i) += (dissolved * s.ALGAL_CELL_MORTALITY_RATE(k, i, ja) + s.ALGAL_CELL_EXCRETION_RATE(k, i, ja)) *
                       s.ALGAE(k, i, ja);
    }
    for (Index je = 1; je <= s.EPIPHYTON_GROUP_COUNT; ++je) {
      const real dissolved = 1.0 - s.EPIPHYTON_MORTALITY_POM_FRACTION(je);
      for (Index k = kt; k <= kb; ++k)
        epiphyton(k, i) +=
            (dissolved * s.EPIPHYTON_CELL_MORTALITY_RATE(k, i, je) + s.EPIPHYTON_CELL_EXCRETION_RATE(k, i, je)) *
            s.EPIPHYTON_CONC(k, i, je);
    }
    for (Index k = kt; k <= kb; ++k)
      s.LDOM_SS(k, i) = algal(k, i) + epiphyton(k, i) - s.LDOM_DECAY_FLUX(k, i) - s.LDOM_TO_RDOM_DECAY_FLUX(k, i);
  }
  leave_segment_counter(s);
}

void refractory_dom_kinetics(Run& run) {
  ModelState& s = run.state;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i)
    for (Index k = s.SURFACE_LAYER; k <= s.BOTTOM_LAYER(i); ++k)
      s.RDOM_SS(k, i) = s.LDOM_TO_RDOM_DECAY_FLUX(k, i) - s.RDOM_DECAY_FLUX(k, i);
  leave_segment_counter(s);
}

void labile_pom_kinetics(Run& run) {
  ModelState& s = run.state;
  const Index kt = s.SURFACE_LAYER;
  const real w = s.POM_SETTLING_VELOCITY(s.WATERBODY_INDEX);
  const ArrayRef<real, 2>& algal = s.LPOM_ALGAL_PRODUCTION_FLUX;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    clear_column(s, i, {algal});
    const Index kb = s.BOTTOM_LAYER(i);
    for (Index ja = 1; ja <= s.ALGAL_GROUP_COUNT; ++ja) {
      const real particulate = s.ALGAE_MORTALITY_POM_FRACTION(ja);
      for (Index k = kt; k <= kb; ++k)
        algal(k, i) += s.ALGAL_CELL_MORTALITY_RATE(k, i, ja) * s.ALGAE(k, i, ja) * particulate;
    }
    for (Index k = kt; k <= kb; ++k) {
      s.LPOM_NET_SETTLING_FLUX(k, i) = net_settling(s, s.LPOM, w, kt, k, i);
      s.LPOM_SS(k, i) =
          algal(k, i) - s.LPOM_DECAY_FLUX(k, i) - s.LPOM_TO_RPOM_DECAY_FLUX(k, i) + s.LPOM_NET_SETTLING_FLUX(k, i);
    }
  }
  leave_segment_counter(s);
}

void refractory_pom_kinetics(Run& run) {
  ModelState& s = run.state;
  const Index kt = s.SURFACE_LAYER;
  const real w = s.POM_SETTLING_VELOCITY(s.WATERBODY_INDEX);
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i)
    for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k) {
      s.RPOM_NET_SETTLING_FLUX(k, i) = net_settling(s, s.RPOM, w, kt, k, i);
      s.RPOM_SS(k, i) = s.LPOM_TO_RPOM_DECAY_FLUX(k, i) + s.RPOM_NET_SETTLING_FLUX(k, i) - s.RPOM_DECAY_FLUX(k, i);
    }
  leave_segment_counter(s);
}

void cbod_kinetics(Run& run, integer jc) {
  ModelState& s = run.state;
  const ArrayRef<real, 2> rate = s.CBOD_DECAY_RATE.plane(jc);
  const ArrayRef<real, 2> c = s.CBOD.plane(jc);
  const ArrayRef<real, 2> ss = s.CBOD_SS.plane(jc);
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i)
    for (Index k = s.SURFACE_LAYER; k <= s.BOTTOM_LAYER(i); ++k) ss(k, i) = -rate(k, i) * c(k, i);
  leave_segment_counter(s);
}

}  // namespace kv::kinetics
