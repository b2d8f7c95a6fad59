// The transport of temperature over a branch on prepared states, by laws that
// hold whatever the formulas: a linear profile in a uniform channel moves by
// u dt per step; upwind keeps every value within the range it started from
// and the inflow brings, the limiter keeps a front within its bounds; a
// uniform field stays uniform under any divergence-free flow; a cell the
// scheme replaces is never read; a column's surface faces do not depend on
// where the surface was before; and the limiter leaves a profile linear down
// uneven layers at its third-order values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "transport/transport_grid.hpp"

namespace {

using kv::ModelState;
using kvtest::ChannelShape;
using kvtest::Scheme;
using kvtest::TransportGrid;

const char* name(Scheme scheme) {
  return scheme == Scheme::upwind ? "upwind" : scheme == Scheme::ultimate ? "ULTIMATE" : "third order";
}

// The inflow through the upstream end at temperature `inflow` and the outflow
// through the downstream end at each cell's own temperature, as the boundary
// terms put them into the sources.
void end_sources(TransportGrid& g, double inflow) {
  ModelState& s = g.state();
  for (int k = g.kt(); k <= g.bottom(g.first()); ++k)
    s.TEMPERATURE_SOURCE_SINK(k, g.first()) = g.face_flow(k, g.first() - 1) * inflow;
  for (int k = g.kt(); k <= g.bottom(g.last()); ++k)
    s.TEMPERATURE_SOURCE_SINK(k, g.last()) = -g.face_flow(k, g.last()) * s.TEMPERATURE(k, g.last());
}

TEST(Transport, ALinearProfileMovesByUDtPerStep) {
  // 40 segments of 100 m, layers 2 to 4, u = 0.5 m/s, no diffusion, no
  // vertical flow, the step 60 s: a Courant number of 0.3. On a uniform grid
  // the third-order face value of a linear profile is its value at the face
  // less (u dt / 2) x its slope, whatever the curvature weights, so each step
  // shifts the profile by u dt = 30 m. The missing fluxes beyond the ends
  // reach two cells further downstream and one cell further upstream each
  // step (a face reads one cell upwind and changes the cells on both sides):
  // in 3 steps the cells 9 .. 34 do not feel them.
  for (Scheme scheme : {Scheme::third_order, Scheme::ultimate}) {
    SCOPED_TRACE(name(scheme));
    TransportGrid g(ChannelShape{.segments = 40, .layers = 5, .scheme = scheme, .dlt = 60.0});
    ModelState& s = g.state();
    auto profile = [](double x) { return 10.0 + 0.01 * x; };  // deg C, x in m
    for (int i = 1; i <= 40; ++i)
      for (int k = 2; k <= 4; ++k) {
        s.TEMPERATURE(k, i) = profile(100.0 * (i - 0.5));
        s.HORIZONTAL_VELOCITY(k, i) = 0.5;
      }
    for (int n = 1; n <= 3; ++n) {
      g.step();
      for (int i = 9; i <= 34; ++i)
        for (int k = 2; k <= 4; ++k)
          ASSERT_NEAR(s.TEMPERATURE(k, i), profile(100.0 * (i - 0.5) - 30.0 * n), 1e-12)
              << "step " << n << " layer " << k << " segment " << i;
    }
  }
}

// A channel with a stepped bottom whose water enters at the upstream end and
// leaves at the downstream end (Q = 2 m^3/s spread evenly over the end
// layers), with a random circulation laid over it.
TransportGrid through_flow_channel(Scheme scheme, std::mt19937& random) {
  auto between = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  ChannelShape shape{.segments = 12, .layers = 8, .scheme = scheme, .implicitness = 0.0,
                   .bottom = {5, 5, 5, 6, 7, 7, 4, 6, 7, 7, 5, 5},
                   .lengths = {}, .heights = {1, 1, 1.5, 1, 2, 1, 1.5, 1}};
  for (int i = 1; i <= 12; ++i) shape.lengths.push_back(between(60, 140));
  shape.width = [](int k, int i) { return 8.0 + 0.5 * k + 0.3 * i; };
  shape.surface_thickness = [](int i) { return 0.6 + 0.05 * i; };
  TransportGrid g(shape);
  const double q = 2.0;
  std::vector<std::vector<double>> psi(9, std::vector<double>(12, 0.0));
  for (int i = 1; i <= 11; ++i) {
    const int open = i == 1 ? g.bottom(2) : i == 11 ? g.bottom(11) : std::min(g.bottom(i), g.bottom(i + 1));
    for (int k = 2; k <= 8; ++k) {
      if (k >= open) {
        psi[k][i] = q;
        continue;
      }
      psi[k][i] = q * (k - 1) / (open - 1);
      if (i != 1 && i != 11) psi[k][i] += between(-0.5, 0.5);
    }
  }
  g.set_flow([&](int k, int i) { return psi[k][i]; });
  ModelState& s = g.state();
  for (int i = 1; i <= 12; ++i)
    for (int k = 2; k <= 7; ++k) {
      // No diffusion through a face that the bed closes.
      s.CELL_HORIZONTAL_DIFFUSIVITY(k, i) = i < 12 && k <= std::min(g.bottom(i), g.bottom(i + 1)) ? 1.0 : 0.0;
      s.TRANSPORT_VERTICAL_DIFFUSIVITY(k, i) = between(0.0, 1e-3);
    }
  return g;
}

TEST(Transport, UpwindKeepsEveryTemperatureWithinTheRangeOfTheStartAndTheInflow) {
  // Start between 5 and 15 deg C, inflow at 20 deg C: every value stays in
  // [5, 20]. The step keeps every explicit weight of the upwind update
  // positive: 0.4 x the smallest content over the sum of the flows and
  // diffusive conductances through a cell's faces; the vertical advection is
  // explicit and the implicit diffusion averages.
  std::mt19937 random(7);
  TransportGrid g = through_flow_channel(Scheme::upwind, random);
  ModelState& s = g.state();
  double dlt = 1e30;
  for (int i = g.first(); i <= g.last(); ++i)
    for (int k = g.kt(); k <= g.bottom(i); ++k) {
      const double volume = (k == g.kt() ? s.SEGMENT_WORK_D(i) : s.CELL_AREA(k, i)) * s.SEGMENT_LENGTH(i);
      double rate = 0.0;
      for (int face : {i - 1, i}) {
        rate += std::fabs(g.face_flow(k, face));  // through the end faces: the sources
        if (face >= g.first() && face < g.last())
          rate += s.CELL_HORIZONTAL_DIFFUSIVITY(k, face) / g.arrays().FACE_SPACING_H(k, face) * g.face_area(k, face);
      }
      for (int layer : {k - 1, k})
        if (layer >= g.kt() && layer < g.bottom(i))
          rate += std::fabs(s.VERTICAL_VELOCITY(layer, i)) * s.CELL_BOTTOM_WIDTH(layer, i) * s.SEGMENT_LENGTH(i);
      dlt = std::min(dlt, 0.4 * volume / rate);
    }
  s.DLT = dlt;
  for (int i = 1; i <= 12; ++i)
    for (int k = 1; k <= 8; ++k) s.TEMPERATURE(k, i) = std::uniform_real_distribution<double>(5, 15)(random);
  for (int n = 0; n < 40; ++n) {
    end_sources(g, 20.0);
    g.step();
    for (int i = g.first(); i <= g.last(); ++i)
      for (int k = g.kt(); k <= g.bottom(i); ++k) {
        ASSERT_GE(s.TEMPERATURE(k, i), 5.0 - 1e-12) << "step " << n << " layer " << k << " segment " << i;
        ASSERT_LE(s.TEMPERATURE(k, i), 20.0 + 1e-12) << "step " << n << " layer " << k << " segment " << i;
      }
  }
  // The inflow has reached the channel.
  EXPECT_GT(s.TEMPERATURE(3, g.first()), 15.0);
}

TEST(Transport, UltimateKeepsAOneDimensionalFrontWithinItsBounds) {
  // A uniform channel of 40 segments, u = 0.5 m/s, no diffusion; the water
  // upstream of segment 10 and the inflow at 20 deg C, downstream at 10: at
  // Courant numbers 0.5 and 0.9 every value stays within [10, 20].
  for (double courant : {0.5, 0.9}) {
    SCOPED_TRACE(testing::Message() << "Courant number " << courant);
    TransportGrid g(ChannelShape{.segments = 40, .layers = 5, .scheme = Scheme::ultimate, .dlt = courant * 200.0});
    ModelState& s = g.state();
    for (int i = 1; i <= 40; ++i)
      for (int k = 2; k <= 4; ++k) {
        s.TEMPERATURE(k, i) = i < 10 ? 20.0 : 10.0;
        s.HORIZONTAL_VELOCITY(k, i) = 0.5;
      }
    for (int n = 0; n < 40; ++n) {
      end_sources(g, 20.0);
      g.step();
      for (int i = g.first(); i <= g.last(); ++i)
        for (int k = 2; k <= 4; ++k) {
          ASSERT_GE(s.TEMPERATURE(k, i), 10.0 - 1e-12) << "step " << n << " segment " << i;
          ASSERT_LE(s.TEMPERATURE(k, i), 20.0 + 1e-12) << "step " << n << " segment " << i;
        }
    }
    // Behind the front, which has moved 40 u dt = 40 x 100 x Courant m, the inflow's water.
    EXPECT_NEAR(s.TEMPERATURE(3, 10 + static_cast<int>(20 * courant)), 20.0, 1.0);
  }
}

TEST(Transport, AUniformFieldStaysUniformUnderADivergenceFreeFlow) {
  // A random closed circulation (zero streamfunction on the surface, the bed
  // and the ends) over a grid of random lengths, heights, widths and surface
  // thicknesses, with random diffusivities: 12.5 deg C stays 12.5 to
  // round-off in every scheme with the vertical advection explicit or implicit.
  for (Scheme scheme : {Scheme::upwind, Scheme::third_order, Scheme::ultimate})
    for (double theta : {0.0, 1.0}) {
      SCOPED_TRACE(testing::Message() << name(scheme) << ", implicitness " << theta);
      std::mt19937 random(11);
      auto between = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
      ChannelShape shape{.segments = 12, .layers = 9, .kt = 3, .scheme = scheme, .implicitness = theta, .dlt = 120.0,
                       .bottom = {6, 6, 4, 7, 8, 8, 5, 7, 8, 6, 6, 6}};
      std::vector<double> width(9 * 13), thickness(13);
      for (int i = 1; i <= 12; ++i) {
        shape.lengths.push_back(between(40, 160));
        thickness[i] = between(0.3, 1.8);
        for (int k = 1; k <= 9; ++k) width[9 * i + k - 1] = between(4, 30);
      }
      for (int k = 1; k <= 9; ++k) shape.heights.push_back(between(0.5, 2.0));
      shape.width = [&](int k, int i) { return width[9 * i + k - 1]; };
      shape.surface_thickness = [&](int i) { return thickness[i]; };
      TransportGrid g(shape);
      ModelState& s = g.state();
      g.state().INTERNAL_BARRIER_CELL(4, 6) = true;
      kv::interpolation_multipliers(g.run());
      std::vector<std::vector<double>> psi(10, std::vector<double>(12, 0.0));
      for (int i = g.first(); i <= g.last() - 1; ++i)
        for (int k = g.kt(); k < std::min(g.bottom(i), g.bottom(i + 1)); ++k) psi[k][i] = between(-3.0, 3.0);
      g.set_flow([&](int k, int i) { return psi[k][i]; });
      for (int i = 1; i <= 12; ++i)
        for (int k = 1; k <= 9; ++k) {
          s.TEMPERATURE(k, i) = 12.5;
          s.CELL_HORIZONTAL_DIFFUSIVITY(k, i) = between(0.0, 2.0);
          s.TRANSPORT_VERTICAL_DIFFUSIVITY(k, i) = between(0.0, 1e-3);
          s.TRANSPORT_VERTICAL_DIFFUSIVITY_CAPPED(k, i) = between(0.0, 1e-4);
        }
      for (int n = 0; n < 3; ++n) g.step();
      for (int i = g.first(); i <= g.last(); ++i)
        for (int k = g.kt(); k <= g.bottom(i); ++k)
          ASSERT_NEAR(s.TEMPERATURE(k, i), 12.5, 1e-11) << "layer " << k << " segment " << i;
    }
}

TEST(Transport, ACellTheSchemeReplacesIsNeverRead) {
  // Every cell outside the active ones holds NaN: the layer above the surface,
  // the cells below each bottom, the boundary column before the first segment
  // (whose velocities are 0, so it is no upwind neighbour) and the one after
  // the last. The bottoms deepen downstream, so the cells the schemes do take
  // are active. Any NaN read would reach a new value.
  for (Scheme scheme : {Scheme::third_order, Scheme::ultimate}) {
    SCOPED_TRACE(name(scheme));
    std::mt19937 random(5);
    auto between = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    TransportGrid g(ChannelShape{.segments = 8, .layers = 8, .scheme = scheme, .implicitness = 0.5,
                                .bottom = {3, 3, 5, 6, 6, 6, 6, 6}});
    ModelState& s = g.state();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 1; i <= 8; ++i)
      for (int k = 1; k <= 8; ++k) {
        const bool active = i >= g.first() && i <= g.last() && k >= g.kt() && k <= g.bottom(i);
        s.TEMPERATURE(k, i) = active ? between(4, 20) : nan;
        // Flow toward the first segment at the last faces: only the end of
        // the branch keeps the column after the last segment out.
        s.HORIZONTAL_VELOCITY(k, i) = i == 1 ? 0.0 : i >= 6 ? -0.3 : between(-0.4, 0.4);
        s.VERTICAL_VELOCITY(k, i) = between(-1e-3, 1e-3);
        s.CELL_HORIZONTAL_DIFFUSIVITY(k, i) = between(0.0, 1.0);
        s.TRANSPORT_VERTICAL_DIFFUSIVITY(k, i) = between(0.0, 1e-3);
        s.TRANSPORT_VERTICAL_DIFFUSIVITY_CAPPED(k, i) = between(0.0, 1e-4);
      }
    kv::transport::temperature_pass(g.run());
    for (int i = g.first(); i <= g.last(); ++i)
      for (int k = g.kt(); k <= g.bottom(i); ++k) EXPECT_TRUE(std::isfinite(s.T2(k, i))) << k << ", " << i;
  }
}

TEST(Transport, TheFacesNearTheSurfaceTakeTheColumnsSurfaceThickness) {
  // Layers 1 m high, surface cells 0.5 m thick, no diffusion, step 375 s.
  // The face value weights of slot s are (t - c GN_s / 2) / CD_s plus the
  // linear weights, t = (c^2 / 6 - 1 / 6) x 2 x (upwind size)^2.
  // - Downward flow at the surface face of segment 2, w = 1e-3 m/s: U = D =
  //   0.5, E = 1, spacing 0.75, c = 0.5, t = -0.0625; CD = 0.625, -0.375,
  //   0.9375; GN = -0.125, 0.125, 0.5 (m = 0.5); linear 2/3 (upwind), 1/3.
  // - Downward flow at the next face, w = 1/750 m/s: U = 0.5, D = E = 1,
  //   spacing 1, c = 0.5, t = -0.25; CD = 1.3125, -0.75, 1.75; GN = 0, 0.75,
  //   1.75; linear 1/2, 1/2.
  // - Upward flow at the surface face of segment 3, w = -1e-3 m/s: B = 0.5,
  //   A = C = 1, spacing 0.75, c = -0.5, t = -0.25; CD = 1.3125, -0.75, 1.75;
  //   GN = -1, -0.625, -0.125; linear 1/3 (upwind), 2/3 (downwind, slot 1).
  TransportGrid g(ChannelShape{.segments = 4, .layers = 6, .scheme = Scheme::third_order, .dlt = 375.0,
                              .surface_thickness = [](int) { return 0.5; }});
  ModelState& s = g.state();
  s.VERTICAL_VELOCITY(2, 2) = 1e-3;
  s.VERTICAL_VELOCITY(3, 2) = 1.0 / 750.0;
  s.VERTICAL_VELOCITY(2, 3) = -1e-3;
  kv::transport::vertical_transport_weights(g.run());
  struct Case {
    int k, i;
    double weight[3];
  };
  const Case cases[] = {
      {2, 2, {-0.05, 0.25 + 2.0 / 3.0, -0.2 + 1.0 / 3.0}},
      {3, 2, {-4.0 / 21.0, 7.0 / 12.0 + 0.5, -11.0 / 28.0 + 0.5}},
      {2, 3, {-8.0 / 21.0 + 2.0 / 3.0, 13.0 / 24.0 + 1.0 / 3.0, -9.0 / 56.0}},
  };
  const auto& t = g.arrays();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "face below layer " << c.k << " of segment " << c.i);
    EXPECT_NEAR(t.FACE_VALUE_WEIGHT_V_1(c.k, c.i), c.weight[0], 1e-14);
    EXPECT_NEAR(t.FACE_VALUE_WEIGHT_V_2(c.k, c.i), c.weight[1], 1e-14);
    EXPECT_NEAR(t.FACE_VALUE_WEIGHT_V_3(c.k, c.i), c.weight[2], 1e-14);
  }
}

TEST(Transport, SurfaceFacesDoNotDependOnAnEarlierSurfaceLayer) {
  // The faces next to the surface take multipliers of the column's surface
  // thickness. After steps with the surface in layer 3, the same state with
  // the surface in layer 2 gives the vertical fluxes of a run that had its
  // surface in layer 2 from the start (upward flow, so that layer 3 is the
  // upwind cell of the face below it).
  auto vertical_fluxes = [](bool surface_lower_first) {
    TransportGrid g(ChannelShape{.segments = 5, .layers = 8, .kt = 2, .scheme = Scheme::ultimate,
                                .heights = {1, 1.2, 0.8, 1.5, 1, 2, 1, 1},
                                .surface_thickness = [](int i) { return 0.4 + 0.1 * i; }});
    ModelState& s = g.state();
    for (int i = 1; i <= 5; ++i)
      for (int k = 1; k <= 8; ++k) {
        s.TEMPERATURE(k, i) = 4.0 + k * k * 0.3 + 0.1 * i;
        s.VERTICAL_VELOCITY(k, i) = -1e-4 * (1 + k % 3);
      }
    if (surface_lower_first) {
      s.SURFACE_LAYER = 3;
      kv::transport::temperature_pass(g.run());
      s.SURFACE_LAYER = 2;
    }
    kv::transport::temperature_pass(g.run());
    std::vector<double> flux;
    for (int i = 2; i <= 4; ++i)
      for (int k = 2; k <= 6; ++k) flux.push_back(g.arrays().VERTICAL_ADVECTIVE_FLUX(k, i));
    return flux;
  };
  EXPECT_EQ(vertical_fluxes(true), vertical_fluxes(false));
}

TEST(Transport, TheLimiterKeepsTheThirdOrderValuesOfALinearProfileDownUnevenLayers) {
  // The curvature weights of a cell make its curvature zero for a profile
  // linear in the centre depths, so the limiter takes the unlimited value at
  // every face whose three stencil cells are real: a limited run's vertical
  // fluxes are those of an unlimited one, to the bit. The layer heights mix
  // cells of unit weights (layer 4: spacings 1 and 1, height 1) with cells
  // of other weights: spacing ratios of 4/3 and 3/4 (layers 5, 6, 8, 9) and,
  // in layer 7, spacings 1 and 1 about a height of 1.5 (ratio 1, outer
  // weights 2.25). Were such a cell taken as unit, its curvature for values
  // near 10 would be some 2.5 x 10 in place of 0 and the upwind value would
  // come. The surface cell of segment 2 is 1 m thick (the cell below it of
  // unit weights), of segment 3 1.4 m. Upward flow at the surface face and
  // downward flow at the bottom face keep the replaced cells out; between
  // them the signs alternate so that every layer 4 .. 8 is the upwind cell
  // of some face, toward increasing and toward decreasing index.
  auto vertical_fluxes = [](Scheme scheme) {
    TransportGrid g(ChannelShape{.segments = 4, .layers = 10, .kt = 2, .scheme = scheme,
                                .heights = {1, 1, 1, 1, 1, 0.5, 1.5, 0.5, 1, 1},
                                .surface_thickness = [](int i) { return i == 3 ? 1.4 : 1.0; }});
    ModelState& s = g.state();
    const int up[2][7] = {{-1, 1, -1, 1, -1, 1, 1}, {-1, -1, 1, -1, 1, -1, 1}};  // faces 2 .. 8
    for (int i = 1; i <= 4; ++i) {
      double depth = 0.0;
      for (int k = 2; k <= 9; ++k) {
        s.TEMPERATURE(k, i) = 10.0 + 0.8 * depth;
        depth += k == 2 ? s.SEGMENT_WORK_B(i) : s.LAYER_CENTRE_SPACING(k, 1);
        if (k <= 8 && (i == 2 || i == 3)) s.VERTICAL_VELOCITY(k, i) = 1e-3 * up[i - 2][k - 2];
      }
    }
    kv::transport::temperature_pass(g.run());
    std::vector<double> flux;
    for (int i = 2; i <= 3; ++i)
      for (int k = 2; k <= 8; ++k) flux.push_back(g.arrays().VERTICAL_ADVECTIVE_FLUX(k, i));
    return flux;
  };
  EXPECT_EQ(vertical_fluxes(Scheme::ultimate), vertical_fluxes(Scheme::third_order));
}

}  // namespace
