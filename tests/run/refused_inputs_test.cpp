// Inputs that used to ruin a run without a word, or end it without a record,
// given to the program in copies of the small reservoir: each is refused when
// it is read, with the exact record in "kv.err" (exit 1 and the
// abnormal-termination line) or the file layer's message on standard error
// (exit 1).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "io/diagnostics.hpp"
#include "run/small_reservoir.hpp"
#include "support/model_dir.hpp"

namespace {

struct Edit {
  const char* file;
  const char* from;  // a text that stands once in the file
  const char* to;
};

struct RefusedInput {
  const char* tag;
  std::vector<Edit> edits;
  const char* error_record;   // the whole of kv.err; "" for a file-layer stop
  const char* layer_message;  // the whole of standard error; "" for a fatal stop
  friend void PrintTo(const RefusedInput& c, std::ostream* os) { *os << c.tag; }
};

class RefusedInputs : public ::testing::TestWithParam<RefusedInput> {};

TEST_P(RefusedInputs, StopWithTheirRefusal) {
  const RefusedInput& c = GetParam();
  std::map<std::string, std::string> files = kvtest::small_reservoir_files();
  for (const Edit& e : c.edits) {
    std::string& text = files[e.file];
    const std::size_t at = text.find(e.from);
    ASSERT_NE(at, std::string::npos) << e.file << ": " << e.from;
    ASSERT_EQ(text.find(e.from, at + 1), std::string::npos) << e.file << ": " << e.from << " stands twice";
    text.replace(at, std::string(e.from).size(), e.to);
  }
  kvtest::ModelDir dir(c.tag);
  kvtest::write_files(dir, files);
  const kvtest::ProgramResult r = dir.run();

  EXPECT_EQ(r.status, 1) << r.out << r.err;
  if (*c.error_record != '\0') {
    EXPECT_EQ(r.out, std::string(kv::io::ABNORMAL_TERMINATION_LINE) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("kv.err"), std::string(c.error_record) + "\n");
  } else {
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.layer_message) + "\n");
  }
  // Refused at start-up: no result file was begun.
  EXPECT_FALSE(dir.exists("snapshot.opt"));
  EXPECT_FALSE(dir.exists("tsr_1.opt"));
}

INSTANTIATE_TEST_SUITE_P(
    SmallReservoir, RefusedInputs,
    ::testing::Values(
        // Ran 7,776,000 steps of 1 s with one vague warning and ended normally.
        RefusedInput{"segmentlengthzero",
                     {{"bathymetry.npt", "   500.0   500.0   500.0   500.0   500.0   500.0",
                       "   500.0   500.0     0.0   500.0   500.0   500.0"}},
                     "Bathymetry file bathymetry.npt of waterbody 1, line 4: the length of segment 3 (branch 1) is 0, "
                     "but a segment length must be greater than 0",
                     ""},
        // Ran to a normal end with every result garbage.
        RefusedInput{"segmentlengthnan",
                     {{"bathymetry.npt", "   500.0   500.0   500.0   500.0   500.0   500.0",
                       "   500.0   500.0     nan   500.0   500.0   500.0"}},
                     "", "bathymetry.npt line 4, columns 17-24: \"nan\" is not a real field (F8.0)"},
        RefusedInput{"widthinfinite",
                     {{"bathymetry.npt", "     0.0    80.0    70.0    60.0", "     0.0    80.0    -inf    60.0"}},
                     "", "bathymetry.npt line 28, columns 17-24: \"-inf\" is not a real field (F8.0)"},
        // Overflowed the 64-bit size product before the allocation failed.
        RefusedInput{"dimensionsoverflow",
                     {{"kv_con.npt", "               1       1       6       8",
                       "               1       19999999999999999"},
                      {"kv_con.npt", "GROUPS       NGC     NSS     NAL     NEP    NBOD\n               0",
                       "GROUPS       NGC     NSS     NAL     NEP    NBOD\n            1000"}},
                     "Dimension card 1, fields 3 and 4 (SEGMENT_COUNT, LAYER_COUNT) on line 16 and dimension card 3, "
                     "field 1 (GENERIC_CONSTITUENT_COUNT) on line 22 of kv_con.npt: the counts are too large to "
                     "hold: an array of (LAYER_COUNT, SEGMENT_COUNT, CONSTITUENT_COUNT) = (99999999, 99999999, "
                     "1014) elements of 8 bytes would take more memory than a program can address",
                     ""},
        // A step over a day passed the whole day the calendar waits for.
        RefusedInput{"maximumstepaboveaday",
                     {{"kv_con.npt", "          3600.0\n", "          90000.\n"}},
                     "kv_con.npt, MAX_TIMESTEP_LIST_CARD item 1 (from line 35), field 1 (TIMESTEP_LIST_MAXIMA): the value "
                     "90000 must not exceed 86400: a longer step would pass over a whole day, and the calendar and "
                     "the winter period would never move on again",
                     ""},
        // Found by the mutation test: the first step was rejected and taken again forever.
        RefusedInput{"fractionaboveone",
                     {{"kv_con.npt", "             0.9\n", "             1.9\n"}},
                     "kv_con.npt, TIMESTEP_FRACTION_LIST_CARD item 1 (from line 38), field 1 (TIMESTEP_LIST_FRACTIONS): the "
                     "value 1.9 must not exceed 1: a step longer than the stable one would be rejected and taken "
                     "again without end",
                     ""},
        // Water in the bottom boundary layer was cut off unseen.
        RefusedInput{"widthinbottomlayer",
                     {{"bathymetry.npt", "     0.0    90.0    80.0    70.0    60.0    50.0    40.0     0.0",
                       "     0.0    90.0    80.0    70.0    60.0    50.0    40.0    30.0"}},
                     "Segment 5 of branch 1 has the width 30.000 in layer 8, the bottom boundary layer of the grid, "
                     "below positive widths in every layer from 2 on: the bottom layer of a segment is at most layer "
                     "7, so the last layer must have the width 0 where the layer above it holds water",
                     ""}),
    [](const auto& p) { return std::string(p.param.tag); });

// The limits themselves are allowed: a step of a whole day at the whole
// stable step.
TEST(RefusedInputs, ADayLongStepAtTheWholeStableStepRuns) {
  std::map<std::string, std::string> files = kvtest::small_reservoir_files();
  std::string& con = files["kv_con.npt"];
  con.replace(con.find("          3600.0\n"), 17, "         86400.0\n");
  con.replace(con.find("             0.9\n"), 17, "             1.0\n");
  kvtest::ModelDir dir("daylongstep");
  kvtest::write_files(dir, files);
  const kvtest::ProgramResult r = dir.run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(dir.exists("kv.err"));
}

}  // namespace
