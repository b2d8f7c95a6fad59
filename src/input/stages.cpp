#include "input/stages.hpp"

#include "state/run.hpp"

namespace kv {

// Stages whose work is still to come run as empty steps.
void read_graph_file(Run&) {}
void derive_option_flags_from_switches(Run&) {}
void read_restart_file(Run&) {}
void derive_option_flags_and_counts(Run&) {}
void set_kinetic_flux_names(Run&) {}
void convert_rates_to_seconds(Run&) {}
void late_setup(Run&) {}

void open_diagnostic_files(Run& run) { run.diagnostics.open_files(); }

}  // namespace kv
