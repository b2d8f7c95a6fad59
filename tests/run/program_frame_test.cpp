// The program as a user runs it: start-up on the control file's head, the
// file layer's stops and the fatal stops of the dimension cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/example_models.hpp"
#include "support/model_dir.hpp"

namespace {

using kvtest::ModelDir;

// Title card (three skipped lines, ten title lines) and the four dimension
// cards with the given data lines.
std::string control_head(const std::string& card1, const std::string& card2, const std::string& card3,
                         const std::string& card4) {
  std::string s = "test model\n\nTitle\n";
  for (int i = 1; i <= 10; ++i) s += "        title line " + std::to_string(i) + "\n";
  s += "\nSizes\n" + card1 + "\n";
  s += "\nDevices\n" + card2 + "\n";
  s += "\nGroups\n" + card3 + "\n";
  s += "\nDates\n" + card4 + "\n";
  return s;
}

// Valid data lines, which the tests replace one at a time. The first eight columns stay blank and
// each field is right-justified in the next eight, so field 1 ends in column 16 and field 2 in
// column 24.
const std::string kCard1 = "               1       1      12      10";
const std::string kCard2 = "               0       1       0       0       0       0       0       0";
const std::string kCard3 = "               0       0       0       0       0";
const std::string kCard4 = "              10";

TEST(ProgramFrame, MissingControlFileStopsWithTheFileLayerMessage) {
  ModelDir dir("nocontrol");
  const auto r = dir.run();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("kv_con.npt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
  // The console line belongs to the fatal stops that go through "kv.err"; its absence tells a
  // file-layer stop apart from them.
  EXPECT_EQ(r.out.find("Abnormal termination"), std::string::npos) << r.out;
}

TEST(ProgramFrame, ControlFileEndingInsideTheDimensionCardsNamesItsLastLine) {
  ModelDir dir("shortcontrol");
  std::string head = control_head(kCard1, kCard2, kCard3, kCard4);
  // Cut the file after the heading of dimension card 3: line 21 is its last line.
  std::size_t cut = 0;
  for (int n = 0; n < 21; ++n) cut = head.find('\n', cut) + 1;
  dir.write("kv_con.npt", head.substr(0, cut));
  const auto r = dir.run();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("kv_con.npt line 21"), std::string::npos) << r.err;
}

TEST(ProgramFrame, UnreadableDimensionFieldNamesLineAndColumns) {
  ModelDir dir("badfield");
  // The 1.5 ends in column 24 and so fills field 2, a count that cannot have a fraction.
  dir.write("kv_con.npt", control_head("               1     1.5      12      10", kCard2, kCard3, kCard4));
  const auto r = dir.run();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("kv_con.npt line 16, columns 17-24"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"1.5\""), std::string::npos) << r.err;
}

// The name becomes both the scratch directory and the test name, so it must be unique and use only
// characters GoogleTest accepts there, such as letters and digits.
struct RejectedCount {
  const char* name;
  std::string card1, card2, card3, card4;
  const char* record;  // the one line of kv.err
  // GoogleTest finds this function by argument-dependent lookup and shows the short name for a
  // failing case instead of the bytes of the struct.
  friend void PrintTo(const RejectedCount& c, std::ostream* os) { *os << c.name; }
};

class RejectedCounts : public ::testing::TestWithParam<RejectedCount> {};

// The record, the abnormal-termination line, exit status 1, and no file
// written but "kv.err".
TEST_P(RejectedCounts, StopThroughTheErrorFile) {
  const RejectedCount& c = GetParam();
  ModelDir dir(c.name);
  dir.write("kv_con.npt", control_head(c.card1, c.card2, c.card3, c.card4));
  const auto r = dir.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " Abnormal termination - see the file kv.err for more information\n");
  EXPECT_EQ(r.err, "");
  // A fatal assertion, so that the next line does not read a file that is not there.
  ASSERT_TRUE(dir.exists("kv.err"));
  EXPECT_EQ(dir.read("kv.err"), std::string(c.record) + "\n");
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
  // The directory iterator gives no fixed order. Sorted, "kv.err" comes first because '.' is below
  // '_' in ASCII.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"kv.err", "kv_con.npt"}));
}

// The data lines of the four cards are lines 16, 19, 22 and 25 of the head.
INSTANTIATE_TEST_SUITE_P(
    DimensionCards, RejectedCounts,
    ::testing::Values(
        RejectedCount{"negativesegments", "               1       1     -12      10", kCard2, kCard3, kCard4,
                      "Dimension card 1, field 3 (SEGMENT_COUNT) on line 16 of kv_con.npt: the count -12 is negative"},
        RejectedCount{"negativegates", kCard1, "               0       1       0       0      -1       0       0       0",
                      kCard3, kCard4,
                      "Dimension card 2, field 5 (GATE_COUNT) on line 19 of kv_con.npt: the count -1 is negative"},
        RejectedCount{"negativecbod", kCard1, kCard2, "               0       0       0       0      -2", kCard4,
                      "Dimension card 3, field 5 (CBOD_GROUP_COUNT) on line 22 of kv_con.npt: the count -2 is "
                      "negative"},
        RejectedCount{"nodates", kCard1, kCard2, kCard3, "               0",
                      "Dimension card 4, field 1 (DATE_LIST_EXTENT) on line 25 of kv_con.npt: the length of the date "
                      "lists is 0, but every waterbody needs at least one entry"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ProgramFrame, ExampleModelRunsToANormalEnd) {
  ModelDir dir("example");
  dir.copy_example("reservoir");
  const auto r = dir.run();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(dir.exists("kv.err"));
  // The text after the assertion is evaluated only when it fails, so "kv.wrn" is read only if it
  // exists.
  EXPECT_FALSE(dir.exists("kv.wrn")) << dir.read("kv.wrn");
}

}  // namespace
