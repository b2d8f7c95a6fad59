// Record layouts: the one mechanism by which every card, input file and output
// file of the system is read and written. A layout is the Fortran-style
// notation (Iw, I0, Fw.d, F0.d, Ew.d, Gw.d, Lw, Aw, A, nX, Tn, /, :, quoted
// literals, repeat counts, nested groups with reversion to the last group),
// parsed once and then applied to a list of values or targets.
//
// Writing follows Fortran formatted output:
//   Iw / I0     integer right-justified in w columns / in as few as it needs.
//   Fw.d / F0.d fixed point with d decimals; F0.d in as few columns as needed,
//               always with the zero before the point ("0.500", "-0.500").
//               Fw.0 keeps its point ("4."). In a Fw.d field the zero before
//               the point is dropped only when the field is one column short.
//   Ew.d        sign, "0.", d digits, "E", exponent sign, two digits
//               (" 0.12345000E+04" for E15.8 of 1234.5); a three-digit exponent
//               drops the "E" (" 0.100000+101" for E13.6 of 1e100); the zero
//               before the point is dropped when the field is one column short.
//   Gw.d        a value that rounds to d significant digits within
//               0.1 <= |x| < 10**d is written F(w-4).(d-k) followed by four
//               blanks, k being its number of digits before the point; 0 is
//               written F(w-4).(d-1) and four blanks ("0.00    " for G8.3);
//               any other value as Ew.d.
//   Lw          T or F right-justified.  Aw: a shorter text right-justified, a
//               longer one cut to its first w characters; A: the text as it is.
//   nX, Tn      move on n columns / to column n (left or right); positions
//               skipped are blank only when something is written beyond them,
//               so trailing positioning does not lengthen a line.
//   "/"         ends the line; ":" stops the record when no values remain.
//   Literals in double or single quotes (a doubled quote stands for itself).
// A number too wide for its field is written as w asterisks; negative values
// that round to zero keep their sign ("-0.00"). Literals and positioning after
// the last value run until the next data descriptor, ":" or the end. When the
// values outlast the layout a new line starts at the last top-level group
// (with its repeat count), or at the start when the layout has no group.
// A value of the wrong kind for its descriptor (a text to an I field, an
// integer to an F field) is a programming error: std::logic_error.
//
// The file layer's messages (FileLayerError::what()), one wording throughout:
//   <file> line <n>, columns <a>-<b>: "<text>" is not an integer field (I8)
//   <file> line <n>, columns <a>-<b>: "<text>" is not a real field (F8.2)
//   <file> line <n>, columns <a>-<b>: "<text>" is not a logical field (L2)
//   <file> line <n>, columns <a>-<b>: "<text>" is out of range for an integer field (I10)
//   <file> line <n>, columns <a>-<b>: "<text>" is out of range for a real field (F8.0)
//   <file> line <n>, column <c>: a tab inside an integer field (I8, columns <a>-<b>)
//   <file> line <n>: the file ends inside a record
//   <file>: the file ends inside a record            (a file with no line at all)
// Every real read is finite: "nan" and "inf" are not real fields, and a value
// beyond the largest real ("1E999") is out of range.
// <text> is the field's characters with leading and trailing blanks removed;
// "column <c>" replaces "columns <a>-<b>" for a one-column field. For the end
// of the file, <n> is the last line the file has. Free-format records use the
// same forms with "an integer value", "a real value" or "a logical value" and
// "(free format)" in place of the descriptor, the columns being the item's;
// a comma with no value before it (two commas, or one opening the record) reads:
//   <file> line <n>, column <c>: no value before the comma, a real value expected (free format)
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/text_stream.hpp"
#include "io/text.hpp"

namespace kv::io {

struct LayoutNode;  // the parsed tree, private to the implementation

class Layout {
 public:
  // Parses a layout text with or without its outer parentheses, such as
  // "(8X,9F8.0)", "(A,F0.3,/A,I0)" or "F10.2". Throws std::invalid_argument
  // with the reason when the text is not a valid layout.
  static Layout parse(std::string_view text);
  // The same without throwing: nothing and the reason in `why`.
  static std::optional<Layout> try_parse(std::string_view text, std::string* why = nullptr);

  const std::string& text() const { return text_; }
  const LayoutNode& root() const { return *root_; }

 private:
  Layout() = default;  // only parsing makes one
  std::string text_;
  std::shared_ptr<const LayoutNode> root_;
};

// A layout written in the code, parsed at its first use and kept for the run.
const Layout& layout(std::string_view text);

// ---- writing -------------------------------------------------------------

// One value handed to the writer.
struct Value {
  enum class Kind : std::uint8_t { Integer, Real, Logical, Text };
  Kind kind;
  long long i = 0;
  double r = 0.0;
  bool b = false;
  std::string_view t;

  Value(int v) : kind(Kind::Integer), i(v) {}                  // NOLINT
  Value(long v) : kind(Kind::Integer), i(v) {}                 // NOLINT
  Value(long long v) : kind(Kind::Integer), i(v) {}            // NOLINT
  Value(double v) : kind(Kind::Real), r(v) {}                  // NOLINT
  Value(bool v) : kind(Kind::Logical), b(v) {}                 // NOLINT
  Value(std::string_view v) : kind(Kind::Text), t(v) {}        // NOLINT
  Value(const char* v) : kind(Kind::Text), t(v) {}             // NOLINT
  Value(const std::string& v) : kind(Kind::Text), t(v) {}      // NOLINT
  template <std::size_t N>
  Value(const kv::Text<N>& v) : kind(Kind::Text), t(v.view()) {}  // NOLINT
};

// Formats the values by the layout into whole lines, appended to `lines`. The
// layout is walked as parsed; nothing is parsed again here.
void format_lines(const Layout& layout, std::span<const Value> values, std::vector<std::string>& lines);
// Writes the values as one record (one or more lines) to `out`.
void write_record(LineOutput& out, const Layout& layout, std::span<const Value> values);
void write_record(LineOutput& out, const Layout& layout, std::initializer_list<Value> values);
// Internal write into a fixed-length text: the record's single line, padded
// with blanks or cut to the text's length. A layout that makes more than one
// line here is a programming error (std::logic_error).
void write_text(TextRef text, const Layout& layout, std::initializer_list<Value> values);
// The same into a string (tests, console lines); the lines of a record of
// several lines are joined with '\n'.
std::string format_line(const Layout& layout, std::initializer_list<Value> values);

// ---- reading -------------------------------------------------------------

// One place a read value goes.
struct Target {
  enum class Kind : std::uint8_t { Integer, Real, Logical, Text };
  Kind kind;
  void* p;
  std::size_t n = 0;  // text length

  Target(std::int32_t* v) : kind(Kind::Integer), p(v) {}  // NOLINT
  Target(double* v) : kind(Kind::Real), p(v) {}           // NOLINT
  Target(bool* v) : kind(Kind::Logical), p(v) {}          // NOLINT
  Target(kv::TextRef v) : kind(Kind::Text), p(v.data), n(v.size) {}  // NOLINT
  template <std::size_t N>
  Target(kv::Text<N>* v) : kind(Kind::Text), p(v->c), n(N) {}  // NOLINT
};

// Reads one record by the layout into the targets: it starts on a new line and
// consumes whole lines (one more at every "/" and at every reversion). A read
// with no targets still consumes one line. Field rules: blanks inside a number
// are ignored, a blank field reads 0, a leading sign is allowed, a decimal
// point wins over the implied decimals of Fw.d, an exponent may follow (E, D
// or a bare sign); short lines read as padded with blanks; texts are taken as
// they stand (Aw into a text of length n: a field of n or more columns gives
// its last n characters, a shorter one is padded on the right). A logical
// field reads T or F (either case, an optional point before it; a blank field
// reads F). A trailing CR on a line is dropped; a tab inside a numeric field
// is an error, a text field takes it as it stands. Iw, Fw.d (Ew.d and Gw.d read
// as Fw.d), Lw, Aw, A, nX, Tn, "/", ":", groups and reversion as in writing;
// a literal in a read layout is a programming error. Failures throw
// FileLayerError with the messages listed at the top of this file.
void read_record(LineInput& in, const Layout& layout, std::span<const Target> targets);
void read_record(LineInput& in, const Layout& layout, std::initializer_list<Target> targets);
// Skips n lines unread; the end of the file inside them is a FileLayerError.
void skip_lines(LineInput& in, int n);

// ---- free-format records -------------------------------------------------

// The shortest text that reads back as the same 8-byte real, bit for bit
// ("0.1", "-0", "5e-324", "1e+308"), as free-format records and the messages
// that quote a value write it.
struct RealText {
  char chars[32];
  std::size_t length = 0;
  std::string_view view() const { return std::string_view(chars, length); }
  std::string str() const { return std::string(view()); }
};
RealText real_text(double v);

// Writes free-format records: values separated by one blank, each record on a
// new line and running over as many lines (of at most 80 characters) as it
// needs. Reals are written in their shortest text that reads back bit-exactly
// ("0.1", "-0", "5e-324", "1e+308"); logicals as T and F.
class FreeWriter {
 public:
  explicit FreeWriter(LineOutput& out) : out_(out) {}
  FreeWriter& put(long long v);
  FreeWriter& put(int v) { return put(static_cast<long long>(v)); }
  FreeWriter& put(double v);
  FreeWriter& put(bool v);
  // Ends the current record (writes its last line).
  void end_record();

 private:
  void add(std::string_view item);
  LineOutput& out_;
  std::string line_;
};

// Reads free-format records: values separated by blanks or commas, a record
// beginning on a new line and running over as many lines as its values need.
// Reals may have an E or D exponent (or a bare signed one); logicals read T,
// F, TRUE, FALSE in either case, with or without the points (.TRUE.).
class FreeReader {
 public:
  explicit FreeReader(LineInput& in) : in_(in) {}
  // Starts a new record: the rest of the current line is dropped.
  void begin_record();
  std::int32_t get_integer();
  double get_real();
  bool get_logical();

  // Checks of a file's shape before its values are read, whatever their
  // kind: skips up to n values and gives the number skipped (fewer than n
  // only at the end of the file); whether the line the last value came from
  // holds more values; whether no value is left in the file at all.
  std::size_t skip_values(std::size_t n);
  bool line_has_more_values() const;
  bool at_end();

 private:
  // The next item, or nothing at the end of the file.
  std::optional<std::string_view> find_item(const char* kind);
  std::string_view next_item(const char* kind);
  [[noreturn]] void bad_item(std::string_view item, const char* kind, bool range) const;
  LineInput& in_;
  std::string line_;
  std::size_t pos_ = 0;
  std::size_t item_begin_ = 0;  // 0-based column of the last item
  bool have_line_ = false;
  bool comma_needs_value_ = true;  // no value since the record began or since the last comma
};

}  // namespace kv::io
