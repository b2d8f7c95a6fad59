// The moving-surface stage: one pass per waterbody, the surface test first,
// then the layers added (with the segments added at each branch's upstream
// end), then the layers removed (with the segments removed), and the helpers
// that both directions share: the layer depths and the surface cell of a
// column, the boundary column before the first segment of a head end, the
// rates of new cells and the snapshot line.
//
// Reads Z (m below the top of KT), LAYER_HEIGHT, LAYER_ELEVATION (m),
// WIDTH (m), CELL_AREA (m^2), BOTTOM_LAYER and the branch-end flags; writes
// WB_LOWEST_SURFACE (m), WB_LOWEST_SURFACE_SEGMENT, ADD_LAYER, SUBTRACT_LAYER,
// and for the columns it is given the surface-cell thickness (m), area (m^2),
// mean width (m), volume (m^3), layer depths (m) and the cell and face
// geometry of a head column.
#include "hydro/moving_surface.hpp"

#include <algorithm>

#include "geometry/initial_geometry.hpp"
#include "io/record.hpp"
#include "kinetics/kinetics.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kv::hydro {

namespace {

// Cell areas, bottom widths and volumes of column i, and the widths and areas
// of the faces first_face..last_face (face f lies between f and f + 1), from
// the widths, as the start-up builds them.
void column_geometry(ModelState& s, integer jw, integer i, integer first_face, integer last_face) {
  const integer kmx = s.LAYER_COUNT;
  for (integer k = 1; k <= kmx - 1; ++k) {
    s.CELL_AREA(k, i) = s.WIDTH(k, i) * s.LAYER_HEIGHT(k, jw);
    s.CELL_BOTTOM_WIDTH(k, i) = 0.5 * (s.WIDTH(k, i) + s.WIDTH(k + 1, i));
    s.CELL_VOLUME(k, i) = s.CELL_AREA(k, i) * s.SEGMENT_LENGTH(i);
  }
  s.CELL_AREA(kmx, i) = s.CELL_AREA(kmx - 1, i);
  for (integer f = first_face; f <= last_face; ++f) {
    for (integer k = 1; k <= kmx; ++k) {
      s.CELL_FACE_WIDTH(k, f) = 0.5 * (s.WIDTH(k, f) + s.WIDTH(k, f + 1));
      s.CELL_FACE_AREA(k, f) = 0.5 * (s.CELL_AREA(k, f) + s.CELL_AREA(k, f + 1));
    }
  }
}

}  // namespace

void set_branch_position(ModelState& s, integer jw, integer jb) {
  s.WATERBODY_INDEX = jw;
  s.SURFACE_LAYER = s.KT(jw);
  s.BRANCH_INDEX = jb;
  s.BRANCH_FIRST_SEGMENT = s.CUS(jb);
  s.BRANCH_LAST_SEGMENT = s.BR_DOWNSTREAM_SEGMENT(jb);
}

void branch_rates(Run& run) {
  ModelState& s = run.state;
  if (!s.CONSTITUENTS_ON) return;
  const integer jw = s.WATERBODY_INDEX;
  const integer jb = s.BRANCH_INDEX;
  kinetics::temperature_rate_multipliers(run);
  set_branch_position(s, jw, jb);
  kinetics::kinetic_rates(run);
  set_branch_position(s, jw, jb);
}

void layer_depths(ModelState& s, integer i) {
  const integer jw = s.WATERBODY_INDEX;
  const integer kt = s.SURFACE_LAYER;
  auto H = [&](integer k) { return s.LAYER_HEIGHT(k, jw); };
  const real t = s.SURFACE_LAYER_THICKNESS(i);
  s.LAYER_BOTTOM_DEPTH(kt, i) = t;
  s.LAYER_MID_DEPTH(kt, i) = 0.5 * t;
  s.LAYER_BOTTOM_DEPTH(kt + 1, i) = t + H(kt + 1);
  s.LAYER_MID_DEPTH(kt + 1, i) = t + 0.5 * H(kt + 1);
  for (integer k = kt + 2; k <= s.LAYER_COUNT; ++k) {
    s.LAYER_BOTTOM_DEPTH(k, i) = s.LAYER_BOTTOM_DEPTH(k - 1, i) + H(k);
    s.LAYER_MID_DEPTH(k, i) = s.LAYER_MID_DEPTH(k - 1, i) + 0.5 * (H(k - 1) + H(k));
  }
}

real surface_cell_area(const ModelState& s, integer i) {
  const integer kt = s.SURFACE_LAYER;
  const integer k = s.SEGMENT_SURFACE_LAYER(i);
  const real cosa = s.BRANCH_COS_ANGLE(s.BRANCH_INDEX);
  if (k >= s.BOTTOM_LAYER(i)) return s.WIDTH(kt, i) * (s.LAYER_HEIGHT(kt, s.WATERBODY_INDEX) - s.Z(i));
  real area = (s.LAYER_ELEVATION(kt, i) - s.Z(i) * cosa - s.LAYER_ELEVATION(k + 1, i)) * s.WIDTH(k, i) / cosa;
  for (integer kk = k + 1; kk <= kt; ++kk) area += s.CELL_AREA(kk, i);
  return area;
}

void boundary_column_surface(ModelState& s, integer i) {
  const real t = s.LAYER_HEIGHT(s.SURFACE_LAYER, s.WATERBODY_INDEX) - s.Z(i);
  s.SURFACE_LAYER_THICKNESS(i) = t;
  s.SEGMENT_WORK_D(i) = surface_cell_area(s, i);
  s.SEGMENT_WORK_C(i) = s.SEGMENT_WORK_D(i) / t;
  s.SEGMENT_WORK_H(i) = s.SEGMENT_WORK_D(i) * s.SEGMENT_LENGTH(i);
  layer_depths(s, i);
}

namespace {

// The column before the first segment of a head upstream end, as the
// start-up builds it (see move_upstream_end).
void head_column(Run& run) {
  ModelState& s = run.state;
  const integer jw = s.WATERBODY_INDEX;
  const integer jb = s.BRANCH_INDEX;
  const integer cus = s.BRANCH_FIRST_SEGMENT;
  const integer ds = s.BR_DOWNSTREAM_SEGMENT(jb);
  const integer us = s.BR_UPSTREAM_SEGMENT(jb);
  const integer h = cus - 1;
  if (s.UP_HEAD_EXTERNAL(jb)) s.BOTTOM_LAYER(h) = s.BOTTOM_LAYER(cus);
  if (s.UP_HEAD_INTERNAL(jb)) {
    // The connection rule of the start-up sets both ends; the downstream
    // boundary column keeps what the step has made of it.
    const integer downstream = s.BOTTOM_LAYER(ds + 1);
    internal_head_bottom_layers(s, jw, jb);
    s.BOTTOM_LAYER(ds + 1) = downstream;
  }
  s.FACE_BOTTOM_LAYER(h) = std::min(s.BOTTOM_LAYER(h), s.BOTTOM_LAYER(cus));
  // A segment of the branch as head column takes CUS's widths below its own
  // bottom, so that none of its cells is without width; the boundary segment
  // before the branch keeps the widths the start-up gave it.
  if (h >= us)
    for (integer k = s.SEGMENT_AUX_INTEGER(h) + 1; k <= s.LAYER_COUNT; ++k) s.WIDTH(k, h) = s.WIDTH(k, cus);
  column_geometry(s, jw, h, h >= us ? h - 1 : h, h);
}

}  // namespace

void move_upstream_end(Run& run, integer first) {
  ModelState& s = run.state;
  const integer jb = s.BRANCH_INDEX;
  const integer h = first - 1;
  // The transport starts the new upstream face from nothing.
  for (integer k = 1; k <= s.LAYER_COUNT; ++k) s.HORIZONTAL_TRANSPORT_FLUX(k, h) = 0.0;
  s.CUS(jb) = first;
  s.BRANCH_FIRST_SEGMENT = first;
  if (s.UP_HEAD(jb)) head_column(run);
  boundary_column_surface(s, h);
  s.SEGMENT_WORK_F(h) = 0.5 * (s.SEGMENT_WORK_D(h) + s.SEGMENT_WORK_D(first));
}

void boundary_column_geometry(ModelState& s, integer i) {
  const integer jw = s.WATERBODY_INDEX;
  const integer jb = s.BRANCH_INDEX;
  const integer us = s.BR_UPSTREAM_SEGMENT(jb);
  const integer ds = s.BR_DOWNSTREAM_SEGMENT(jb);
  if (i <= ds) {
    // The face before the branch's boundary segment is another branch's.
    column_geometry(s, jw, i, i >= us ? i - 1 : i, i);
    return;
  }
  // The last boundary segment: the face to it, and its own face, which holds
  // its own widths.
  column_geometry(s, jw, i, i - 1, i - 1);
  for (integer k = 1; k <= s.LAYER_COUNT - 1; ++k) {
    s.CELL_FACE_WIDTH(k, i) = s.WIDTH(k, i);
    s.CELL_FACE_AREA(k, i) = s.CELL_AREA(k, i);
  }
}

io::LineOutput* snapshot_file(Run& run) {
  const ModelState& s = run.state;
  const integer jw = s.WATERBODY_INDEX;
  if (!s.SNAPSHOT_ON(jw)) return nullptr;
  return &run.units.get(s.SNAPSHOT_FILE_UNIT(jw));
}

real lowest_surface(const ModelState& s) {
  const integer jw = s.WATERBODY_INDEX;
  real lowest = LOWEST_SURFACE_START;
  for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb)
    for (integer i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) lowest = std::max(lowest, s.Z(i));
  return lowest;
}

void surface_test(Run& run) {
  ModelState& s = run.state;
  const integer jw = s.WATERBODY_INDEX;
  const integer kt = s.KT(jw);
  s.SURFACE_LAYER = kt;
  auto H = [&](integer k) { return s.LAYER_HEIGHT(k, jw); };

  // The first segment met with the largest Z keeps it: only a larger one
  // replaces it.
  real& lowest = s.WB_LOWEST_SURFACE(jw);
  lowest = LOWEST_SURFACE_START;
  integer lowest_branch = 0;
  for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
    for (integer i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
      if (s.Z(i) > lowest) {
        lowest = s.Z(i);
        s.WB_LOWEST_SURFACE_SEGMENT(jw) = i;
        lowest_branch = jb;
      }
    }
  }
  s.ADD_LAYER = lowest < -ADD_LAYER_FIRST_SHARE * H(kt - 1) && kt != 2;
  s.SUBTRACT_LAYER = lowest > SUBTRACT_LAYER_SHARE * H(kt);

  // Low water: the last water layer of a sloping branch stays while its
  // lowest segment has a single layer.
  const integer segment = s.WB_LOWEST_SURFACE_SEGMENT(jw);
  if (s.SUBTRACT_LAYER && lowest_branch != 0 && s.BRANCH_SLOPE(lowest_branch) > 0.0 && kt == s.LAYER_COUNT - 1 &&
      s.SEGMENT_SKIP_FLAG(segment)) {
    if (lowest > LOW_WATER_WARNING_SHARE * H(kt))
      io::write_record(run.diagnostics.warnings(), io::layout("(A,I0,2(A,F0.3))"),
                       {"Low water in segment ", segment, " water surface deviation = ", lowest, " at day ", s.JDAY});
    s.WARNING_WRITTEN = true;
    s.SUBTRACT_LAYER = false;
  }
}

}  // namespace kv::hydro

namespace kv {

void layer_and_segment_changes(Run& run) {
  ModelState& s = run.state;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.WATERBODY_INDEX = jw;
    hydro::surface_test(run);
    if (s.ADD_LAYER) hydro::layer_addition(run);
    // SUBTRACT_LAYER is that of the surface test: never set when a layer was
    // added.
    hydro::layer_subtraction(run);
  }
}

}  // namespace kv
