// Helpers of the card-group tests for the time-control, structure and point
// cards: the fixture head with those groups only, a read of them through the
// real stages, edits of single fixture lines, and a run of the program.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "input/cards.hpp"
#include "input/control_cards.hpp"
#include "run/stages.hpp"
#include "io/diagnostics.hpp"
#include "io/errors.hpp"
#include "io/files.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"

namespace kvtest {

inline const char* const kGroupPieces[] = {"cards_0_title_dimensions.txt", "cards_1_time_branch_waterbody.txt",
                                           "cards_2_structures.txt",
                                           "cards_3_barriers_withdrawals_tributaries.txt"};

// The title and dimension cards and the first `groups` of the three groups.
inline std::string head_and_groups(const std::string& model, int groups = 3) {
  std::string text;
  for (int i = 0; i <= groups; ++i) text += fixture_piece(model, kGroupPieces[i]);
  return text;
}

inline long line_count(const std::string& text) {
  long n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The 1-based number of the first line that starts with `start`.
inline long line_starting(const std::string& text, const std::string& start) {
  std::istringstream in(text);
  std::string line;
  for (long n = 1; std::getline(in, line); ++n)
    if (line.rfind(start, 0) == 0) return n;
  ADD_FAILURE() << "no line starts with \"" << start << "\"";
  return 0;
}

// Replaces the one whole line `from` by `to` (several lines when `to` holds
// line feeds); the line must occur once after the first line starting with `after`.
inline std::string replace_line(const std::string& text, const std::string& from, const std::string& to,
                                const std::string& after = "") {
  std::size_t begin = 0;
  if (!after.empty()) {
    begin = text.find("\n" + after);
    EXPECT_NE(begin, std::string::npos) << "no line starts with \"" << after << "\"";
    if (begin == std::string::npos) return text;
  }
  const std::size_t at = text.find("\n" + from + "\n", begin);
  EXPECT_NE(at, std::string::npos) << "line \"" << from << "\" not found";
  if (at == std::string::npos) return text;
  std::string out = text;
  out.replace(at + 1, from.size(), to);
  return out;
}

// The dimension cards and the given control text read through the real
// stages; then the groups, up to `groups` of them, through the card reader.
struct GroupRead {
  std::unique_ptr<kv::Run> run = std::make_unique<kv::Run>();
  std::vector<long> lines_after;  // control-file lines consumed after each group

  bool stopped = false;  // a check stopped the read (its record went to "kv.err")

  GroupRead(const std::string& text, int groups = 3) {
    ModelDir dir("cardgroups");
    dir.write("kv_con.npt", text);
    InDirectory cd(dir.path());
    kv::control_dimension_cards(*run);
    kv::state_allocation(*run);
    try {
      read_groups(groups);
    } catch (const kv::ModelStop&) {
      stopped = true;
    }
  }

  void read_groups(int groups) {
    kv::io::TextFile& con = run->units.get(kv::io::CONTROL_FILE_UNIT);
    kv::input::CardReader cards(*run, con);
    using Group = void (*)(kv::Run&, kv::input::CardReader&);
    const Group order[] = {kv::input::read_time_branch_waterbody_cards, kv::input::read_structure_cards,
                           kv::input::read_barrier_withdrawal_tributary_cards};
    lines_after.push_back(con.line_number());
    for (int g = 0; g < groups; ++g) {
      order[g](*run, cards);
      lines_after.push_back(con.line_number());
    }
  }

  kv::ModelState& state() { return run->state; }
  long control_line() { return run->units.get(kv::io::CONTROL_FILE_UNIT).line_number(); }
};

// A value of the model state in one form for the tables of expected fields.
using Value = std::variant<long, double, std::string>;
inline Value as_value(kv::integer v) { return static_cast<long>(v); }
inline Value as_value(kv::real v) { return v; }
template <std::size_t N>
Value as_value(const kv::Text<N>& v) {
  return std::string(v.view());
}

struct FieldCase {
  const char* model;
  const char* field;  // the state item as the table names it
  Value (*get)(const kv::ModelState&);
  Value want;
};

#define KV_FIELD(MODEL, EXPR, WANT) \
  ::kvtest::FieldCase { MODEL, #EXPR, [](const ::kv::ModelState& s) { return ::kvtest::as_value(s.EXPR); }, WANT }

inline void expect_fields(const kv::ModelState& s, const std::string& model, const std::vector<FieldCase>& table) {
  int checked = 0;
  for (const FieldCase& c : table) {
    if (c.model != model) continue;
    ++checked;
    const Value got = c.get(s);
    ASSERT_EQ(got.index(), c.want.index()) << c.field << ": the table gives a value of another kind";
    if (const double* want = std::get_if<double>(&c.want))
      EXPECT_DOUBLE_EQ(std::get<double>(got), *want) << model << " " << c.field;
    else
      EXPECT_EQ(got, c.want) << model << " " << c.field;
  }
  EXPECT_GT(checked, 0) << "no expected field for " << model;
}

// The first `groups` groups of the model read through the real stages: no
// check stops them, every field of the table holds its value, and the last
// group ends exactly at the end of its piece (no card took a line too many or
// too few).
inline void expect_groups_read(const std::string& model, int groups, const std::vector<FieldCase>& table) {
  const std::string text = head_and_groups(model, groups);
  GroupRead read(text, groups);
  ASSERT_FALSE(read.stopped);
  expect_fields(read.state(), model, table);
  EXPECT_EQ(read.lines_after.back(), line_count(text));
}

// A control file refused by a check: the one record in "kv.err", the
// abnormal-termination line on the console, exit status 1 and no other file.
inline void expect_refused(const std::string& tag, const std::string& control, const std::string& record) {
  ModelDir dir(tag);
  dir.write("kv_con.npt", control);
  const ProgramResult r = dir.run();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, std::string(kv::io::ABNORMAL_TERMINATION_LINE) + "\n");
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(dir.exists("kv.err"));
  EXPECT_EQ(dir.read("kv.err"), record + "\n");
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"kv.err", "kv_con.npt"}));
}

// The record a check writes, as the error file holds it.
inline std::string record(const std::string& card, long item, long from_line, int field, const std::string& name,
                          const std::string& rest) {
  std::string text = "kv_con.npt, " + card;
  if (item > 0) text += " item " + std::to_string(item);
  return text + " (from line " + std::to_string(from_line) + "), field " + std::to_string(field) + " (" + name +
         "): the value " + rest;
}

// A refused value: one line of a fixture edited, the card (found by its
// heading) and the record the check writes.
struct GroupRefusal {
  const char* tag;
  const char* model;
  const char* from;
  const char* to;
  const char* card;
  const char* heading;  // start of the card's heading line
  long item;
  int field;
  const char* name;
  const char* rest;  // the record after "the value "
  friend void PrintTo(const GroupRefusal& r, std::ostream* os) { *os << r.tag; }
};

// The model's three groups with the line `from` made `to`: the program stops
// with the card's record.
inline void expect_group_refusal(const GroupRefusal& r) {
  const std::string text = replace_line(head_and_groups(r.model, 3), r.from, r.to);
  const long from = line_starting(text, r.heading) - 1;
  expect_refused(r.tag, text, record(r.card, r.item, from, r.field, r.name, r.rest));
}

}  // namespace kvtest
