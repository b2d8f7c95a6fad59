// One sub-step of the unsteady flow in one pipe: continuity for the depth and
// momentum (gravity along the pipe, pressure, advection upwind, Manning
// friction and minor losses) on a staggered grid of seven nodes from the
// upstream end (node 1) to the downstream end (node 7), velocities at the odd
// nodes and depths normal to the pipe axis at the even ones. The scheme is
// implicit, weighted 0.55 on the new level and 0.45 on the old, with the
// velocities of the new level's coefficients extrapolated from the last two
// sub-steps; one linear system per sub-step. A full pipe keeps a free surface
// in the slot at its crown. Depths of 0 or less are replaced by the straight
// profile between the two ends and reported in "culvert.wrn".
//
// Reads the current pipe (pipe_family.hpp), the two end levels (m), dt (s)
// and the pipe's node state; writes the node state (PIPE_NODE_VALUE_3 depths,
// PIPE_NODE_VALUE_4 velocities, PIPE_NODE_VALUE_8 velocities before the
// sub-step), PIPE_VALUE_A (s), PIPE_MAX_VELOCITY (m/s), PIPE_PREVIOUS_FLOW
// and the flow argument (m^3/s), and clears PIPE_NO_FLOW.
#include <algorithm>
#include <cmath>

#include "io/files.hpp"
#include "io/record.hpp"
#include "state/constants.hpp"
#include "structures/pipe_family.hpp"

namespace kv::structures {

namespace {

// Weight of the new time level, and of the old one.
constexpr real kNew = 0.55;
constexpr real kOld = 1.0 - kNew;
// Manning friction: 1 / R^(4/3).
constexpr real kFrictionExponent = 4.0 / 3.0;

// Opens "culvert.wrn" when a first sub-step has asked for it (a file already
// open stays open after its last line), then writes the line of pipe jp.
void warn_non_positive_depth(Run& run, PipeFamily& f, integer jp, real day) {
  constexpr int unit = io::PIPE_WARNING_FILE_UNIT;
  if (f.culvert_warning_open_pending || !run.units.is_open(unit)) {
    if (!run.units.is_open(unit)) run.units.open_output(unit, "culvert.wrn");
    f.culvert_warning_open_pending = false;
  }
  io::write_record(run.units.get(unit), io::layout("(A,I3,A,F10.3,A)"),
                   {"water levels for culvert ", jp, " on Julian Day ", day,
                    " are <= 0 - predictions have been smoothed"});
}

}  // namespace

void pipe_substep(Run& run, real h1, real h2, real& flow, integer jp, real dt, real day) {
  ModelState& s = run.state;
  PipeFamily& f = pipe_family(run);
  const integer n = s.PIPE_NODE_COUNT;
  const real d = f.current_diameter;
  const real length = f.current_length;
  const real eu = f.current_up_invert;
  const real ed = f.current_dn_invert;
  const real spacing = length / (n - 1);  // between neighbouring nodes
  const real dx = 2.0 * spacing;          // between nodes of the same kind
  const real slope = (eu - ed) / length;
  const real angle = std::asin(slope);
  const real cos_angle = std::cos(angle);
  const real sin_angle = std::sin(angle);
  const real c = dt / dx;

  auto& y = f.depth;
  auto& v = f.velocity;
  auto& vp = f.previous_velocity;
  auto& vx = f.extrapolated_velocity;
  auto& radius = f.hydraulic_radius;
  auto& area = f.flow_area;
  auto& width = f.top_width;
  auto& a = f.matrix;
  auto& rhs = f.rhs;

  // Boundary depths half a node spacing outside the two ends; where the
  // level lies below the extended invert, the depth over the invert itself.
  real y_up = cos_angle * (h1 - (eu + slope * spacing));
  if (y_up <= 0.0) y_up = h1 - eu;
  real y_dn = cos_angle * (h2 - (ed - slope * spacing));
  if (y_dn <= 0.0) y_dn = h2 - ed;
  const auto straight = [&](integer k) { return y_up - k * spacing * cos_angle * (y_up - y_dn) / (length + dx); };

  // Starting state: the last sub-step's, the straight profile after a step
  // without flow, and zero velocities as well at the pipe's first sub-step.
  if (s.PIPE_FIRST_CALL(jp)) {
    s.PIPE_FIRST_CALL(jp) = false;
    for (integer k = 2; k < n; k += 2) y(k) = straight(k);
    s.PIPE_VALUE_A(jp) = dt;
    for (integer k = 1; k <= n; k += 2) v(k) = vp(k) = 0.0;
    f.culvert_warning_open_pending = true;
  } else {
    if (s.PIPE_NO_FLOW(jp)) {
      for (integer k = 2; k < n; k += 2) y(k) = straight(k);
      s.PIPE_VALUE_A(jp) = dt;
    } else {
      for (integer k = 2; k < n; k += 2) y(k) = s.PIPE_NODE_VALUE_3(k, jp);
    }
    for (integer k = 1; k <= n; k += 2) {
      v(k) = s.PIPE_NODE_VALUE_4(k, jp);
      vp(k) = s.PIPE_NODE_VALUE_8(k, jp);
    }
  }

  // The depths either side of velocity node k, and two depth nodes apart
  // either side of depth node k; the boundary depths beyond the ends.
  const auto left_of = [&](integer k) { return k == 1 ? y_up : y(k - 1); };
  const auto right_of = [&](integer k) { return k == n ? y_dn : y(k + 1); };
  const auto two_left = [&](integer k) { return k == 2 ? y_up : y(k - 2); };
  const auto two_right = [&](integer k) { return k == n - 1 ? y_dn : y(k + 2); };

  // Section values of the current depths.
  for (integer k = 1; k <= n; k += 2) {
    const real yl = left_of(k);
    const real yr = right_of(k);
    radius(k) = (pipe_flow_area(yl, d) / pipe_wetted_perimeter(yl, d) +
                 pipe_flow_area(yr, d) / pipe_wetted_perimeter(yr, d)) /
                2.0;
  }
  for (integer k = 2; k < n; k += 2) {
    area(k) = pipe_flow_area(y(k), d);
    width(k) = pipe_top_width(y(k), d);
  }

  // Velocities of the new level's coefficients, extrapolated from the last
  // two sub-steps; the direction of the upwind advection.
  real velocity_sum = 0.0;
  for (integer k = 1; k <= n; k += 2) {
    vx(k) = v(k) + (v(k) - vp(k)) * dt / s.PIPE_VALUE_A(jp);
    velocity_sum += v(k);
  }
  const bool forward = velocity_sum > 0.0 || (velocity_sum == 0.0 && h2 < h1);

  for (integer j = 1; j <= n; ++j)
    for (integer i = 1; i <= n; ++i) a(i, j) = 0.0;

  // Continuity rows at the depth nodes: the new velocities at odd columns,
  // the new depths at even ones.
  for (integer k = 2; k < n; k += 2) {
    const real vm_x = (vx(k - 1) + vx(k + 1)) / 2.0;
    const real vm = (v(k - 1) + v(k + 1)) / 2.0;
    const real e = area(k) / width(k);  // hydraulic depth
    if (k != 2) a(k, k - 2) = -c * vm_x * kNew * 0.5;
    a(k, k - 1) = -c * e * kNew;
    a(k, k) = 1.0;
    a(k, k + 1) = c * e * kNew;
    if (k != n - 1) a(k, k + 2) = c * vm_x * kNew * 0.5;
    rhs(k) = y(k) - kOld * c * e * (v(k + 1) - v(k - 1)) - kOld * 0.5 * c * vm * (two_right(k) - two_left(k));
    if (k == 2) rhs(k) += kNew * 0.5 * c * vm_x * y_up;
    if (k == n - 1) rhs(k) -= kNew * 0.5 * c * vm_x * y_dn;
  }

  // Momentum rows at the velocity nodes.
  const real g = GRAVITY;
  const real pressure = g * c;
  const real friction = f.current_manning_n * f.current_manning_n * g * dt;
  const real minor = dt * f.current_minor_loss / length;
  for (integer k = 1; k <= n; k += 2) {
    const real inverse_radius = 1.0 / std::pow(radius(k), kFrictionExponent);
    const real vk = v(k);
    const real vxk = vx(k);
    const real losses = std::fabs(vxk) * friction * inverse_radius * kNew + std::fabs(vxk) * minor * kNew * 0.5;
    const integer upwind = forward ? k - 2 : k + 2;
    const real v_upwind = upwind < 1 || upwind > n ? 0.0 : v(upwind);
    real advection;
    if (forward) {
      if (k != 1) a(k, k - 2) = -c * vxk * kNew;
      a(k, k) = 1.0 + c * vxk * kNew + losses;
      advection = c * vk * (vk - v_upwind);
    } else {
      a(k, k) = 1.0 - c * vxk * kNew + losses;
      if (k != n) a(k, k + 2) = c * vxk * kNew;
      advection = c * vk * (v_upwind - vk);
    }
    if (k != 1) a(k, k - 1) = -cos_angle * pressure * kNew;
    if (k != n) a(k, k + 1) = cos_angle * pressure * kNew;
    rhs(k) = vk - kOld * (cos_angle * pressure * (right_of(k) - left_of(k)) + advection) -
             kOld * friction * inverse_radius * std::fabs(vk) * vk + g * dt * sin_angle -
             kOld * 0.5 * minor * vk * std::fabs(vk);
    if (k == 1) rhs(k) += kNew * cos_angle * pressure * y_up;
    if (k == n) rhs(k) -= kNew * cos_angle * pressure * y_dn;
  }

  real parity = 1.0;
  lu_decompose(a, n, f.pivot, parity);
  lu_substitute(a, n, f.pivot, rhs);

  bool non_positive = false;
  for (integer k = 2; k < n; k += 2) {
    y(k) = rhs(k);
    non_positive = non_positive || y(k) <= 0.0;
  }
  if (non_positive) {
    for (integer k = 2; k < n; k += 2) y(k) = straight(k);
    warn_non_positive_depth(run, f, jp, day);
  }
  for (integer k = 1; k <= n; k += 2) {
    s.PIPE_NODE_VALUE_8(k, jp) = v(k);
    v(k) = rhs(k);
  }

  // The sub-step's flow: the mean over the velocity nodes of velocity times
  // the mean flow area either side, from the new depths.
  real flow_sum = 0.0;
  real largest = 0.0;
  for (integer k = 1; k <= n; k += 2) {
    flow_sum += v(k) * (pipe_flow_area(left_of(k), d) + pipe_flow_area(right_of(k), d)) / 2.0;
    largest = std::max(largest, std::fabs(v(k)));
  }
  flow = flow_sum / ((n + 1) / 2);

  for (integer k = 2; k < n; k += 2) s.PIPE_NODE_VALUE_3(k, jp) = y(k);
  for (integer k = 1; k <= n; k += 2) s.PIPE_NODE_VALUE_4(k, jp) = v(k);
  s.PIPE_MAX_VELOCITY(jp) = largest;
  s.PIPE_VALUE_A(jp) = dt;
  s.PIPE_NO_FLOW(jp) = false;
  s.PIPE_PREVIOUS_FLOW(jp) = flow;
}

}  // namespace kv::structures
