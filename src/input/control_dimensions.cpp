// The title card and the four dimension cards at the head of the control file,
// and the counts and constituent axis derived from them.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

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

// "Dimension card 1, fields 3 and 4 (SEGMENT_COUNT, LAYER_COUNT) on line 16 and
// dimension card 3, field 1 (GENERIC_CONSTITUENT_COUNT) on line 22 of kv_con.npt"
// for the fields given, in card and field order.
std::string name_fields(const std::vector<const CountField*>& fields, const long card_line[5]) {
  std::string text;
  for (std::size_t n = 0; n < fields.size();) {
    const int card = fields[n]->card;
    std::size_t end = n;
    while (end < fields.size() && fields[end]->card == card) ++end;
    std::string numbers, names;
    for (std::size_t m = n; m < end; ++m) {
      const char* joint = m == n ? "" : (m + 1 == end ? " and " : ", ");
      numbers += joint + std::to_string(fields[m]->field);
      names += std::string(m == n ? "" : ", ") + fields[m]->name;
    }
    text += std::string(text.empty() ? "Dimension card " : " and dimension card ") + std::to_string(card) +
            (end - n == 1 ? ", field " : ", fields ") + numbers + " (" + names + ") on line " +
            std::to_string(card_line[card]);
    n = end;
  }
  return text + " of kv_con.npt";
}

// Stops the run on counts too large to hold: the record names every field
// behind them that is not 0 (a 0 adds nothing and multiplies to nothing) and
// says why.
void reject_size(Run& run, std::vector<const CountField*> fields, const long card_line[5], const std::string& why) {
  std::erase_if(fields, [](const CountField* f) { return *f->value == 0; });
  std::sort(fields.begin(), fields.end(), [](const CountField* a, const CountField* b) {
    return a->card != b->card ? a->card < b->card : a->field < b->field;
  });
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  io::write_record(run.diagnostics.error(), io::layout("(A)"), {name_fields(fields, card_line) + ": " + why});
  run.diagnostics.fatal_stop("dimensions too large to hold");
}

// The card fields behind the extents of an array ("(LAYER_COUNT,
// CONSTITUENT_COUNT)"): a count read from a card is its own field, a derived
// count the fields it is made of; fixed extents have none.
std::vector<const CountField*> fields_behind(const std::string& extents, std::span<const CountField> fields) {
  // Positions in the table of card fields (the sums cannot pass a 4-byte
  // integer: an I8 field holds at most 99999999).
  struct Derived {
    const char* name;
    std::vector<int> parts;
  };
  const Derived derived[] = {
      {"CONSTITUENT_COUNT", {12, 13, 14, 16}},
      {"TRIBUTARY_TOTAL_COUNT", {4, 8, 9, 10, 11}},
      {"WITHDRAWAL_TOTAL_COUNT", {7, 8, 9, 10, 11}},
      {"EPIPHYTON_GROUP_EXTENT", {15}},
  };
  std::vector<const CountField*> behind;
  const std::string names = extents.substr(1, extents.size() - 2);
  for (std::size_t at = 0; at <= names.size();) {
    const std::size_t comma = std::min(names.find(", ", at), names.size());
    const std::string extent = names.substr(at, comma - at);
    at = comma + 2;
    for (const CountField& f : fields)
      if (extent == f.name) behind.push_back(&f);
    for (const Derived& d : derived)
      if (extent == d.name)
        for (int f : d.parts) behind.push_back(&fields[static_cast<std::size_t>(f)]);
  }
  return behind;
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

  // Every array is sized from these counts: each product, and the whole
  // state, must fit in what a program can address, before anything is
  // allocated.
  if (const auto big = s.oversized_array()) {
    std::string values;
    for (std::size_t n = 0; n < big->values.size(); ++n)
      values += (n == 0 ? "" : ", ") + std::to_string(big->values[n]);
    reject_size(run, fields_behind(big->extents, fields), card_line,
                "the counts are too large to hold: an array of " + big->extents + " = (" + values +
                    ") elements of " + std::to_string(big->element_size) + " bytes would take " +
                    (big->alone ? "" : "the model state to ") + "more memory than a program can address");
  }
}

}  // namespace kv
