// Time-varying boundary inputs.
#pragma once

namespace kv {
struct Run;

// Opens every time-varying input file and reads its first records.
void open_time_varying_inputs(Run& run);
// Reads further records of every file whose next date has passed; sets
// next_input_day to the earliest next record date.
void advance_time_varying_inputs(Run& run, double& next_input_day);
// Sets every boundary value for the current day.
void interpolate_time_varying_inputs(Run& run);
}  // namespace kv
