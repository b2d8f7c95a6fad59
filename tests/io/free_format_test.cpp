// Free-format records: reals that read back bit for bit, integers, logicals,
// records over several lines, and the reader's separators and messages.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "io/errors.hpp"
#include "io/record.hpp"
#include "io/string_lines.hpp"

namespace {

using kv::FileLayerError;
using kv::io::FreeReader;
using kv::io::FreeWriter;
using kvtest::StringLineInput;
using kvtest::StringLineOutput;

// Writes values with FreeWriter into lines held in memory, then hands those lines to FreeReader
// and compares what comes back. Other tests fix the exact text the writer makes, or feed the
// reader handwritten lines to check separators, number forms and error messages. Writing goes put
// by put until end_record; reading needs begin_record before the first get. The helper here
// supplies the reals for the bit-for-bit test: chosen edge cases, random bit patterns and values
// of ordinary size.
std::vector<double> sample_reals() {
  std::vector<double> v = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.1,
                           1.0 / 3.0,
                           1e308,
                           -1e308,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest(),
                           std::numeric_limits<double>::min(),         // smallest normal
                           std::numeric_limits<double>::denorm_min(),  // smallest subnormal
                           -std::numeric_limits<double>::denorm_min(),
                           2.2250738585072009e-308,                    // largest subnormal
                           1e-300,
                           123456789012345678.0,
                           9007199254740993.0,
                           std::numeric_limits<double>::epsilon()};
  // The fixed seed gives the same bit patterns on every run, so a failure can be repeated.
  std::mt19937_64 gen(20240611);
  // Any bit pattern but NaN and the infinities...
  while (v.size() < 2000) {
    // Reinterpreting 64 random bits spreads the samples over the whole exponent range, which a
    // uniform distribution over an interval would hardly do.
    const double x = std::bit_cast<double>(gen());
    if (std::isfinite(x)) v.push_back(x);
  }
  // ... and values of the sizes a model holds.
  std::uniform_real_distribution<double> u(-1000.0, 1000.0);
  for (int k = 0; k < 1000; ++k) v.push_back(u(gen));
  return v;
}

TEST(FreeFormat, RealsReadBackBitForBit) {
  const std::vector<double> reals = sample_reals();
  StringLineOutput out;
  FreeWriter w(out);
  for (double x : reals) w.put(x);
  w.end_record();
  // More than one line shows that the record really was split, so the width check below covers
  // full lines and the reader has to cross line ends.
  ASSERT_GT(out.lines.size(), 1u);
  for (const std::string& line : out.lines) EXPECT_LE(line.size(), 80u) << line;

  StringLineInput in("kv.rsi", out.lines);
  FreeReader r(in);
  r.begin_record();
  for (double x : reals) {
    const double y = r.get_real();
    // Comparing bits tells -0.0 from 0.0, which == treats as equal. ASSERT stops at the first
    // mismatch, as a reader out of step would fail on the items after it too.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(y), std::bit_cast<std::uint64_t>(x)) << x;
  }
}

TEST(FreeFormat, ItemsAsWritten) {
  StringLineOutput out;
  FreeWriter w(out);
  w.put(1).put(-2).put(0.5).put(true).put(false).end_record();
  w.put(1e308).put(-0.0).put(std::numeric_limits<double>::denorm_min()).put(0.1).end_record();
  // The LL is needed because 2147483648 does not fit a 32-bit int, and the minus sign is applied
  // only afterwards.
  w.put(2147483647).put(-2147483648LL).end_record();
  w.end_record();  // a record without values is an empty line
  // Reals appear with the fewest digits that still read back exactly: the smallest subnormal is
  // 5e-324 and 0.1 stays 0.1.
  EXPECT_EQ(out.lines, (std::vector<std::string>{"1 -2 0.5 T F", "1e+308 -0 5e-324 0.1", "2147483647 -2147483648", ""}));
}

TEST(FreeFormat, RecordsRunOverSeveralLines) {
  // Ten-character items: 7 make 76 characters, an 8th would make 87.
  StringLineOutput out;
  FreeWriter w(out);
  for (int k = 0; k < 20; ++k) w.put(1000000000 + k);
  w.end_record();
  w.put(7).end_record();
  const std::string seven = "1000000000 1000000001 1000000002 1000000003 1000000004 1000000005 1000000006";
  // Twenty items split 7 + 7 + 6 over three lines; the fourth line is the second record.
  ASSERT_EQ(out.lines.size(), 4u);
  EXPECT_EQ(out.lines[0], seven);
  EXPECT_EQ(out.lines[1], "1000000007 1000000008 1000000009 1000000010 1000000011 1000000012 1000000013");
  EXPECT_EQ(out.lines[2], "1000000014 1000000015 1000000016 1000000017 1000000018 1000000019");
  EXPECT_EQ(out.lines[3], "7");

  StringLineInput in("kv.rsi", out.lines);
  FreeReader r(in);
  r.begin_record();
  for (int k = 0; k < 20; ++k) EXPECT_EQ(r.get_integer(), 1000000000 + k);
  r.begin_record();
  EXPECT_EQ(r.get_integer(), 7);

  // A new record drops the rest of the line it stands on.
  StringLineInput again("kv.rsi", out.lines);
  FreeReader r2(again);
  r2.begin_record();
  EXPECT_EQ(r2.get_integer(), 1000000000);
  r2.begin_record();
  EXPECT_EQ(r2.get_integer(), 1000000007);
}

TEST(FreeFormat, IntegersAndLogicalsRoundTrip) {
  // Both ends of the 32-bit range are included, since the reader must accept them and reject only
  // what lies beyond.
  const std::vector<std::int32_t> ints = {0, 1, -1, 42, std::numeric_limits<std::int32_t>::max(),
                                          std::numeric_limits<std::int32_t>::min()};
  StringLineOutput out;
  FreeWriter w(out);
  for (std::int32_t i : ints) w.put(i);
  w.put(true).put(false).end_record();
  StringLineInput in("kv.rsi", out.lines);
  FreeReader r(in);
  r.begin_record();
  for (std::int32_t i : ints) EXPECT_EQ(r.get_integer(), i);
  EXPECT_TRUE(r.get_logical());
  EXPECT_FALSE(r.get_logical());
}

TEST(FreeFormat, ReaderSeparatorsExponentsAndLogicals) {
  // The first line mixes separators: a comma with or without blanks around it counts once, a tab
  // separates too, and the closing carriage return is not part of the last item. D, d and E all
  // mark an exponent, and in 1.5+3 the sign alone does, giving 1500.
  StringLineInput in("bth.npt", {"1.5D3, 2.5d-1 ,3,-4.0E+2\t1.5+3\r", "", "  .TRUE. .false. t F true FALSE", "1,2"});
  FreeReader r(in);
  r.begin_record();
  EXPECT_EQ(r.get_real(), 1500.0);
  EXPECT_EQ(r.get_real(), 0.25);
  EXPECT_EQ(r.get_real(), 3.0);
  EXPECT_EQ(r.get_real(), -400.0);
  EXPECT_EQ(r.get_real(), 1500.0);
  // The record goes on over the empty line.
  EXPECT_TRUE(r.get_logical());
  EXPECT_FALSE(r.get_logical());
  EXPECT_TRUE(r.get_logical());
  EXPECT_FALSE(r.get_logical());
  EXPECT_TRUE(r.get_logical());
  EXPECT_FALSE(r.get_logical());
  r.begin_record();
  EXPECT_EQ(r.get_integer(), 1);
  EXPECT_EQ(r.get_integer(), 2);
}

TEST(FreeFormat, MessagesNameLineAndItemColumns) {
  struct Case {
    std::vector<std::string> lines;
    int kind;  // 0 integer, 1 real, 2 logical; the second item is the bad one
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"1 1.2.3 4"}, 1, "bth.npt line 1, columns 3-7: \"1.2.3\" is not a real value (free format)"},
      {{"12", "  1.5 7"}, 0, "bth.npt line 2, columns 3-5: \"1.5\" is not an integer value (free format)"},
      {{"T maybe"}, 2, "bth.npt line 1, columns 3-7: \"maybe\" is not a logical value (free format)"},
      {{"1 99999999999"}, 0, "bth.npt line 1, columns 3-13: \"99999999999\" is out of range for an integer value (free format)"},
      {{"1 nan"}, 1, "bth.npt line 1, columns 3-5: \"nan\" is not a real value (free format)"},
      {{"1 -inf"}, 1, "bth.npt line 1, columns 3-6: \"-inf\" is not a real value (free format)"},
      {{"1 1e99999999999"}, 1, "bth.npt line 1, columns 3-15: \"1e99999999999\" is out of range for a real value (free format)"},
      {{"1,,2"}, 1, "bth.npt line 1, column 3: no value before the comma, a real value expected (free format)"},
      {{"1", "", "", ""}, 0, "bth.npt line 4: the file ends inside a record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    StringLineInput in("bth.npt", c.lines);
    FreeReader r(in);
    r.begin_record();
    try {
      switch (c.kind) {
        case 0:
          // The first get has to succeed; if it threw, its message would name other columns and
          // the comparison below would fail.
          r.get_integer();
          r.get_integer();
          break;
        case 1:
          r.get_real();
          r.get_real();
          break;
        default:
          r.get_logical();
          r.get_logical();
          break;
      }
      // Reached only when both gets return. ADD_FAILURE records the failure without throwing, so
      // the loop goes on to the next case.
      ADD_FAILURE() << "no error";
    } catch (const FileLayerError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A comma opening a record stands for no value.
  StringLineInput in("bth.npt", {" ,1"});
  FreeReader r(in);
  r.begin_record();
  try {
    r.get_integer();
    ADD_FAILURE() << "no error";
  } catch (const FileLayerError& e) {
    // No value precedes this comma, so it is not skipped as a separator; the message gives its own
    // column, 2, after the leading blank.
    EXPECT_STREQ(e.what(), "bth.npt line 1, column 2: no value before the comma, an integer value expected (free format)");
  }
}

}  // namespace
