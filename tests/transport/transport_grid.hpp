// A prepared state for the transport tests: one waterbody of one branch, the
// segments 2 .. segments-1 active between the boundary segments 1 and
// `segments`, layers from the surface layer kt down to each segment's bottom
// layer. Lengths, layer heights, cell widths and surface thicknesses are given
// per test; the areas follow from them as the initial geometry builds them
// (cell area = width x height, a face area the mean of its two cells, the
// surface cell at its own thickness, the same at both time levels). The
// multipliers are computed at construction; velocities, diffusivities,
// sources and the quantity are set by the test. A flow can be given by a
// streamfunction, which makes it divergence-free in every cell by
// construction.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/stages.hpp"
#include "support/small_run.hpp"
#include "transport/transport.hpp"

namespace kvtest {

enum class Scheme { upwind, third_order, ultimate };

struct ChannelShape {
  int segments = 8;
  int layers = 6;
  int kt = 2;
  Scheme scheme = Scheme::third_order;
  double implicitness = 0.0;
  double dlt = 100.0;
  // Per segment 1..segments, per layer 1..layers, per cell; an empty one takes
  // the default: bottom layer layers-1, length 100 m, height 1 m, width 10 m,
  // surface thickness the height of layer kt.
  std::vector<int> bottom{};
  std::vector<double> lengths{};
  std::vector<double> heights{};
  std::function<double(int k, int i)> width{};
  std::function<double(int i)> surface_thickness{};
};

class TransportGrid {
 public:
  explicit TransportGrid(const ChannelShape& shape)
      : shape_(shape), run_(sized_run({.segments = shape.segments, .layers = shape.layers})) {
    kv::ModelState& s = run_->state;
    const int ns = shape.segments, nl = shape.layers, kt = shape.kt;
    auto pick = [](const auto& v, int n, auto fallback) { return v.empty() ? fallback : v[n - 1]; };
    auto B = [&](int k, int i) { return shape.width ? shape.width(k, i) : 10.0; };

    s.KT(1) = kt;
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = 1;
    s.BR_UPSTREAM_SEGMENT(1) = 2;
    s.BR_DOWNSTREAM_SEGMENT(1) = ns - 1;
    s.CUS(1) = 2;
    s.UPWIND_SCHEME(1) = shape.scheme == Scheme::upwind;
    s.ULTIMATE_LIMITER(1) = shape.scheme == Scheme::ultimate;
    s.VERTICAL_TRANSPORT_IMPLICITNESS(1) = shape.implicitness;
    for (int k = 1; k <= nl; ++k) s.LAYER_HEIGHT(k, 1) = pick(shape.heights, k, 1.0);
    for (int k = 1; k <= nl - 1; ++k)
      s.LAYER_CENTRE_SPACING(k, 1) = 0.5 * (s.LAYER_HEIGHT(k, 1) + s.LAYER_HEIGHT(k + 1, 1));
    for (int i = 1; i <= ns; ++i) {
      s.BOTTOM_LAYER(i) = pick(shape.bottom, i, nl - 1);
      s.SEGMENT_LENGTH(i) = pick(shape.lengths, i, 100.0);
      s.SEGMENT_SKIP_FLAG(i) = s.BOTTOM_LAYER(i) == kt;
      const double hs = shape.surface_thickness ? shape.surface_thickness(i) : s.LAYER_HEIGHT(kt, 1);
      s.SURFACE_LAYER_THICKNESS(i) = hs;
      s.SEGMENT_WORK_B(i) = 0.5 * (hs + s.LAYER_HEIGHT(kt + 1, 1));
      s.SEGMENT_WORK_D(i) = B(kt, i) * hs;
      s.SURFACE_CELL_WORK_B(i) = s.SEGMENT_WORK_D(i);
      for (int k = 1; k <= nl; ++k) {
        s.CELL_AREA(k, i) = B(k, i) * s.LAYER_HEIGHT(k, 1);
        s.CELL_BOTTOM_WIDTH(k, i) = k < nl ? 0.5 * (B(k, i) + B(k + 1, i)) : B(k, i);
      }
    }
    for (int i = 1; i <= ns; ++i) {
      const int n = i < ns ? i + 1 : i;
      s.SEGMENT_LENGTH_DERIVED_A(i) = i < ns ? 0.5 * (s.SEGMENT_LENGTH(i) + s.SEGMENT_LENGTH(n)) : s.SEGMENT_LENGTH(i);
      s.SEGMENT_WORK_F(i) = 0.5 * (s.SEGMENT_WORK_D(i) + s.SEGMENT_WORK_D(n));
      for (int k = 1; k <= nl; ++k) s.CELL_FACE_AREA(k, i) = 0.5 * (s.CELL_AREA(k, i) + s.CELL_AREA(k, n));
    }
    kv::interpolation_multipliers(*run_);
    s.WATERBODY_INDEX = 1;
    s.SURFACE_LAYER = kt;
    s.BRANCH_FIRST_SEGMENT = 2;
    s.BRANCH_LAST_SEGMENT = ns - 1;
    s.DLT = shape.dlt;
  }

  kv::Run& run() { return *run_; }
  kv::ModelState& state() { return run_->state; }
  kv::transport::TransportArrays& arrays() { return kv::transport::transport_arrays(*run_); }
  int first() const { return 2; }
  int last() const { return shape_.segments - 1; }
  int kt() const { return shape_.kt; }
  int bottom(int i) const { return run_->state.BOTTOM_LAYER(i); }

  // The area of horizontal face (k, i) as the update uses it.
  double face_area(int k, int i) const {
    const kv::ModelState& s = run_->state;
    return k == shape_.kt ? s.SEGMENT_WORK_F(i) : s.CELL_FACE_AREA(k, i);
  }

  // Velocities from a streamfunction psi(k, i) given at the lower end of the
  // horizontal face k of segment face i (k = kt-1 .. the deepest bottom,
  // i = first-1 .. last): the flow through face (k, i) is psi(k, i) -
  // psi(k-1, i), through the bottom of cell (k, i) psi(k, i-1) - psi(k, i).
  // The flows through the end faces first-1 and last (face_flow) are for the
  // test to put into the sources: the update takes no flux through them.
  void set_flow(const std::function<double(int k, int i)>& psi) {
    kv::ModelState& s = run_->state;
    const int kt = shape_.kt;
    for (int i = first() - 1; i <= last(); ++i)
      for (int k = kt; k <= shape_.layers - 1; ++k)
        s.HORIZONTAL_VELOCITY(k, i) = (psi(k, i) - psi(k - 1, i)) / face_area(k, i);
    for (int i = first(); i <= last(); ++i)
      for (int k = kt; k <= bottom(i) - 1; ++k)
        s.VERTICAL_VELOCITY(k, i) = (psi(k, i - 1) - psi(k, i)) / (s.CELL_BOTTOM_WIDTH(k, i) * s.SEGMENT_LENGTH(i));
  }
  double face_flow(int k, int i) const { return run_->state.HORIZONTAL_VELOCITY(k, i) * face_area(k, i); }

  // One step of temperature transport: the temperature pass over the branch,
  // then the new level of its active cells becomes the old one (the boundary
  // columns keep what the test gave them).
  void step() {
    kv::transport::temperature_pass(*run_);
    kv::ModelState& s = run_->state;
    for (int i = first(); i <= last(); ++i)
      for (int k = shape_.kt; k <= bottom(i); ++k) s.TEMPERATURE(k, i) = s.T2(k, i);
  }

 private:
  ChannelShape shape_;
  std::unique_ptr<kv::Run> run_;
};

}  // namespace kvtest
