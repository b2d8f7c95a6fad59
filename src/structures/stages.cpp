#include "structures/stages.hpp"

#include "state/run.hpp"

namespace kv {

void allocate_pipe_solver(Run&) {}
void hydraulic_devices(Run&) {}

}  // namespace kv
