// The time-step control: after the new water surface and velocities of a step
// it accepts the step, or rejects it when a surface layer has turned negative
// or the step was longer than the stable step of some cell. A rejected step
// gets its step-start state back and a shorter step, and the step body runs
// again from the re-entry point; a negative surface layer at the minimum step
// ends the run. An accepted step gets the depths of its layers.
#include <algorithm>
#include <cmath>

#include "run/stages.hpp"
#include "io/record.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv {

namespace {

// The internal-wave speed is sqrt(|density difference| g H x this factor):
// half the reduced gravity of a density difference in water of 1000 kg/m^3,
// m^3/kg.
constexpr real kInternalWaveFactor = 0.0005;
// A step repeated for a negative surface layer is this fraction of the last.
constexpr real kNegativeThicknessStepFraction = 0.1;

// The cells below a segment's surface cell are taken in blocks of this many:
// a block's stable steps are formed in one loop, which vectorises, and then
// compared with the smallest in the cells' order.
constexpr integer kCellBlock = 8;

// The stable step of every cell of the current branch; keeps the smallest in
// DLT_LIMIT with its cell, and counts the limiting cell when asked to. The
// vertical viscosity limits the step when `viscosity_limit`.
template <bool viscosity_limit>
void stable_step_pass(ModelState& s, integer jw, integer jb) {
  const integer kt = s.KT(jw);
  const real fraction = s.STEP_DLT_FRACTION;
  const bool diffusion_limits = s.TIMESTEP_SWITCH_A(jw);
  const bool internal_wave = s.TIMESTEP_SWITCH_B(jw);
  const real horizontal = std::max(s.HORIZONTAL_VISCOSITY(jw), s.HORIZONTAL_DIFFUSIVITY(jw));
  const auto& u = s.HORIZONTAL_VELOCITY;
  const auto& w = s.VERTICAL_VELOCITY;
  const auto& q = s.CELL_SOURCE_FLOW;
  const real dlt = s.DLT;
  const real mindlt = s.MINDLT;
  // The smallest stable step so far, in a register while the cells are swept.
  real limit = s.DLT_LIMIT;
  bool any_cell = false;

  for (integer i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
    const real length = s.SEGMENT_LENGTH(i);
    const integer kb = s.BOTTOM_LAYER(i);
    if (kb < kt) continue;
    any_cell = true;
    // Once per segment, at its surface cell.
    const real wave = internal_wave ? std::sqrt(std::fabs(s.DENSITY(kb, i) - s.DENSITY(kt, i)) * GRAVITY *
                                                s.LAYER_BOTTOM_DEPTH(kb, i) * kInternalWaveFactor)
                                    : 0.0;
    const real diffusion = diffusion_limits ? 2.0 * horizontal / (length * length) : 0.0;
    s.INTERNAL_WAVE_TERM = wave;
    s.DIFFUSION_STEP_TERM = diffusion;

    auto stable_step = [&](integer k, real flow_speed, real thickness) {
      const real vertical = viscosity_limit ? 2.0 * s.VERTICAL_VISCOSITY(k, i) / (thickness * thickness) : 0.0;
      return 1.0 / ((flow_speed + wave) / length + diffusion + vertical + DIVISION_GUARD);
    };
    auto compare = [&](integer k, real stable) {
      if (stable < limit) {
        limit = stable;
        s.KLOC = k;
        s.ILOC = i;
        if (stable * fraction < mindlt) {
          s.KMIN = k;
          s.IMIN = i;
        }
      }
    };
    const real surface_speed =
        0.5 *
        (std::fabs(q(kt, i)) + length * std::fabs(s.SURFACE_CELL_WORK_B(i) - s.SEGMENT_WORK_D(i)) / dlt +
         length * std::fabs(w(kt, i)) * s.CELL_BOTTOM_WIDTH(kt, i) + std::fabs(u(kt, i)) * s.SEGMENT_WORK_F(i) +
         std::fabs(u(kt, i - 1)) * s.SEGMENT_WORK_F(i - 1)) /
        s.SEGMENT_WORK_D(i);
    compare(kt, stable_step(kt, surface_speed, s.SURFACE_LAYER_THICKNESS(i)));
    for (integer first = kt + 1; first <= kb; first += kCellBlock) {
      const integer count = std::min(kCellBlock, kb - first + 1);
      real stable[kCellBlock];
      for (integer n = 0; n < count; ++n) {
        const integer k = first + n;
        stable[n] = stable_step(k,
                                0.5 *
                                    (std::fabs(q(k, i)) + std::fabs(u(k, i)) * s.CELL_FACE_AREA(k, i) +
                                     std::fabs(u(k, i - 1)) * s.CELL_FACE_AREA(k, i - 1) +
                                     length * (std::fabs(w(k, i)) * s.CELL_BOTTOM_WIDTH(k, i) +
                                               std::fabs(w(k - 1, i)) * s.CELL_BOTTOM_WIDTH(k - 1, i))) /
                                    s.CELL_AREA(k, i),
                                s.LAYER_HEIGHT(k, jw));
      }
      for (integer n = 0; n < count; ++n) compare(first + n, stable[n]);
    }
  }
  s.DLT_LIMIT = limit;

  // The limiting cell of the step so far is counted once per branch.
  if (s.TIMESTEP_SWITCH_C(jw) && any_cell) {
    real& count = s.LIMITING_CELL_COUNT(s.KLOC, s.ILOC);
    count += 1.0;
    const auto whole = static_cast<integer>(count);
    if (whole > s.LIMIT_COUNT_MAX) {
      s.KLIM = s.KLOC;
      s.ILIM = s.ILOC;
      s.LIMIT_COUNT_MAX = whole;
    }
  }
}

// Undoes the step with the shortened step already in DLT: the step-start
// state comes back and the step body runs again.
void reject_step(Run& run) {
  ModelState& s = run.state;
  if (!(s.DLT > s.DLT_MIN_ALLOWED)) {
    io::write_record(run.diagnostics.warnings(), io::layout("(A,F0.3,/A,F0.3,A)"),
                     {"Computational warning at Julian day = ", s.JDAY, " timestep = ", s.DLT, " sec"});
    s.DLT = s.DLT_MIN_ALLOWED;
  }

  copy_whole(s.SEGMENT_RESTART_REAL_C, s.Z);
  copy_whole(s.RESTART_CELL_FIELD_1, s.HORIZONTAL_VELOCITY);
  copy_whole(s.RESTART_CELL_FIELD_2, s.VERTICAL_VELOCITY);
  copy_whole(s.RESTART_CELL_FIELD_3, s.VERTICAL_VISCOSITY);
  copy_whole(s.SEGMENT_RESTART_INT_A, s.SEGMENT_SURFACE_LAYER);
  copy_whole(s.SEGMENT_RESTART_REAL_B, s.SEGMENT_WORK_C);
  copy_whole(s.SEGMENT_RESTART_REAL_A, s.SEGMENT_WORK_B);
  copy_whole(s.SEGMENT_WORK_E, s.SURFACE_FACE_THICKNESS);
  // The surface cells' face areas of the new level, which the joins read at
  // a partner's segment before the repeated step has formed them again.
  copy_whole(s.SEGMENT_WORK_G, s.SEGMENT_WORK_F);
  s.CELL_SOURCE_FLOW.fill(0.0);
  s.BOTTOM_FRICTION_TERM.fill(0.0);

  s.DLT_UNCUT = s.DLT;
  for (integer i = 1; i <= s.SEGMENT_COUNT; ++i) s.SEGMENT_WORK_H(i) = s.SURFACE_CELL_WORK_B(i) * s.SEGMENT_LENGTH(i);
  s.DLT_LIMIT = s.STEP_DLT_MAXIMUM / s.STEP_DLT_FRACTION;

  // The pipe solver starts the repeated step from the state the pipe stage
  // saved at the step start: node tables, values and per-pipe flags.
  if (s.PIPES_PRESENT) {
    copy_whole(s.PIPE_NODE_VALUE_1, s.PIPE_NODE_VALUE_3);
    copy_whole(s.PIPE_NODE_VALUE_2, s.PIPE_NODE_VALUE_4);
    copy_whole(s.PIPE_NODE_VALUE_5, s.PIPE_NODE_VALUE_8);
    copy_whole(s.PIPE_NODE_VALUE_6, s.PIPE_NODE_VALUE_7);
    copy_whole(s.PIPE_VALUE_B, s.PIPE_VALUE_A);
    copy_whole(s.PIPE_VALUE_C, s.PIPE_PREVIOUS_FLOW);
    copy_whole(s.PIPE_MAX_VELOCITY_SAVED, s.PIPE_MAX_VELOCITY);
    copy_whole(s.PIPE_NO_FLOW_SAVED, s.PIPE_NO_FLOW);
    copy_whole(s.PIPE_FIRST_CALL_SAVED, s.PIPE_FIRST_CALL);
  }

  s.NV += 1;
}

// A surface layer of negative thickness at segment i: the step is repeated
// with a tenth of its length, or the run ends when it is at the minimum.
void negative_thickness(Run& run, integer jw, integer i) {
  ModelState& s = run.state;
  s.SEGMENT_INDEX = i;
  io::write_record(run.diagnostics.warnings(), io::layout("(A,F0.3,A,I0,/4(A,F0.3))"),
                   {"Computational warning at Julian day = ", s.JDAY, " at segment ", i, "timestep = ", s.DLT,
                    " water surface deviation [Z] = ", s.Z(i), " m  layer thickness = ",
                    s.SURFACE_LAYER_THICKNESS(i), " m"});
  // Not greater: the same value, a smaller one, or a value that is not a number.
  if (!(s.DLT > s.DLT_MIN_ALLOWED)) unstable_surface_stop(run);

  io::write_record(run.diagnostics.warnings(), io::layout("(A,I0,/2(A,F0.3),A,I0)"),
                   {"Negative surface layer thickness in segment ", i, "  time step reduced 90% to ", 0.1 * s.DLT,
                    " s on day ", s.JDAY, " at iteration ", s.NIT});
  s.LIMITING_CELL_COUNT(s.KT(jw), i) += 1.0;
  s.DLT = kNegativeThicknessStepFraction * s.DLT;
  reject_step(run);
}

// The depths from the water surface to the middle and the bottom of every
// layer of the accepted step.
void layer_depths(ModelState& s) {
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const integer kt = s.KT(jw);
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      s.set_branch_position(jw, jb);
      const integer first = s.UP_HEAD(jb) ? s.CUS(jb) - 1 : s.CUS(jb);
      for (integer i = first; i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
        // The depth of the layer above is carried in a register down the column.
        real above = s.SURFACE_LAYER_THICKNESS(i);
        s.LAYER_BOTTOM_DEPTH(kt, i) = above;
        s.LAYER_MID_DEPTH(kt, i) = 0.5 * above;
        for (integer k = kt + 1; k <= s.LAYER_COUNT; ++k) {
          const real h = s.LAYER_HEIGHT(k, jw);
          s.LAYER_MID_DEPTH(k, i) = above + 0.5 * h;
          above = above + h;
          s.LAYER_BOTTOM_DEPTH(k, i) = above;
        }
      }
    }
  }
}

}  // namespace

bool timestep_control(Run& run) {
  ModelState& s = run.state;

  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      s.set_branch_position(jw, jb);
      for (integer i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
        if (s.SURFACE_LAYER_THICKNESS(i) < 0.0) {
          negative_thickness(run, jw, i);
          return false;
        }
      }
      // The viscosity limits the step under the diffusion limits when it is
      // not taken implicitly.
      if (s.TIMESTEP_SWITCH_A(jw) && !s.VISCOSITY_IMPLICIT(jw))
        stable_step_pass<true>(s, jw, jb);
      else
        stable_step_pass<false>(s, jw, jb);
    }
  }

  // A step already at or below the minimum is accepted even when a cell is
  // unstable.
  if (s.DLT > s.DLT_LIMIT && s.DLT > s.DLT_MIN_ALLOWED) {
    s.DLT = s.STEP_DLT_FRACTION * s.DLT_LIMIT;
    reject_step(run);
    return false;
  }

  layer_depths(s);
  return true;
}

}  // namespace kv
