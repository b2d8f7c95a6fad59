// Source and sink terms of a generic constituent (zero- and first-order
// decay with its temperature factor, settling) and of a suspended-solids
// group (settling) on prepared columns: a table of decay cases, the single
// cell that settles as C_n = C_0 (1 - w dt / h)^n when stepped on, and the
// settling of a column that loses only what leaves its bottom cell.
#include <gtest/gtest.h>

#include <cmath>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_grid.hpp"

namespace {

struct GenericCase {
  const char* name;
  double k0, k1, theta, t, w;
  double c[3];     // layers 2, 3, 4 of segment 2
  double want[3];  // the source and sink, g/m^3/s
  friend void PrintTo(const GenericCase& g, std::ostream* os) { *os << g.name; }
};

// The column: surface cell 1.5 m thick under a 20 m top width (area 30 m^2,
// so width / area = 1 / 1.5), layers of 2 m below.
const GenericCase kGeneric[] = {
    {"nothing", 0.0, 0.0, 0.0, 20.0, 0.0, {2.0, 4.0, 6.0}, {0.0, 0.0, 0.0}},
    // -k1 C.
    {"first_order_no_theta", 0.0, 1e-5, 0.0, 25.0, 0.0, {2.0, 4.0, 6.0}, {-2e-5, -4e-5, -6e-5}},
    // theta = 1 gives the same as theta = 0.
    {"first_order_theta_one", 0.0, 1e-5, 1.0, 25.0, 0.0, {2.0, 4.0, 6.0}, {-2e-5, -4e-5, -6e-5}},
    // 1.05^(25 - 20) = 1.2762815625.
    {"theta_1_05_at_25", 0.0, 1e-5, 1.05, 25.0, 0.0, {2.0, 4.0, 6.0}, {-2.552563125e-5, -5.10512625e-5, -7.6576894e-5}},
    // 1.047^(10 - 20) = 0.6317324463.
    {"theta_1_047_at_10", 0.0, 1e-5, 1.047, 10.0, 0.0, {1.0, 1.0, 1.0}, {-6.3173245e-6, -6.3173245e-6, -6.3173245e-6}},
    // -k0 in every active cell, at zero concentration too.
    {"zero_order", 3e-6, 0.0, 1.05, 25.0, 0.0, {0.0, 5.0, 0.0}, {-3e-6, -3e-6, -3e-6}},
    // Surface loss 1.5e-5 x 6 / 1.5; gains 1.5e-5 x (6 - 3) / 2 and 1.5e-5 x (3 - 3) / 2.
    {"settling", 0.0, 0.0, 0.0, 20.0, 1.5e-5, {6.0, 3.0, 3.0}, {-6e-5, 2.25e-5, 0.0}},
    // All at once: -(2e-6 + 1e-5 x 6 + 6e-5); 2.25e-5 - (2e-6 + 3e-5); -(2e-6 + 3e-5).
    {"all", 2e-6, 1e-5, 1.0, 12.0, 1.5e-5, {6.0, 3.0, 3.0}, {-1.22e-4, -9.5e-6, -3.2e-5}},
};

class GenericConstituentKinetics : public ::testing::TestWithParam<GenericCase> {};

TEST_P(GenericConstituentKinetics, DecayAndSettlingPerCell) {
  const GenericCase& g = GetParam();
  // The second generic constituent, so that its coefficients and its slice
  // are the ones read and written.
  auto run = kvtest::kinetics_grid({.layers = 6, .generic = 2});
  kv::ModelState& s = run->state;
  s.GENERIC_ZERO_ORDER_DECAY(2) = g.k0;
  s.GENERIC_FIRST_ORDER_DECAY(2) = g.k1;
  s.GENERIC_TEMPERATURE_COEFF(2) = g.theta;
  s.GENERIC_SETTLING_VELOCITY(2) = g.w;
  s.GENERIC_FIRST_ORDER_DECAY(1) = 1.0;  // never read
  s.T2.fill(g.t);
  s.GENERIC.plane(1).fill(100.0);
  s.CONSTITUENT_SS.fill(-7.0);
  for (int n = 0; n < 3; ++n) s.GENERIC(2 + n, 2, 2) = g.c[n];

  kv::kinetics::generic_constituent_kinetics(*run, 2);

  for (int n = 0; n < 3; ++n)
    EXPECT_NEAR(s.GENERIC_SS(2 + n, 2, 2), g.want[n], 1e-8 * std::abs(g.want[n]) + 1e-20) << 2 + n;
  // Segment 3 holds none of it: only the zero-order term.
  EXPECT_EQ(s.GENERIC_SS(3, 3, 2), -g.k0);
  // Outside the active cells and in the other constituent, nothing.
  EXPECT_EQ(s.GENERIC_SS(1, 2, 2), -7.0);
  EXPECT_EQ(s.GENERIC_SS(5, 2, 2), -7.0);
  EXPECT_EQ(s.GENERIC_SS(3, 5, 2), -7.0);
  EXPECT_EQ(s.GENERIC_SS(3, 2, 1), -7.0);
  EXPECT_EQ(s.SEGMENT_INDEX, 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, GenericConstituentKinetics, ::testing::ValuesIn(kGeneric),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A single-layer column 1.5 m deep whose surface cell is 20 m wide (area
// 30 m^2): the term is -w C / h, so the explicit step C + dt x term of a
// closed cell gives C_n = C_0 (1 - w dt / h)^n, here (1 - 1e-4 x 600 / 1.5)^n
// = 0.96^n.
TEST(SuspendedSolidsKinetics, SingleLayerColumnSettlesGeometrically) {
  auto run = kvtest::kinetics_grid({.layers = 5, .suspended_solids = 1});
  kv::ModelState& s = run->state;
  s.BRANCH_LAST_SEGMENT = 2;
  s.BOTTOM_LAYER(2) = 2;
  s.SUSPENDED_SOLIDS_SETTLING_VELOCITY(1) = 1e-4;
  s.DLT = 600.0;
  const double c0 = 80.0;
  s.SUSPENDED_SOLIDS(2, 2, 1) = c0;
  for (int n = 1; n <= 50; ++n) {
    kv::kinetics::suspended_solids_kinetics(*run, 1);
    s.SUSPENDED_SOLIDS(2, 2, 1) += s.DLT * s.SUSPENDED_SOLIDS_SS(2, 2, 1);
    ASSERT_NEAR(s.SUSPENDED_SOLIDS(2, 2, 1), c0 * std::pow(0.96, n), 1e-12 * c0) << n;
  }
}

// A column of equal widths: what one cell loses through its bottom the cell
// below gains, so the column as a whole loses only the bottom cell's settling
// flux, w C(bottom) x width x length.
TEST(SuspendedSolidsKinetics, ColumnLosesOnlyThroughItsBottomCell) {
  auto run = kvtest::kinetics_grid({.layers = 7, .suspended_solids = 2});
  kv::ModelState& s = run->state;
  s.BOTTOM_LAYER(3) = 6;
  s.SUSPENDED_SOLIDS_SETTLING_VELOCITY(2) = 2e-5;
  const double c[] = {9.0, 7.5, 4.0, 6.0, 1.25};
  for (int n = 0; n < 5; ++n) s.SUSPENDED_SOLIDS(2 + n, 3, 2) = c[n];

  kv::kinetics::suspended_solids_kinetics(*run, 2);

  double mass_rate = s.SUSPENDED_SOLIDS_SS(2, 3, 2) * s.SEGMENT_WORK_H(3);
  for (int k = 3; k <= 6; ++k) mass_rate += s.SUSPENDED_SOLIDS_SS(k, 3, 2) * s.CELL_VOLUME(k, 3);
  EXPECT_NEAR(mass_rate, -2e-5 * 1.25 * 20.0 * 100.0, 1e-15);  // g/s
  EXPECT_NEAR(s.SUSPENDED_SOLIDS_SS(2, 3, 2), -2e-5 * 9.0 / 1.5, 1e-18);
  EXPECT_NEAR(s.SUSPENDED_SOLIDS_SS(4, 3, 2), 2e-5 * (7.5 - 4.0) / 2.0, 1e-18);
}

}  // namespace
