// A small grid for the tests of the time-step control, the end of a step and
// the fatal stops, built by hand: one waterbody of `branches` branches, each
// of three active segments between its two boundary segments (branch b has
// segments 5(b-1)+1 .. 5b, active 5(b-1)+2 .. 5(b-1)+4), five layers of 2 m
// with layer 2 the surface layer and layer 4 the bottom layer of every
// segment. Every cell is a rectangle 20 m wide and every segment 120 m long;
// the surface cells are 1.5 m thick. Water at rest, so that no cell limits the
// step; time-step list entry 1 is 3600 s at fraction 0.9. The tests run in a
// scratch working directory, where "kv.wrn" and "kv.err" are written.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace kvtest {

struct LoopGridSizes {
  int branches = 1;
  int pipes = 0;
  int date_list_extent = 3;
};

class LoopGrid {
 public:
  explicit LoopGrid(const std::string& tag, LoopGridSizes sizes = {})
      : dir_(tag),
        here_(dir_.path()),
        run_(sized_run({.branches = sizes.branches,
                        .segments = 5 * sizes.branches,
                        .layers = 5,
                        .pipes = sizes.pipes,
                        .date_list = sizes.date_list_extent})) {
    kv::ModelState& s = run_->state;

    s.KT(1) = 2;
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = sizes.branches;
    for (int jb = 1; jb <= sizes.branches; ++jb) {
      s.BR_UPSTREAM_SEGMENT(jb) = 5 * (jb - 1) + 2;
      s.BR_DOWNSTREAM_SEGMENT(jb) = 5 * (jb - 1) + 4;
      s.CUS(jb) = s.BR_UPSTREAM_SEGMENT(jb);
      s.BRANCH_COS_ANGLE(jb) = 1.0;
    }
    for (int k = 1; k <= 5; ++k) s.LAYER_HEIGHT(k, 1) = 2.0;
    for (int i = 1; i <= s.SEGMENT_COUNT; ++i) {
      s.BOTTOM_LAYER(i) = 4;
      s.SEGMENT_LENGTH(i) = 120.0;
      s.SURFACE_LAYER_THICKNESS(i) = 1.5;
      s.SURFACE_CELL_WORK_A(i) = 1.5;
      s.SEGMENT_WORK_D(i) = 30.0;
      s.SURFACE_CELL_WORK_B(i) = 30.0;
      s.SEGMENT_WORK_F(i) = 30.0;
      for (int k = 1; k <= 5; ++k) {
        s.LAYER_ELEVATION(k, i) = 104.0 - 2.0 * k;  // layer 2 tops at 100 m, layer 4 at 96 m
        s.CELL_AREA(k, i) = 40.0;
        s.CELL_FACE_AREA(k, i) = 40.0;
        s.CELL_BOTTOM_WIDTH(k, i) = 20.0;
      }
    }

    for (int j = 1; j <= sizes.date_list_extent; ++j) {
      s.TIMESTEP_LIST_DATES(j) = 1.0e6;
      s.TIMESTEP_LIST_MAXIMA(j) = 3600.0;
      s.TIMESTEP_LIST_FRACTIONS(j) = 0.9;
    }
    s.TIMESTEP_LIST_DATES(1) = 0.0;
    s.DLT_DATE_INDEX = 1;
    s.STEP_DLT_MAXIMUM = 3600.0;  // as the loop head fixes them
    s.STEP_DLT_FRACTION = 0.9;
    s.DLT_LIMIT = 4000.0;  // 3600 / 0.9
    s.DLT = 100.0;
    s.DLT_UNCUT = 100.0;
    s.MINDLT = 100.0;
    s.DLT_MIN_ALLOWED = 1.0;
    s.JDAY = 10.25;
    s.START_TIME_DAYS = 10.0;
    s.END_TIME_DAYS = 20.0;
    s.MODEL_TIME_SECONDS = 10.25 * 86400.0;
    s.NIT = 7;
    s.KLOC = 1;
    s.ILOC = 1;
  }

  kv::Run& run() { return *run_; }
  kv::ModelState& state() { return run_->state; }
  const ModelDir& dir() const { return dir_; }

  // The lines of a diagnostic file as written so far ("" when it does not exist).
  std::vector<std::string> lines(const std::string& name) {
    run_->units.flush_all();
    if (!dir_.exists(name)) return {};
    return split_lines(dir_.read(name));
  }

 private:
  ModelDir dir_;
  InDirectory here_;
  std::unique_ptr<kv::Run> run_;
};

// The bytes of an array, to compare arrays bit for bit.
template <class A>
std::vector<unsigned char> bytes_of(const A& a) {
  std::vector<unsigned char> b(static_cast<std::size_t>(a.size()) * sizeof(*a.data()));
  if (!b.empty()) std::memcpy(b.data(), a.data(), b.size());
  return b;
}

// Fills a real array with distinct values that are not round numbers.
template <class A>
void fill_pattern(const A& a, double seed) {
  for (kv::Index n = 0; n < a.size(); ++n)
    a.data()[n] = seed + 0.1 * static_cast<double>(n) / 3.0;
}
template <class A>
void fill_integer_pattern(const A& a, int seed) {
  for (kv::Index n = 0; n < a.size(); ++n) a.data()[n] = seed + static_cast<int>(n);
}

}  // namespace kvtest
