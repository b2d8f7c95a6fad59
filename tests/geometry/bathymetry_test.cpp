// The bathymetry files: a small basin of two waterbodies read into the
// per-segment and per-layer arrays (boundary segments included), the block
// layout of ten values to a line, the unit numbers handed out after the
// files, and the stops on a file that cannot be read or does not fit the grid.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/geometry_fixtures.hpp"
#include "run/stages.hpp"
#include "io/errors.hpp"
#include "run/run.hpp"
#include "support/control_fixture.hpp"
#include "support/model_dir.hpp"
#include "support/small_run.hpp"

namespace {

using kv::Index;
using kv::ModelState;
using kvtest::first_lines;
using kvtest::InDirectory;
using kvtest::ModelDir;

std::string fixture(const std::string& name) { return kvtest::geometry_fixture(name); }

// The basin of the fixtures: waterbody 1 holds branch 1 (segments 2-5) and
// branch 2 (segments 8-11), so its file covers segments 1-12; waterbody 2
// holds branch 3 (segments 14-15), its file covering segments 13-16. Six
// layers. The units are those the control input hands out before the cards
// (three per waterbody from 40, then "graph.npt"), so 47 is the next free one.
// Every output switch is left blank (off).
struct Basin {
  ModelDir dir{"bathymetry"};
  std::unique_ptr<kv::Run> run =
      kvtest::sized_run({.waterbodies = 2, .branches = 3, .segments = 16, .layers = 6, .date_list = 2});

  Basin(int time_series_segments = 0, int withdrawal_output_segments = 0) {
    ModelState& s = run->state;
    const int up[] = {2, 8, 14};
    const int down[] = {5, 11, 15};
    for (Index jb = 1; jb <= 3; ++jb) {
      s.BR_UPSTREAM_SEGMENT(jb) = up[jb - 1];
      s.BR_DOWNSTREAM_SEGMENT(jb) = down[jb - 1];
    }
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = 2;
    s.WB_FIRST_BRANCH(2) = 3;
    s.WB_LAST_BRANCH(2) = 3;
    s.BATHYMETRY_FILE_NAME(1) = "basin_wb1.npt";
    s.BATHYMETRY_FILE_NAME(2) = "basin_wb2.npt";
    s.BATHYMETRY_FILE_UNIT(1) = 40;
    s.BATHYMETRY_FILE_UNIT(2) = 43;
    s.NEXT_FILE_UNIT = 47;
    s.TIME_SERIES_SEGMENT_COUNT = time_series_segments;
    s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT = withdrawal_output_segments;
    dir.write("basin_wb1.npt", fixture("basin_wb1.npt"));
    dir.write("basin_wb2.npt", fixture("basin_wb2.npt"));
  }
  ModelState& state() { return run->state; }

  void read() {
    InDirectory cd(dir.path());
    kv::read_bathymetry_files(*run);
  }
  // Runs the stage where it must stop on the grid check; the record it wrote
  // to "kv.err" (empty when it did not stop).
  std::string read_expecting_stop() {
    bool stopped = false;
    {
      InDirectory cd(dir.path());
      try {
        kv::read_bathymetry_files(*run);
      } catch (const kv::ModelStop&) {
        stopped = true;
      }
      run->units.close_all();
    }
    if (!stopped) return {};
    return dir.exists("kv.err") ? dir.read("kv.err") : "(no kv.err)";
  }
};

// ---------------------------------------------------------------------------
// The basin read into the arrays.

TEST(Bathymetry, BasinFilesFillEverySegmentAndLayerOfBothWaterbodies) {
  Basin b;
  ModelState& s = b.state();
  // A value no file holds, to see that every element is written.
  const double unset = -999.0;
  for (auto* a : {&s.SEGMENT_LENGTH, &s.ELWS, &s.SEGMENT_ORIENTATION, &s.BOTTOM_FRICTION}) a->fill(unset);
  s.LAYER_HEIGHT.fill(unset);
  s.WIDTH.fill(unset);
  b.read();

  // By segment 1..16, as the two fixtures give them (segment 7's orientation
  // field is blank; the decimal point stands anywhere in the 8 columns).
  const double length[] = {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700,
                           1800, 1900, 2000, 2100, 500, 510, 520, 530};
  const double surface[] = {100.01, 100.02, 100.03, 100.04, 100.05, 100.06, 100.07, 100.08,
                            100.09, 100.10, 100.11, 100.12, 50.5,   50.4,   50.3,   50.2};
  const double orientation[] = {0.25, 0.50, 0.75, 1.00, 1.25, 1.50, 0.0, 2.00,
                                2.25, 2.50, 2.75, 3.00, 4.0,  4.1,  4.2, 4.3};
  const double friction[] = {61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 0.030, 0.031, 0.032, 0.033};
  for (Index i = 1; i <= 16; ++i) {
    SCOPED_TRACE("segment " + std::to_string(i));
    EXPECT_DOUBLE_EQ(s.SEGMENT_LENGTH(i), length[i - 1]);
    EXPECT_DOUBLE_EQ(s.ELWS(i), surface[i - 1]);
    EXPECT_DOUBLE_EQ(s.SEGMENT_ORIENTATION(i), orientation[i - 1]);
    EXPECT_DOUBLE_EQ(s.BOTTOM_FRICTION(i), friction[i - 1]);
  }

  const double height_1[] = {2.0, 1.0, 1.0, 1.5, 1.5, 2.0};
  const double height_2[] = {3.0, 1.0, 1.0, 1.0, 1.0, 3.0};
  for (Index k = 1; k <= 6; ++k) {
    EXPECT_DOUBLE_EQ(s.LAYER_HEIGHT(k, 1), height_1[k - 1]) << "layer " << k;
    EXPECT_DOUBLE_EQ(s.LAYER_HEIGHT(k, 2), height_2[k - 1]) << "layer " << k;
  }

  // Widths: 10 x segment + layer in layers 2-5, 0 above and below; segment 1
  // is a blank line and segment 6 has blank fields for layers 1 and 6.
  for (Index i = 1; i <= 16; ++i)
    for (Index k = 1; k <= 6; ++k) {
      const double expected = (i == 1 || k == 1 || k == 6) ? 0.0 : static_cast<double>(10 * i + k);
      EXPECT_DOUBLE_EQ(s.WIDTH(k, i), expected) << "layer " << k << ", segment " << i;
    }
  EXPECT_DOUBLE_EQ(s.WIDTH(3, 12), 123.0);  // the downstream boundary segment of waterbody 1
  EXPECT_DOUBLE_EQ(s.WIDTH(5, 16), 165.0);  // the last segment of the grid

  // Each file on its own unit, the name without its trailing blanks, and
  // closed again.
  const auto& log = b.run->units.open_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (std::pair<int, std::string>{40, "basin_wb1.npt"}));
  EXPECT_EQ(log[1], (std::pair<int, std::string>{43, "basin_wb2.npt"}));
  EXPECT_FALSE(b.run->units.is_open(40));
  EXPECT_FALSE(b.run->units.is_open(43));
}

// ---------------------------------------------------------------------------
// The block layout: ten values to a line, a block on as many lines as its
// values need, nothing read after the last width block.

struct LayoutCase {
  const char* name;
  int first_upstream, last_downstream;  // the waterbody's single branch
  int layers;
};

// A file written line by line: every value of the four segment blocks is
// block x 1000 + segment, every layer height 0.5 x layer, every width
// 100 x segment + layer.
std::string layout_file(int first, int last, int layers) {
  std::string text = "Layout test\n";
  auto block = [&text](const std::vector<double>& values) {
    text += "heading one\nheading two\n";
    for (std::size_t n = 0; n < values.size(); n += 10) {
      for (std::size_t m = n; m < values.size() && m < n + 10; ++m) {
        char field[16];
        std::snprintf(field, sizeof field, "%8.2f", values[m]);
        text += field;
      }
      text += "\n";
    }
  };
  for (int b = 1; b <= 4; ++b) {
    std::vector<double> v;
    for (int i = first; i <= last; ++i) v.push_back(1000.0 * b + i);
    block(v);
  }
  std::vector<double> h;
  for (int k = 1; k <= layers; ++k) h.push_back(0.5 * k);
  block(h);
  for (int i = first; i <= last; ++i) {
    std::vector<double> w;
    for (int k = 1; k <= layers; ++k) w.push_back(100.0 * i + k);
    block(w);
  }
  return text + "this line is not part of the grid\n";
}

TEST(Bathymetry, BlocksTakeTenValuesToALine) {
  const LayoutCase cases[] = {
      {"branch 2-5: seven values per segment block, one line each", 2, 5, 3},
      {"eleven segments: the segment blocks take two lines", 2, 10, 4},
      {"ten segments and ten layers: exactly one full line each", 2, 9, 10},
      {"twenty layers: layer and width blocks take two lines", 2, 3, 20},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int first = c.first_upstream - 1;
    const int last = c.last_downstream + 1;
    ModelDir dir("bathylayout");
    dir.write("layout.npt", layout_file(first, last, c.layers));
    const auto sized = kvtest::sized_run({.segments = last, .layers = c.layers});
    kv::Run& run = *sized;
    ModelState& s = run.state;
    s.BR_UPSTREAM_SEGMENT(1) = c.first_upstream;
    s.BR_DOWNSTREAM_SEGMENT(1) = c.last_downstream;
    s.WB_FIRST_BRANCH(1) = 1;
    s.WB_LAST_BRANCH(1) = 1;
    s.BATHYMETRY_FILE_NAME(1) = "layout.npt";
    s.BATHYMETRY_FILE_UNIT(1) = 40;
    s.NEXT_FILE_UNIT = 44;
    {
      InDirectory cd(dir.path());
      kv::read_bathymetry_files(run);
    }
    for (Index i = first; i <= last; ++i) {
      EXPECT_DOUBLE_EQ(s.SEGMENT_LENGTH(i), 1000.0 + static_cast<double>(i)) << "segment " << i;
      EXPECT_DOUBLE_EQ(s.ELWS(i), 2000.0 + static_cast<double>(i)) << "segment " << i;
      EXPECT_DOUBLE_EQ(s.SEGMENT_ORIENTATION(i), 3000.0 + static_cast<double>(i)) << "segment " << i;
      EXPECT_DOUBLE_EQ(s.BOTTOM_FRICTION(i), 4000.0 + static_cast<double>(i)) << "segment " << i;
      for (Index k = 1; k <= c.layers; ++k)
        EXPECT_DOUBLE_EQ(s.WIDTH(k, i), 100.0 * static_cast<double>(i) + static_cast<double>(k))
            << "layer " << k << ", segment " << i;
    }
    for (Index k = 1; k <= c.layers; ++k) EXPECT_DOUBLE_EQ(s.LAYER_HEIGHT(k, 1), 0.5 * static_cast<double>(k));
  }
}

// ---------------------------------------------------------------------------
// Unit numbers handed out after the files.

struct UnitCase {
  const char* name;
  int time_series_segments, withdrawal_output_segments;
  std::vector<int> time_series;        // TIME_SERIES_FILE_UNIT(1..)
  std::vector<int> withdrawal_output;  // WITHDRAWAL_OUTPUT_FILE_UNIT(j, 1..4), segment by segment
  int next;
};

TEST(Bathymetry, UnitNumbersFollowInTurnFromTheNextFreeOne) {
  const UnitCase cases[] = {
      // Two waterbodies, three time-series segments, one withdrawal-output
      // segment: the example of the unit rule.
      {"three time-series segments, one withdrawal-output segment", 3, 1, {61, 62, 63}, {64, 65, 66, 67}, 68},
      {"no time series, two withdrawal-output segments", 0, 2, {}, {61, 62, 63, 64, 65, 66, 67, 68}, 69},
      {"neither", 0, 0, {}, {}, 61},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Basin b(c.time_series_segments, c.withdrawal_output_segments);
    b.read();
    ModelState& s = b.state();
    // Column by column: column c holds 47 + 2(c - 1) and 48 + 2(c - 1).
    const int expected_columns[7][2] = {{47, 48}, {49, 50}, {51, 52}, {53, 54}, {55, 56}, {57, 58}, {59, 60}};
    for (Index col = 1; col <= 7; ++col)
      for (Index jw = 1; jw <= 2; ++jw)
        EXPECT_EQ(s.OUTPUT_FILE_UNIT(jw, col), expected_columns[col - 1][jw - 1]) << "column " << col << ", waterbody " << jw;
    EXPECT_EQ(s.SNAPSHOT_FILE_UNIT(2), 48);
    EXPECT_EQ(s.GRID_TEXT_FILE_UNIT(1), 57);

    ASSERT_EQ(s.TIME_SERIES_FILE_UNIT.extent(0), c.time_series_segments);
    for (Index j = 1; j <= c.time_series_segments; ++j)
      EXPECT_EQ(s.TIME_SERIES_FILE_UNIT(j), c.time_series[static_cast<std::size_t>(j - 1)]);
    ASSERT_EQ(s.WITHDRAWAL_OUTPUT_FILE_UNIT.extent(0), c.withdrawal_output_segments);
    ASSERT_EQ(s.WITHDRAWAL_OUTPUT_FILE_UNIT.extent(1), 4);
    std::size_t n = 0;
    for (Index j = 1; j <= c.withdrawal_output_segments; ++j)
      for (Index f = 1; f <= 4; ++f) EXPECT_EQ(s.WITHDRAWAL_OUTPUT_FILE_UNIT(j, f), c.withdrawal_output[n++]);
    EXPECT_EQ(s.NEXT_FILE_UNIT, c.next);
  }
}

// ---------------------------------------------------------------------------
// Files that cannot be read stop with the file layer's message.

std::string replace_once(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Bathymetry, UnreadableFileStopsWithTheFileLayerMessage) {
  struct StopCase {
    const char* name;
    std::string wb2_text;  // the second file's text; empty: no such file
    const char* message;   // the start of the message
  };
  const std::string wb2 = fixture("basin_wb2.npt");
  const StopCase cases[] = {
      {"a segment length that is no number",
       replace_once(wb2, "   500.0   510.0", "   500.0   5l0.0"),
       "basin_wb2.npt line 4, columns 9-16: \"5l0.0\" is not a real field (F8.0)"},
      {"a width that is no number", replace_once(wb2, "   152.0   153.0", "   152.0  15 3x0"),
       "basin_wb2.npt line 25, columns 17-24: \"15 3x0\" is not a real field (F8.0)"},
      {"a file that ends inside the width block of segment 14", first_lines(wb2, 20),
       "basin_wb2.npt line 20: the file ends inside a record"},
      {"a file that ends after the title", first_lines(wb2, 1),
       "basin_wb2.npt line 1: the file ends inside a record"},
      {"no such file", "", "basin_wb2.npt: cannot open the file for reading"},
      // No value read is ever an infinity or a NaN.
      {"an orientation that is not a number", replace_once(wb2, "     4.0     4.1", "     4.0     nan"),
       "basin_wb2.npt line 10, columns 9-16: \"nan\" is not a real field (F8.0)"},
      {"a segment length that is not a number", replace_once(wb2, "   500.0   510.0", "   500.0     NaN"),
       "basin_wb2.npt line 4, columns 9-16: \"NaN\" is not a real field (F8.0)"},
      {"an infinite layer height", replace_once(wb2, "     3.0     1.0", "     3.0     inf"),
       "basin_wb2.npt line 16, columns 9-16: \"inf\" is not a real field (F8.0)"},
      {"a width beyond the largest real", replace_once(wb2, "   152.0   153.0", "   152.0 1.0E999"),
       "basin_wb2.npt line 25, columns 17-24: \"1.0E999\" is out of range for a real field (F8.0)"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Basin b;
    if (c.wb2_text.empty())
      std::filesystem::remove(b.dir.path() / "basin_wb2.npt");
    else
      b.dir.write("basin_wb2.npt", c.wb2_text);
    try {
      b.read();
      ADD_FAILURE() << "no stop";
    } catch (const kv::FileLayerError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

// ---------------------------------------------------------------------------
// Segments outside the grid stop the run through "kv.err" before any value
// is stored.

TEST(Bathymetry, WaterbodySegmentsOutsideTheGridStopTheRun) {
  struct GridCase {
    const char* name;
    void (*edit)(ModelState&);
    const char* record;
  };
  const GridCase cases[] = {
      {"upstream boundary segment 0", [](ModelState& s) { s.BR_UPSTREAM_SEGMENT(1) = 1; },
       "Bathymetry file basin_wb1.npt of waterbody 1 cannot be read: its segments 0 to 12 (boundary segments "
       "included) are not an ascending range of the grid's segments 1 to 16\n"},
      {"downstream boundary segment past the grid", [](ModelState& s) { s.BR_DOWNSTREAM_SEGMENT(3) = 16; },
       "Bathymetry file basin_wb2.npt of waterbody 2 cannot be read: its segments 13 to 17 (boundary segments "
       "included) are not an ascending range of the grid's segments 1 to 16\n"},
      {"first branch after the last", [](ModelState& s) {
         s.WB_FIRST_BRANCH(1) = 2;
         s.WB_LAST_BRANCH(1) = 1;
       },
       "Bathymetry file basin_wb1.npt of waterbody 1 cannot be read: its segments 7 to 6 (boundary segments "
       "included) are not an ascending range of the grid's segments 1 to 16\n"},
      {"last branch not in the grid", [](ModelState& s) { s.WB_LAST_BRANCH(2) = 4; },
       "Bathymetry file basin_wb2.npt of waterbody 2 cannot be read: its branches 3 to 4 are not branches of the "
       "grid (1 to 3)\n"},
      {"first branch 0", [](ModelState& s) { s.WB_FIRST_BRANCH(1) = 0; },
       "Bathymetry file basin_wb1.npt of waterbody 1 cannot be read: its branches 0 to 2 are not branches of the "
       "grid (1 to 3)\n"},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    Basin b;
    ModelState& s = b.state();
    c.edit(s);
    s.SEGMENT_LENGTH.fill(-1.0);
    EXPECT_EQ(b.read_expecting_stop(), c.record);
    // The waterbody at fault stored nothing; a sound waterbody 1 before it was read.
    const bool first_read = std::string(c.record).find("waterbody 2") != std::string::npos;
    EXPECT_DOUBLE_EQ(s.SEGMENT_LENGTH(1), first_read ? 1000.0 : -1.0);
    EXPECT_DOUBLE_EQ(s.SEGMENT_LENGTH(13), -1.0);
  }
}

// ---------------------------------------------------------------------------
// Values the grid divides by or builds on are checked as the file is read:
// the lengths of the branches' segments and the layer heights above the bottom
// boundary layer must be above 0, and no width may be negative.

TEST(Bathymetry, ValuesTheGridCannotUseStopTheRun) {
  struct ValueCase {
    const char* name;
    const char* file;  // the fixture edited
    const char* from;
    const char* to;
    const char* record;
  };
  const ValueCase cases[] = {
      {"a segment length of 0", "basin_wb2.npt", "   500.0   510.0", "   500.0     0.0",
       "Bathymetry file basin_wb2.npt of waterbody 2, line 4: the length of segment 14 (branch 3) is 0, but a "
       "segment length must be greater than 0\n"},
      {"a negative segment length", "basin_wb2.npt", "   520.0   530.0", "  -520.0   530.0",
       "Bathymetry file basin_wb2.npt of waterbody 2, line 4: the length of segment 15 (branch 3) is -520, but a "
       "segment length must be greater than 0\n"},
      {"a length on the second line of its block", "basin_wb1.npt", "  2000.0  2100.0\nInitial",
       "     0.0  2100.0\nInitial",
       "Bathymetry file basin_wb1.npt of waterbody 1, line 5: the length of segment 11 (branch 2) is 0, but a "
       "segment length must be greater than 0\n"},
      {"a layer height of 0", "basin_wb2.npt", "     3.0     1.0     1.0", "     3.0     1.0     0.0",
       "Bathymetry file basin_wb2.npt of waterbody 2, line 16: the height of layer 3 is 0, but a layer height must "
       "be greater than 0\n"},
      {"a negative height of the top layer", "basin_wb1.npt", "     2.0      1.     1.0", "    -0.5      1.     1.0",
       "Bathymetry file basin_wb1.npt of waterbody 1, line 20: the height of layer 1 is -0.5, but a layer height "
       "must be greater than 0\n"},
      {"a negative width", "basin_wb2.npt", "   154.0   155.0", "  -154.0   155.0",
       "Bathymetry file basin_wb2.npt of waterbody 2, line 25: the width of segment 15 in layer 4 is -154, but a "
       "width must not be negative\n"},
      {"a negative width in a boundary segment", "basin_wb2.npt", "     0.0   162.0", "    -1.0   162.0",
       "Bathymetry file basin_wb2.npt of waterbody 2, line 28: the width of segment 16 in layer 1 is -1, but a "
       "width must not be negative\n"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    Basin b;
    b.dir.write(c.file, replace_once(fixture(c.file), c.from, c.to));
    EXPECT_EQ(b.read_expecting_stop(), c.record);
  }
}

// The boundary segments take the lengths of their neighbours, and the bottom
// boundary layer holds no water: their values may be 0.
TEST(Bathymetry, BoundaryLengthsAndTheLastLayerHeightMayBeZero) {
  Basin b;
  std::string wb2 = replace_once(fixture("basin_wb2.npt"), "   500.0   510.0   520.0   530.0",
                                 "     0.0   510.0   520.0     0.0");
  wb2 = replace_once(wb2, "     1.0     3.0\n", "     1.0     0.0\n");
  b.dir.write("basin_wb2.npt", wb2);
  EXPECT_EQ(b.read_expecting_stop(), "");
  EXPECT_DOUBLE_EQ(b.state().SEGMENT_LENGTH(13), 0.0);
  EXPECT_DOUBLE_EQ(b.state().LAYER_HEIGHT(6, 2), 0.0);
}

// The units handed out pass over the fixed unit of the pipe-warning file.
TEST(Bathymetry, HandedOutUnitsPassOverThePipeWarningUnit) {
  // Units 47-60 go to the output files; time-series segment j takes 60 + j up
  // to 390 (j = 330), then 391 is passed over.
  Basin b(335, 1);
  b.read();
  const ModelState& s = b.state();
  EXPECT_EQ(s.TIME_SERIES_FILE_UNIT(330), 390);
  EXPECT_EQ(s.TIME_SERIES_FILE_UNIT(331), 392);
  EXPECT_EQ(s.TIME_SERIES_FILE_UNIT(335), 396);
  for (Index f = 1; f <= 4; ++f) EXPECT_EQ(s.WITHDRAWAL_OUTPUT_FILE_UNIT(1, f), 396 + f);
  EXPECT_EQ(s.NEXT_FILE_UNIT, 401);
}

}  // namespace
