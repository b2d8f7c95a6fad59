// Output files.
#pragma once

namespace kv {
// Output stages share state only through the Run passed to each.
struct Run;

void open_output_files(Run& run);
void reposition_output_on_restart(Run& run);
void open_withdrawal_output_files(Run& run);
void snapshot_output(Run& run);
void waterbody_outputs(Run& run);
// Returns at once unless due; a point outside the grid stops the run.
void time_series_output(Run& run);
void withdrawal_output(Run& run);
void restart_output(Run& run);
}  // namespace kv
