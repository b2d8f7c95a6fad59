// The control file after its dimension cards: every card group in file order,
// then the file is closed.
#include "input/cards.hpp"
#include "input/control_cards.hpp"
#include "run/stages.hpp"
#include "io/files.hpp"
#include "run/run.hpp"

namespace kv {

void read_control_file(Run& run) {
  input::CardReader cards(run, run.units.get(io::CONTROL_FILE_UNIT));
  input::read_time_branch_waterbody_cards(run, cards);
  input::read_structure_cards(run, cards);
  input::read_barrier_withdrawal_tributary_cards(run, cards);
  input::read_output_control_cards(run, cards);
  input::read_constituent_cards(run, cards);
  input::read_file_name_cards(run, cards);
  run.units.close(io::CONTROL_FILE_UNIT);
}

}  // namespace kv
