// A small prepared state for the surface heat, shading and ice tests: one
// waterbody of one branch, segments 1..5 of which 2..4 are active, six layers
// of 1 m with layer 2 the surface layer and layer 5 the bottom layer of every
// segment. Each column narrows with depth: 20, 16, 10 and 4 m wide in layers
// 2 to 5 (0 above and below), so each layer but the surface one meets the bed
// over the width it loses; segments are 100 m long. The water surface lies at
// the top of layer 2 (Z = 0, elevation 100 m), the water is at 10 deg C with a
// density of 1000 kg/m^3, the step is 60 s and the current position is set:
// waterbody 1, branch 1, segments 2..4, surface layer 2.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "run/run.hpp"
#include "support/small_run.hpp"

namespace kvtest {

inline std::unique_ptr<kv::Run> heat_grid(const Dimensions& d = {.segments = 5, .layers = 6}) {
  auto run = sized_run(d);
  kv::ModelState& s = run->state;
  s.KT(1) = 2;
  s.WB_FIRST_BRANCH(1) = 1;
  s.WB_LAST_BRANCH(1) = 1;
  s.BR_UPSTREAM_SEGMENT(1) = 2;
  s.BR_DOWNSTREAM_SEGMENT(1) = 4;
  s.CUS(1) = 2;
  s.WATERBODY_INDEX = 1;
  s.BRANCH_INDEX = 1;
  s.BRANCH_FIRST_SEGMENT = 2;
  s.BRANCH_LAST_SEGMENT = 4;
  s.SEGMENT_INDEX = 2;
  s.SURFACE_LAYER = 2;
  s.DLT = 60.0;
  s.JDAY = 172.5;
  for (int k = 1; k <= 6; ++k) s.LAYER_HEIGHT(k, 1) = 1.0;
  const double widths[] = {0.0, 20.0, 16.0, 10.0, 4.0, 0.0};
  for (int i = 1; i <= 5; ++i) {
    s.BOTTOM_LAYER(i) = 5;
    s.SEGMENT_SURFACE_LAYER(i) = 2;
    s.SEGMENT_LENGTH(i) = 100.0;
    s.SURFACE_CELL_WORK_A(i) = 1.0;
    s.SHADE(i) = 1.0;
    s.WIND_SHELTER(i) = 1.0;
    s.SEGMENT_WORK_O(i) = 1.0;
    for (int k = 1; k <= 6; ++k) {
      s.WIDTH(k, i) = widths[k - 1];
      s.LAYER_ELEVATION(k, i) = 102.0 - k;  // layer 2 tops at 100 m
      s.LAYER_BOTTOM_DEPTH(k, i) = k - 1.0;
      s.TEMPERATURE(k, i) = 10.0;
      s.DENSITY(k, i) = 1000.0;
    }
  }
  s.WIND_MEASUREMENT_HEIGHT(1) = 2.0;  // the 2 m wind is the wind as measured
  s.EVAPORATION_WIND_COEFF_A(1) = 0.46;
  s.EVAPORATION_WIND_COEFF_B(1) = 2.0;
  s.EVAPORATION_WIND_COEFF_C(1) = 9.2;
  return run;
}

// The sum of TEMPERATURE_SOURCE_SINK over every cell, deg C m^3/s.
inline double total_source(const kv::ModelState& s) {
  double sum = 0.0;
  for (double v : s.TEMPERATURE_SOURCE_SINK) sum += v;
  return sum;
}

// What a step booked into the energy balance of branch 1 equals what it added
// to the cells, times the step (all cells start from a zero source).
inline void expect_booked(const kv::ModelState& s) {
  const double booked = s.HEAT_SURFACE_EXCHANGE(1) + s.HEAT_SURFACE_TERM_B(1) + s.HEAT_ICE(1);
  EXPECT_NEAR(booked, total_source(s) * s.DLT, 1e-13 * (1.0 + std::fabs(booked)));
}

}  // namespace kvtest
