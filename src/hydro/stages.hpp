// The time loop and the hydrodynamics.
#pragma once

namespace kv {
struct Run;

void allocate_join_arrays(Run& run);

// Loop head: true when the run has reached its end. Advances and interpolates
// the inputs and limits the step to the next input date.
bool time_loop_head(Run& run);
// Per branch, first pass (the current waterbody and branch are set).
void branch_end_columns(Run& run);
void pressure_wind_friction(Run& run);
void vertical_eddy_viscosity(Run& run);
void horizontal_momentum_explicit(Run& run);
// Per branch, second pass.
void water_surface_solution(Run& run);
void boundary_update_after_surface(Run& run);
void velocity_update(Run& run);
// True when the step is accepted; false when it was rejected, the step-start
// state restored and the step shortened (the body runs again).
bool timestep_control(Run& run);
void layer_addition(Run& run);
void segment_addition(Run& run);
void layer_subtraction(Run& run);
void segment_subtraction(Run& run);
void balance_accumulation(Run& run);
void end_of_step_update(Run& run);
// Normal end: statistics, closing the files, the console line.
void run_termination(Run& run);
// The two fatal stops of a step: each writes its record to "kv.err" and ends
// the run; the program entry prints the abnormal-termination line and exits 1.
// The waterbody, branch and surface layer of the failure are current.
[[noreturn]] void unstable_surface_stop(Run& run);
[[noreturn]] void insufficient_segments_stop(Run& run);

// The time loop, from the first head to the normal end.
void time_loop(Run& run);
}  // namespace kv
