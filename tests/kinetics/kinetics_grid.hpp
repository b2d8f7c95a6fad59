// A small grid for the tests of the kinetics entries, built by hand: branch b
// has segments 5(b-1)+1 .. 5b, of which 5(b-1)+2 .. 5(b-1)+4 are its own
// (the others its boundary segments); the branches go to the waterbodies in
// order as the waterbody list says. Layers are 2 m high, layer 2 is the
// surface layer of every waterbody and layer 4 the bottom layer of every
// segment. Every cell is 20 m wide, every segment 100 m long, and the surface
// cells are 1.5 m thick (area 30 m^2, volume 3000 m^3; cells below: 40 m^2,
// 4000 m^3). The current position is branch 1 of waterbody 1 and the step 100 s.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "kinetics/kinetics.hpp"
#include "run/run.hpp"
#include "support/small_run.hpp"

namespace kvtest {

// The branches of each waterbody: waterbody_branches[w - 1] branches each.
inline std::unique_ptr<kv::Run> kinetics_grid(Dimensions d, const std::vector<int>& waterbody_branches = {1}) {
  d.waterbodies = static_cast<int>(waterbody_branches.size());
  d.branches = 0;
  for (int n : waterbody_branches) d.branches += n;
  d.segments = 5 * d.branches;
  auto run = sized_run(d);
  kv::ModelState& s = run->state;
  int jb = 1;
  for (int jw = 1; jw <= d.waterbodies; ++jw) {
    s.KT(jw) = 2;
    s.WB_FIRST_BRANCH(jw) = jb;
    s.WB_LAST_BRANCH(jw) = jb + waterbody_branches[static_cast<std::size_t>(jw - 1)] - 1;
    jb = s.WB_LAST_BRANCH(jw) + 1;
    for (int k = 1; k <= d.layers; ++k) s.LAYER_HEIGHT(k, jw) = 2.0;
  }
  for (int b = 1; b <= d.branches; ++b) {
    s.BR_UPSTREAM_SEGMENT(b) = 5 * (b - 1) + 2;
    s.BR_DOWNSTREAM_SEGMENT(b) = 5 * (b - 1) + 4;
    s.CUS(b) = s.BR_UPSTREAM_SEGMENT(b);
    s.BRANCH_COS_ANGLE(b) = 1.0;
  }
  for (int i = 1; i <= s.SEGMENT_COUNT; ++i) {
    s.BOTTOM_LAYER(i) = 4;
    s.SEGMENT_SURFACE_LAYER(i) = 2;
    s.SEGMENT_LENGTH(i) = 100.0;
    s.SURFACE_CELL_WORK_A(i) = 1.5;
    s.SURFACE_CELL_WORK_B(i) = 30.0;
    s.SEGMENT_WORK_H(i) = 3000.0;
    s.SHADE(i) = 1.0;
    for (int k = 1; k <= d.layers; ++k) {
      s.WIDTH(k, i) = 20.0;
      s.CELL_AREA(k, i) = 40.0;
      s.CELL_VOLUME(k, i) = 4000.0;
      s.LAYER_BOTTOM_DEPTH(k, i) = 1.5 + 2.0 * (k - 2);
    }
  }
  s.DLT = 100.0;
  s.WATERBODY_INDEX = 1;
  s.SURFACE_LAYER = 2;
  s.BRANCH_INDEX = 1;
  s.BRANCH_FIRST_SEGMENT = 2;
  s.BRANCH_LAST_SEGMENT = 4;
  return run;
}

// Every limb of every temperature multiplier flat at `value` (its two points
// at the same value, 0 and 10 deg C apart), so that every multiplier is
// `value` and every group product value^2.
inline void flat_limbs(kv::ModelState& s, double value) {
  for (int jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    for (auto* limb :
         {&s.OM_TEMPERATURE_HIGH, &s.NH4_TEMPERATURE_HIGH, &s.NO3_TEMPERATURE_HIGH, &s.SEDIMENT_TEMPERATURE_HIGH})
      (*limb)(jw) = 10.0;
  for (auto* k : {&s.OM_TEMPERATURE_LOW_FRACTION, &s.OM_TEMPERATURE_HIGH_FRACTION, &s.NH4_TEMPERATURE_LOW_FRACTION,
                  &s.NH4_TEMPERATURE_HIGH_FRACTION, &s.NO3_TEMPERATURE_LOW_FRACTION, &s.NO3_TEMPERATURE_HIGH_FRACTION,
                  &s.SEDIMENT_TEMPERATURE_LOW_FRACTION, &s.SEDIMENT_TEMPERATURE_HIGH_FRACTION})
    k->fill(value);
  for (auto* t : {&s.ALGAE_TEMPERATURE_RISE_HIGH, &s.ALGAE_TEMPERATURE_FALL_HIGH, &s.EPIPHYTON_TEMPERATURE_RISE_HIGH,
                  &s.EPIPHYTON_TEMPERATURE_FALL_HIGH})
    t->fill(10.0);
  for (auto* k : {&s.ALGAE_TEMPERATURE_RISE_LOW_FRACTION, &s.ALGAE_TEMPERATURE_RISE_HIGH_FRACTION,
                  &s.ALGAE_TEMPERATURE_FALL_LOW_FRACTION, &s.ALGAE_TEMPERATURE_FALL_HIGH_FRACTION,
                  &s.EPIPHYTON_TEMPERATURE_RISE_LOW_FRACTION, &s.EPIPHYTON_TEMPERATURE_RISE_HIGH_FRACTION,
                  &s.EPIPHYTON_TEMPERATURE_FALL_LOW_FRACTION, &s.EPIPHYTON_TEMPERATURE_FALL_HIGH_FRACTION})
    k->fill(value);
}

// Column i with layers 2, 3, ... of the given widths (m), each of 2 m x its
// width in cross-section and the surface cell of `surface_area` m^2, the
// layer below them 0 wide; its bottom layer the last of them.
inline void sloped_column(kv::ModelState& s, int i, std::initializer_list<double> widths, double surface_area) {
  int k = 2;
  for (double w : widths) {
    s.WIDTH(k, i) = w;
    s.CELL_AREA(k, i) = 2.0 * w;
    ++k;
  }
  s.WIDTH(k, i) = 0.0;
  s.BOTTOM_LAYER(i) = k - 1;
  s.SURFACE_CELL_WORK_B(i) = surface_area;
}

// Example limbs for algal group j: rising through 0.1 at 5 and 0.98 at
// 25 deg C, falling through 0.99 at 30 and 0.1 at 35 deg C (their product is
// 0.91448 at 20 deg C).
inline void example_algal_limbs(kv::ModelState& s, int j) {
  s.ALGAE_TEMPERATURE_RISE_LOW(j) = 5.0, s.ALGAE_TEMPERATURE_RISE_HIGH(j) = 25.0;
  s.ALGAE_TEMPERATURE_RISE_LOW_FRACTION(j) = 0.1, s.ALGAE_TEMPERATURE_RISE_HIGH_FRACTION(j) = 0.98;
  s.ALGAE_TEMPERATURE_FALL_LOW(j) = 30.0, s.ALGAE_TEMPERATURE_FALL_HIGH(j) = 35.0;
  s.ALGAE_TEMPERATURE_FALL_LOW_FRACTION(j) = 0.99, s.ALGAE_TEMPERATURE_FALL_HIGH_FRACTION(j) = 0.1;
}

}  // namespace kvtest
