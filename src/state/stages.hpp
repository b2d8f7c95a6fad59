// Start-up stages of the model state.
#pragma once

namespace kv {
struct Run;

// Sizes every state array from the dimensions, binds the named views, then has
// the routine families size their private work arrays.
void state_allocation(Run& run);
// The zero start values (a continued run keeps what the restart file restored).
void zero_initialise_arrays(Run& run);
}  // namespace kv
