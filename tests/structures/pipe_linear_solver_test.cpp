// The LU solver of the pipe scheme against a dense Gaussian elimination with
// partial pivoting written here, in compact storage and in the scheme's
// storage of leading dimension 19; a zero pivot does not stop it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>

#include "structures/pipe_family.hpp"

namespace {

using kv::Array;
using kv::Index;
using kv::integer;
using kv::structures::lu_decompose;
using kv::structures::lu_substitute;

constexpr int N = 7;
using Dense = std::array<std::array<double, N>, N>;

// A 7 x 7 system of the pipe scheme's banded shape with zeros on the
// diagonal of rows 2 and 5, so that rows must be interchanged.
Dense system_matrix() {
  Dense m{};
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j)
      if (std::abs(i - j) <= 2) m[i][j] = 1.0 + 0.37 * i - 0.61 * j + 0.05 * i * j;
  m[1][1] = 0.0;
  m[4][4] = 0.0;
  return m;
}

std::array<double, N> dense_solve(Dense a, std::array<double, N> b) {
  for (int c = 0; c < N; ++c) {
    int p = c;
    for (int r = c + 1; r < N; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    std::swap(a[p], a[c]);
    std::swap(b[p], b[c]);
    for (int r = c + 1; r < N; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < N; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  std::array<double, N> x{};
  for (int r = N - 1; r >= 0; --r) {
    double sum = b[r];
    for (int k = r + 1; k < N; ++k) sum -= a[r][k] * x[k];
    x[r] = sum / a[r][r];
  }
  return x;
}

std::array<double, N> lu_solve(const Dense& m, const std::array<double, N>& b, Index leading) {
  Array<double, 2> a;
  a.resize(leading, leading);
  Array<double, 1> rhs;
  rhs.resize(leading);
  Array<integer, 1> pivot;
  pivot.resize(leading);
  for (int i = 0; i < N; ++i) {
    rhs(i + 1) = b[i];
    for (int j = 0; j < N; ++j) a(i + 1, j + 1) = m[i][j];
  }
  double parity = 0.0;
  lu_decompose(a, N, pivot, parity);
  EXPECT_TRUE(parity == 1.0 || parity == -1.0);
  lu_substitute(a, N, pivot, rhs);
  std::array<double, N> x{};
  for (int i = 0; i < N; ++i) x[i] = rhs(i + 1);
  return x;
}

TEST(PipeLinearSolver, MatchesADenseSolveInEitherStorage) {
  const Dense m = system_matrix();
  const std::array<double, N> b{0.3, -1.2, 2.5, 0.0, 4.1, -0.7, 1.9};
  const auto want = dense_solve(m, b);
  const auto compact = lu_solve(m, b, N);
  const auto wide = lu_solve(m, b, 19);
  for (int i = 0; i < N; ++i) {
    EXPECT_NEAR(compact[i], want[i], 1e-12 * (1.0 + std::fabs(want[i]))) << i;
    EXPECT_EQ(wide[i], compact[i]) << i;
  }
}

// [1 1; 1 1] x = [2 2]: the second pivot is exactly 0 and becomes 1e-20, so
// x2 = 0 / 1e-20 = 0 and x1 = 2, with no division by zero.
TEST(PipeLinearSolver, AZeroPivotDoesNotStopTheSolve) {
  Array<double, 2> a;
  a.resize(2, 2);
  a.fill(1.0);
  Array<double, 1> b;
  b.resize(2);
  b.fill(2.0);
  Array<integer, 1> pivot;
  pivot.resize(2);
  double parity = 0.0;
  lu_decompose(a, 2, pivot, parity);
  EXPECT_EQ(a(2, 2), 1.0e-20);
  lu_substitute(a, 2, pivot, b);
  EXPECT_EQ(b(1), 2.0);
  EXPECT_EQ(b(2), 0.0);
}

}  // namespace
