// Two level waterbodies of one branch each, joined, for the tests of the
// joins between waterbodies. Branch 1 (waterbody 1) has segments 2..4 between
// its boundary segments 1 and 5; branch 2 (waterbody 2) has segments 7..9
// between 6 and 10. Ten layers; waterbody w's layers are height[w-1] m thick
// above its base elevation base[w-1] (the top of layer 10), its cells 10 m
// wide down to layer bottom[w-1]; every segment 100 m long; the water surface
// at 103.2 m everywhere. The grid, surface layers and surface cells come from
// the real initial geometry, the branch-end flags from the real branch-end
// classification.
//
// Joins: end to end, branch 2's upstream end takes the last segment 4 of
// branch 1 and branch 1's downstream end names segment 7; side, branch 2's
// upstream end is an internal head at segment 3 of branch 1 and branch 1's
// downstream end one at segment 8 of branch 2. A third waterbody, when asked
// for, is a copy of waterbody 2 (branch 3, segments 12..14 between 11 and
// 15) whose upstream end is also a head at segment 3.
//
// With the defaults (1 m layers over 100 m) every column has its layer tops at
// 110 - k m, KT = 7 with a surface cell 1.2 m thick (103.2 .. 102 m) of
// 12 m^2, and layers 8 (102 .. 101 m) and 9 (101 .. 100 m) of 10 m^2. With
// 0.5 m layers over 100 m: tops at 105 - 0.5 k m, KT = 4 with a surface cell
// 0.7 m thick (103.2 .. 102.5 m) of 7 m^2, layers 5 .. 9 of 5 m^2.
#pragma once

#include <array>
#include <memory>

#include "hydro/joins.hpp"
#include "input/option_flags.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/small_run.hpp"

namespace kvtest {

struct JoinGridShape {
  std::array<double, 2> height{1.0, 1.0};
  std::array<double, 2> base{100.0, 100.0};
  std::array<int, 2> bottom{9, 9};
  bool end_to_end = false;
  bool third_waterbody = false;
};

class JoinGrid {
 public:
  static constexpr int kLayers = 10;

  explicit JoinGrid(const JoinGridShape& shape = {}) {
    const int waterbodies = shape.third_waterbody ? 3 : 2;
    Dimensions d;
    d.waterbodies = waterbodies;
    d.branches = waterbodies;
    d.segments = 5 * waterbodies;
    d.layers = kLayers;
    d.date_list = 0;
    run_ = sized_run(d);
    kv::zero_initialise_arrays(*run_);
    kv::ModelState& s = run_->state;
    for (int w = 1; w <= waterbodies; ++w) {
      const int from = w == 1 ? 0 : 1;  // waterbody 3 copies waterbody 2
      s.WB_FIRST_BRANCH(w) = w;
      s.WB_LAST_BRANCH(w) = w;
      s.WATERBODY_BASE_ELEVATION(w) = shape.base[from];
      s.LEVEL_WATERBODY(w) = true;
      for (int k = 1; k <= kLayers; ++k) s.LAYER_HEIGHT(k, w) = shape.height[from];
      s.BR_UPSTREAM_SEGMENT(w) = 5 * w - 3;
      s.BR_DOWNSTREAM_SEGMENT(w) = 5 * w - 1;
      s.BRANCH_COS_ANGLE(w) = 1.0;
      s.MIN_LAYERS_FOR_SEGMENT(w) = 1;
      for (int i = 5 * w - 4; i <= 5 * w; ++i) {
        s.SEGMENT_LENGTH(i) = 100.0;
        s.ELWS(i) = 103.2;
        for (int k = 2; k <= shape.bottom[from]; ++k) s.WIDTH(k, i) = 10.0;
      }
    }
    s.UP_HEAD_SEGMENT(2) = shape.end_to_end ? 4 : 3;
    s.DN_HEAD_SEGMENT(1) = shape.end_to_end ? 7 : 8;
    if (shape.third_waterbody) s.UP_HEAD_SEGMENT(3) = 3;
    kv::classify_branch_ends(*run_);
    kv::initial_state_setup(*run_);
    s.DLT = 100.0;
  }

  kv::Run& run() { return *run_; }
  kv::ModelState& state() { return run_->state; }
  kv::hydro::JoinFamily& family() { return kv::hydro::join_family(*run_); }

  // The current position of branch jb (of waterbody jb), as the step sets it.
  void position(int jb) {
    kv::ModelState& s = run_->state;
    s.WATERBODY_INDEX = jb;
    s.SURFACE_LAYER = s.KT(jb);
    s.BRANCH_INDEX = jb;
    s.BRANCH_FIRST_SEGMENT = s.CUS(jb);
    s.BRANCH_LAST_SEGMENT = s.BR_DOWNSTREAM_SEGMENT(jb);
  }
  // The receiving segment i of waterbody w for the momentum entries, with
  // the joined branch jb and the angle between them.
  void junction(int i, int w, int jb, double angle) {
    kv::ModelState& s = run_->state;
    s.SEGMENT_INDEX = i;
    s.WATERBODY_INDEX = w;
    s.SURFACE_LAYER = s.KT(w);
    s.JOIN_BRANCH_INDEX = jb;
    s.JUNCTION_ANGLE = angle;
  }

 private:
  std::unique_ptr<kv::Run> run_;
};

}  // namespace kvtest
