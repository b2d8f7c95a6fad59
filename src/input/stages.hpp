// Start-up stages of control input and run set-up.
#pragma once

namespace kv {
struct Run;

// Opens "kv_con.npt", reads the title and the four dimension cards and derives
// the counts and the constituent axis.
void control_dimension_cards(Run& run);
// The remaining cards of the control file, in file order; closes it.
void read_control_file(Run& run);
// The output description file "graph.npt".
void read_graph_file(Run& run);
// Flags from the switch texts; fixes RESTART_IN.
void derive_option_flags_from_switches(Run& run);
// Continued run only: the restart file.
void read_restart_file(Run& run);
// Opens "kv.err" and "kv.wrn".
void open_diagnostic_files(Run& run);
// Flags, counts and active lists; branch-end codes and flags.
void derive_option_flags_and_counts(Run& run);
// Kinetic-flux names, and the kinetic rates read per day held per second.
void set_kinetic_flux_names(Run& run);
void convert_rates_to_seconds(Run& run);
// Last arrays, sink types, active lists and the run stamp of title line 11.
void late_setup(Run& run);

// The program: start-up, time loop and end of run. Returns the exit status.
int run_program();
}  // namespace kv
