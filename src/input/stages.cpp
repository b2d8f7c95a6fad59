/*
 * Hands the start-up stage over to the run's own diagnostics object.
 */
#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void open_diagnostic_files(Run& run) { run.diagnostics.open_files(); }

}  // namespace kv
