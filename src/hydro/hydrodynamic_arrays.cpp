// The private work arrays of the hydrodynamic routines, sized once at start-up
// from the dimensions (an extent below 0 counts as 0): the Manning friction's
// power of the hydraulic radius (m) of every cell, kept with the radius it was
// taken of so that a cell whose radius has not changed reuses it; the eddy
// viscosity's work over one face's interfaces.
#include <limits>
#include <memory>
#include <stdexcept>

#include "hydro/hydrodynamics.hpp"
#include "run/stages.hpp"

namespace kv {

void allocate_hydrodynamic_arrays(Run& run) {
  const ModelState& s = run.state;
  auto f = std::make_unique<hydro::HydroFamily>();
  // No radius yet: a not-a-number compares unequal to every radius.
  const real none = std::numeric_limits<real>::quiet_NaN();
  f->FRICTION_RADIUS_POWER.resize_to({s.LAYER_COUNT, s.SEGMENT_COUNT}, hydro::RadiusPower{none, 0.0});
  hydro::EddyViscosityWork& eddy = f->EDDY_VISCOSITY_WORK;
  eddy.INTERFACE_HEIGHTS.resize_to({s.LAYER_COUNT, 2});
  eddy.UNREDUCED_VISCOSITY.resize_to({s.LAYER_COUNT});
  eddy.RICHARDSON_NUMBER.resize_to({s.LAYER_COUNT});
  eddy.RICHARDSON_DAMPING.resize_to({s.LAYER_COUNT});
  run.hydrodynamics = std::move(f);
}

namespace hydro {

HydroFamily& hydro_family(Run& run) {
  if (!run.hydrodynamics) throw std::logic_error("the hydrodynamic arrays of this run have not been allocated");
  return static_cast<HydroFamily&>(*run.hydrodynamics);
}

}  // namespace hydro
}  // namespace kv
