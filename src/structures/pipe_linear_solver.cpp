// The linear solver of the pipe sub-step: LU decomposition by Crout's method
// with implicit partial pivoting (each row scaled by its largest entry when
// the pivot is chosen), then forward and back substitution. The matrix is
// stored by columns; its first extent is the leading dimension, of which the
// leading n x n block is used.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "structures/pipe_family.hpp"

namespace kv::structures {

namespace {
// A pivot of exactly zero is replaced by this, so the solve goes on.
constexpr real kZeroPivot = 1.0e-20;
// The largest order solved; the row scales are kept on the stack.
constexpr integer kMaxOrder = 64;
}  // namespace

void lu_decompose(const ArrayRef<real, 2>& a, integer n, const ArrayRef<integer, 1>& pivot, real& parity) {
  if (n > kMaxOrder) throw std::logic_error("lu_decompose: the order exceeds the largest order solved");
  // The reciprocal of the largest magnitude of each row.
  real scale[kMaxOrder + 1];
  parity = 1.0;
  for (integer i = 1; i <= n; ++i) {
    real largest = 0.0;
    for (integer j = 1; j <= n; ++j) largest = std::max(largest, std::fabs(a(i, j)));
    scale[i] = 1.0 / largest;
  }
  for (integer j = 1; j <= n; ++j) {
    for (integer i = 1; i < j; ++i) {
      real sum = a(i, j);
      for (integer k = 1; k < i; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
    }
    real largest = 0.0;
    integer row = j;
    for (integer i = j; i <= n; ++i) {
      real sum = a(i, j);
      for (integer k = 1; k < j; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
      // The last row of the largest scaled magnitude.
      const real merit = scale[i] * std::fabs(sum);
      if (merit >= largest) {
        row = i;
        largest = merit;
      }
    }
    if (row != j) {
      for (integer k = 1; k <= n; ++k) std::swap(a(row, k), a(j, k));
      parity = -parity;
      scale[row] = scale[j];
    }
    pivot(j) = row;
    if (a(j, j) == 0.0) a(j, j) = kZeroPivot;
    if (j != n) {
      const real inverse = 1.0 / a(j, j);
      for (integer i = j + 1; i <= n; ++i) a(i, j) *= inverse;
    }
  }
}

void lu_substitute(const ArrayRef<real, 2>& a, integer n, const ArrayRef<integer, 1>& pivot,
                   const ArrayRef<real, 1>& b) {
  integer first = 0;  // the first nonzero entry met
  for (integer i = 1; i <= n; ++i) {
    const integer p = pivot(i);
    real sum = b(p);
    b(p) = b(i);
    if (first != 0) {
      for (integer j = first; j < i; ++j) sum -= a(i, j) * b(j);
    } else if (sum != 0.0) {
      first = i;
    }
    b(i) = sum;
  }
  for (integer i = n; i >= 1; --i) {
    real sum = b(i);
    for (integer j = i + 1; j <= n; ++j) sum -= a(i, j) * b(j);
    b(i) = sum / a(i, i);
  }
}

}  // namespace kv::structures
