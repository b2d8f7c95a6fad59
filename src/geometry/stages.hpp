// Start-up stages of the grid geometry and the initial conditions.
#pragma once

namespace kv {
struct Run;

void read_bathymetry_files(Run& run);
// Branch orientation, start time and output-schedule start.
void start_time_setup(Run& run);
// Initial geometry and state: cell geometry, bottom and surface layers.
void initial_state_setup(Run& run);
// Initial profiles, initial density and the calendar date of the start day.
void read_initial_profiles(Run& run);
}  // namespace kv
