// Writing by record layouts: field editing of every descriptor, positioning,
// literals, ":" and the reversion when values outlast the layout. Every
// expected text is worked out by hand from the notation.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/record.hpp"
#include "io/string_lines.hpp"
#include "io/text.hpp"

namespace {

using kv::io::format_line;
using kv::io::format_lines;
using kv::io::layout;
using kv::io::Layout;
using kv::io::Value;

std::vector<std::string> lines_of(const char* text, std::vector<Value> values) {
  std::vector<std::string> lines;
  format_lines(layout(text), values, lines);
  return lines;
}

const char* const kProgressLayout =
    R"(("JDAY = ",F9.3," DLT = ",I0,T30," DLTAV = ",I0,T46," NIT = ",I0,T60," NV = ",I0))";

TEST(WriteConsoleLine, WorkedExampleByteByByte) {
  // JDAY 166.5, DLT 3600.7 and DLTAV 1234.56 truncated by the caller, NIT 5000, NV 3.
  const std::string line = format_line(layout(kProgressLayout), {166.5, 3600, 1234, 5000, 3});
  ASSERT_EQ(line.size(), 66u);
  EXPECT_EQ(line.substr(0, 7), "JDAY = ");       // 1-7
  EXPECT_EQ(line.substr(7, 9), "  166.500");     // 8-16
  EXPECT_EQ(line.substr(16, 7), " DLT = ");      // 17-23
  EXPECT_EQ(line.substr(23, 4), "3600");         // 24-27
  EXPECT_EQ(line.substr(27, 2), "  ");           // 28-29
  EXPECT_EQ(line.substr(29, 9), " DLTAV = ");    // 30-38
  EXPECT_EQ(line.substr(38, 4), "1234");         // 39-42
  EXPECT_EQ(line.substr(42, 3), "   ");          // 43-45
  EXPECT_EQ(line.substr(45, 7), " NIT = ");      // 46-52
  EXPECT_EQ(line.substr(52, 4), "5000");         // 53-56
  EXPECT_EQ(line.substr(56, 3), "   ");          // 57-59
  EXPECT_EQ(line.substr(59, 6), " NV = ");       // 60-65
  EXPECT_EQ(line.substr(65, 1), "3");            // 66
  EXPECT_EQ(line, "JDAY =   166.500 DLT = 3600   DLTAV = 1234    NIT = 5000    NV = 3");
}

TEST(WriteConsoleLine, ColumnsOverwriteWhatRunsPastThem) {
  // DLT 12345678 fills columns 24-31; " DLTAV = " from column 30 overwrites "78".
  EXPECT_EQ(format_line(layout(kProgressLayout), {166.5, 12345678, 1234, 5000, 3}),
            "JDAY =   166.500 DLT = 123456 DLTAV = 1234    NIT = 5000    NV = 3");
  // DLTAV 123456789 runs from column 39 to 47; " NIT = " from column 46 overwrites "89".
  // Blanks: columns 26-29 after "60", 54-59 after "7".
  EXPECT_EQ(format_line(layout(kProgressLayout), {1.0, 60, 123456789, 7, 0}),
            "JDAY =     1.000 DLT = 60" + std::string(4, ' ') + " DLTAV = 1234567 NIT = 7" + std::string(6, ' ') +
                " NV = 0");
  // From 100000 days on the day does not fit F9.3.
  EXPECT_EQ(format_line(layout(kProgressLayout), {123456.0, 1, 1, 1, 1}),
            "JDAY = ********* DLT = 1" + std::string(5, ' ') + " DLTAV = 1" + std::string(6, ' ') + " NIT = 1" +
                std::string(6, ' ') + " NV = 1");
}

struct FieldCase {
  const char* layout;
  Value value;
  const char* expected;
};

void check_fields(const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(format_line(layout(c.layout), {c.value}), c.expected);
  }
}

TEST(WriteFieldEditing, Integers) {
  check_fields({
      {"I5", 42, "   42"},
      {"I5", -42, "  -42"},
      {"I0", -42, "-42"},
      {"I0", 0, "0"},
      {"I3", -99, "-99"},
      {"I3", 1234, "***"},     // too narrow: asterisks
      {"I3", -100, "***"},     // the sign needs a column too
      {"I10", 2147483647, "2147483647"},
      {"I8", 123456789LL, "********"},
  });
}

TEST(WriteFieldEditing, FixedPoint) {
  check_fields({
      {"F9.3", 166.5, "  166.500"},
      {"F9.3", 123456.0, "*********"},   // 123456.000 needs ten columns
      {"F9.3", 99999.9994, "99999.999"},
      {"F9.3", 99999.9996, "*********"},  // rounds up to 100000.000
      {"F8.2", -1.5, "   -1.50"},
      {"F8.2", -0.001, "   -0.00"},      // a negative value keeps its sign
      {"F10.2", 3.14159, "      3.14"},
      {"F0.3", 0.5, "0.500"},
      {"F0.3", -0.5, "-0.500"},
      {"F0.2", 1234.567, "1234.57"},
      {"F0.1", 0.0, "0.0"},
      {"F4.3", 0.5, ".500"},             // one column short: the zero before the point goes
      {"F5.3", -0.5, "-.500"},
      {"F3.3", 0.5, "***"},
      {"F5.0", 3.7, "   4."},            // Fw.0 keeps its point
      {"F0.0", 3.7, "4."},
      {"F2.0", 0.3, "0."},
      {"F6.2", 23.999, " 24.00"},
      {"F8.2", std::numeric_limits<double>::quiet_NaN(), "     NaN"},
      {"F9.2", std::numeric_limits<double>::infinity(), " Infinity"},
      {"F8.2", -std::numeric_limits<double>::infinity(), "    -Inf"},
  });
}

TEST(WriteFieldEditing, ExponentForm) {
  check_fields({
      {"E15.8", 1234.5, " 0.12345000E+04"},
      {"E15.8", -1234.5, "-0.12345000E+04"},
      {"E15.8", 0.0, " 0.00000000E+00"},
      {"E15.8", 1e-10, " 0.10000000E-09"},
      {"E15.8", 0.99999999999, " 0.10000000E+01"},  // rounding carries into the exponent
      {"E13.6", 123456.7, " 0.123457E+06"},
      {"E9.2", -1.5e-6, "-0.15E-05"},
      {"E8.2", -1.5e-6, "-.15E-05"},                // one column short: no zero before the point
      {"E7.2", -1.5e-6, "*******"},
      {"E13.6", 1e100, " 0.100000+101"},            // three exponent digits drop the E
      {"E13.6", 2.5e-200, " 0.250000-199"},
  });
}

TEST(WriteFieldEditing, GeneralFormByTheMagnitudeRule) {
  // G8.3: 0.1 <= |x| < 1000 after rounding to 3 digits -> F4.(3-k) and four blanks, else E8.3.
  check_fields({
      {"G8.3", 0.0, "0.00    "},         // F4.2 of 0
      {"G8.3", 1.0, "1.00    "},         // k = 1: F4.2
      {"G8.3", 12.345, "12.3    "},       // k = 2: F4.1
      {"G8.3", 123.4, "123.    "},        // k = 3: F4.0
      {"G8.3", 999.4, "999.    "},
      {"G8.3", 999.6, ".100E+04"},        // rounds to 1000: E8.3, one column short
      {"G8.3", 1500.0, ".150E+04"},
      {"G8.3", 0.5, ".500    "},         // k = 0: F4.3 one column short
      {"G8.3", 0.1234, ".123    "},
      {"G8.3", 0.09996, ".100    "},      // rounds to 0.100: still F
      {"G8.3", 0.0999, ".999E-01"},
      {"G8.3", 0.05, ".500E-01"},
      {"G8.3", -12.3, "****    "},        // F4.1 of -12.3 needs five columns
      {"G10.3", 0.0, "  0.00    "},
      {"G10.3", -1.0, " -1.00    "},
      {"G10.3", -1500.0, "-0.150E+04"},
      {"G12.5", 3.14159, "  3.1416    "},  // k = 1: F8.4
  });
}

TEST(WriteFieldEditing, LogicalsAndTexts) {
  const kv::Text8 name("DO      ");
  check_fields({
      {"L2", true, " T"},
      {"L1", false, "F"},
      {"A6", "abc", "   abc"},     // shorter: right-justified
      {"A2", "abcdef", "ab"},      // longer: its first w characters
      {"A3", "abc", "abc"},
      {"A", "ab c ", "ab c "},      // its own length
      {"A", name, "DO      "},
      {"A10", name, "  DO      "},
  });
}

TEST(WritePositioning, ColumnsAndSkips) {
  EXPECT_EQ(format_line(layout("('abcdef',T3,'XY')"), {}), "abXYef");  // T moves left and overwrites
  EXPECT_EQ(format_line(layout("('ab',T6,'X')"), {}), "ab   X");       // right past the end: blanks
  EXPECT_EQ(format_line(layout("('ab',T10)"), {}), "ab");              // trailing positioning writes nothing
  EXPECT_EQ(format_line(layout("(I2,3X,I2)"), {1, 2}), " 1    2");
  EXPECT_EQ(format_line(layout("(I2,3X)"), {1}), " 1");
  EXPECT_EQ(format_line(layout("(T5,A,T1,A)"), {"xy", "ab"}), "ab  xy");
}

TEST(WriteLiterals, QuotesAndRepeatCounts) {
  EXPECT_EQ(format_line(layout("('it''s',\" \"\"a\"\"\")"), {}), "it's \"a\"");
  // A blank line, then a blank, 13 asterisks, the text and 13 asterisks.
  EXPECT_EQ(lines_of("/1X,13('*'),A,I0,A,F0.3,A,I0,13('*')",
                     {"   Add layer ", 4, " at Julian day = ", 12.5, "    NIT = ", 100}),
            (std::vector<std::string>{"", " *************   Add layer 4 at Julian day = 12.500    NIT = 100*************"}));
  // The record ends at the field that finds no value: no closing asterisks.
  EXPECT_EQ(lines_of("/1X,13('*'),2(A,I0,A,F0.3),1X,13('*')",
                     {"Subtract layer ", 5, " at Julian day = ", 12.5, " NIT = ", 100}),
            (std::vector<std::string>{"", " *************Subtract layer 5 at Julian day = 12.500 NIT = 100"}));
}

TEST(WriteLiterals, RunAfterTheLastValueUntilTheNextField) {
  EXPECT_EQ(format_line(layout("(I3,' m',I3,' s')"), {5}), "  5 m");
  EXPECT_EQ(format_line(layout("(I3,' m',I3,' s')"), {5, 6}), "  5 m  6 s");
  EXPECT_EQ(format_line(layout("(I3,:,' m')"), {5}), "  5");  // ":" stops first
  EXPECT_EQ(format_line(layout("('abc',I3,'def')"), {}), "abc");  // no values: up to the first field
  // The repeated group starts again after the last label and writes its literal.
  EXPECT_EQ(format_line(layout("A,27X,A,5X,A,1000(1X,'Elevation',2X,A7)"),
                        {"Constituent", "Julian_day", "Depth", "Seg_3  ", "Seg_12 "}),
            "Constituent" + std::string(27, ' ') + "Julian_day" + std::string(5, ' ') +
                "Depth Elevation  Seg_3   Elevation  Seg_12  Elevation");
}

TEST(WriteColon, StopsWhenNoValuesRemain) {
  const char* warning = "(A,F0.3,3(:/A,E15.8,A))";
  EXPECT_EQ(lines_of(warning, {"Computational warning at Julian day = ", 100.25}),
            (std::vector<std::string>{"Computational warning at Julian day = 100.250"}));
  EXPECT_EQ(lines_of(warning, {"Computational warning at Julian day = ", 100.25, "spatial change  =", 1500.0, " m^3",
                               "temporal change =", 400.0, " m^3", "volume error    =", 1100.0, " m^3"}),
            (std::vector<std::string>{"Computational warning at Julian day = 100.250",
                                      "spatial change  = 0.15000000E+04 m^3", "temporal change = 0.40000000E+03 m^3",
                                      "volume error    = 0.11000000E+04 m^3"}));
}

TEST(WriteReversion, NewLineAtTheLastGroupWithItsRepeatCount) {
  // Whole layout when it has no group.
  EXPECT_EQ(lines_of("(3I2)", {1, 2, 3, 4, 5, 6, 7}), (std::vector<std::string>{" 1 2 3", " 4 5 6", " 7"}));
  // The last group with its count of 2.
  EXPECT_EQ(lines_of("I2,2(I3,I1)", {1, 2, 3, 4, 5, 6, 7, 8, 9}),
            (std::vector<std::string>{" 1  23  45", "  67  89"}));
  // Initial profile: name, count, then eight values a line.
  std::vector<Value> profile{"TEMP    ", 10};
  for (int k = 1; k <= 10; ++k) profile.emplace_back(static_cast<double>(k));
  EXPECT_EQ(lines_of("A8,I4,/(8(F10.2))", profile),
            (std::vector<std::string>{"TEMP      10",
                                      "      1.00      2.00      3.00      4.00      5.00      6.00      7.00      8.00",
                                      "      9.00     10.00"}));
  // Tributary layers: eleven pairs on the first line, then from column 25.
  std::vector<Value> pairs;
  for (int k = 1; k <= 12; ++k) {
    pairs.emplace_back(k);
    pairs.emplace_back(k + 10);
  }
  EXPECT_EQ(lines_of(R"(5X,"Layer      [KTWB] = ",11(I3,"-",I3,2X),:/(T25,11(I0,"-",I0)))", pairs),
            (std::vector<std::string>{"     Layer      [KTWB] =   1- 11    2- 12    3- 13    4- 14    5- 15    6- 16"
                                      "    7- 17    8- 18    9- 19   10- 20   11- 21",
                                      std::string(24, ' ') + "12-22"}));
}

TEST(WriteRecords, SlashesNestedGroupsAndEmptyRecords) {
  EXPECT_EQ(lines_of("(A,I0,//A)", {"Flow file for segment ", 7, "    JDAY     QWD"}),
            (std::vector<std::string>{"Flow file for segment 7", "", "    JDAY     QWD"}));
  EXPECT_EQ(format_line(layout("2(I1,2(A1))"), {1, "a", "b", 2, "c", "d"}), "1ab2cd");
  EXPECT_EQ(lines_of("(A)", {}), (std::vector<std::string>{""}));
  EXPECT_EQ(format_line(layout("(I1,/I1)"), {1, 2}), "1\n2");

  kvtest::StringLineOutput out;
  kv::io::write_record(out, layout("(8X,2I8)"), {1, 12});
  kv::io::write_record(out, layout("(A,2/,A)"), {"a", "b"});
  EXPECT_EQ(out.lines, (std::vector<std::string>{"               1      12", "a", "", "b"}));
}

TEST(WriteInternal, FixedLengthTexts) {
  kv::Text10 cell;
  kv::io::write_text(cell, layout("F10.2"), {3.14159});
  EXPECT_EQ(cell.view(), "      3.14");
  kv::io::write_text(cell, layout("(I3)"), {5});
  EXPECT_EQ(cell.view(), "  5       ");  // padded on the right
  kv::Text4 short_text;
  kv::io::write_text(short_text, layout("(A)"), {"abcdefg"});
  EXPECT_EQ(short_text.view(), "abcd");   // cut to the text's length
  kv::Text8 conc;
  kv::io::write_text(conc, layout("G8.3"), {12.345});
  EXPECT_EQ(conc.view(), "12.3    ");
  EXPECT_THROW(kv::io::write_text(cell, layout("(I1,/I1)"), {1, 2}), std::logic_error);
}

TEST(WriteProgrammingErrors, WrongKindsAndLayoutsWithoutRoom) {
  EXPECT_THROW(format_line(layout("I5"), {"text"}), std::logic_error);
  EXPECT_THROW(format_line(layout("F8.2"), {3}), std::logic_error);
  EXPECT_THROW(format_line(layout("A8"), {1.5}), std::logic_error);
  EXPECT_THROW(format_line(layout("L2"), {1}), std::logic_error);
  // Values left over and no field to take them would never end.
  EXPECT_THROW(format_line(layout("('x')"), {1}), std::logic_error);
  EXPECT_THROW(format_line(layout("(I2,3('*'))"), {1, 2}), std::logic_error);
}

TEST(WriteParsing, ValidLayouts) {
  for (const char* text : {"I0", "F0.3", "(8X,9F8.0)", "A,I0,//A", "(a,i0,f8.2)", "( 8X , 2 I8 )", "()", "",
                           "13('*')", "A,I0,//(100A)", "F8.3,1000A8", "(I3,\"-\",I3,2X),:/(T25,11(I0,\"-\",I0))",
                           "3/", "'a,(b)'"}) {
    SCOPED_TRACE(text);
    std::string why;
    EXPECT_TRUE(Layout::try_parse(text, &why).has_value()) << why;
  }
  EXPECT_EQ(format_line(layout("(a,i3)"), {"n=", 4}), "n=  4");  // letters in either case
  EXPECT_EQ(&layout("(I5)"), &layout(std::string("(I5)")));    // parsed once, kept
}

TEST(WriteParsing, InvalidLayoutsSayWhy) {
  struct Bad {
    const char* text;
    const char* reason;  // part of the message
  };
  for (const Bad& b : std::vector<Bad>{{"(I8,F8)", "'.d'"},
                                        {"(I8", "')'"},
                                        {"I8)", "')'"},
                                        {"(A,,I0)", "two commas"},
                                        {"(,A)", "','"},
                                        {"(A,)", "after ','"},
                                        {"(Q5)", "unknown descriptor"},
                                        {"13'*'", "literal"},
                                        {"('abc)", "closing quote"},
                                        {"(X)", "X"},
                                        {"(3T5)", "T"},
                                        {"(T0)", "column 0"},
                                        {"(I8F8.0)", "missing ','"},
                                        {"(0I5)", "repeat count of 0"},
                                        {"(E8.0)", "0 digits"},
                                        {"(L0)", "width of 0"},
                                        {"(I)", "width"}}) {
    SCOPED_TRACE(b.text);
    std::string why;
    EXPECT_FALSE(Layout::try_parse(b.text, &why).has_value());
    EXPECT_NE(why.find(b.reason), std::string::npos) << why;
    EXPECT_THROW(Layout::parse(b.text), std::invalid_argument);
  }
}

}  // namespace
