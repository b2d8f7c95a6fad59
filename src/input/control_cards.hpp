// The card groups of the control file after the dimension cards, in the order
// they stand in the file. Each reads its cards through the card reader.
#pragma once

namespace kv {
struct Run;
}

namespace kv::input {
class CardReader;

// Unit numbers handed out before the cards, the lists cleared, then the
// time-control, time-step, branch and waterbody cards.
void read_time_branch_waterbody_cards(Run& run, CardReader& cards);
// Outlet structures, gates, spillways, pipes and pumps.
void read_structure_cards(Run& run, CardReader& cards);
// Internal barriers, withdrawals and tributaries.
void read_barrier_withdrawal_tributary_cards(Run& run, CardReader& cards);
// Printer, output schedules, time series, restart.
void read_output_control_cards(Run& run, CardReader& cards);
// Constituents, initial concentrations, output switches and kinetic coefficients.
void read_constituent_cards(Run& run, CardReader& cards);
// The file-name cards, the last cards of the file.
void read_file_name_cards(Run& run, CardReader& cards);

}  // namespace kv::input
