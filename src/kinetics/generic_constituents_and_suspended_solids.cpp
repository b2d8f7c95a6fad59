// Source and sink terms (g/m^3/s) of the simplest constituents, per active
// cell of the current branch, from their clipped concentrations (g/m^3):
//  - settling, in both entries: the surface cell loses w C(KT) through its
//    bottom, w C(KT) x its top width / its cross-sectional area; each cell
//    below gains w (C(K-1) - C(K)) / H(K), what comes from the cell above less
//    what goes to the cell below (the bottom cell's loss leaves the column);
//  - a generic constituent also decays: at the zero-order rate k0 in every
//    active cell whatever its concentration (no temperature factor), and at
//    the first-order rate k1 theta^(T - 20) with T = T2 of the cell (k1 alone
//    when theta is exactly 0).
// Settling velocities in m/s, k0 in g/m^3/s, k1 in 1/s. Writes one group's
// slice of GENERIC_SS or SUSPENDED_SOLIDS_SS and nothing else.
#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

void suspended_solids_kinetics(Run& run, integer js) {
  ModelState& s = run.state;
  const ArrayRef<real, 2> c = s.SUSPENDED_SOLIDS.plane(js);
  const ArrayRef<real, 2> ss = s.SUSPENDED_SOLIDS_SS.plane(js);
  const real w = s.SUSPENDED_SOLIDS_SETTLING_VELOCITY(js);
  const Index kt = s.SURFACE_LAYER;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i)
    for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k) ss(k, i) = net_settling(s, c, w, kt, k, i);
  leave_segment_counter(s);
}

void generic_constituent_kinetics(Run& run, integer jg) {
  ModelState& s = run.state;
  const ArrayRef<real, 2> c = s.GENERIC.plane(jg);
  const ArrayRef<real, 2> ss = s.GENERIC_SS.plane(jg);
  const real w = s.GENERIC_SETTLING_VELOCITY(jg);
  const real k0 = s.GENERIC_ZERO_ORDER_DECAY(jg);
  const real k1 = s.GENERIC_FIRST_ORDER_DECAY(jg);
  const real theta = s.GENERIC_TEMPERATURE_COEFF(jg);
  const Index kt = s.SURFACE_LAYER;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i)
    for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k) {
      const real first_order = theta == 0.0 ? k1 : k1 * temperature_factor(theta, s.T2(k, i));
      const real decay = k0 + first_order * c(k, i);
      ss(k, i) = net_settling(s, c, w, kt, k, i) - decay;
    }
  leave_segment_counter(s);
}

}  // namespace kv::kinetics
