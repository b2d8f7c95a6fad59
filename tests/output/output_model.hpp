// A small model for the output tests, set up by hand:
//   10 segments, 4 layers, two waterbodies of one branch each:
//     waterbody 1 = branch 1, segments 2..4 (boundary segments 1 and 5);
//     waterbody 2 = branch 2, segments 8..9 (boundary segments 7 and 10);
//   segment 6 lies in no waterbody. Surface layer 2 in both.
//   No generic, solids, algal or CBOD groups: 14 constituents (1 dissolved
//   solids, 12 dissolved oxygen); one epiphyton group.
//   Active constituents: 1 and 12. Waterbody 1 writes derived output 5.
// Unit numbers as the bathymetry stage hands them out from 40: column c of
// waterbody jw is 40 + 2 (c - 1) + (jw - 1); the time-series points follow
// from 54.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "output/output_text.hpp"
#include "run/run.hpp"
#include "support/small_run.hpp"

namespace kvtest {

inline std::unique_ptr<kv::Run> make_output_model(int time_series_points = 0) {
  auto run = sized_run({.waterbodies = 2, .branches = 2, .segments = 10, .layers = 4, .epiphyton_groups = 1,
                        .date_list = 3});
  kv::ModelState& s = run->state;

  for (int k = 1; k <= 11; ++k) s.TITLE(k) = title_line(k);
  s.BR_UPSTREAM_SEGMENT(1) = 2;
  s.BR_DOWNSTREAM_SEGMENT(1) = 4;
  s.BR_UPSTREAM_SEGMENT(2) = 8;
  s.BR_DOWNSTREAM_SEGMENT(2) = 9;
  s.WB_FIRST_BRANCH(1) = 1;
  s.WB_LAST_BRANCH(1) = 1;
  s.WB_FIRST_BRANCH(2) = 2;
  s.WB_LAST_BRANCH(2) = 2;
  s.KT(1) = 2;
  s.KT(2) = 2;
  const int bottom[] = {3, 3, 3, 2, 3, 3, 3, 3, 3, 3};
  for (int i = 1; i <= 10; ++i) {
    s.BOTTOM_LAYER(i) = bottom[i - 1];
    s.SEGMENT_SURFACE_LAYER(i) = 2;
    s.SEGMENT_LENGTH(i) = 1000.0 + 100.0 * (i - 1);
  }
  const double heights[] = {1.0, 1.0, 1.5, 2.0};
  for (int jw = 1; jw <= 2; ++jw)
    for (int k = 1; k <= 4; ++k) s.LAYER_HEIGHT(k, jw) = heights[k - 1];

  s.CONSTITUENTS_ON = true;
  s.ACTIVE_CONSTITUENT_COUNT = 2;
  s.ACTIVE_CONSTITUENT_LIST(1) = 1;
  s.ACTIVE_CONSTITUENT_LIST(2) = 12;
  s.CONSTITUENT_NAME(1) = "     TDS";
  s.CONSTITUENT_NAME(12) = "      DO";
  s.WATERBODY_ACTIVE_OUTPUT_COUNT(1) = 1;
  s.DERIVED_OUTPUT_LIST(1, 1) = 5;
  s.WATERBODY_ACTIVE_OUTPUT_COUNT(2) = 0;
  s.DERIVED_SHORT_NAME(5) = "     TOC";
  s.ESCAPE_CHAR = std::string_view("\x1B", 1);
  s.DEGREE_C_TEXT = std::string_view("\xF8" "C", 2);

  for (int c = 1; c <= 7; ++c)
    for (int jw = 1; jw <= 2; ++jw) s.OUTPUT_FILE_UNIT(jw, c) = 40 + 2 * (c - 1) + (jw - 1);
  s.TIME_SERIES_SEGMENT_COUNT = time_series_points;
  s.TIME_SERIES_FILE_UNIT.resize(time_series_points);
  for (int j = 1; j <= time_series_points; ++j) s.TIME_SERIES_FILE_UNIT(j) = 53 + j;
  return run;
}

// Three time-series points: segment 3 of waterbody 1 at depth 0, segment 9 of
// waterbody 2 at layer -3.7, the boundary segment 5 of waterbody 1 (in no
// waterbody's own range: it takes waterbody 1's derived outputs) at depth 0.5.
inline std::unique_ptr<kv::Run> make_time_series_model() {
  auto run = make_output_model(3);
  kv::ModelState& s = run->state;
  s.TIME_SERIES_ON = true;
  s.TIME_SERIES_FILE_STEM = "ts.dat";
  const int segments[] = {3, 9, 5};
  const double positions[] = {0.0, -3.7, 0.5};
  for (int j = 1; j <= 3; ++j) {
    s.TIME_SERIES_SEGMENT(j) = segments[j - 1];
    s.TIME_SERIES_POINT_VALUE(j) = positions[j - 1];
  }
  return run;
}

}  // namespace kvtest
