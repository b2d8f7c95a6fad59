// The title card and the four dimension cards at the head of the control file,
// and the counts and constituent axis derived from them.
#include <string>

#include "run/stages.hpp"
#include "io/record.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

struct CountField {
  int card;
  int field;
  const char* name;
  integer* value;
};

// A count below 0 would make the index ranges overlap; the run cannot be sized.
void reject_count(Run& run, const CountField& f, long line, const std::string& why) {
  io::LineOutput& err = run.diagnostics.error();
  io::write_record(err, io::layout("(A)"),
                   {"Dimension card " + std::to_string(f.card) + ", field " + std::to_string(f.field) + " (" +
                    f.name + ") on line " + std::to_string(line) + " of kv_con.npt: " + why});
  run.diagnostics.fatal_stop("invalid dimension card");
}

}  // namespace

void control_dimension_cards(Run& run) {
  ModelState& s = run.state;
  io::TextFile& con = run.units.open_input(io::CONTROL_FILE_UNIT, "kv_con.npt");

  // Title card: three lines skipped, then ten lines of 72 characters.
  io::skip_lines(con, 3);
  const io::Layout& title = io::layout("(8X,A72)");
  for (int i = 1; i <= 10; ++i) io::read_record(con, title, {&s.TITLE(i)});

  const io::Layout& counts = io::layout("(8X,9I8)");
  long card_line[5] = {};
  io::skip_lines(con, 2);
  io::read_record(con, counts, {&s.WATERBODY_COUNT, &s.BRANCH_COUNT, &s.SEGMENT_COUNT, &s.LAYER_COUNT});
  card_line[1] = con.line_number();
  io::skip_lines(con, 2);
  io::read_record(con, counts,
                  {&s.TRIBUTARY_COUNT, &s.BRANCH_STRUCTURE_MAX, &s.INTERNAL_BARRIER_COUNT, &s.WITHDRAWAL_COUNT,
                   &s.GATE_COUNT, &s.SPILLWAY_COUNT, &s.PIPE_COUNT, &s.PUMP_COUNT});
  card_line[2] = con.line_number();
  io::skip_lines(con, 2);
  io::read_record(con, counts,
                  {&s.GENERIC_CONSTITUENT_COUNT, &s.SUSPENDED_SOLIDS_GROUP_COUNT, &s.ALGAL_GROUP_COUNT,
                   &s.EPIPHYTON_GROUP_COUNT, &s.CBOD_GROUP_COUNT});
  card_line[3] = con.line_number();
  io::skip_lines(con, 2);
  io::read_record(con, counts, {&s.DATE_LIST_EXTENT});
  card_line[4] = con.line_number();

  const CountField fields[] = {
      {1, 1, "WATERBODY_COUNT", &s.WATERBODY_COUNT},
      {1, 2, "BRANCH_COUNT", &s.BRANCH_COUNT},
      {1, 3, "SEGMENT_COUNT", &s.SEGMENT_COUNT},
      {1, 4, "LAYER_COUNT", &s.LAYER_COUNT},
      {2, 1, "TRIBUTARY_COUNT", &s.TRIBUTARY_COUNT},
      {2, 2, "BRANCH_STRUCTURE_MAX", &s.BRANCH_STRUCTURE_MAX},
      {2, 3, "INTERNAL_BARRIER_COUNT", &s.INTERNAL_BARRIER_COUNT},
      {2, 4, "WITHDRAWAL_COUNT", &s.WITHDRAWAL_COUNT},
      {2, 5, "GATE_COUNT", &s.GATE_COUNT},
      {2, 6, "SPILLWAY_COUNT", &s.SPILLWAY_COUNT},
      {2, 7, "PIPE_COUNT", &s.PIPE_COUNT},
      {2, 8, "PUMP_COUNT", &s.PUMP_COUNT},
      {3, 1, "GENERIC_CONSTITUENT_COUNT", &s.GENERIC_CONSTITUENT_COUNT},
      {3, 2, "SUSPENDED_SOLIDS_GROUP_COUNT", &s.SUSPENDED_SOLIDS_GROUP_COUNT},
      {3, 3, "ALGAL_GROUP_COUNT", &s.ALGAL_GROUP_COUNT},
      {3, 4, "EPIPHYTON_GROUP_COUNT", &s.EPIPHYTON_GROUP_COUNT},
      {3, 5, "CBOD_GROUP_COUNT", &s.CBOD_GROUP_COUNT},
      {4, 1, "DATE_LIST_EXTENT", &s.DATE_LIST_EXTENT},
  };
  for (const CountField& f : fields)
    if (*f.value < 0)
      reject_count(run, f, card_line[f.card], "the count " + std::to_string(*f.value) + " is negative");
  // Every waterbody's date lists need at least their entry 1.
  if (s.DATE_LIST_EXTENT == 0 && s.WATERBODY_COUNT > 0)
    reject_count(run, fields[17], card_line[4],
                 "the length of the date lists is 0, but every waterbody needs at least one entry");

  s.derive_constituent_axis();
}

}  // namespace kv
