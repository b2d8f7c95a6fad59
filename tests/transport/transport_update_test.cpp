// The explicit update and the implicit vertical solve on prepared states: the
// decay of a cosine mode of a closed column by its exact eigenvalue, the
// columns that keep their explicit values, and the constituent passes that
// reuse the system of the temperature pass and add their kinetic rates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "transport/transport_grid.hpp"

namespace {

using kv::ModelState;
using kvtest::ChannelShape;
using kvtest::Scheme;
using kvtest::TransportGrid;

TEST(VerticalSolve, ACosineModeDecaysByItsEigenvalue) {
  // A closed column of N layers 2 m high and 10 m wide (the surface cell as
  // thick as the others), no flow, vertical diffusivity D = 1e-3 m^2/s, step
  // 500 s: r = D dt / H^2 = 0.125. Backward Euler on the column with no flux
  // through its top and bottom takes the mode cos(pi m (k - 1/2) / N) to
  // itself times 1 / (1 + 4 r sin^2(pi m / 2N)). The centre spacings other
  // than the surface face's are 1000 m where the column does not use them (the
  // face below the surface is spaced SEGMENT_WORK_B = 2 m, in both rows of a
  // two-cell column). A column with its skip flag set, or with a single active
  // cell, keeps its explicit values: the old ones.
  struct Case {
    const char* what;
    int layers, mode;
    bool skip_flag;
    double factor;
  };
  const double r = 0.125;
  auto decay = [&](int m, int n) {
    const double s = std::sin(std::numbers::pi * m / (2.0 * n));
    return 1.0 / (1.0 + 4.0 * r * s * s);
  };
  const Case cases[] = {
      {"six layers, mode 1", 6, 1, false, decay(1, 6)}, {"six layers, mode 2", 6, 2, false, decay(2, 6)},
      {"six layers, mode 5", 6, 5, false, decay(5, 6)}, {"two layers", 2, 1, false, decay(1, 2)},
      {"skip flag", 6, 2, true, 1.0},                    {"one cell", 1, 0, false, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = c.layers, kt = 2, kb = kt + n - 1;
    TransportGrid g(ChannelShape{.segments = 3, .layers = n + 2, .kt = kt, .scheme = Scheme::third_order,
                                .dlt = 500.0, .bottom = std::vector<int>(3, kb),
                                .heights = std::vector<double>(n + 2, 2.0)});
    ModelState& s = g.state();
    s.SEGMENT_SKIP_FLAG(2) = c.skip_flag;
    for (int k = 1; k <= n + 1; ++k)
      if (n == 2 || k == kt) s.LAYER_CENTRE_SPACING(k, 1) = 1000.0;
    // The diffusivity is set at every face of the segment, those above the
    // surface and at the bed included, which the column must not use.
    for (int k = 1; k <= n + 2; ++k) s.TRANSPORT_VERTICAL_DIFFUSIVITY(k, 2) = 1e-3;
    for (int j = 1; j <= n; ++j) s.TEMPERATURE(kt + j - 1, 2) = std::cos(std::numbers::pi * c.mode * (j - 0.5) / n);
    kv::transport::temperature_pass(g.run());
    for (int k = kt; k <= kb; ++k) EXPECT_NEAR(s.T2(k, 2), c.factor * s.TEMPERATURE(k, 2), 1e-14) << "layer " << k;
  }
}

TEST(TransportPasses, TheConstituentPassesReuseTheTemperatureSystemAndAddTheirKineticRates) {
  // A random closed circulation with the vertical advection explicit, under
  // each scheme. Three active constituents, listed 5, 2, 6: 5 and 6 start as
  // field A, 2 as field B, with the sources of their fields. Without a kinetic
  // rate each gets, bit for bit, the new values of a temperature pass of its
  // field, through the weights and the system the temperature pass left, and
  // HORIZONTAL_TRANSPORT_FLUX holds the fluxes of the last one, field A. A
  // kinetic rate k adds dt k to every cell (the diffusion rows of the system
  // sum to 1). The temperature pass reads no constituent term (constituent 1's
  // are NaN), and with constituents off the kinetic rate is not read.
  for (Scheme scheme : {Scheme::upwind, Scheme::third_order, Scheme::ultimate}) {
    SCOPED_TRACE(static_cast<int>(scheme));
    std::mt19937 random(3);
    auto between = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    TransportGrid g(ChannelShape{.segments = 9, .layers = 7, .scheme = scheme, .implicitness = 0.0,
                                .bottom = {5, 5, 3, 6, 6, 4, 2, 6, 6}});
    ModelState& s = g.state();
    std::vector<std::vector<double>> psi(8, std::vector<double>(9, 0.0));
    for (int i = g.first(); i <= g.last() - 1; ++i)
      for (int k = g.kt(); k < std::min(g.bottom(i), g.bottom(i + 1)); ++k) psi[k][i] = between(-1, 1);
    g.set_flow([&](int k, int i) { return psi[k][i]; });
    const int list[] = {5, 2, 6};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> field_b(8 * 10), source_b(8 * 10);
    for (int i = 1; i <= 9; ++i)
      for (int k = 1; k <= 7; ++k) {
        const double value = between(5, 25), source = between(-2, 2);
        field_b[k * 10 + i] = between(0, 3);
        source_b[k * 10 + i] = between(-1, 1);
        s.TEMPERATURE(k, i) = field_b[k * 10 + i];
        s.TEMPERATURE_SOURCE_SINK(k, i) = source_b[k * 10 + i];
        for (int jc : {list[0], list[2]}) {
          s.CONSTITUENT_CONC_UNCLIPPED(k, i, jc) = value;
          s.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, jc) = source;
        }
        s.CONSTITUENT_CONC_UNCLIPPED(k, i, list[1]) = field_b[k * 10 + i];
        s.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, list[1]) = source_b[k * 10 + i];
        s.CONSTITUENT_SS(k, i, 1) = nan;
        s.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, 1) = nan;
        s.CELL_HORIZONTAL_DIFFUSIVITY(k, i) = between(0, 1);
        s.TRANSPORT_VERTICAL_DIFFUSIVITY(k, i) = between(0, 1e-3);
        s.TRANSPORT_VERTICAL_DIFFUSIVITY_CAPPED(k, i) = between(0, 1e-4);
      }
    s.CONSTITUENTS_ON = true;
    s.ACTIVE_CONSTITUENT_COUNT = 3;
    for (int n = 1; n <= 3; ++n) s.ACTIVE_CONSTITUENT_LIST(n) = list[n - 1];

    auto each_active = [&](auto check) {
      for (int i = g.first(); i <= g.last(); ++i)
        for (int k = g.kt(); k <= g.bottom(i); ++k) check(k, i);
    };
    // Field B's new values, then field A's, by temperature passes.
    kv::transport::temperature_pass(g.run());
    std::vector<double> new_b(8 * 10);
    each_active([&](int k, int i) { new_b[k * 10 + i] = s.T2(k, i); });
    for (int i = 1; i <= 9; ++i)
      for (int k = 1; k <= 7; ++k) {
        s.TEMPERATURE(k, i) = s.CONSTITUENT_CONC_UNCLIPPED(k, i, list[0]);
        s.TEMPERATURE_SOURCE_SINK(k, i) = s.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, list[0]);
      }
    kv::transport::temperature_pass(g.run());
    each_active([&](int k, int i) { ASSERT_TRUE(std::isfinite(s.T2(k, i))) << k << ", " << i; });
    std::vector<double> flux_a(8 * 10);
    for (int i = 1; i <= 9; ++i)
      for (int k = 1; k <= 7; ++k) flux_a[k * 10 + i] = s.HORIZONTAL_TRANSPORT_FLUX(k, i);

    kv::transport::constituent_passes(g.run());
    each_active([&](int k, int i) {
      ASSERT_EQ(s.CONSTITUENT_CONC_NEW(k, i, list[0]), s.T2(k, i)) << k << ", " << i;
      ASSERT_EQ(s.CONSTITUENT_CONC_NEW(k, i, list[1]), new_b[k * 10 + i]) << k << ", " << i;
      ASSERT_EQ(s.CONSTITUENT_CONC_NEW(k, i, list[2]), s.T2(k, i)) << k << ", " << i;
    });
    for (int i = 1; i <= 9; ++i)
      for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(s.HORIZONTAL_TRANSPORT_FLUX(k, i), flux_a[k * 10 + i]);
        for (int jc : {1, 3, 4, 7}) EXPECT_EQ(s.CONSTITUENT_CONC_NEW(k, i, jc), 0.0);
      }

    for (int i = 1; i <= 9; ++i)
      for (int k = 1; k <= 7; ++k)
        for (int jc : list) s.CONSTITUENT_SS(k, i, jc) = 2e-4;  // g/m^3/s; 0.02 g/m^3 in a step of 100 s
    kv::transport::constituent_passes(g.run());
    each_active([&](int k, int i) {
      ASSERT_NEAR(s.CONSTITUENT_CONC_NEW(k, i, list[0]), s.T2(k, i) + 0.02, 1e-12);
      ASSERT_NEAR(s.CONSTITUENT_CONC_NEW(k, i, list[1]), new_b[k * 10 + i] + 0.02, 1e-12);
    });

    s.CONSTITUENTS_ON = false;
    for (int i = 1; i <= 9; ++i)
      for (int k = 1; k <= 7; ++k)
        for (int jc : list) s.CONSTITUENT_SS(k, i, jc) = nan;
    kv::transport::constituent_passes(g.run());
    each_active([&](int k, int i) { ASSERT_EQ(s.CONSTITUENT_CONC_NEW(k, i, list[2]), s.T2(k, i)); });
  }
}

}  // namespace
