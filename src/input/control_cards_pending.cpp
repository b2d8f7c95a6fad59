// Card groups still to come read nothing yet.
#include "input/cards.hpp"
#include "input/control_cards.hpp"
#include "state/run.hpp"

namespace kv::input {

void read_time_branch_waterbody_cards(Run&, CardReader&) {}
void read_structure_cards(Run&, CardReader&) {}
void read_barrier_withdrawal_tributary_cards(Run&, CardReader&) {}
void read_output_control_cards(Run&, CardReader&) {}
void read_constituent_cards(Run&, CardReader&) {}
void read_file_name_cards(Run&, CardReader&) {}

}  // namespace kv::input
