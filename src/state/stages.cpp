/*
 * Sizes the state before the other work arrays; the start values must follow, because sizing an
 * array again discards its contents and refills it.
 */
#include "state/stages.hpp"

#include "state/run.hpp"
#include "structures/stages.hpp"
#include "hydro/stages.hpp"
#include "kinetics/stages.hpp"
#include "transport/stages.hpp"

namespace kv {

void state_allocation(Run& run) {
  run.state.allocate();
  allocate_transport_arrays(run);
  allocate_kinetics_arrays(run);
  allocate_join_arrays(run);
  allocate_pipe_solver(run);
  allocate_pipe_state(run);
}

void zero_initialise_arrays(Run& run) { run.state.set_start_values(run.state.RESTART_IN); }

}  // namespace kv
