// The multipliers of the third-order face interpolation: their uniform-grid
// values, the far cells replaced where they do not exist at a layer, and the
// face weights formed from them, which sum to 1 (face values) and to 0
// (diffusion) on any grid.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "transport/transport_grid.hpp"

namespace {

using kvtest::ChannelShape;
using kvtest::Scheme;
using kvtest::TransportGrid;

// The multipliers of one face and direction, in the order the table below gives them.
struct Expected {
  double linear_downwind, linear_upwind, upwind_size_squared;
  double denominator[3], numerator[3], diffusion[3];
};

TEST(InterpolationMultipliers, AUniformGridGivesTheUniformValues) {
  // All lengths and heights 1 m. Toward increasing index U = D = E = 1:
  // denominators (U+D)(U+2D+E)/4 = 2, -(D+E)(U+D)/4 = -1, (D+E)(U+2D+E)/4 = 2;
  // numerators (D-E)/2 = 0, (U+2D-E)/2 = 1, (U+3D)/2 = 2; diffusion
  // multipliers numerator / (denominator x spacing 1) = 0, -1, 1. Toward
  // decreasing index B = A = C = 1: denominators (C+B+2A)(A+B)/4 = 2, -1, 2;
  // numerators -(C+3A)/2 = -2, (B-2A-C)/2 = -1, (B-A)/2 = 0; diffusion -1, 1, 0.
  const Expected increasing{0.5, 0.5, 1.0, {2, -1, 2}, {0, 1, 2}, {0, -1, 1}};
  const Expected decreasing{0.5, 0.5, 1.0, {2, -1, 2}, {-2, -1, 0}, {-1, 1, 0}};
  TransportGrid g(ChannelShape{.segments = 7, .layers = 7, .scheme = Scheme::ultimate,
                              .lengths = std::vector<double>(7, 1.0), .heights = std::vector<double>(7, 1.0)});
  const auto& t = g.arrays();
  for (int i = 2; i <= 5; ++i)
    for (int k = 2; k <= 5; ++k) {
      EXPECT_EQ(t.FACE_SPACING_H(k, i), 1.0);
      for (int d = 1; d <= 2; ++d) {
        const Expected& e = d == 1 ? increasing : decreasing;
        EXPECT_EQ(t.LINEAR_WEIGHT_H_DOWNWIND(k, i, d), e.linear_downwind);
        EXPECT_EQ(t.LINEAR_WEIGHT_H_UPWIND(k, i, d), e.linear_upwind);
        EXPECT_EQ(t.UPWIND_LENGTH_SQUARED_H(k, i, d), e.upwind_size_squared);
        EXPECT_EQ(t.CURVATURE_DENOMINATOR_H_1(k, i, d), e.denominator[0]);
        EXPECT_EQ(t.CURVATURE_DENOMINATOR_H_2(k, i, d), e.denominator[1]);
        EXPECT_EQ(t.CURVATURE_DENOMINATOR_H_3(k, i, d), e.denominator[2]);
        EXPECT_EQ(t.GRADIENT_NUMERATOR_H_1(k, i, d), e.numerator[0]);
        EXPECT_EQ(t.GRADIENT_NUMERATOR_H_2(k, i, d), e.numerator[1]);
        EXPECT_EQ(t.GRADIENT_NUMERATOR_H_3(k, i, d), e.numerator[2]);
        EXPECT_EQ(t.DIFFUSION_MULTIPLIER_H_1(k, i, d), e.diffusion[0]);
        EXPECT_EQ(t.DIFFUSION_MULTIPLIER_H_2(k, i, d), e.diffusion[1]);
        EXPECT_EQ(t.DIFFUSION_MULTIPLIER_H_3(k, i, d), e.diffusion[2]);
        // The same down a column, per waterbody.
        EXPECT_EQ(t.FACE_SPACING_V(k, 1), 1.0);
        EXPECT_EQ(t.LINEAR_WEIGHT_V_DOWNWIND(k, d, 1), e.linear_downwind);
        EXPECT_EQ(t.LINEAR_WEIGHT_V_UPWIND(k, d, 1), e.linear_upwind);
        EXPECT_EQ(t.UPWIND_HEIGHT_SQUARED_V(k, d, 1), e.upwind_size_squared);
        EXPECT_EQ(t.CURVATURE_DENOMINATOR_V_1(k, d, 1), e.denominator[0]);
        EXPECT_EQ(t.CURVATURE_DENOMINATOR_V_2(k, d, 1), e.denominator[1]);
        EXPECT_EQ(t.CURVATURE_DENOMINATOR_V_3(k, d, 1), e.denominator[2]);
        EXPECT_EQ(t.GRADIENT_NUMERATOR_V_1(k, d, 1), e.numerator[0]);
        EXPECT_EQ(t.GRADIENT_NUMERATOR_V_2(k, d, 1), e.numerator[1]);
        EXPECT_EQ(t.GRADIENT_NUMERATOR_V_3(k, d, 1), e.numerator[2]);
      }
    }
  // Limiter: spacing ratio 1/1; with q = 2 x 1^2 the weights q/((1+1) 1) = 1,
  // -q/(1 x 1) = -2, 1, the curvature phi(i+1) - 2 phi(i) + phi(i-1).
  for (int i = 2; i <= 6; ++i) {
    EXPECT_EQ(t.SPACING_RATIO_H(i), 1.0);
    EXPECT_EQ(t.CURVATURE_WEIGHT_H_PREVIOUS(i), 1.0);
    EXPECT_EQ(t.CURVATURE_WEIGHT_H_CENTRE(i), -2.0);
    EXPECT_EQ(t.CURVATURE_WEIGHT_H_NEXT(i), 1.0);
  }
  for (int k = 2; k <= 6; ++k) {
    EXPECT_EQ(t.SPACING_RATIO_V(k, 1), 1.0);
    EXPECT_EQ(t.CURVATURE_WEIGHT_V_PREVIOUS(k, 1), 1.0);
    EXPECT_EQ(t.CURVATURE_WEIGHT_V_CENTRE(k, 1), -2.0);
    EXPECT_EQ(t.CURVATURE_WEIGHT_V_NEXT(k, 1), 1.0);
  }
}

TEST(InterpolationMultipliers, AFarCellThatDoesNotExistAtTheLayerTakesTheUpwindLength) {
  // Lengths 50, 100, 200, 400, 800, 1600 m; segments 2 and 5 end at layer 2,
  // the others at layer 4; a barrier in cell (3, 4).
  TransportGrid g(ChannelShape{.segments = 6, .layers = 5, .scheme = Scheme::third_order,
                              .bottom = {4, 2, 4, 4, 2, 4},
                              .lengths = {50, 100, 200, 400, 800, 1600}});
  g.state().INTERNAL_BARRIER_CELL(3, 4) = true;
  kv::interpolation_multipliers(g.run());
  const auto& t = g.arrays();
  struct Case {
    int k, i, d;
    double slot1, slot3;  // curvature denominators of slots 1 and 3
  };
  const Case cases[] = {
      // Toward increasing index at segment 3: layer 2 has U = L(2) = 100, D =
      // 200, E = 400: (U+D)(U+2D+E)/4 = 300 x 900 / 4, (D+E)(U+2D+E)/4 = 600 x 900 / 4;
      // at layer 3 segment 2 has no cell: U = D = 200: 400 x 1000 / 4, 600 x 1000 / 4.
      {2, 3, 1, 67500.0, 135000.0},
      {3, 3, 1, 100000.0, 150000.0},
      // At segment 4 the barrier cell (3, 4) also takes U = D = 400 (D = 400, E = 800):
      // 800 x 2000 / 4, 1200 x 2000 / 4; layer 2 has U = 200: 600 x 1800 / 4, 1200 x 1800 / 4.
      {2, 4, 1, 270000.0, 540000.0},
      {3, 4, 1, 400000.0, 600000.0},
      // Toward decreasing index at segment 3 (B = 200, A = 400): layer 2 has C =
      // L(5) = 800: (C+B+2A)(A+B)/4 = 1800 x 600 / 4, (C+A)(C+B+2A)/4 = 1200 x 1800 / 4;
      // at layer 3 segment 5 has no cell: C = A = 400: 1400 x 600 / 4, 800 x 1400 / 4.
      {2, 3, 2, 270000.0, 540000.0},
      {3, 3, 2, 210000.0, 280000.0},
      // The barrier does not change this direction: segment 4 at layer 3 has
      // B = 400, A = 800, C = 1600: 3600 x 1200 / 4, 2400 x 3600 / 4.
      {3, 4, 2, 1080000.0, 2160000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layer " << c.k << " segment " << c.i << " direction " << c.d);
    EXPECT_EQ(t.CURVATURE_DENOMINATOR_H_1(c.k, c.i, c.d), c.slot1);
    EXPECT_EQ(t.CURVATURE_DENOMINATOR_H_3(c.k, c.i, c.d), c.slot3);
  }
  // No limiter in this waterbody: no curvature weights.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(t.SPACING_RATIO_H(i), 0.0);
}

TEST(FaceWeights, SumToOneAndTheDiffusionWeightsToZeroOnARandomGrid) {
  std::mt19937 random(18);
  auto between = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  const int ns = 14, nl = 9, kt = 3;
  ChannelShape shape{.segments = ns, .layers = nl, .kt = kt, .scheme = Scheme::ultimate, .dlt = between(30, 300)};
  for (int i = 1; i <= ns; ++i) {
    shape.bottom.push_back(std::uniform_int_distribution<int>(kt + 1, nl - 1)(random));
    shape.lengths.push_back(between(20, 400));
  }
  for (int k = 1; k <= nl; ++k) shape.heights.push_back(between(0.3, 4.0));
  std::vector<double> thickness;
  for (int i = 1; i <= ns; ++i) thickness.push_back(between(0.2, 5.0));
  shape.surface_thickness = [&](int i) { return thickness[i - 1]; };
  TransportGrid g(shape);
  kv::ModelState& s = g.state();
  for (int n = 0; n < 6; ++n)
    s.INTERNAL_BARRIER_CELL(std::uniform_int_distribution<int>(kt, nl - 1)(random),
                            std::uniform_int_distribution<int>(1, ns)(random)) = true;
  kv::interpolation_multipliers(g.run());
  for (int i = 1; i <= ns; ++i)
    for (int k = 1; k <= nl; ++k) {
      s.HORIZONTAL_VELOCITY(k, i) = between(-0.5, 0.5);
      s.VERTICAL_VELOCITY(k, i) = between(-2e-3, 2e-3);
      s.CELL_HORIZONTAL_DIFFUSIVITY(k, i) = between(0.0, 5.0);
      s.TRANSPORT_VERTICAL_DIFFUSIVITY_CAPPED(k, i) = between(0.0, 1e-4);
    }
  kv::transport::horizontal_transport_weights(g.run());
  kv::transport::vertical_transport_weights(g.run());

  const auto& t = g.arrays();
  int faces = 0;
  for (int i = g.first(); i <= g.last(); ++i)
    for (int k = kt; k <= g.bottom(i); ++k) {
      if (i < g.last()) {
        const double v[3] = {t.FACE_VALUE_WEIGHT_H_1(k, i), t.FACE_VALUE_WEIGHT_H_2(k, i),
                             t.FACE_VALUE_WEIGHT_H_3(k, i)};
        const double d[3] = {t.FACE_DIFFUSION_WEIGHT_1(k, i), t.FACE_DIFFUSION_WEIGHT_2(k, i),
                             t.FACE_DIFFUSION_WEIGHT_3(k, i)};
        EXPECT_NEAR(v[0] + v[1] + v[2], 1.0, 1e-14 * (std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2])));
        EXPECT_NEAR(d[0] + d[1] + d[2], 0.0, 1e-14 * (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2])));
        ++faces;
      }
      if (k < g.bottom(i)) {
        const double v[3] = {t.FACE_VALUE_WEIGHT_V_1(k, i), t.FACE_VALUE_WEIGHT_V_2(k, i),
                             t.FACE_VALUE_WEIGHT_V_3(k, i)};
        EXPECT_NEAR(v[0] + v[1] + v[2], 1.0, 1e-14 * (std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2])));
        ++faces;
      }
    }
  EXPECT_GT(faces, 60);
}

}  // namespace
