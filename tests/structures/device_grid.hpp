// A prepared state for the tests of the hydraulic structures: one waterbody
// of two branches, branch 1 over segments 2..4 and branch 2 over segments
// 7..9 (1, 5, 6 and 10 are boundary segments), six layers with layer 2 the
// surface layer and layer 5 the bottom layer of every segment, level beds
// (cosine 1, sine 0) and no surface depression, so that a segment's water
// surface is the top of its layer 2. The tops of the bottom layers stand at
// 0 m. Tests set the devices' cards and the surfaces they need.
#pragma once

#include <memory>

#include "run/run.hpp"
#include "support/small_run.hpp"

namespace kvtest {

struct DeviceCounts {
  int gates = 0;
  int spillways = 0;
  int pipes = 0;
  int pumps = 0;
};

inline constexpr int kDeviceSurfaceLayer = 2;
inline constexpr int kDeviceBottomLayer = 5;

class DeviceGrid {
 public:
  explicit DeviceGrid(DeviceCounts n = {})
      : run_(sized_run({.branches = 2,
                        .segments = 10,
                        .layers = 6,
                        .gates = n.gates,
                        .spillways = n.spillways,
                        .pipes = n.pipes,
                        .pumps = n.pumps})) {
    kv::ModelState& s = run_->state;
    s.KT(1) = kDeviceSurfaceLayer;
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = 2;
    for (int jb = 1; jb <= 2; ++jb) {
      s.BR_UPSTREAM_SEGMENT(jb) = 5 * (jb - 1) + 2;
      s.BR_DOWNSTREAM_SEGMENT(jb) = 5 * (jb - 1) + 4;
      s.CUS(jb) = s.BR_UPSTREAM_SEGMENT(jb);
      s.BRANCH_COS_ANGLE(jb) = 1.0;
      s.BRANCH_SIN_ANGLE(jb) = 0.0;
    }
    for (int i = 1; i <= s.SEGMENT_COUNT; ++i) {
      s.BOTTOM_LAYER(i) = kDeviceBottomLayer;
      s.SEGMENT_LENGTH(i) = 1000.0;
      s.Z(i) = 0.0;
      s.LAYER_ELEVATION(kDeviceBottomLayer, i) = 0.0;
    }
  }

  kv::Run& run() { return *run_; }
  kv::ModelState& state() { return run_->state; }

  // The water surface of segment i.
  void surface(int i, double elevation) { run_->state.LAYER_ELEVATION(kDeviceSurfaceLayer, i) = elevation; }

 private:
  std::unique_ptr<kv::Run> run_;
};

}  // namespace kvtest
