// The per-pipe state kept from step to step: its set-up once with the sizing,
// and its step-start copy, which the time-step control puts back when it
// repeats a step.
#include "run/run.hpp"
#include "run/stages.hpp"
#include "structures/structures.hpp"

namespace kv {

// Every pipe starts from its first sub-step with no flow, a small previous
// flow and a small largest velocity (the sub-step length is limited by it).
// The zero start values later set PIPE_PREVIOUS_FLOW to 0 again. The
// step-start copies of the flags and the velocity start equal to them.
void allocate_pipe_state(Run& run) {
  ModelState& s = run.state;
  s.PIPE_FIRST_CALL.fill(true);
  s.PIPE_NO_FLOW.fill(true);
  s.PIPE_MAX_VELOCITY.fill(0.01);
  s.PIPE_PREVIOUS_FLOW.fill(0.01);
  s.PIPE_FIRST_CALL_SAVED.fill(true);
  s.PIPE_NO_FLOW_SAVED.fill(true);
  s.PIPE_MAX_VELOCITY_SAVED.fill(0.01);
}

// The flags and the largest velocity are saved with the tables: a repeated
// step whose first attempt held a pipe's first sub-step must start that pipe
// afresh again, not from restored zero tables with the first-call flag gone.
void save_pipe_step_start(ModelState& s) {
  copy_whole(s.PIPE_NODE_VALUE_3, s.PIPE_NODE_VALUE_1);
  copy_whole(s.PIPE_NODE_VALUE_4, s.PIPE_NODE_VALUE_2);
  copy_whole(s.PIPE_NODE_VALUE_8, s.PIPE_NODE_VALUE_5);
  copy_whole(s.PIPE_NODE_VALUE_7, s.PIPE_NODE_VALUE_6);
  copy_whole(s.PIPE_VALUE_A, s.PIPE_VALUE_B);
  copy_whole(s.PIPE_PREVIOUS_FLOW, s.PIPE_VALUE_C);
  copy_whole(s.PIPE_MAX_VELOCITY, s.PIPE_MAX_VELOCITY_SAVED);
  copy_whole(s.PIPE_NO_FLOW, s.PIPE_NO_FLOW_SAVED);
  copy_whole(s.PIPE_FIRST_CALL, s.PIPE_FIRST_CALL_SAVED);
}

}  // namespace kv
