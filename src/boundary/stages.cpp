/*
 * Reads no input files and leaves the run unchanged.
 */
#include "boundary/stages.hpp"

#include "state/run.hpp"

namespace kv {

void open_time_varying_inputs(Run&) {}
// A day this late keeps input dates from limiting the step.
void advance_time_varying_inputs(Run&, double& next_input_day) { next_input_day = 1.0E10; }
void interpolate_time_varying_inputs(Run&) {}

}  // namespace kv
