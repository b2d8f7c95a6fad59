// A prepared branch for the tests of the moving surface, in a scratch working
// directory of its own (the stage writes to "kv.wrn", "kv.err" and the
// snapshot file), with a surface set by hand anywhere around the top of KT.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hydro/prepared_branch.hpp"
#include "run/loop_grid.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"

namespace kvtest {

// Four segments 2..5 of 800 m between boundary segments 1 and 6, eight
// layers of 1 m over 100 m (layer 4 tops at 104 m, layer 5 at 103 m), widths
// 30 + 4i - 3k m, external heads at both ends, one epiphyton group; the
// surface at 104.5 m gives KT = 4 and Z = -0.5.
inline BranchShape varied_widths_branch() {
  BranchShape shape;
  shape.segments = 4;
  shape.layers = 8;
  shape.length = 800.0;
  shape.surface = 104.5;
  shape.widths = [](int k, int i) { return 30.0 + 4.0 * i - 3.0 * k; };
  shape.up_head = true;
  shape.dn_head = true;
  shape.epiphyton_groups = 1;
  return shape;
}

// A level branch whose upstream end moves: segments 2..7 of 500 m, ten
// layers of 1 m over 100 m (layer k tops at 110 - k m), bottom layers 4
// (segment 2), 6 (segment 3) and 9 (segments 4..7), 20 + i m wide; a segment
// needs three layers. A surface at 105.5 m gives KT = 5 and CUS = 4, one at
// 106.5 m KT = 4 and CUS = 3.
inline BranchShape moving_end_branch(double surface, bool up_head) {
  BranchShape shape;
  shape.segments = 6;
  shape.layers = 10;
  shape.length = 500.0;
  shape.surface = surface;
  shape.min_layers = 3;
  shape.up_head = up_head;
  shape.widths = [](int k, int i) {
    const int kb = i <= 2 ? 4 : i == 3 ? 6 : 9;
    return k <= kb ? 20.0 + i : 0.0;
  };
  return shape;
}

class SurfaceBranch {
 public:
  SurfaceBranch(const std::string& tag, const BranchShape& shape) : dir_(tag), here_(dir_.path()), b_(shape) {}

  PreparedBranch& branch() { return b_; }
  kv::ModelState& state() { return b_.state(); }
  kv::Run& run() { return b_.run(); }
  const ModelDir& dir() const { return dir_; }

  // The surface of every column of branch jb (boundary columns included) at
  // z(i) m below the top of KT, with its surface layer, the surface-cell
  // thickness, area, width and volume and the surface face areas as the
  // water-surface solution leaves them: the part of the layer that holds the
  // surface plus the full cells down to KT.
  void set_surface(const std::function<double(int i)>& z, int jb = 1) {
    kv::ModelState& s = state();
    const int kt = s.KT(1);
    const int first = s.CUS(jb) - 1;
    const int last = s.BR_DOWNSTREAM_SEGMENT(jb) + 1;
    for (int i = first; i <= last; ++i) {
      s.Z(i) = z(i);
      const double e = s.LAYER_ELEVATION(kt, i) - s.Z(i);
      int k = kt;
      while (k > 2 && e > s.LAYER_ELEVATION(k, i)) --k;
      while (k < s.BOTTOM_LAYER(i) && e < s.LAYER_ELEVATION(k + 1, i)) ++k;
      s.SEGMENT_SURFACE_LAYER(i) = k;
      double area = (e - s.LAYER_ELEVATION(k + 1, i)) * s.WIDTH(k, i);
      for (int kk = k + 1; kk <= kt; ++kk) area += s.CELL_AREA(kk, i);
      s.SURFACE_LAYER_THICKNESS(i) = s.LAYER_HEIGHT(kt, 1) - s.Z(i);
      s.SEGMENT_WORK_D(i) = area;
      s.SEGMENT_WORK_C(i) = area / s.SURFACE_LAYER_THICKNESS(i);
      s.SEGMENT_WORK_H(i) = area * s.SEGMENT_LENGTH(i);
    }
    for (int i = first; i < last; ++i) s.SEGMENT_WORK_F(i) = 0.5 * (s.SEGMENT_WORK_D(i) + s.SEGMENT_WORK_D(i + 1));
    s.SEGMENT_WORK_F(last) = s.SEGMENT_WORK_D(last);
  }
  void set_level_surface(double z) {
    set_surface([z](int) { return z; });
  }

  // The snapshot file of waterbody 1, "snapshot.opt" on unit 40.
  void open_snapshot() {
    kv::ModelState& s = state();
    s.SNAPSHOT_ON(1) = true;
    s.SNAPSHOT_FILE_UNIT(1) = 40;
    run().units.open_output(40, "snapshot.opt");
  }

  // The lines of a file of the directory as written so far.
  std::vector<std::string> lines(const std::string& name) {
    run().units.flush_all();
    if (!dir_.exists(name)) return {};
    return split_lines(dir_.read(name));
  }

  // The step at day 3.5 after 12 steps, its snapshot written, dissolved
  // solids computed.
  void recorded_step() {
    state().JDAY = 3.5;
    state().NIT = 12;
    open_snapshot();
    activate_dissolved_solids();
  }

  // Dissolved solids as the one active constituent.
  void activate_dissolved_solids() {
    kv::ModelState& s = state();
    s.ACTIVE_CONSTITUENT_COUNT = 1;
    s.ACTIVE_CONSTITUENT_LIST(1) = 1;
  }

  // What the balances of the branch leave unexplained: the energy balance's
  // temporal less its spatial heat (deg C m^3), and the temporal less the
  // spatial mass of dissolved solids (g). A layer or segment change keeps
  // both but for what it books.
  struct Gaps {
    double heat;
    double mass;
  };
  Gaps balance_gaps() {
    kv::ModelState& s = state();
    s.ENERGY_BALANCE_ON(1) = true;
    s.MASS_BALANCE_ON(1) = true;
    kv::balance_accumulation(run());
    return {s.ETBR(1) - s.ESBR(1), s.MASS_BALANCE_TEMPORAL(1, 1) - s.MASS_BALANCE_SPATIAL(1, 1)};
  }

  // The stage of the step body.
  void changes() {
    kv::layer_and_segment_changes(run());
  }

 private:
  ModelDir dir_;
  InDirectory here_;
  PreparedBranch b_;
};

}  // namespace kvtest
