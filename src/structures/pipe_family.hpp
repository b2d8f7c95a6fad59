// The pipe family's private parts: its work storage held with the run, the
// circular-section geometry, the critical depth, the root finder, the LU
// solver and one sub-step of one pipe. Only the pipe files and their tests use
// this header; the rest of the system calls pipe_flow (structures.hpp).
// Lengths m, areas m^2, velocities m/s, flows m^3/s, times s.
#pragma once

#include <algorithm>
#include <cmath>

#include "run/run.hpp"

namespace kv::structures {

// The work storage of the pipe scheme, sized once by allocate_pipe_solver:
// per node (first extent PIPE_MATRIX_SIZE, nodes 1..PIPE_NODE_COUNT used) the
// depths and velocities of the sub-step, the velocities at the start of the
// previous sub-step, the extrapolated velocities, the hydraulic radius at the
// velocity nodes, the flow area and top width at the depth nodes and the
// right-hand side, which receives the solution; the system matrix, by columns
// with leading dimension PIPE_MATRIX_SIZE; the pivot rows. Beside them the
// pipe being computed (copied from its card by the driver) and whether
// "culvert.wrn" is still to be opened.
struct PipeFamily : FamilyData {
  Array<real, 1> depth, velocity, previous_velocity, extrapolated_velocity;
  Array<real, 1> hydraulic_radius, flow_area, top_width, rhs;
  Array<real, 2> matrix;
  Array<integer, 1> pivot;

  real current_diameter = 0.0;
  real current_length = 0.0;
  real current_manning_n = 0.0;
  real current_minor_loss = 0.0;
  real current_up_invert = 0.0;
  real current_dn_invert = 0.0;

  bool culvert_warning_open_pending = false;
};

// The family's storage; a std::logic_error before allocate_pipe_solver.
PipeFamily& pipe_family(Run& run);

// ---- Section of a circular pipe of diameter d filled to depth y (0 <= y).
// Full (y >= d), the section keeps its area and perimeter and gets a narrow
// slot at the crown, so that a full pipe still has a free surface.
real pipe_flow_area(real y, real d);
real pipe_top_width(real y, real d);
real pipe_wetted_perimeter(real y, real d);

// Q^2 B(y) / (A(y)^3 g) - 1: zero at the critical depth of flow q.
real critical_flow_residual(real y, real q, real d);
// The critical depth of flow magnitude q in a pipe of diameter d, searched
// between 1e-7 d and d; never more than d (a flow too large to be critical
// below the crown is at critical depth when the pipe is just full).
real pipe_critical_depth(real q, real d);

// A root of f(x) from the bracket [x1, x2]: the lower end is first shrunk by
// tenths while f(x1) <= 0 (at most 40 times), then the bracket is widened by a
// tenth of its length on the side of the smaller |f| until f changes sign (at
// most 50 times; a lower end that would reach 0 or below is shrunk by a tenth
// instead, so the bracket stays positive); then Brent's method (inverse
// quadratic interpolation and bisection, at most 100 iterations) to within
// 6e-8 |x| + tol / 2. Returns the estimate also when no bracket was found or
// the iterations ran out. x1 and x2 are changed.
template <class F>
real bracket_and_brent_root(F&& f, real& x1, real& x2, real tol);

// LU factors of the leading n x n block of `a` (stored by columns, its first
// extent the leading dimension) by Crout's method with implicit partial
// pivoting; the pivot row of each column goes to `pivot`, the sign of the row
// permutation to `parity`. A zero pivot becomes 1e-20.
void lu_decompose(const ArrayRef<real, 2>& a, integer n, const ArrayRef<integer, 1>& pivot, real& parity);
// Solves the factored system for the right-hand side b, which receives the
// solution.
void lu_substitute(const ArrayRef<real, 2>& a, integer n, const ArrayRef<integer, 1>& pivot,
                   const ArrayRef<real, 1>& b);

// One sub-step of dt s of pipe jp between the levels h1 (upstream) and h2
// (downstream), from its node state; advances the node state, writes the
// sub-step's flow to `flow` and PIPE_PREVIOUS_FLOW. A depth of 0 or less is
// smoothed to the straight profile and reported in "culvert.wrn" with `day`.
void pipe_substep(Run& run, real h1, real h2, real& flow, integer jp, real dt, real day);

// ---- The root finder ------------------------------------------------------

template <class F>
real bracket_and_brent_root(F&& f, real& x1, real& x2, real tol) {
  constexpr int kShrinks = 40;
  constexpr int kWidenings = 50;
  constexpr int kIterations = 100;
  constexpr real kFactor = 0.1;
  constexpr real kRelativeTolerance = 6.0e-8;  // twice the precision the method assumes

  real f1 = f(x1);
  real f2 = f(x2);
  for (int n = 0; n < kShrinks && f1 <= 0.0; ++n) {
    x1 = kFactor * x1;
    f1 = f(x1);
  }
  for (int n = 0; n < kWidenings && !(f1 * f2 < 0.0); ++n) {
    if (std::fabs(f2) <= std::fabs(f1)) {
      x2 = x2 + kFactor * (x2 - x1);
      f2 = f(x2);
    } else {
      const real lower = x1 + kFactor * (x1 - x2);
      x1 = lower > 0.0 ? lower : kFactor * x1;
      f1 = f(x1);
    }
  }

  real a = x1;
  real b = x2;
  real c = x2;
  real fa = f(a);
  real fb = f(b);
  real fc = fb;
  real d = 0.0;
  real e = 0.0;
  for (int n = 0; n < kIterations; ++n) {
    if ((fb > 0.0 && fc > 0.0) || (fb < 0.0 && fc < 0.0)) {
      c = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const real tol1 = kRelativeTolerance * std::fabs(b) + 0.5 * tol;
    const real xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0) return b;
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      // Inverse quadratic interpolation (secant when only two points differ).
      const real s = fb / fa;
      real p;
      real q;
      if (a == c) {
        p = 2.0 * xm * s;
        q = 1.0 - s;
      } else {
        const real qa = fa / fc;
        const real r = fb / fc;
        p = s * (2.0 * xm * qa * (qa - r) - (b - a) * (r - 1.0));
        q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) q = -q;
      p = std::fabs(p);
      if (2.0 * p < std::min(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
    fb = f(b);
  }
  return b;
}

}  // namespace kv::structures
