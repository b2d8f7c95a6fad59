/*
 * Supplies the pipe solver's allocation step, which leaves the run unchanged.
 */
#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void allocate_pipe_solver(Run&) {}

}  // namespace kv
