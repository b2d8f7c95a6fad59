// The per-pipe state kept from step to step, set up once with the sizing.
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kv {

// Every pipe starts from its first sub-step with no flow, a small previous
// flow and a small largest velocity (the sub-step length is limited by it).
// The zero start values later set PIPE_PREVIOUS_FLOW to 0 again.
void allocate_pipe_state(Run& run) {
  ModelState& s = run.state;
  s.PIPE_FIRST_CALL.fill(true);
  s.PIPE_NO_FLOW.fill(true);
  s.PIPE_MAX_VELOCITY.fill(0.01);
  s.PIPE_PREVIOUS_FLOW.fill(0.01);
}

}  // namespace kv
