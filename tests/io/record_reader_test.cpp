// Reading fixed-column records: the field rules of the input files, lists
// nine to a line, "/", ":", reversion, and the file layer's messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/errors.hpp"
#include "io/record.hpp"
#include "io/string_lines.hpp"
#include "io/text.hpp"

namespace {

using kv::FileLayerError;
using kv::io::layout;
using kv::io::read_record;
using kv::io::Target;
using kvtest::StringLineInput;

// Reads one line into a single integer target and returns what was stored. An exception from the
// reader passes through to the calling test and fails it there.
std::int32_t read_integer(const char* lay, const std::string& line) {
  StringLineInput in("kv_con.npt", {line});
  // The start value is none of the expected results, so a field that reads 0 shows that the reader
  // stored a 0 and did not merely leave the target alone.
  std::int32_t v = -777;
  read_record(in, layout(lay), {&v});
  return v;
}

// Same path as read_integer, with a real target. The target's type must suit the edit descriptor
// in the layout, hence a separate helper.
double read_real(const char* lay, const std::string& line) {
  StringLineInput in("kv_con.npt", {line});
  double v = -777.0;
  read_record(in, layout(lay), {&v});
  return v;
}

// The message of the FileLayerError that reading `line` by `lay` into one target of type T throws.
template <class T>
std::string failure(const char* lay, std::vector<std::string> lines, int skip = 0) {
  // The source is called kv_con.npt here, and that name is what the expected messages begin with.
  StringLineInput in("kv_con.npt", std::move(lines));
  T v{};
  try {
    kv::io::skip_lines(in, skip);
    read_record(in, layout(lay), {&v});
  } catch (const FileLayerError& e) {
    return e.what();
  }
  // Returned instead of failing here, so that a read that wrongly succeeds shows up in the
  // caller's comparison as this text against the expected message.
  return "no error";
}

TEST(ReadIntegerFields, FieldRules) {
  struct Case {
    const char* field;
    std::int32_t expected;
  };
  for (const Case& c : std::vector<Case>{{"1   2", 12},      // blanks inside are ignored
                                          {"       1", 1},
                                          {"   -42  ", -42},
                                          {"+7", 7},
                                          {"- 3", -3},
                                          {"", 0},            // a blank (here: missing) field reads 0
                                          {"        ", 0},
                                          {"99999999", 99999999},
                                          {"00000010", 10}}) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(read_integer("(I8)", c.field), c.expected);
  }
  // The smallest 32-bit integer needs eleven columns, a sign and ten digits. Its magnitude
  // 2147483648 is one more than the largest positive value, so a reader that converts the digits
  // in 32 bits and negates afterwards would fail here.
  EXPECT_EQ(read_integer("(I11)", "-2147483648"), INT32_MIN);
}

TEST(ReadRealFields, FieldRules) {
  struct Case {
    const char* layout;
    const char* field;
    double expected;
  };
  // Implied decimals count only when the field has no point: "150" by F8.2 is 150 / 100 = 1.5,
  // while "150." stays 150. An exponent applies after that scaling.
  for (const Case& c : std::vector<Case>{
           {"(F8.2)", "150", 1.5},          // two implied decimals
           {"(F8.2)", "     150", 1.5},
           {"(F8.0)", "150", 150.0},
           {"(F8.3)", "5", 0.005},
           {"(F8.2)", "1.5", 1.5},          // the point wins
           {"(F8.2)", "150.", 150.0},
           {"(F8.2)", "-150", -1.5},
           {"(F8.2)", "1 5 0", 1.5},
           {"(F8.0)", "+.5", 0.5},
           {"(F8.0)", "-2.5", -2.5},
           {"(F8.0)", "1.5D3", 1500.0},     // exponent letters
           {"(F8.0)", "1.5d3", 1500.0},
           {"(F8.0)", "1.5E3", 1500.0},
           {"(F8.0)", "1.5e+3", 1500.0},
           {"(F8.0)", "1.5+3", 1500.0},     // a bare signed exponent
           {"(F8.0)", "1500E-3", 1.5},
           {"(F8.2)", "15E2", 15.0},        // 0.15 by the implied decimals, then the exponent
           {"(F8.2)", "15+2", 15.0},
           {"(F8.0)", "", 0.0},
           {"(F8.0)", "        ", 0.0},
           {"(F8.0)", "1E-999", 0.0},       // below the smallest real: zero
           {"(E10.3)", "  1.5E3", 1500.0},  // E and G read as F
           {"(G10.3)", "     12345", 12.345},
       }) {
    SCOPED_TRACE(std::string(c.layout) + " '" + c.field + "'");
    // The comparison is exact, so the reader must arrive at the same double as the literal.
    // Scaling that adds a rounding error of its own would fail.
    EXPECT_EQ(read_real(c.layout, c.field), c.expected);
  }
}

TEST(ReadTextAndLogicalFields, TakenAsTheyStand) {
  // The four lines are used up in order by the four reads below. In the first, columns 9-16, 17-24
  // and 25-32 are the three texts; the line stops at column 31, so the last text gets one blank of
  // padding.
  StringLineInput in("kv_con.npt", {"SWITCH        ON  On    \tx y   ", "FILE    bth.npt", "abcdefgh", "abcdefgh"});
  kv::Text8 a, b, c;
  read_record(in, layout("(8X,3A8)"), {&a, &b, &c});
  EXPECT_EQ(a.view(), "      ON");
  EXPECT_TRUE(a == "      ON");
  EXPECT_EQ(b.view(), "  On    ");
  EXPECT_EQ(c.view(), "\tx y    ");  // a tab in a text stands; the short line pads
  kv::Text72 file;
  read_record(in, layout("(8X,A72)"), {&file});
  EXPECT_EQ(file.trimmed(), "bth.npt");
  EXPECT_EQ(file.view().size(), 72u);
  kv::Text4 last4, first3;
  read_record(in, layout("(A8)"), {&last4});  // a field longer than the text: its last characters
  EXPECT_EQ(last4.view(), "efgh");
  read_record(in, layout("(A3)"), {&first3});  // shorter: padded on the right
  EXPECT_EQ(first3.view(), "abc ");

  StringLineInput logicals("graph.npt", {" T F.TRUE.   f  "});
  // Each variable starts as the opposite of its expected value, so a field that is not stored
  // fails its check. The last L4 covers columns 15-18 of a 16-column line: two blanks and two
  // missing columns, which together read false.
  bool t = false, f = true, tt = false, ff = true, blank = true;
  read_record(logicals, layout("(L2,L2,L6,L4,L4)"), {&t, &f, &tt, &ff, &blank});
  EXPECT_TRUE(t);
  EXPECT_FALSE(f);
  EXPECT_TRUE(tt);
  EXPECT_FALSE(ff);
  EXPECT_FALSE(blank);
}

TEST(ReadLines, ShortLinesPadAndTheRestIsIgnored) {
  StringLineInput in("kv_con.npt", {"LABEL          5", "LABEL          5     7.5 garbage x1", "NEXT           9"});
  // The values of -1 and the x's below must be overwritten: the first line ends at column 16, yet
  // the fields in columns 17-40 still store zeros and blanks.
  std::int32_t i1 = -1, i2 = -1, i3 = -1;
  kv::Text8 t("xxxxxxxx");
  read_record(in, layout("(8X,3I8,A8)"), {&i1, &i2, &i3, &t});
  EXPECT_EQ(i1, 5);
  EXPECT_EQ(i2, 0);
  EXPECT_EQ(i3, 0);
  EXPECT_EQ(t.view(), "        ");
  double r = 0.0;
  // The fields end at column 24, so the words after 7.5 are never converted and cause no error.
  read_record(in, layout("(8X,I8,F8.0)"), {&i1, &r});
  EXPECT_EQ(i1, 5);
  EXPECT_EQ(r, 7.5);
  read_record(in, layout("(8X,I8)"), {&i1});  // the next record begins on the next line
  EXPECT_EQ(i1, 9);
}

TEST(ReadLines, CrLfEndingsAreIgnored) {
  // The carriage return matters most in the last line: it stands in column 17, the ninth column of
  // the A9 field, and must come back as a padding blank.
  StringLineInput in("kv_con.npt", {"LABEL          5\r", "LABEL   abc\r", "LABEL   abcdefgh\r"});
  std::int32_t i = 0;
  read_record(in, layout("(8X,I8)"), {&i});
  EXPECT_EQ(i, 5);
  kv::Text8 t;
  read_record(in, layout("(8X,A8)"), {&t});
  EXPECT_EQ(t.view(), "abc     ");
  kv::Text9 t9;
  read_record(in, layout("(8X,A9)"), {&t9});
  EXPECT_EQ(t9.view(), "abcdefgh ");
}

TEST(ReadPositioning, ColumnsAndSkips) {
  StringLineInput in("kv_con.npt", {"LABEL          1       2"});
  std::int32_t second = 0, first = 0;
  // T moves to an absolute column, backwards too: columns 17-24 are read first, then 9-16. Targets
  // are filled in layout order, so the second number's target is listed first.
  read_record(in, layout("(T17,I8,T9,I8)"), {&second, &first});
  EXPECT_EQ(second, 2);
  EXPECT_EQ(first, 1);
}

// A list of n values nine a line after the 8-column label.
TEST(ReadLists, NineToALineWithReversion) {
  std::vector<std::string> lines = {
      "LIST         1.0     2.0     3.0     4.0     5.0     6.0     7.0     8.0     9.0",
      "            10.0    11.0    12.0    13.0    14.0    15.0    16.0    17.0    18.0",
      "            19.0",
      "AFTER",
  };
  struct Case {
    int n;
    std::size_t lines_taken;
  };
  // The lines taken are n / 9 rounded up, but at least one. An empty list still uses up its line,
  // and a list of exactly 9 or 18 does not take the next one, because the layout starts over only
  // when a target is left.
  for (const Case& c : std::vector<Case>{{0, 1}, {1, 1}, {9, 1}, {10, 2}, {18, 2}, {19, 3}}) {
    SCOPED_TRACE(c.n);
    StringLineInput in("kv_con.npt", lines);
    // The vector has its full size before the addresses are taken; growing it later could move the
    // elements and leave the targets pointing at freed memory.
    std::vector<double> values(static_cast<std::size_t>(c.n), -1.0);
    std::vector<Target> targets;
    for (double& v : values) targets.emplace_back(&v);
    read_record(in, layout("(8X,9F8.0)"), targets);
    EXPECT_EQ(in.line_number(), static_cast<long>(c.lines_taken));
    for (int k = 0; k < c.n; ++k) EXPECT_EQ(values[static_cast<std::size_t>(k)], k + 1.0);
  }
}

TEST(ReadRecords, ReversionToTheLastGroup) {
  const std::vector<std::string> lines = {"HEAD    name1", "        1       2       3", "        4       5",
                                          "NEXT"};
  {
    // Reversion goes to (8X,3I8), not to the start.
    StringLineInput in("kv_con.npt", lines);
    kv::Text8 name;
    std::int32_t v[5] = {};
    read_record(in, layout("(8X,A8,/(8X,3I8))"), {&name, &v[0], &v[1], &v[2], &v[3], &v[4]});
    EXPECT_EQ(name.view(), "name1   ");
    for (int k = 0; k < 5; ++k) EXPECT_EQ(v[k], k + 1);
    EXPECT_EQ(in.line_number(), 3);
  }
}

TEST(ReadRecords, SlashAndColon) {
  const std::vector<std::string> lines = {"A              1", "B              2", "C              3"};
  {
    StringLineInput in("kv_con.npt", lines);
    std::int32_t a = 0, b = 0;
    read_record(in, layout("(8X,I8,/8X,I8)"), {&a, &b});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(in.line_number(), 2);
  }
  {
    // Without ":" the "/" after the last target still takes a line.
    StringLineInput in("kv_con.npt", lines);
    std::int32_t a = 0;
    read_record(in, layout("(8X,I8,/8X,I8)"), {&a});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(in.line_number(), 2);
  }
  {
    StringLineInput in("kv_con.npt", lines);
    std::int32_t a = 0;
    read_record(in, layout("(8X,I8,:/8X,I8)"), {&a});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(in.line_number(), 1);
  }
  {
    StringLineInput in("kv_con.npt", lines);
    kv::io::skip_lines(in, 2);
    std::int32_t c = 0;
    read_record(in, layout("(8X,I8)"), {&c});
    EXPECT_EQ(c, 3);
  }
}

TEST(ReadMessages, UnreadableFieldsNameLineColumnsTextAndKind) {
  {
    // Line 12 holds a dimension card whose second field has a point.
    std::vector<std::string> card(11, "");
    card.push_back("SIZES          1     1.5      12      10");
    StringLineInput in("kv_con.npt", card);
    kv::io::skip_lines(in, 11);
    std::int32_t v[4] = {};
    try {
      // The message quotes the field without its surrounding blanks but gives the columns of the
      // whole field, 17-24.
      read_record(in, layout("(8X,4I8)"), {&v[0], &v[1], &v[2], &v[3]});
      ADD_FAILURE() << "no error";
    } catch (const FileLayerError& e) {
      EXPECT_STREQ(e.what(), "kv_con.npt line 12, columns 17-24: \"1.5\" is not an integer field (I8)");
    }
    // Fields are stored as they are read, so a failed read leaves the targets before the bad field
    // already changed.
    EXPECT_EQ(v[0], 1);
  }
  struct Case {
    const char* layout;
    const char* line;
    const char* message;
  };
  // Malformed and out-of-range fields have different messages. "1 . 5.3" becomes 1.5.3 without its
  // blanks, which has two points, yet the message quotes it with the blanks inside. "-1.8+308" is
  // well formed but just beyond the largest double, about 1.797E+308. A field one column wide is
  // reported as "column 3", not as a range.
  const std::vector<Case> cases = {
      {"(8X,I8)", "LABEL      abc", "kv_con.npt line 1, columns 9-16: \"abc\" is not an integer field (I8)"},
      {"(8X,I8)", "LABEL      1.", "kv_con.npt line 1, columns 9-16: \"1.\" is not an integer field (I8)"},
      {"(8X,I8)", "LABEL       -", "kv_con.npt line 1, columns 9-16: \"-\" is not an integer field (I8)"},
      {"(I12)", "99999999999", "kv_con.npt line 1, columns 1-12: \"99999999999\" is out of range for an integer field (I12)"},
      {"(8X,F8.0)", "LABEL    1 . 5.3", "kv_con.npt line 1, columns 9-16: \"1 . 5.3\" is not a real field (F8.0)"},
      {"(8X,F8.2)", "LABEL      1.5E", "kv_con.npt line 1, columns 9-16: \"1.5E\" is not a real field (F8.2)"},
      {"(8X,F8.0)", "LABEL       ten", "kv_con.npt line 1, columns 9-16: \"ten\" is not a real field (F8.0)"},
      {"(F8.0)", "1E999", "kv_con.npt line 1, columns 1-8: \"1E999\" is out of range for a real field (F8.0)"},
      // No input is legitimately non-finite: the words of NaN and infinity are
      // no numbers, and an exponent beyond the largest real is out of range.
      {"(8X,F8.0)", "LABEL        nan", "kv_con.npt line 1, columns 9-16: \"nan\" is not a real field (F8.0)"},
      {"(8X,F8.0)", "LABEL       -NaN", "kv_con.npt line 1, columns 9-16: \"-NaN\" is not a real field (F8.0)"},
      {"(8X,F8.0)", "LABEL        inf", "kv_con.npt line 1, columns 9-16: \"inf\" is not a real field (F8.0)"},
      {"(8X,F8.2)", "LABEL   Infinity", "kv_con.npt line 1, columns 9-16: \"Infinity\" is not a real field (F8.2)"},
      {"(8X,F8.0)", "LABEL   1.0E+309", "kv_con.npt line 1, columns 9-16: \"1.0E+309\" is out of range for a real field (F8.0)"},
      {"(8X,F8.0)", "LABEL   -1.8+308", "kv_con.npt line 1, columns 9-16: \"-1.8+308\" is out of range for a real field (F8.0)"},
      {"(T3,I1)", "12x4", "kv_con.npt line 1, column 3: \"x\" is not an integer field (I1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const bool real = std::string(c.layout).find('F') != std::string::npos;
    EXPECT_EQ(real ? failure<double>(c.layout, {c.line}) : failure<std::int32_t>(c.layout, {c.line}), c.message);
  }
  EXPECT_EQ(failure<bool>("(8X,L8)", {"LABEL          X"}),
            "kv_con.npt line 1, columns 9-16: \"X\" is not a logical field (L8)");
  // For a tab the message leads with the tab's own column, 11, and puts the field's columns in
  // parentheses. Only text fields accept a tab.
  EXPECT_EQ(failure<std::int32_t>("(8X,I8)", {"LABEL    1\t2"}),
            "kv_con.npt line 1, column 11: a tab inside an integer field (I8, columns 9-16)");
  EXPECT_EQ(failure<double>("(8X,F8.0)", {"LABEL   \t1.0"}),
            "kv_con.npt line 1, column 9: a tab inside a real field (F8.0, columns 9-16)");
}

TEST(ReadMessages, EndOfFileInsideARecordNamesTheLastLine) {
  std::vector<std::string> lines(14, "LABEL          1");
  // Line 14 is read, the "/" finds no line 15.
  EXPECT_EQ(failure<std::int32_t>("(8X,I8,/8X,I8)", lines, 13), "kv_con.npt line 14: the file ends inside a record");
  // A record that begins after the last line.
  EXPECT_EQ(failure<std::int32_t>("(8X,I8)", lines, 14), "kv_con.npt line 14: the file ends inside a record");
  // Lines skipped past the end.
  EXPECT_EQ(failure<std::int32_t>("(8X,I8)", lines, 20), "kv_con.npt line 14: the file ends inside a record");
  // A list that runs past the end.
  {
    StringLineInput in("kv_con.npt", {"LIST         1.0     2.0     3.0     4.0     5.0     6.0     7.0     8.0     9.0"});
    // Ten targets against a line of nine values: the tenth makes the layout start over, which
    // needs a second line.
    std::vector<double> v(10);
    std::vector<Target> targets;
    for (double& x : v) targets.emplace_back(&x);
    try {
      read_record(in, layout("(8X,9F8.0)"), targets);
      ADD_FAILURE() << "no error";
    } catch (const FileLayerError& e) {
      EXPECT_STREQ(e.what(), "kv_con.npt line 1: the file ends inside a record");
    }
  }
  // With no line read at all there is no number to give, and the message has the file name alone.
  EXPECT_EQ(failure<std::int32_t>("(I8)", {}), "kv_con.npt: the file ends inside a record");
}

TEST(ReadProgrammingErrors, WrongTargetsAndLayouts) {
  // There is a line for each of the four reads, so none of them can run into the end of the file
  // instead of the error under test.
  StringLineInput in("kv_con.npt", {"1", "1", "1", "1"});
  double d = 0.0;
  std::int32_t i = 0;
  // Mistakes in the calling code raise std::logic_error, whatever the file contains. The layout is
  // built inside the macro, so the check holds whether building it or reading by it throws.
  EXPECT_THROW(read_record(in, layout("(I8)"), {&d}), std::logic_error);
  EXPECT_THROW(read_record(in, layout("(F8.0)"), {&i}), std::logic_error);
  EXPECT_THROW(read_record(in, layout("('x',I8)"), {&i}), std::logic_error);
  EXPECT_THROW(read_record(in, layout("(I0)"), {&i}), std::logic_error);
}

}  // namespace
