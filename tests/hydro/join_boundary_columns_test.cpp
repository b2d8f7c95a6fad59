// The boundary columns beside the two ends of the end-to-end join of
// join_grid.hpp: column 6 (before branch 2) filled from segment 4 of branch 1,
// column 5 (after branch 1) from segment 7 of branch 2. Each boundary layer
// is expected to hold the mean of the head-segment layers it overlaps with
// the weights worked out by hand (surface layer by its 7 m^2 surface cell,
// the others by overlap thickness times the 10 m width).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hydro/join_grid.hpp"

namespace {

using kvtest::JoinGrid;
using kvtest::JoinGridShape;
using kv::ModelState;

constexpr int kLast = 14;  // the last constituent of the axis (alkalinity)

// Distinct values in every layer of segment h: temperatures at both levels,
// constituent 1 and the last one (negative), and constituent 2, which is not
// active.
void fill_head(ModelState& s, int h) {
  for (int k = 1; k <= JoinGrid::kLayers; ++k) {
    s.TEMPERATURE(k, h) = 10.0 + k;
    s.T2(k, h) = 10.5 + k;
    s.CONSTITUENT_CONC_UNCLIPPED(k, h, 1) = 100.0 + 3.0 * k;
    s.CONSTITUENT_CONC_UNCLIPPED(k, h, kLast) = -1.0 * k;
    s.CONSTITUENT_CONC_UNCLIPPED(k, h, 2) = 50.0;
  }
}

// Every value of the boundary column at a sentinel.
void mark_column(ModelState& s, int col) {
  for (int k = 1; k <= JoinGrid::kLayers; ++k) {
    s.TEMPERATURE(k, col) = s.T2(k, col) = -99.0;
    for (int c : {1, 2, kLast}) {
      s.CONSTITUENT_CONC_UNCLIPPED(k, col, c) = -99.0;
      s.CONSTITUENT_CONC_NEW(k, col, c) = -99.0;
      s.CONSTITUENT_CONC(k, col, c) = -99.0;
    }
  }
}

ModelState& prepared(JoinGrid& g) {
  ModelState& s = g.state();
  s.ACTIVE_CONSTITUENT_COUNT = 2;
  s.ACTIVE_CONSTITUENT_LIST(1) = kLast;
  s.ACTIVE_CONSTITUENT_LIST(2) = 1;
  fill_head(s, 4);
  fill_head(s, 7);
  mark_column(s, 5);
  mark_column(s, 6);
  return s;
}

using Weights = std::vector<std::pair<int, double>>;  // head layer, weight

// Layer p of column col is the weighted mean of the head layers, in every
// field, the three concentration fields alike; the inactive constituent keeps
// its sentinel.
void expect_mean(const ModelState& s, int col, int p, int h, const Weights& weights, const std::string& what) {
  auto mean = [&](auto value) {
    double sum = 0.0, w = 0.0;
    for (auto [q, wq] : weights) {
      sum += wq * value(q);
      w += wq;
    }
    return sum / w;
  };
  const double tol = 1e-12;
  EXPECT_NEAR(s.TEMPERATURE(p, col), mean([&](int q) { return s.TEMPERATURE(q, h); }), tol) << what << p;
  EXPECT_NEAR(s.T2(p, col), mean([&](int q) { return s.T2(q, h); }), tol) << what << p;
  for (int c : {1, kLast}) {
    const double expected = mean([&](int q) { return s.CONSTITUENT_CONC_UNCLIPPED(q, h, c); });
    EXPECT_NEAR(s.CONSTITUENT_CONC_UNCLIPPED(p, col, c), expected, tol) << what << p << " constituent " << c;
    EXPECT_EQ(s.CONSTITUENT_CONC_NEW(p, col, c), s.CONSTITUENT_CONC_UNCLIPPED(p, col, c)) << what << p;
    EXPECT_EQ(s.CONSTITUENT_CONC(p, col, c), s.CONSTITUENT_CONC_UNCLIPPED(p, col, c)) << what << p;
  }
  EXPECT_EQ(s.CONSTITUENT_CONC(p, col, 2), -99.0) << what << p;
  EXPECT_EQ(s.CONSTITUENT_CONC_NEW(p, col, 2), -99.0) << what << p;
}

void expect_kept(const ModelState& s, int col, int p, const std::string& what) {
  EXPECT_EQ(s.TEMPERATURE(p, col), -99.0) << what << p;
  EXPECT_EQ(s.CONSTITUENT_CONC_UNCLIPPED(p, col, 1), -99.0) << what << p;
}

// Coinciding faces, waterbody 2 one layer number lower: layer for layer,
// each boundary layer a copy of the head layer at the same elevation (a
// negative concentration too).
TEST(JoinBoundaryColumns, CoincidingFacesPassLayerForLayer) {
  JoinGrid g({.base = {100.0, 99.0}, .bottom = {9, 8}, .end_to_end = true});
  ModelState& s = prepared(g);
  g.position(2);
  kv::hydro::interpolate_upstream_join_transport(g.run());
  EXPECT_EQ(s.JOIN_BRANCH_INDEX, 1);
  for (int p = 6; p <= 8; ++p) expect_mean(s, 6, p, 4, {{p + 1, 1.0}}, "upstream column, layer ");

  g.position(1);
  kv::hydro::interpolate_downstream_join_transport(g.run());
  EXPECT_EQ(s.JOIN_BRANCH_INDEX, 2);
  for (int p = 7; p <= 9; ++p) expect_mean(s, 5, p, 7, {{p - 1, 1.0}}, "downstream column, layer ");
}

// Head layers half as thick: the surface layer 103.2 .. 102 m takes the head's
// surface cell (7 m^2) and layer 5 (0.5 m x 10 m), each layer below a pair of
// equal weights; the bottom pair too at the downstream end.
TEST(JoinBoundaryColumns, HalfThicknessHeadLayersAverageInPairs) {
  {
    JoinGrid g({.height = {0.5, 1.0}, .end_to_end = true});
    ModelState& s = prepared(g);
    g.position(2);
    kv::hydro::interpolate_upstream_join_transport(g.run());
    expect_mean(s, 6, 7, 4, {{4, 7.0}, {5, 5.0}}, "upstream column, layer ");
    expect_mean(s, 6, 8, 4, {{6, 5.0}, {7, 5.0}}, "upstream column, layer ");
    expect_mean(s, 6, 9, 4, {{8, 5.0}, {9, 5.0}}, "upstream column, layer ");
  }
  {
    JoinGrid g({.height = {1.0, 0.5}, .end_to_end = true});
    ModelState& s = prepared(g);
    g.position(1);
    kv::hydro::interpolate_downstream_join_transport(g.run());
    expect_mean(s, 5, 7, 7, {{4, 7.0}, {5, 5.0}}, "downstream column, layer ");
    expect_mean(s, 5, 8, 7, {{6, 5.0}, {7, 5.0}}, "downstream column, layer ");
    expect_mean(s, 5, 9, 7, {{8, 5.0}, {9, 5.0}}, "downstream column, layer ");
  }
}

// A boundary layer within one head layer takes that layer's values exactly:
// head layers of 1 m against boundary layers of 0.5 m.
TEST(JoinBoundaryColumns, ALayerWithinOneHeadLayerCopiesIt) {
  JoinGrid g({.height = {1.0, 0.5}, .end_to_end = true});
  ModelState& s = prepared(g);
  g.position(2);
  kv::hydro::interpolate_upstream_join_transport(g.run());
  // Boundary layers 4, 5 (103.2 .. 102 m) in head layer 7, 6 and 7 in 8, 8 and 9 in 9.
  for (auto [p, q] : {std::pair{4, 7}, {5, 7}, {6, 8}, {7, 8}, {8, 9}, {9, 9}})
    expect_mean(s, 6, p, 4, {{q, 1.0}}, "upstream column, layer ");
}

// A head column shallower than the branch (bottom at 101 m): the boundary
// layer whose walk passes the head's bottom takes the mean of what it
// overlaps and the walk ends there at both ends; the layer below keeps its
// values.
TEST(JoinBoundaryColumns, AShallowerHeadEndsTheColumnAtItsBottom) {
  {
    JoinGrid g({.height = {0.5, 1.0}, .bottom = {7, 9}, .end_to_end = true});
    ModelState& s = prepared(g);
    g.position(2);
    kv::hydro::interpolate_upstream_join_transport(g.run());
    expect_mean(s, 6, 8, 4, {{6, 5.0}, {7, 5.0}}, "upstream column, layer ");
    expect_kept(s, 6, 9, "upstream column, layer ");
  }
  {
    JoinGrid g({.height = {1.0, 0.5}, .bottom = {9, 7}, .end_to_end = true});
    ModelState& s = prepared(g);
    g.position(1);
    kv::hydro::interpolate_downstream_join_transport(g.run());
    expect_mean(s, 5, 8, 7, {{6, 5.0}, {7, 5.0}}, "downstream column, layer ");
    expect_kept(s, 5, 9, "downstream column, layer ");
  }
}

// Head layers of zero width give a zero weight sum: the upstream column
// copies the head's bottom layer, never the dry layer below it; the
// downstream column keeps its values from that layer on.
TEST(JoinBoundaryColumns, ZeroWeightsCopyTheBottomLayerOrKeepTheColumn) {
  {
    JoinGrid g({.height = {0.5, 1.0}, .end_to_end = true});
    ModelState& s = prepared(g);
    for (int k = 8; k <= 9; ++k) s.WIDTH(k, 4) = 0.0;
    s.TEMPERATURE(10, 4) = 999.0;
    g.position(2);
    kv::hydro::interpolate_upstream_join_transport(g.run());
    expect_mean(s, 6, 9, 4, {{9, 1.0}}, "upstream column, layer ");
  }
  {
    JoinGrid g({.height = {1.0, 0.5}, .end_to_end = true});
    ModelState& s = prepared(g);
    for (int k = 6; k <= 7; ++k) s.WIDTH(k, 7) = 0.0;
    g.position(1);
    kv::hydro::interpolate_downstream_join_transport(g.run());
    expect_mean(s, 5, 7, 7, {{4, 7.0}, {5, 5.0}}, "downstream column, layer ");
    expect_kept(s, 5, 8, "downstream column, layer ");
    expect_kept(s, 5, 9, "downstream column, layer ");
  }
}

}  // namespace
