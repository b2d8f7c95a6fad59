// The organic sediment compartment of the current branch, advanced by one
// step in every cell that touches the bed: organic matter lying on the bed of
// the cell, held per volume of the cell (SEDIMENT_CONC, g/m^3). Each cell
// takes the bed width it alone covers (its width less that of the layer
// below; all of the surface width in a single-layer column, all of its own
// width in the bottom cell) and gains over it, per its cross-sectional area:
//  - flux 70, the settling algae, sum of velocity x concentration of each
//    group (m/s x g/m^3);
//  - flux 71, the settling organic matter in sediment-equivalent mass, the
//    POM velocity times (LPOM x its decay rate + RPOM x its decay rate) / the
//    sediment decay rate (the control input refuses a sediment decay rate of
//    0 with the sediment on);
//  - flux 51, the particulate share of the epiphyton mortality of the cell.
// Sediment slides down the slope: each cell passes C w x the width of the
// layer below to the cell below (g/m/s per metre of segment), and the cell
// below receives what it passes, per its own cross-sectional area, so that
// the pass moves sediment without making or losing any (flux 72, what
// arrives less what leaves; nothing leaves the bottom cell). The step is
// C = max(0, C + (flux 51 + 70 + 71 + 72 - flux 69) DLT), flux 69 being the
// decay of the last process rates, the pass taken from C before the step.
// All fluxes g/m^3/s. Reads the clipped algae and organic matter, the
// epiphyton rates of the last epiphyton step and the surface-cell geometry;
// writes SEDIMENT_CONC and fluxes 51 and 70 to 72 of the handled cells (flux
// 70 is 0 in every other layer of the branch's segments).
#include <algorithm>

#include "kinetics/kinetics.hpp"

namespace kv::kinetics {

void sediment_kinetics(Run& run) {
  ModelState& s = run.state;
  const Index jw = s.WATERBODY_INDEX;
  const Index kt = s.SURFACE_LAYER;
  const real dlt = s.DLT;
  const real w = s.POM_SETTLING_VELOCITY(jw);
  const real lpom_rate = s.LPOM_DECAY_RATE(jw);
  const real rpom_rate = s.RPOM_DECAY_RATE(jw);
  const real sediment_rate = s.SEDIMENT_DECAY_RATE(jw);
  const ArrayRef<real, 2>& algal = s.SEDIMENT_ALGAL_SETTLING_FLUX;
  const ArrayRef<real, 2>& epiphyton = s.LPOM_EPIPHYTON_PRODUCTION_FLUX;
  const ArrayRef<real, 2>& organic = s.SEDIMENT_LPOM_SETTLING_FLUX;
  const ArrayRef<real, 2>& net = s.SEDIMENT_NET_SETTLING_FLUX;
  const ArrayRef<real, 2>& sediment = s.SEDIMENT_CONC;
  for (Index i = s.BRANCH_FIRST_SEGMENT; i <= s.BRANCH_LAST_SEGMENT; ++i) {
    clear_column(s, i, {algal});
    const bool single = s.SEGMENT_SKIP_FLAG(i);
    const Index kb = single ? std::min<Index>(kt, s.BOTTOM_LAYER(i)) : s.BOTTOM_LAYER(i);
    const real surface_width = s.WIDTH(s.SEGMENT_SURFACE_LAYER(i), i);
    real arriving = 0.0;  // g/m/s from the cell above
    for (Index k = kt; k <= kb; ++k) {
      // Bed width per cross-sectional area (1/m), and the width through
      // which the cell passes sediment to the cell below (m).
      real bed = 0.0;
      real area = 0.0;
      real passing_width = 0.0;
      if (k == kt) {
        area = s.SURFACE_CELL_WORK_B(i);
        if (single) {
          bed = surface_width / area;
        } else {
          passing_width = s.WIDTH(kt + 1, i);
          bed = surface_width * (1.0 - passing_width / surface_width) / area;
        }
      } else if (k < kb) {
        area = s.CELL_AREA(k, i);
        passing_width = s.WIDTH(k + 1, i);
        bed = (s.WIDTH(k, i) - passing_width) / area;
      } else {
        area = s.CELL_AREA(kb, i);
        bed = 1.0 / s.LAYER_HEIGHT(kb, jw);
      }
      for (Index ja = 1; ja <= s.ALGAL_GROUP_COUNT; ++ja)
        algal(k, i) += s.ALGAE_SETTLING_VELOCITY(ja) * s.ALGAE(k, i, ja) * bed;
      real dying = 0.0;
      for (Index je = 1; je <= s.EPIPHYTON_GROUP_COUNT; ++je)
        dying += s.EPIPHYTON_CELL_MORTALITY_RATE(k, i, je) * s.EPIPHYTON_CONC(k, i, je) *
                 s.EPIPHYTON_MORTALITY_POM_FRACTION(je);
      epiphyton(k, i) = dying;
      const real equivalent = (s.LPOM(k, i) * lpom_rate + s.RPOM(k, i) * rpom_rate) / sediment_rate;
      organic(k, i) = equivalent * w * bed;
      const real leaving = sediment(k, i) * w * passing_width;
      net(k, i) = single ? 0.0 : (arriving - leaving) / area;
      arriving = leaving;
      sediment(k, i) = std::max(
          0.0, sediment(k, i) +
                   (epiphyton(k, i) + algal(k, i) + organic(k, i) + net(k, i) - s.SEDIMENT_DECAY_FLUX(k, i)) * dlt);
    }
  }
  leave_segment_counter(s);
}

}  // namespace kv::kinetics
