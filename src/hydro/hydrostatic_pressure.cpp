// Hydrostatic pressure and horizontal pressure gradient of a branch (see
// hydrostatic_pressure.hpp). The pressure at the bottom of each cell is the
// weight of the water above it, g rho h cos(alpha) summed from the surface
// cell down; the gradient across a face is the pressure difference of the two
// columns at the top and bottom of each cell, averaged, times the face area
// over the distance between the centres.
#include "hydro/hydrostatic_pressure.hpp"

#include "state/constants.hpp"

namespace kv::hydro {

void hydrostatic_pressure_gradient(ModelState& s, const BranchRange& r, PressureTop top,
                                   const ArrayRef<real, 2>& gradient) {
  const integer kt = r.kt;
  const real c = s.BRANCH_COS_ANGLE(r.jb);
  const auto& rho = s.DENSITY;
  auto& p = s.HYDROSTATIC_PRESSURE;
  auto H = [&](integer k) { return s.LAYER_HEIGHT(k, r.jw); };

  for (integer i = r.iu; i <= r.id; ++i) {
    const real h_top = top == PressureTop::layer_top ? H(kt) : s.SURFACE_LAYER_THICKNESS(i);
    // The pressure of the cell above is carried in a register down the column.
    real above = GRAVITY * rho(kt, i) * h_top * c;
    p(kt, i) = above;
    for (integer k = kt + 1; k <= s.BOTTOM_LAYER(i); ++k) {
      above = above + GRAVITY * rho(k, i) * H(k) * c;
      p(k, i) = above;
    }
  }

  for (integer i = r.iu; i <= r.id - 1; ++i) {
    s.SEGMENT_INDEX = i;
    const real factor = s.PRESSURE_GRADIENT_FACTOR(i);
    const real width = 0.5 * (s.SEGMENT_WORK_C(i) + s.SEGMENT_WORK_C(i + 1));
    if (top == PressureTop::layer_top) {
      gradient(kt, i) = width * factor * (p(kt, i + 1) - p(kt, i)) * H(kt);
    } else {
      const real t_here = s.SURFACE_LAYER_THICKNESS(i);
      const real t_next = s.SURFACE_LAYER_THICKNESS(i + 1);
      gradient(kt, i) = width * factor * (t_next * p(kt, i + 1) - t_here * p(kt, i));
    }
    for (integer k = kt + 1; k <= s.FACE_BOTTOM_LAYER(i); ++k)
      gradient(k, i) = factor * s.CELL_FACE_AREA(k, i) * ((p(k, i + 1) - p(k, i)) + (p(k - 1, i + 1) - p(k - 1, i)));
  }
}

}  // namespace kv::hydro
