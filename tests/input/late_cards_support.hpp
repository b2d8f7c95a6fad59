// What the tests of the output-control, constituent and file-name cards
// share: the fixture pieces, reading a control file up to its dimension cards
// and then card groups directly, a one-line edit of a fixture piece, the
// program run that a refused value stops, and tables of expected fields.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/cards.hpp"
#include "input/control_cards.hpp"
#include "run/stages.hpp"
#include "io/diagnostics.hpp"
#include "io/files.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"

namespace kvtest {


inline const char* const kOutputPiece = "cards_4_output_control.txt";
inline const char* const kConstituentPiece = "cards_5_constituents.txt";
inline const char* const kFileNamePiece = "cards_6_file_names.txt";

// The head of the model's control file followed directly by its output-control,
// constituent and file-name cards.
inline std::string late_cards_file(const std::string& model) {
  return fixture_piece(model, "cards_0_title_dimensions.txt") + fixture_piece(model, kOutputPiece) +
         fixture_piece(model, kConstituentPiece) + fixture_piece(model, kFileNamePiece);
}

// `text` with its one line `from` replaced by `to`.
inline std::string replace_line(const std::string& text, const std::string& from, const std::string& to) {
  const std::string line = from + "\n";
  std::size_t at = std::string::npos;
  int found = 0;
  for (std::size_t p = 0; p < text.size();) {
    const std::size_t end = text.find('\n', p);
    if (end == std::string::npos) break;
    if (text.compare(p, end + 1 - p, line) == 0) {
      at = p;
      ++found;
    }
    p = end + 1;
  }
  EXPECT_EQ(found, 1) << "line \"" << from << "\"";
  if (found != 1) return text;
  return text.substr(0, at) + to + "\n" + text.substr(at + line.size());
}

// Reads `control` through the real stages up to the sized state, then calls
// groups(run, cards) on the control file positioned after the dimension
// cards. Returns the number of lines left unread after the groups.
template <class F>
int read_after_dimensions(kv::Run& run, const std::string& control, F&& groups) {
  ModelDir dir("latecards");
  dir.write("kv_con.npt", control);
  InDirectory cd(dir.path());
  kv::control_dimension_cards(run);
  kv::state_allocation(run);
  kv::input::CardReader cards(run, run.units.get(kv::io::CONTROL_FILE_UNIT));
  groups(run, cards);
  int left = 0;
  std::string line;
  while (cards.input().read_line(line)) ++left;
  run.units.close(kv::io::CONTROL_FILE_UNIT);
  return left;
}

// The three groups in file order.
inline void read_late_groups(kv::Run& run, kv::input::CardReader& cards) {
  kv::input::read_output_control_cards(run, cards);
  kv::input::read_constituent_cards(run, cards);
  kv::input::read_file_name_cards(run, cards);
}

// A value the program refuses: one line of a fixture piece edited, and what
// the "kv.err" record must say.
struct Refusal {
  const char* name;
  const char* model;
  const char* piece;
  const char* from;   // the line of the piece as written
  const char* to;     // the line as edited
  const char* card;   // "CARD" or "CARD item n", as the record names it
  const char* field;  // "field f (NAME): the value v ..."
  friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

// Runs the program on the model's whole control file with the one edit; the
// run must stop with the record, the abnormal-termination line and exit
// status 1, having written nothing else.
inline void expect_refusal(const Refusal& c) {
  ModelDir dir(c.name);
  const std::string piece = fixture_piece(c.model, c.piece);
  std::string control = control_fixture(c.model);
  const std::size_t at = control.find(piece);
  ASSERT_NE(at, std::string::npos);
  control.replace(at, piece.size(), replace_line(piece, c.from, c.to));
  dir.write("kv_con.npt", control);
  const auto r = dir.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(kv::io::ABNORMAL_TERMINATION_LINE) + "\n");
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(dir.exists("kv.err"));
  const std::string record = dir.read("kv.err");
  EXPECT_EQ(record.find(std::string("kv_con.npt, ") + c.card + " (from line "), 0u) << record;
  EXPECT_NE(record.find(std::string("), ") + c.field), std::string::npos) << record;
  EXPECT_EQ(record.find('\n'), record.size() - 1) << "one line: " << record;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"kv.err", "kv_con.npt"}));
}

// Expected fields: a number (integers compare exactly as doubles) or a text
// (compared on all its characters, the expected text padded with blanks).
struct Field {
  const char* what;
  double (*number)(const kv::ModelState&);
  std::string (*text)(const kv::ModelState&);
  std::string want_text;
  double want = 0.0;
};

#define KV_NUM(expr, value) \
  ::kvtest::Field { #expr, [](const kv::ModelState& s) { return static_cast<double>(s.expr); }, nullptr, "", value }
#define KV_TXT(expr, value) \
  ::kvtest::Field { #expr, nullptr, [](const kv::ModelState& s) { return s.expr.str(); }, value, 0.0 }

inline void expect_fields(const kv::ModelState& s, const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    if (f.number != nullptr) {
      EXPECT_EQ(f.number(s), f.want) << f.what;
    } else {
      const std::string got = f.text(s);
      std::string want = f.want_text;
      EXPECT_LE(want.size(), got.size()) << f.what;
      want.resize(got.size(), ' ');
      EXPECT_EQ(got, want) << f.what;
    }
  }
}

// The expected fields of one fixture model, a case of the tables.
struct ModelFields {
  const char* model;
  std::vector<Field> fields;
  friend void PrintTo(const ModelFields& m, std::ostream* os) { *os << m.model; }
};

inline const char* const ON = "      ON";
inline const char* const OFF = "     OFF";

}  // namespace kvtest
