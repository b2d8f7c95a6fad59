// Pipes and culverts over one model step. For every pipe the driver takes the
// water levels at its two ends, decides whether it can flow at all, imposes
// the critical depth at the outlet when the lower end runs free, and advances
// the pipe's unsteady flow model (pipe_substep.cpp) in sub-steps: ten of a
// tenth of the step in the run's first step, later sub-steps limited by the
// Courant number 0.8 of the last sub-step's largest velocity. The pipe's flow
// is the volume passed over the step divided by the step.
//
// Reads the pipe cards (inverts, diameter, length m; Manning's n; minor-loss
// sum), the located ends, the water surfaces of the end segments (m) and DLT
// (s). Writes PIPE_FLOW_RATE (m^3/s, positive from the upstream to the
// downstream segment), PIPE_PREVIOUS_FLOW, PIPE_NO_FLOW and, through the
// sub-steps, the pipe's node state.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "run/stages.hpp"
#include "structures/device_levels.hpp"
#include "structures/pipe_family.hpp"
#include "structures/structures.hpp"

namespace kv {

namespace {

using structures::PipeFamily;

// Tailwater of a pipe that leaves the model, m.
constexpr real kOutfallTailwater = -1.0;
// A pipe flows only when a level stands more than this above its higher
// invert, m, and the depth at its higher end is at least kLeastDepth, m.
constexpr real kLeastRise = 0.001;
constexpr real kLeastDepth = 0.02;
// The smallest previous flow the critical depth is sought for, m^3/s.
constexpr real kLeastPreviousFlow = 0.001;
// The sub-step of the run's first step, as a fraction of the step.
constexpr real kFirstStepFraction = 0.1;

void copy_current_pipe(const ModelState& s, integer jp, PipeFamily& f) {
  f.current_diameter = s.PIPE_DIAMETER(jp);
  f.current_length = s.PIPE_LENGTH(jp);
  f.current_manning_n = s.PIPE_MANNING_N(jp);
  f.current_minor_loss = s.PIPE_MINOR_LOSS(jp);
  f.current_up_invert = s.PIPE_UP_INVERT(jp);
  f.current_dn_invert = s.PIPE_DN_INVERT(jp);
}

// The levels at the pipe's ends: upstream at the centre of its segment (at
// the segment's downstream face for a pipe set "    DOWN"), downstream at the
// centre of the receiving segment (at its upstream face when it heads its
// branch). The surfaces use the cosine of each segment's own branch.
void end_levels(const ModelState& s, integer jp, real& h1, real& h2) {
  using structures::half_segment_drop;
  using structures::water_surface;
  const integer iu = s.PIPE_UP_SEGMENT(jp);
  const integer bu = s.PIPE_UP_BRANCH(jp);
  h1 = water_surface(s, iu, s.KT(s.PIPE_UP_WATERBODY(jp)), s.BRANCH_COS_ANGLE(bu));
  if (!s.PIPE_LATERAL(jp)) h1 -= half_segment_drop(s, iu, bu);
  const integer id = s.PIPE_DN_SEGMENT(jp);
  if (id == 0) {
    h2 = kOutfallTailwater;
    return;
  }
  const integer bd = s.PIPE_DN_BRANCH(jp);
  h2 = water_surface(s, id, s.KT(s.PIPE_DN_WATERBODY(jp)), s.BRANCH_COS_ANGLE(bd));
  if (s.BR_UPSTREAM_SEGMENT(bd) == id) h2 += half_segment_drop(s, id, bd);
}

// No flow: no diameter, both levels at most kLeastRise above the higher
// invert, or too little depth at the higher end.
bool dry(const PipeFamily& f, real h1, real h2) {
  if (f.current_diameter == 0.0) return true;
  const real top = std::max(f.current_up_invert, f.current_dn_invert);
  if (!(h1 - top > kLeastRise) && !(h2 - top > kLeastRise)) return true;
  const real high_end_depth = h1 > h2 ? h1 - f.current_up_invert : h2 - f.current_dn_invert;
  return high_end_depth < kLeastDepth;
}

// The outlet of a pipe that is not full at both ends is its lower end; when
// the depth there is at most the critical depth, the outlet runs at critical
// depth and its level follows the flow from sub-step to sub-step.
struct OutletControl {
  real* level = nullptr;  // the boundary level held at invert + critical depth; none when null
  real invert = 0.0;

  void follow(real flow, real diameter) const {
    if (level != nullptr) *level = invert + structures::pipe_critical_depth(std::fabs(flow), diameter);
  }
};

OutletControl outlet_control(const PipeFamily& f, real previous_flow, real& up_level, real& dn_level) {
  const real d = f.current_diameter;
  const bool full = up_level >= f.current_up_invert + d && dn_level >= f.current_dn_invert + d;
  if (full) return {};
  const bool upstream_outlet = up_level <= dn_level;
  OutletControl control;
  control.invert = upstream_outlet ? f.current_up_invert : f.current_dn_invert;
  real& level = upstream_outlet ? up_level : dn_level;
  const real critical = structures::pipe_critical_depth(std::fabs(previous_flow), d);
  if (level - control.invert <= critical) {
    level = control.invert + critical;
    control.level = &level;
  }
  return control;
}

}  // namespace

namespace structures {

PipeFamily& pipe_family(Run& run) {
  if (!run.pipes) throw std::logic_error("the pipe solver has not been allocated");
  return static_cast<PipeFamily&>(*run.pipes);
}

}  // namespace structures

void allocate_pipe_solver(Run& run) {
  auto f = std::make_unique<PipeFamily>();
  const Index m = run.state.PIPE_MATRIX_SIZE;
  for (Array<real, 1>* v : {&f->depth, &f->velocity, &f->previous_velocity, &f->extrapolated_velocity,
                            &f->hydraulic_radius, &f->flow_area, &f->top_width, &f->rhs})
    v->resize(m);
  f->matrix.resize(m, m);
  f->pivot.resize(m);
  run.pipes = std::move(f);
}

void pipe_flow(Run& run, integer iteration, real day) {
  ModelState& s = run.state;
  PipeFamily& f = structures::pipe_family(run);
  const real step = s.DLT;
  real dt = kFirstStepFraction * step;

  for (integer jp = 1; jp <= s.PIPE_COUNT; ++jp) {
    copy_current_pipe(s, jp, f);
    // Distance between two nodes of the same kind.
    const real dx = f.current_length / ((s.PIPE_NODE_COUNT - 1) * 0.5);
    real up_level = 0.0;
    real dn_level = 0.0;
    end_levels(s, jp, up_level, dn_level);
    real& flow = s.PIPE_FLOW_RATE(jp);

    if (dry(f, up_level, dn_level)) {
      flow = 0.0;
      s.PIPE_NO_FLOW(jp) = true;
    } else {
      if (std::fabs(s.PIPE_PREVIOUS_FLOW(jp)) < kLeastPreviousFlow) s.PIPE_PREVIOUS_FLOW(jp) = kLeastPreviousFlow;
      const OutletControl control = outlet_control(f, s.PIPE_PREVIOUS_FLOW(jp), up_level, dn_level);

      real elapsed = 0.0;
      real volume = 0.0;
      do {
        const real remaining = step - elapsed;
        if (iteration != 0) {
          dt = s.PIPE_COURANT * dx / s.PIPE_MAX_VELOCITY(jp);
          if (dt > remaining)
            dt = remaining;
          else if (2.0 * dt > remaining)
            dt = remaining / 2.0;
        }
        // A sub-step that is not a positive number (no usable largest
        // velocity) would never reach the end of the step.
        if (!(dt > 0.0)) dt = remaining;
        structures::pipe_substep(run, up_level, dn_level, flow, jp, dt, day);
        control.follow(flow, f.current_diameter);
        volume += dt * flow;
        elapsed += dt;
      } while (elapsed < step - s.PIPE_TIME_TOLERANCE);
      flow = volume / step;
    }

    s.PIPE_PREVIOUS_FLOW(jp) = flow;
    if (flow == 0.0) s.PIPE_NO_FLOW(jp) = true;
  }
}

}  // namespace kv
