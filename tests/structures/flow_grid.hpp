// A small level grid for the tests of the boundary-flow stage and the
// branch-end columns, built by hand: one waterbody (or two, the first holding
// branch 1 alone) of `branches` branches, each of `segments` active segments
// between its two boundary segments (branch b has segments (n+2)(b-1)+1 ..
// (n+2)b, active (n+2)(b-1)+2 .. (n+2)b-1), `layers` layers of 1 m whose
// tops lie at 100 - k m (layer 2 at
// 98 m), layer 2 the surface layer (its top is the water surface, Z = 0) and
// the last but one the bottom layer of every segment. Every cell is 10 m
// wide and every segment 100 m long: cell and face areas 10 m^2, cell volumes
// 1000 m^3; water at 10 deg C and 1000 kg/m^3 everywhere; both ends of every
// branch flow boundaries; DLT = 100 s. The tests run in a scratch working
// directory, where "kv.err" is written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace kvtest {

struct FlowGridSizes {
  int waterbodies = 1;  // 2: branch 1 in waterbody 1, the others in waterbody 2
  int branches = 1;
  int segments = 3;  // active segments of each branch
  int layers = 6;
  int tributaries = 0;
  int withdrawals = 0;
  int structures = 1;
  int pumps = 0;  // room in the entry lists for as many device entries
  int gates = 0;
  int spillways = 0;
  int pipes = 0;
  int constituents_on = 0;  // active constituents: dissolved solids first
};

// Values of layers 2, 3, ... of column i of a (layer, segment) array.
template <class T>
void set_layers(const kv::ArrayRef<T, 2>& a, int i, const std::vector<T>& from_layer_2) {
  for (std::size_t n = 0; n < from_layer_2.size(); ++n) a(static_cast<int>(n) + 2, i) = from_layer_2[n];
}

// The sum of a (layer, segment) array over the whole grid.
inline double grid_sum(const kv::Array<double, 2>& a) {
  double sum = 0.0;
  for (kv::Index n = 0; n < a.size(); ++n) sum += a.data()[n];
  return sum;
}

// Outlet structure js of branch jb, a point sink at `elevation` (m) with its
// flow (m^3/s) and limit layers; the branch counts at least js structures.
inline void point_structure(kv::ModelState& s, int js, int jb, double flow, double elevation, int top, int bottom) {
  if (s.BRANCH_STRUCTURE_COUNT(jb) < js) s.BRANCH_STRUCTURE_COUNT(jb) = js;
  s.QSTR(js, jb) = flow;
  s.STRUCTURE_ELEVATION(js, jb) = elevation;
  s.STRUCTURE_TOP_LIMIT_LAYER(js, jb) = top;
  s.STRUCTURE_BOTTOM_LIMIT_LAYER(js, jb) = bottom;
  s.STRUCTURE_POINT_SINK(js, jb) = true;
}

// Outflow entry e at segment `segment` of branch jb with its flow (m^3/s),
// centre elevation (m) and limit layers.
inline void withdrawal_entry(kv::ModelState& s, int e, int segment, int jb, double flow, double elevation, int top,
                             int bottom) {
  s.IWD(e) = segment;
  s.WITHDRAWAL_ENTRY_BRANCH(e) = jb;
  s.QWD(e) = flow;
  s.WITHDRAWAL_ELEVATION(e) = elevation;
  s.WITHDRAWAL_TOP_LAYER_LIMIT(e) = top;
  s.WITHDRAWAL_BOTTOM_LAYER_LIMIT(e) = bottom;
}

class FlowGrid {
 public:
  explicit FlowGrid(const std::string& tag, FlowGridSizes sizes = {})
      : sizes_(sizes),
        dir_(tag),
        here_(dir_.path()),
        run_(sized_run({.waterbodies = sizes.waterbodies,
                        .branches = sizes.branches,
                        .segments = (sizes.segments + 2) * sizes.branches,
                        .layers = sizes.layers,
                        .tributaries = sizes.tributaries,
                        .structures = sizes.structures,
                        .withdrawals = sizes.withdrawals,
                        .gates = sizes.gates,
                        .spillways = sizes.spillways,
                        .pipes = sizes.pipes,
                        .pumps = sizes.pumps})) {
    kv::ModelState& s = run_->state;
    const int kb = sizes.layers - 1;
    for (int jw = 1; jw <= sizes.waterbodies; ++jw) s.KT(jw) = 2;
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = sizes.waterbodies == 1 ? sizes.branches : 1;
    if (sizes.waterbodies == 2) {
      s.WB_FIRST_BRANCH(2) = 2;
      s.WB_LAST_BRANCH(2) = sizes.branches;
    }
    s.DLT = 100.0;
    for (int jb = 1; jb <= sizes.branches; ++jb) {
      s.BR_UPSTREAM_SEGMENT(jb) = first(jb);
      s.BR_DOWNSTREAM_SEGMENT(jb) = last(jb);
      s.CUS(jb) = first(jb);
      s.BRANCH_COS_ANGLE(jb) = 1.0;
      s.UP_FLOW(jb) = true;
      s.DN_FLOW(jb) = true;
    }
    for (int i = 1; i <= s.SEGMENT_COUNT; ++i) {
      s.BOTTOM_LAYER(i) = kb;
      s.FACE_BOTTOM_LAYER(i) = kb;
      s.SEGMENT_SURFACE_LAYER(i) = 2;
      s.SEGMENT_RESTART_INT_A(i) = 2;  // its step-start copy
      s.SEGMENT_LENGTH(i) = 100.0;
      s.SEGMENT_WORK_G(i) = 10.0;
      s.SURFACE_CELL_WORK_B(i) = 10.0;
      s.SEGMENT_WORK_D(i) = 10.0;
      s.SEGMENT_WORK_H(i) = 1000.0;
      for (int k = 1; k <= sizes.layers; ++k) {
        s.LAYER_ELEVATION(k, i) = 100.0 - k;
        s.WIDTH(k, i) = 10.0;
        s.CELL_AREA(k, i) = 10.0;
        s.CELL_FACE_AREA(k, i) = 10.0;
        s.CELL_VOLUME(k, i) = 1000.0;
        s.TEMPERATURE(k, i) = 10.0;
        s.T2(k, i) = 10.0;
        s.DENSITY(k, i) = 1000.0;
      }
    }
    for (int jw = 1; jw <= sizes.waterbodies; ++jw)
      for (int k = 1; k <= sizes.layers; ++k) s.LAYER_HEIGHT(k, jw) = 1.0;
    for (int n = 1; n <= sizes.constituents_on; ++n) s.ACTIVE_CONSTITUENT_LIST(n) = n;
    s.ACTIVE_CONSTITUENT_COUNT = sizes.constituents_on;
  }

  // First and last active segment of branch jb.
  int first(int jb) const { return (sizes_.segments + 2) * (jb - 1) + 2; }
  int last(int jb) const { return (sizes_.segments + 2) * jb - 1; }

  kv::Run& run() { return *run_; }
  kv::ModelState& state() { return run_->state; }
  const ModelDir& dir() const { return dir_; }

  // The text of "kv.err" as written so far.
  std::string errors() {
    run_->units.flush_all();
    return dir_.exists("kv.err") ? dir_.read("kv.err") : std::string();
  }

 private:
  FlowGridSizes sizes_;
  ModelDir dir_;
  InDirectory here_;
  std::unique_ptr<kv::Run> run_;
};

}  // namespace kvtest
