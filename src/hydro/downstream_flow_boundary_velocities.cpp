// The velocities of the face after the last segment of a branch whose
// downstream end is a flow boundary: in each layer from the surface layer down
// to the bottom layer of the last segment, the outlet outflow of the layer
// divided by its flow area at that face (the surface layer's for the water
// surface just solved). The first step of the new velocities.
//
// Reads DN_FLOW, QOUT_LAYER (m^3/s), SEGMENT_WORK_F and CELL_FACE_AREA (m^2)
// at the last segment; writes HORIZONTAL_VELOCITY (m/s) of that face only.
#include "hydro/branch_range.hpp"
#include "hydro/hydrodynamics.hpp"
#include "run/run.hpp"

namespace kv::hydro {

void downstream_flow_boundary_velocities(Run& run) {
  ModelState& s = run.state;
  const integer jb = s.BRANCH_INDEX;
  const integer ds = s.BRANCH_LAST_SEGMENT;
  const integer kt = s.SURFACE_LAYER;
  if (!s.DN_FLOW(jb)) return;
  for (integer k = kt; k <= s.BOTTOM_LAYER(ds); ++k)
    s.HORIZONTAL_VELOCITY(k, ds) = s.QOUT_LAYER(k, jb) / face_area_new(s, kt, k, ds);
}

}  // namespace kv::hydro
