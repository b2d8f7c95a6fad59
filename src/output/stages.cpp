#include "run/stages.hpp"

#include "run/run.hpp"

namespace kv {

void reposition_output_on_restart(Run&) {}
void open_withdrawal_output_files(Run&) {}
void withdrawal_output(Run&) {}
void restart_output(Run&) {}

}  // namespace kv
