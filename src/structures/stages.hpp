// Boundary flows and hydraulic structures.
#pragma once

namespace kv {
struct Run;

void allocate_pipe_solver(Run& run);
void allocate_pipe_state(Run& run);
// Outlets, pumps, pipes, spillways, gates, evaporation, withdrawals, joined
// flows and tributary spreading: the step's inflow and outflow entries.
void hydraulic_devices(Run& run);
}  // namespace kv
