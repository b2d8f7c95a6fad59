// File-name cards, the last cards of the control file: every other file the
// run reads or writes, a 72-character name per line behind a label, kept as
// read (trailing blanks are removed only when a file is opened).
#include "input/cards.hpp"
#include "input/control_cards.hpp"
#include "run/run.hpp"

namespace kv::input {

// Reads each card unconditionally, even where the feature that uses the name is switched off,
// since the cards are taken in sequence and a skipped one would shift every later name. With 1
// waterbody, 2 branches and 3 tributaries the 37 cards take 133 lines: 74 before the names and 59
// names.
void read_file_name_cards(Run& run, CardReader& cards) {
  ModelState& s = run.state;
  // These counts set how many lines each list takes, so they must already be in the state; a wrong
  // count would put all the cards after it out of step.
  const Index nw = s.WATERBODY_COUNT;
  const Index nb = s.BRANCH_COUNT;
  const Index nt = s.TRIBUTARY_COUNT;
  // Two lines are passed, then each name is taken from columns 9 to 80. By Fortran's format rules
  // a longer list repeats only the inner group, so 3 names take 2 + 3 lines, not 9.
  constexpr const char* name = "(//(8X,A72))";

  cards.read("FILE_NAME_CARD_01", name, CardTargets().once(&s.RESTART_INPUT_FILE_NAME));
  cards.read("FILE_NAME_CARD_02", name, CardTargets().once(&s.WITHDRAWAL_FLOW_FILE_NAME));
  cards.read("FILE_NAME_CARD_03", name, CardTargets().once(&s.GATE_OPENING_FILE_NAME));
  cards.read("FILE_NAME_CARD_04", name, CardTargets().once(&s.WIND_SHELTER_FILE_NAME));
  cards.read("FILE_NAME_CARD_05", name, CardTargets().once(&s.SHADE_FILE_NAME));
  // From here one name per waterbody, in waterbody order.
  cards.read("FILE_NAME_CARD_06", name, CardTargets().list(nw, s.BATHYMETRY_FILE_NAME));
  cards.read("FILE_NAME_CARD_07", name, CardTargets().list(nw, s.METEOROLOGY_FILE_NAME));
  cards.read("FILE_NAME_CARD_08", name, CardTargets().list(nw, s.LIGHT_EXTINCTION_FILE_NAME));
  cards.read("FILE_NAME_CARD_09", name, CardTargets().list(nw, s.VERTICAL_PROFILE_FILE_NAME));
  cards.read("FILE_NAME_CARD_10", name, CardTargets().list(nw, s.LONGITUDINAL_PROFILE_FILE_NAME));
  // One name per branch. Neighbouring cards share both layout and count, so swapping two reads
  // would still fit the input but exchange their names.
  cards.read("FILE_NAME_CARD_11", name, CardTargets().list(nb, s.BRANCH_INFLOW_FILE_NAME));
  cards.read("FILE_NAME_CARD_12", name, CardTargets().list(nb, s.BRANCH_INFLOW_TEMPERATURE_FILE_NAME));
  cards.read("FILE_NAME_CARD_13", name, CardTargets().list(nb, s.BRANCH_INFLOW_CONCENTRATION_FILE_NAME));
  cards.read("FILE_NAME_CARD_14", name, CardTargets().list(nb, s.STRUCTURE_OUTFLOW_FILE_NAME));
  cards.read("FILE_NAME_CARD_15", name, CardTargets().list(nt, s.TRIBUTARY_FLOW_FILE_NAME));
  cards.read("FILE_NAME_CARD_16", name, CardTargets().list(nt, s.TRIBUTARY_TEMPERATURE_FILE_NAME));
  cards.read("FILE_NAME_CARD_17", name, CardTargets().list(nt, s.TRIBUTARY_CONCENTRATION_FILE_NAME));
  // Distributed tributaries are counted by branch, not by tributary, as in their constituent
  // switch matrix.
  cards.read("FILE_NAME_CARD_18", name, CardTargets().list(nb, s.DISTRIBUTED_TRIBUTARY_FILE_NAME));
  cards.read("FILE_NAME_CARD_19", name, CardTargets().list(nb, s.DISTRIBUTED_TRIBUTARY_TEMPERATURE_FILE_NAME));
  cards.read("FILE_NAME_CARD_20", name, CardTargets().list(nb, s.DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_NAME));
  cards.read("FILE_NAME_CARD_21", name, CardTargets().list(nb, s.PRECIPITATION_FILE_NAME));
  cards.read("FILE_NAME_CARD_22", name, CardTargets().list(nb, s.PRECIPITATION_TEMPERATURE_FILE_NAME));
  cards.read("FILE_NAME_CARD_23", name, CardTargets().list(nb, s.PRECIPITATION_CONCENTRATION_FILE_NAME));
  // Both head groups take a line for every branch, whatever its boundaries are.
  cards.read("FILE_NAME_CARD_24", name, CardTargets().list(nb, s.UPSTREAM_HEAD_ELEVATION_FILE_NAME));
  cards.read("FILE_NAME_CARD_25", name, CardTargets().list(nb, s.UPSTREAM_HEAD_TEMPERATURE_FILE_NAME));
  cards.read("FILE_NAME_CARD_26", name, CardTargets().list(nb, s.UPSTREAM_HEAD_CONCENTRATION_FILE_NAME));
  cards.read("FILE_NAME_CARD_27", name, CardTargets().list(nb, s.DOWNSTREAM_HEAD_ELEVATION_FILE_NAME));
  cards.read("FILE_NAME_CARD_28", name, CardTargets().list(nb, s.DOWNSTREAM_HEAD_TEMPERATURE_FILE_NAME));
  cards.read("FILE_NAME_CARD_29", name, CardTargets().list(nb, s.DOWNSTREAM_HEAD_CONCENTRATION_FILE_NAME));
  cards.read("FILE_NAME_CARD_30", name, CardTargets().list(nw, s.SNAPSHOT_FILE_NAME));
  cards.read("FILE_NAME_CARD_31", name, CardTargets().list(nw, s.PROFILE_FILE_NAME));
  cards.read("FILE_NAME_CARD_32", name, CardTargets().list(nw, s.VELOCITY_VECTOR_FILE_NAME));
  cards.read("FILE_NAME_CARD_33", name, CardTargets().list(nw, s.CONTOUR_FILE_NAME));
  cards.read("FILE_NAME_CARD_34", name, CardTargets().list(nw, s.SPREADSHEET_FILE_NAME));
  cards.read("FILE_NAME_CARD_35", name, CardTargets().list(nw, s.GRID_TEXT_FILE_NAME));
  // A single name serves the whole run, although the time series have one file per listed point.
  cards.read("FILE_NAME_CARD_36", name, CardTargets().once(&s.TIME_SERIES_FILE_STEM));
  cards.read("FILE_NAME_CARD_37", name, CardTargets().once(&s.SPARE_FILE_NAME));
}

}  // namespace kv::input
