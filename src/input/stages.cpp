#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

// Stages whose work is still to come run as empty steps.
void read_restart_file(Run&) {}

void open_diagnostic_files(Run& run) { run.diagnostics.open_files(); }

}  // namespace kv
