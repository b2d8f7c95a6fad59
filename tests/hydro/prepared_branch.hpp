// A prepared branch for the tests of the hydrodynamic routines: one level
// waterbody of one branch, its grid built from widths and a surface by the
// real initial geometry, the rest of what the routines read set by hand, and
// the two passes run on it with the current position set as the step body
// sets it.
//
// The grid: `segments` active segments 2..segments+1 between the boundary
// segments 1 and segments+2, each `length` m long; `layers` layers of
// `layer_height` m over a base of 100 m (layer 1 and the last are boundary
// layers); every cell `width` m wide down to the last layer but one unless
// `widths` says otherwise. Both ends are flow boundaries unless changed. A
// second branch of the same waterbody, when asked for, follows with its own
// boundary segments (segments+3 | segments+4 .. | ...), built the same way.
#pragma once

#include <functional>
#include <memory>

#include "hydro/hydrodynamics.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"
#include "support/small_run.hpp"

namespace kvtest {

struct BranchShape {
  int segments = 4;
  int layers = 6;
  double length = 1000.0;
  double layer_height = 1.0;
  double width = 20.0;
  double surface = 104.5;  // initial water-surface elevation, m
  // Width of layer k of segment i (every segment of the grid), when set.
  std::function<double(int k, int i)> widths;
  bool up_head = false;  // external heads at the ends of branch 1, when set
  bool dn_head = false;
  int second_branch_segments = 0;  // active segments of a second branch (0: none)
  int min_layers = 1;              // MIN_LAYERS_FOR_SEGMENT of every branch
  int epiphyton_groups = 0;
};

class PreparedBranch {
 public:
  explicit PreparedBranch(const BranchShape& shape = {}) : shape_(shape) {
    const int second = shape.second_branch_segments;
    const int branches = second > 0 ? 2 : 1;
    const int imx = shape.segments + 2 + (second > 0 ? second + 2 : 0);
    const int kmx = shape.layers;
    Dimensions d;
    d.branches = branches;
    d.segments = imx;
    d.layers = kmx;
    d.date_list = 0;
    d.epiphyton_groups = shape.epiphyton_groups;
    run_ = sized_run(d);
    kv::zero_initialise_arrays(*run_);
    kv::ModelState& s = run_->state;

    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = branches;
    s.WATERBODY_BASE_ELEVATION(1) = 100.0;
    s.LEVEL_WATERBODY(1) = true;
    for (int k = 1; k <= kmx; ++k) s.LAYER_HEIGHT(k, 1) = shape.layer_height;
    for (int jb = 1; jb <= branches; ++jb) {
      s.BR_UPSTREAM_SEGMENT(jb) = jb == 1 ? 2 : shape.segments + 4;
      s.BR_DOWNSTREAM_SEGMENT(jb) = jb == 1 ? shape.segments + 1 : shape.segments + 3 + second;
      s.BRANCH_COS_ANGLE(jb) = 1.0;
      s.MIN_LAYERS_FOR_SEGMENT(jb) = shape.min_layers;
      set_ends(s, jb, jb == 1 && shape.up_head, jb == 1 && shape.dn_head);
    }
    for (int i = 1; i <= imx; ++i) {
      s.SEGMENT_LENGTH(i) = shape.length;
      s.ELWS(i) = shape.surface;
      for (int k = 2; k <= kmx - 1; ++k) s.WIDTH(k, i) = shape.widths ? shape.widths(k, i) : shape.width;
    }
    kv::initial_state_setup(*run_);

    // Water at rest at 1000 kg/m^3 and 10 deg C, no wind, the viscosity at
    // its floor, steps of 60 s.
    s.DENSITY.fill(1000.0);
    s.T2.fill(10.0);
    s.VERTICAL_VISCOSITY.fill(1.4e-6);
    s.VERTICAL_VISCOSITY_COEFFICIENT(1) = 1.0;
    s.WIND_MEASUREMENT_HEIGHT(1) = 10.0;
    s.WIND_SHELTER.fill(1.0);
    s.DLT = 60.0;
    // The default surface lies above the top of layer 2 (KT = 2, 1.5 m
    // thick): its once-a-run warning counts as given, so that the tests write
    // no warning file where they run.
    s.LAYER2_WARNING_GIVEN = true;
    position();
  }

  kv::Run& run() { return *run_; }
  kv::ModelState& state() { return run_->state; }
  int kt() const { return run_->state.KT(1); }
  int cus() const { return run_->state.CUS(1); }
  int ds() const { return run_->state.BR_DOWNSTREAM_SEGMENT(1); }

  // The current position of branch jb, as the step body sets it.
  void position(int jb = 1) {
    kv::ModelState& s = run_->state;
    s.WATERBODY_INDEX = 1;
    s.SURFACE_LAYER = s.KT(1);
    s.BRANCH_INDEX = jb;
    s.BRANCH_FIRST_SEGMENT = s.CUS(jb);
    s.BRANCH_LAST_SEGMENT = s.BR_DOWNSTREAM_SEGMENT(jb);
  }

  void first_pass() {
    position();
    kv::pressure_wind_friction(*run_);
    kv::vertical_eddy_viscosity(*run_);
    kv::horizontal_momentum_explicit(*run_);
  }
  void second_pass() {
    position();
    kv::water_surface_solution(*run_);
    kv::boundary_update_after_surface(*run_);
    kv::velocity_update(*run_);
  }
  void both_passes() {
    first_pass();
    second_pass();
  }

 private:
  static void set_ends(kv::ModelState& s, int jb, bool up_head, bool dn_head) {
    s.UP_FLOW(jb) = !up_head;
    s.UP_HEAD(jb) = up_head;
    s.UP_HEAD_EXTERNAL(jb) = up_head;
    s.UP_HEAD_SEGMENT(jb) = up_head ? -1 : 0;
    s.DN_FLOW(jb) = !dn_head;
    s.DN_HEAD(jb) = dn_head;
    s.DN_HEAD_EXTERNAL(jb) = dn_head;
    s.DN_HEAD_SEGMENT(jb) = dn_head ? -1 : 0;
  }

  BranchShape shape_;
  std::unique_ptr<kv::Run> run_;
};

}  // namespace kvtest
