/*
 * Restart repositioning is an empty stage: calling it leaves Run unchanged.
 */
#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void reposition_output_on_restart(Run&) {}

}  // namespace kv
