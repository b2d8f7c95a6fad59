// The output description file "graph.npt": its records, the labels built from
// the constituent names, the left-justified number formats of the
// hydrodynamic fields, the file layer's stops and the check of the formats of
// the fields the snapshot prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/graph_file.hpp"
#include "run/stages.hpp"
#include "io/errors.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace {

using kvtest::InDirectory;
using kvtest::ModelDir;

// The fixture's lines: 3 head lines, 21 constituent records (lines 4-24), 2
// head lines, 15 hydrodynamic-field records (lines 27-41), 2 head lines, 23
// derived-constituent records (lines 44-66).
constexpr int kFirstConstituentLine = 4;
constexpr int kFirstHydroFieldLine = 27;
constexpr int kFirstDerivedLine = 44;

std::string graph_fixture() {
  std::ifstream f(std::filesystem::path(KV_FIXTURES_DIR) / "graph" / "graph.npt", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The fixture with columns first..first+width-1 of line `line` (1-based)
// replaced by `text`, blank-padded to the width.
std::string with_columns(const std::string& text, int line, int first, int width, const std::string& put) {
  std::vector<std::string> lines = split_lines(text);
  std::string& l = lines.at(static_cast<std::size_t>(line - 1));
  if (l.size() < static_cast<std::size_t>(first - 1 + width)) l.resize(static_cast<std::size_t>(first - 1 + width), ' ');
  std::string field = put;
  field.resize(static_cast<std::size_t>(width), ' ');
  l.replace(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width), field);
  return join_lines(lines);
}

// A Run with the dimensions of the "devices" model (21 constituents), the
// arrays sized, and the unit of "graph.npt" handed out as the control input
// does: 40 + 3 per waterbody.
std::unique_ptr<kv::Run> devices_run(int waterbodies = 1) {
  auto run = kvtest::sized_run({.waterbodies = waterbodies,
                                 .branches = 2,
                                 .segments = 20,
                                 .layers = 12,
                                 .tributaries = 2,
                                 .structures = 3,
                                 .barriers = 1,
                                 .withdrawals = 2,
                                 .gates = 1,
                                 .spillways = 1,
                                 .pipes = 1,
                                 .pumps = 1,
                                 .generic = 2,
                                 .suspended_solids = 1,
                                 .algal_groups = 2,
                                 .epiphyton_groups = 1,
                                 .cbod_groups = 2,
                                 .date_list = 12});
  kv::ModelState& s = run->state;
  s.GRAPH_FILE_UNIT = 40 + 3 * waterbodies;
  return run;
}

// Reads `text` as "graph.npt" in a scratch directory.
struct GraphRead {
  ModelDir dir{"graph"};
  std::unique_ptr<kv::Run> run;
  explicit GraphRead(const std::string& text, int waterbodies = 1) : run(devices_run(waterbodies)) {
    dir.write("graph.npt", text);
    InDirectory cd(dir.path());
    kv::read_graph_file(*run);
  }
};

TEST(GraphFile, DevicesModelHasTheRecordCountsOfTheFixture) {
  auto run = devices_run();
  EXPECT_EQ(run->state.CONSTITUENT_COUNT, 21);
  EXPECT_EQ(run->state.HYDRO_FIELD_COUNT, 15);
  EXPECT_EQ(run->state.DERIVED_CONSTITUENT_COUNT, 23);
  EXPECT_EQ(split_lines(graph_fixture()).size(), 66u);
}

// ---------------------------------------------------------------------------
// Records.

struct RecordCase {
  const char* block;  // "constituent", "field", "derived"
  int item;
  const char* name;
  double value_1, value_2, value_3;  // multiplier (fields: none), then the two plot values
  const char* graph_switch;
};

TEST(GraphFile, ReadsEveryBlockIntoItsArrays) {
  GraphRead g(graph_fixture());
  const kv::ModelState& s = g.run->state;
  const RecordCase cases[] = {
      {"constituent", 1, "Total dissolved solids, mg/l", 1.0, 0.0, 500.0, "      ON"},
      {"constituent", 2, "Tracer, g/m^3", 1.0, 0.5, 20.0, "      ON"},  // "1" without a point
      {"constituent", 3, "Water age, days", 1.0, 0.0, 365.0, "     OFF"},  // blank field
      {"constituent", 5, "Phosphate, g P/m^3", 1500.0, 2.0, 0.5, "      ON"},  // 1.5E3
      {"constituent", 10, "Iron, ug/l", 1000.0, 7.0, 900.0, "      ON"},
      {"constituent", 19, "Dissolved oxygen, g/m^3", 1.0, 16.0, 14.5, "      ON"},
      {"constituent", 21, "Alkalinity as calcium carbonate, g CaCO3/m3", 1.0, 18.0, 250.0, "      ON"},
      {"field", 1, "Time step limiting cells, count", 0.0, 0.0, 5.0, "      ON"},
      {"field", 3, "Vertical velocity, m/s", 0.0, -0.01, 0.01, "      ON"},
      {"field", 6, "Vertical eddy viscosity, m^2/s", 0.0, 0.0, 0.1, "     OFF"},
      {"field", 15, "Slope gravity term, m/s^2", 0.0, 0.0, 2.5, "      ON"},  // blank field
      {"derived", 1, "Dissolved organic carbon, g/m^3", 1.0, 0.0, 10.0, "      ON"},
      {"derived", 12, "Total phosphorus, mg/m^3", 1000.0, 1.1, 21.0, "      ON"},
      {"derived", 13, "Net primary production, g/m^3/day", 86400.0, 1.2, 22.0, "     OFF"},
      {"derived", 23, "Carbonate, g/m^3", 0.5, 2.2, 32.0, "     OFF"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(std::string(c.block) + " " + std::to_string(c.item));
    const std::string block = c.block;
    if (block == "constituent") {
      EXPECT_EQ(s.CONSTITUENT_LONG_NAME(c.item), c.name);
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_OUTPUT_MULTIPLIER(c.item), c.value_1);
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_GRAPH_VALUE_2(c.item), c.value_2);
      EXPECT_DOUBLE_EQ(s.CONSTITUENT_GRAPH_VALUE_3(c.item), c.value_3);
      EXPECT_EQ(s.CONSTITUENT_GRAPH_SWITCH(c.item), c.graph_switch);
    } else if (block == "field") {
      EXPECT_EQ(s.HYDRO_FIELD_NAME(c.item), c.name);
      EXPECT_DOUBLE_EQ(s.HYDRO_FIELD_GRAPH_VALUE_1(c.item), c.value_2);
      EXPECT_DOUBLE_EQ(s.HYDRO_FIELD_GRAPH_VALUE_2(c.item), c.value_3);
      EXPECT_EQ(s.HYDRO_FIELD_GRAPH_SWITCH(c.item), c.graph_switch);
    } else {
      EXPECT_EQ(s.DERIVED_NAME(c.item), c.name);
      EXPECT_DOUBLE_EQ(s.DERIVED_OUTPUT_MULTIPLIER(c.item), c.value_1);
      EXPECT_DOUBLE_EQ(s.DERIVED_GRAPH_VALUE_2(c.item), c.value_2);
      EXPECT_DOUBLE_EQ(s.DERIVED_GRAPH_VALUE_3(c.item), c.value_3);
      EXPECT_EQ(s.DERIVED_GRAPH_SWITCH(c.item), c.graph_switch);
    }
  }
  // Opened on the unit handed out for it, and closed after the last record.
  const auto& log = g.run->units.open_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].first, 43);
  EXPECT_EQ(log[0].second, "graph.npt");
  EXPECT_FALSE(g.run->units.is_open(43));
}

TEST(GraphFile, ColumnsBetweenTheFieldsAreNotRead) {
  // Two ignored columns (44-45) before the numbers of constituent and derived
  // records, one (44) before the format of a field record.
  std::string text = graph_fixture();
  text = with_columns(text, kFirstConstituentLine + 1, 44, 2, "##");
  text = with_columns(text, kFirstHydroFieldLine + 3, 44, 1, "#");
  text = with_columns(text, kFirstDerivedLine + 22, 44, 2, "##");
  GraphRead g(text);
  const kv::ModelState& s = g.run->state;
  EXPECT_EQ(s.CONSTITUENT_LONG_NAME(2), "Tracer, g/m^3");
  EXPECT_DOUBLE_EQ(s.CONSTITUENT_OUTPUT_MULTIPLIER(2), 1.0);
  EXPECT_EQ(s.HYDRO_FIELD_NAME(4), "Temperature, deg C");
  EXPECT_EQ(s.HYDRO_FIELD_FORMAT(4), "F10.2");
  EXPECT_EQ(s.DERIVED_NAME(23), "Carbonate, g/m^3");
  EXPECT_DOUBLE_EQ(s.DERIVED_OUTPUT_MULTIPLIER(23), 0.5);
}

// ---------------------------------------------------------------------------
// Labels.

struct LabelCase {
  int constituent;
  const char* short_label;  // 19 characters
  const char* part_a;       // 6
  const char* part_b;       // 4
  const char* unit_label;   // 6
};

void expect_labels(const kv::ModelState& s, const LabelCase& c) {
  SCOPED_TRACE("constituent " + std::to_string(c.constituent));
  EXPECT_EQ(s.CONSTITUENT_SHORT_LABEL(c.constituent).str(), c.short_label);
  EXPECT_EQ(s.CONSTITUENT_LABEL_PART_A(c.constituent).str(), c.part_a);
  EXPECT_EQ(s.CONSTITUENT_LABEL_PART_B(c.constituent).str(), c.part_b);
  EXPECT_EQ(s.CONSTITUENT_UNIT_LABEL(c.constituent).str(), c.unit_label);
}

TEST(GraphFile, BuildsTheLabelsFromTheLongNames) {
  GraphRead g(graph_fixture());
  const LabelCase cases[] = {
      // "mg/l": printed as g/m^3.
      {1, "Total dissolved sol", "mg/l  ", "g   ", "g/m^3 "},
      // "g/m^3": the single letter g.
      {2, "Tracer             ", "g/m^3 ", "g   ", "g     "},
      {19, "Dissolved oxygen   ", "g/m^3 ", "g   ", "g     "},
      // A unit beginning with neither g/ nor mg: part B blank.
      {3, "Water age          ", "days  ", "    ", "d     "},
      {10, "Iron               ", "ug/l  ", "    ", "u     "},
      // A blank inside the unit: it runs to the first pair of blanks, cut to 6.
      {5, "Phosphate          ", "g P/m^", "    ", "g     "},
      {7, "Nitrate-nitrite    ", "mg N/l", "g   ", "g/m^3 "},
      // The short label is cut to 19 characters.
      {4, "Inorganic suspended", "g/m^3 ", "g   ", "g     "},
      // No blank after the comma: the unit text starts one character late.
      {6, "Ammonium           ", "g/l   ", "g   ", "g     "},
      // No comma: the unit text from position 2, the short label empty.
      {8, "                   ", "issolv", "    ", "i     "},
      // The unit ends in column 43 with no pair of blanks after it: part A is
      // its first character only.
      {21, "Alkalinity as calci", "g     ", "    ", "g     "},
  };
  for (const LabelCase& c : cases) expect_labels(g.run->state, c);
}

TEST(GraphFile, LabelsOfUnusualNames) {
  struct NameCase {
    std::string name;
    LabelCase labels;
  };
  const std::vector<NameCase> cases = {
      // Comma in column 43: the unit text would start past the name.
      {std::string(42, 'x') + ",", {1, "xxxxxxxxxxxxxxxxxxx", "      ", "    ", "      "}},
      // Comma in column 42: the unit text would start at column 44.
      {std::string(41, 'y') + ",m", {2, "yyyyyyyyyyyyyyyyyyy", "      ", "    ", "      "}},
      // A blank name.
      {"", {3, "                   ", "      ", "    ", "      "}},
      // Two blanks after the comma: the unit text is a blank and what follows.
      {"Flow,  m3/s", {4, "Flow               ", " m3/s ", "    ", "      "}},
      // A unit of "g/" alone.
      {"Heat, g/", {5, "Heat               ", "g/    ", "g   ", "g     "}},
      {"Salinity, mg/kg", {6, "Salinity           ", "mg/kg ", "g   ", "g/m^3 "}},
      // The comma in column 1: an empty short label.
      {", g/m^3", {7, "                   ", "g/m^3 ", "g   ", "g     "}},
  };
  std::string text = graph_fixture();
  for (const NameCase& c : cases)
    text = with_columns(text, kFirstConstituentLine + c.labels.constituent - 1, 1, 43, c.name);
  GraphRead g(text);
  for (const NameCase& c : cases) expect_labels(g.run->state, c.labels);
}

TEST(GraphFile, LeftJustifiesTheNumberFormatsOfTheFields) {
  GraphRead g(graph_fixture());
  const kv::ModelState& s = g.run->state;
  const struct {
    int field;
    const char* format;  // all 9 characters
  } cases[] = {
      {1, "F10.0    "},  // written left-justified
      {2, "F10.4    "},  // written after three blanks
      {3, "E10.3    "},  // written right-justified in its 9 columns
      {7, "G10.3    "},  // one blank before
      {15, "E10.2    "},
  };
  for (const auto& c : cases) EXPECT_EQ(s.HYDRO_FIELD_FORMAT(c.field).str(), c.format) << "field " << c.field;
}

// ---------------------------------------------------------------------------
// The file layer's stops.

struct StopCase {
  const char* name;
  int line, first, width;  // the columns replaced
  const char* put;
  const char* message;
};

TEST(GraphFile, UnreadableFieldStopsWithTheFileLayerMessage) {
  const StopCase cases[] = {
      {"constituent multiplier", kFirstConstituentLine + 4, 46, 8, "     1,5",
       "graph.npt line 8, columns 46-53: \"1,5\" is not a real field (F8.0)"},
      {"field plot value", kFirstHydroFieldLine + 3, 54, 8, "     abc",
       "graph.npt line 30, columns 54-61: \"abc\" is not a real field (F8.0)"},
      {"derived plot value", kFirstDerivedLine + 22, 62, 8, " 3 2.0 x",
       "graph.npt line 66, columns 62-69: \"3 2.0 x\" is not a real field (F8.0)"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModelDir dir("graphbad");
    dir.write("graph.npt", with_columns(graph_fixture(), c.line, c.first, c.width, c.put));
    InDirectory cd(dir.path());
    auto run = devices_run();
    try {
      kv::read_graph_file(*run);
      ADD_FAILURE() << "no stop";
    } catch (const kv::FileLayerError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(GraphFile, ShortOrMissingFileStopsWithTheFileLayerMessage) {
  {
    // The file ends after line 40, inside the field records.
    ModelDir dir("graphshort");
    std::vector<std::string> lines = split_lines(graph_fixture());
    lines.resize(40);
    dir.write("graph.npt", join_lines(lines));
    InDirectory cd(dir.path());
    auto run = devices_run();
    try {
      kv::read_graph_file(*run);
      ADD_FAILURE() << "no stop";
    } catch (const kv::FileLayerError& e) {
      EXPECT_STREQ(e.what(), "graph.npt line 40: the file ends inside a record");
    }
  }
  {
    ModelDir dir("graphmissing");
    InDirectory cd(dir.path());
    auto run = devices_run();
    try {
      kv::read_graph_file(*run);
      ADD_FAILURE() << "no stop";
    } catch (const kv::FileLayerError& e) {
      EXPECT_NE(std::string(e.what()).find("graph.npt: cannot open the file for reading"), std::string::npos)
          << e.what();
    }
  }
}

// ---------------------------------------------------------------------------
// The number formats of the printed fields.

// Two waterbodies: the snapshot of waterbody 1 is on, that of waterbody 2 off.
// Field f is printed when HYDRO_FIELD_OUTPUT_ON(f, 1) is set.
struct FormatCheck {
  std::unique_ptr<GraphRead> g;
  explicit FormatCheck(const std::string& text) : g(std::make_unique<GraphRead>(text, 2)) {
    kv::ModelState& s = g->run->state;
    s.SNAPSHOT_ON(1) = true;
    s.SNAPSHOT_ON(2) = false;
    s.HYDRO_FIELD_OUTPUT_ON.fill(false);
  }
  kv::ModelState& state() { return g->run->state; }
  // Runs the check; true when it stopped the run. The record written to
  // "kv.err", if any, goes to `err`.
  bool check(std::string& err) {
    bool stopped = false;
    {
      InDirectory cd(g->dir.path());
      try {
        kv::check_hydro_field_formats(*g->run);
      } catch (const kv::ModelStop&) {
        stopped = true;
      }
      g->run->units.close_all();
    }
    err = g->dir.exists("kv.err") ? g->dir.read("kv.err") : "";
    return stopped;
  }
};

std::string with_format(int field, const std::string& format) {
  return with_columns(graph_fixture(), kFirstHydroFieldLine + field - 1, 45, 9, format);
}

TEST(GraphFileFormats, RefusesABadFormatOfAPrintedField) {
  const struct {
    const char* written;  // columns 45-53 of the record of field 4 (line 30)
    const char* record;   // the line of kv.err
  } cases[] = {
      {"F12.3", "graph.npt line 30, hydrodynamic field 4: the number format (HYDRO_FIELD_FORMAT) \"F12.3\" "
                "is wider than the 10 columns of a snapshot cell"},
      {"  E11.4", "graph.npt line 30, hydrodynamic field 4: the number format (HYDRO_FIELD_FORMAT) \"E11.4\" "
                  "is wider than the 10 columns of a snapshot cell"},
      {"F0.2", "graph.npt line 30, hydrodynamic field 4: the number format (HYDRO_FIELD_FORMAT) \"F0.2\" "
               "has no fixed width (at most 10 columns)"},
      {"I10", "graph.npt line 30, hydrodynamic field 4: the number format (HYDRO_FIELD_FORMAT) \"I10\" "
              "is not a single number field (Fw.d, Ew.d or Gw.d)"},
      {"A10", "graph.npt line 30, hydrodynamic field 4: the number format (HYDRO_FIELD_FORMAT) \"A10\" "
              "is not a single number field (Fw.d, Ew.d or Gw.d)"},
      {"2F5.1", "graph.npt line 30, hydrodynamic field 4: the number format (HYDRO_FIELD_FORMAT) \"2F5.1\" "
                "is not a single number field (Fw.d, Ew.d or Gw.d)"},
      {"F8.2,2X", "graph.npt line 30, hydrodynamic field 4: the number format (HYDRO_FIELD_FORMAT) \"F8.2,2X\" "
                  "is not a single number field (Fw.d, Ew.d or Gw.d)"},
      {"F10", "graph.npt line 30, hydrodynamic field 4: the number format (HYDRO_FIELD_FORMAT) \"F10\" "
              "is not a valid number format (a missing '.d' after F at character 4)"},
      {"", "graph.npt line 30, hydrodynamic field 4: the number format (HYDRO_FIELD_FORMAT) \"\" is blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    FormatCheck fc(with_format(4, c.written));
    fc.state().HYDRO_FIELD_OUTPUT_ON(4, 1) = true;
    std::string err;
    EXPECT_TRUE(fc.check(err));
    EXPECT_EQ(err, std::string(c.record) + "\n");
  }
}

TEST(GraphFileFormats, AFieldPrintedInAnyWaterbodyIsChecked) {
  // Field 9 (line 35) is printed in waterbody 2 only.
  FormatCheck fc(with_format(9, "F11.5"));
  fc.state().SNAPSHOT_ON(1) = false;
  fc.state().SNAPSHOT_ON(2) = true;
  fc.state().HYDRO_FIELD_OUTPUT_ON(9, 2) = true;
  std::string err;
  EXPECT_TRUE(fc.check(err));
  EXPECT_EQ(err, "graph.npt line 35, hydrodynamic field 9: the number format (HYDRO_FIELD_FORMAT) \"F11.5\" "
                 "is wider than the 10 columns of a snapshot cell\n");
}

TEST(GraphFileFormats, AcceptsOneRealFieldOfAtMostTenColumns) {
  for (const char* format : {"F10.2", "E10.3", "G10.3", "  F8.1", "(F6.3)", "f9.4", "F1.0", "E10.9"}) {
    SCOPED_TRACE(format);
    FormatCheck fc(with_format(4, format));
    fc.state().HYDRO_FIELD_OUTPUT_ON.fill(true);  // the fixture's own formats are valid too
    std::string err;
    EXPECT_FALSE(fc.check(err));
    EXPECT_EQ(err, "");
  }
}

TEST(GraphFileFormats, FieldsNeverPrintedAreNotChecked) {
  // Field 4: switched off everywhere. Field 6: switched on only in waterbody
  // 2, whose snapshot is off. Field 1 is printed and valid.
  std::string text = with_columns(graph_fixture(), kFirstHydroFieldLine + 3, 45, 9, "F12.3");
  text = with_columns(text, kFirstHydroFieldLine + 5, 45, 9, "I5");
  FormatCheck fc(text);
  fc.state().HYDRO_FIELD_OUTPUT_ON(1, 1) = true;
  fc.state().HYDRO_FIELD_OUTPUT_ON(6, 2) = true;
  std::string err;
  EXPECT_FALSE(fc.check(err));
  EXPECT_FALSE(fc.g->dir.exists("kv.err"));
}

// The program itself checks the formats at start-up, once the flags that
// select the printed fields are set: the devices model prints hydrodynamic
// field 5 in the snapshot of its waterbody (snapshot and field switch on), so
// a format of 12 columns there stops the run before any output file is
// opened. The bathymetry file is written here: 20 segments (1 to 20), 12
// layers, each block behind its two lines, ten values to a line.
std::string devices_bathymetry() {
  std::string text = "Bathymetry of the devices model\n";
  // Every value of a block the same, but for the first and last layer of a
  // width block (no water there).
  auto block = [&text](int count, const char* value, bool width) {
    text += "\nvalues\n";
    for (int n = 0; n < count; n += 10) {
      for (int m = n; m < count && m < n + 10; ++m) text += width && (m == 0 || m == count - 1) ? "     0.0" : value;
      text += "\n";
    }
  };
  for (const char* value : {"  1000.0", "    50.0", "     0.0", "    70.0"}) block(20, value, false);
  block(12, "     1.0", false);
  for (int i = 1; i <= 20; ++i) block(12, "    10.0", true);
  return text;
}

TEST(GraphFileFormats, TheProgramStopsAtStartUpOnABadFormatOfAPrintedField) {
  ModelDir dir("graphstartup");
  dir.write("kv_con.npt", kvtest::control_fixture("devices"));
  dir.write("graph.npt", with_format(5, "F12.3"));
  std::filesystem::create_directories(dir.path() / "input files");
  dir.write("input files/bathymetry of the lake.npt", devices_bathymetry());
  const kvtest::ProgramResult r = dir.run();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, " Abnormal termination - see the file kv.err for more information\n");
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(dir.exists("kv.err"));
  EXPECT_EQ(dir.read("kv.err"), "graph.npt line 31, hydrodynamic field 5: the number format (HYDRO_FIELD_FORMAT) "
                                "\"F12.3\" is wider than the 10 columns of a snapshot cell\n");
  // Only the error and warning files of the start-up were written; the
  // warning file holds nothing.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"graph.npt", "input files", "kv.err", "kv.wrn", "kv_con.npt"}));
  EXPECT_EQ(dir.read("kv.wrn"), "");
}

}  // namespace
