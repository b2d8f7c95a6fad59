// Reading fixed-column records by a layout, with the field rules of the
// system's input files: blanks inside numbers ignored, a blank field 0,
// implied decimals, E/D or bare-sign exponents, short lines padded with blanks.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "io/errors.hpp"
#include "io/layout_node.hpp"
#include "io/record.hpp"

namespace kv::io {

// ---- number texts -----------------------------------------------------------

NumberStatus parse_integer_text(std::string_view s, std::int32_t& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == s.size()) return NumberStatus::Bad;
  long long v = 0;
  bool range = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return NumberStatus::Bad;
    if (v <= 10000000000LL) v = v * 10 + (c - '0');
    else range = true;
  }
  if (neg) v = -v;
  if (range || v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
    return NumberStatus::Range;
  out = static_cast<std::int32_t>(v);
  return NumberStatus::Ok;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// No input of the system holds an infinity or a NaN: the words "inf" and
// "nan" are letters where digits belong, and a value above the largest real
// is out of range, so every real read is finite.
NumberStatus parse_real_text(std::string_view s, int implied_decimals, double& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // Mantissa: the significant digits go to `digits`, leading zeros dropped.
  static std::string digits;  // reused: no allocation per field once grown
  digits.clear();
  bool any_digit = false;
  bool point = false;
  long fraction = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (is_digit(c)) {
      any_digit = true;
      if (point) ++fraction;
      if (!digits.empty() || c != '0') digits += c;  // leading zeros only shift the scale
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return NumberStatus::Bad;
  // Exponent: E or D (either case) with an optional sign, or a sign alone.
  long exponent = 0;
  if (i < s.size()) {
    const char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') return NumberStatus::Bad;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i == s.size()) return NumberStatus::Bad;
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) return NumberStatus::Bad;
      if (exponent < 1000000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (eneg) exponent = -exponent;
  }
  if (digits.empty()) {
    out = neg ? -0.0 : 0.0;
    return NumberStatus::Ok;
  }
  // value = digits * 10**scale
  const long scale = exponent - (point ? fraction : static_cast<long>(implied_decimals));
  const std::size_t ndigits = digits.size();
  if (neg) digits.insert(digits.begin(), '-');
  digits += 'e';
  char ebuf[24];
  const auto er = std::to_chars(ebuf, ebuf + sizeof ebuf, scale);
  digits.append(ebuf, er.ptr);
  double v = 0.0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Below the smallest subnormal reads as zero; above the largest real is an error.
    if (static_cast<long>(ndigits) + scale < 0) {
      out = neg ? -0.0 : 0.0;
      return NumberStatus::Ok;
    }
    return NumberStatus::Range;
  }
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return NumberStatus::Bad;
  out = v;
  return NumberStatus::Ok;
}

// ---- messages ---------------------------------------------------------------

std::string field_place(const LineInput& in, std::size_t first_column, std::size_t last_column) {
  std::string s = in.name() + " line " + std::to_string(in.line_number());
  if (first_column == last_column)
    s += ", column " + std::to_string(first_column);
  else
    s += ", columns " + std::to_string(first_column) + "-" + std::to_string(last_column);
  return s;
}

void throw_end_of_file(const LineInput& in) {
  if (in.line_number() <= 0) throw FileLayerError(in.name() + ": the file ends inside a record");
  throw FileLayerError(in.name() + " line " + std::to_string(in.line_number()) + ": the file ends inside a record");
}

bool read_clean_line(LineInput& in, std::string& line) {
  if (!in.read_line(line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// ---- the reader -------------------------------------------------------------

namespace {

const char* field_kind(LayoutNode::Kind k) {
  switch (k) {
    case LayoutNode::Kind::Integer: return "an integer field";
    case LayoutNode::Kind::Logical: return "a logical field";
    case LayoutNode::Kind::Text: return "a text field";
    default: return "a real field";
  }
}

const char* target_kind(Target::Kind k) {
  switch (k) {
    case Target::Kind::Integer: return "an integer";
    case Target::Kind::Real: return "a real";
    case Target::Kind::Logical: return "a logical";
    case Target::Kind::Text: return "a text";
  }
  return "a";
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

class Reader {
 public:
  Reader(LineInput& in, const Layout& layout, std::span<const Target> targets, std::string& line,
         std::string& scratch)
      : in_(in), layout_(layout), targets_(targets), line_(line), scratch_(scratch) {}

  void run() {
    next_line();
    walk_layout(layout_, *this);
  }

  bool more() const { return next_ < targets_.size(); }

  void next_line() {
    if (!read_clean_line(in_, line_)) throw_end_of_file(in_);
    pos_ = 0;
  }

  void position(const LayoutNode& n) {
    if (n.kind == LayoutNode::Kind::Skip)
      pos_ += static_cast<std::size_t>(n.width);
    else
      pos_ = static_cast<std::size_t>(n.width - 1);
  }

  void literal(const LayoutNode&) const {
    throw std::logic_error("layout \"" + layout_.text() + "\": a literal cannot be read");
  }

  void data(const LayoutNode& n) {
    const Target& t = targets_[next_++];
    std::size_t w = static_cast<std::size_t>(n.width);
    if (w == 0) {
      if (n.kind != LayoutNode::Kind::Text)
        throw std::logic_error("layout \"" + layout_.text() + "\": the field " + descriptor_text(n) +
                               " has no width to read");
      w = t.n;
    }
    // The field's characters on the line; beyond its end the line reads as blanks.
    const std::size_t begin = std::min(pos_, line_.size());
    const std::string_view field = std::string_view(line_).substr(begin, std::min(w, line_.size() - begin));
    switch (n.kind) {
      case LayoutNode::Kind::Integer: {
        expect(n, t, Target::Kind::Integer);
        std::int32_t v = 0;
        if (numeric_chars(n, field, w)) check(n, field, w, parse_integer_text(scratch_, v));
        *static_cast<std::int32_t*>(t.p) = v;
        break;
      }
      case LayoutNode::Kind::Fixed:
      case LayoutNode::Kind::Exponent:
      case LayoutNode::Kind::General: {
        expect(n, t, Target::Kind::Real);
        double v = 0.0;
        if (numeric_chars(n, field, w)) check(n, field, w, parse_real_text(scratch_, n.decimals, v));
        *static_cast<double*>(t.p) = v;
        break;
      }
      case LayoutNode::Kind::Logical: {
        expect(n, t, Target::Kind::Logical);
        *static_cast<bool*>(t.p) = read_logical(n, field, w);
        break;
      }
      case LayoutNode::Kind::Text: {
        expect(n, t, Target::Kind::Text);
        read_text(field, w, t);
        break;
      }
      default:
        break;
    }
    pos_ += w;
  }

 private:
  void expect(const LayoutNode& n, const Target& t, Target::Kind k) const {
    if (t.kind != k)
      throw std::logic_error("layout \"" + layout_.text() + "\": " + target_kind(t.kind) + " target (number " +
                             std::to_string(next_) + ") for the field " + descriptor_text(n));
  }

  // The field's characters without blanks into scratch_; false for a blank
  // field. A tab is an error at its own column.
  bool numeric_chars(const LayoutNode& n, std::string_view field, std::size_t w) {
    scratch_.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
      const char c = field[i];
      if (c == ' ') continue;
      if (c == '\t') {
        const std::size_t col = pos_ + i + 1;
        throw FileLayerError(field_place(in_, col, col) + ": a tab inside " + field_kind(n.kind) + " (" +
                             descriptor_text(n) + ", " + columns(w).substr(2) + ")");
      }
      scratch_ += c;
    }
    return !scratch_.empty();
  }

  // ", columns a-b" of the current field
  std::string columns(std::size_t w) const {
    if (w == 1) return ", column " + std::to_string(pos_ + 1);
    return ", columns " + std::to_string(pos_ + 1) + "-" + std::to_string(pos_ + w);
  }

  void check(const LayoutNode& n, std::string_view field, std::size_t w, NumberStatus st) const {
    if (st == NumberStatus::Ok) return;
    throw FileLayerError(field_place(in_, pos_ + 1, pos_ + w) + ": \"" + std::string(trim_blanks(field)) + "\" is " +
                         (st == NumberStatus::Range ? "out of range for " : "not ") + field_kind(n.kind) + " (" +
                         descriptor_text(n) + ")");
  }

  // Blanks, an optional point, then T or F in either case; what follows is not read.
  bool read_logical(const LayoutNode& n, std::string_view field, std::size_t w) const {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    if (i == field.size()) return false;  // a blank field reads false, as a blank number reads 0
    if (field[i] == '.') ++i;
    if (i < field.size()) {
      const char c = field[i];
      if (c == 'T' || c == 't') return true;
      if (c == 'F' || c == 'f') return false;
    }
    check(n, field, w, NumberStatus::Bad);
    return false;
  }

  // Aw into a text of length len: a field at least as long gives its last len
  // characters, a shorter one is padded with blanks on the right.
  static void read_text(std::string_view field, std::size_t w, const Target& t) {
    char* dst = static_cast<char*>(t.p);
    const std::size_t len = t.n;
    std::memset(dst, ' ', len);
    if (w >= len) {
      const std::size_t skip = w - len;  // field columns before the part kept
      if (field.size() > skip) std::memcpy(dst, field.data() + skip, std::min(len, field.size() - skip));
    } else {
      std::memcpy(dst, field.data(), field.size());
    }
  }

  LineInput& in_;
  const Layout& layout_;
  std::span<const Target> targets_;
  std::size_t next_ = 0;
  std::string& line_;
  std::string& scratch_;
  std::size_t pos_ = 0;
};

}  // namespace

void read_record(LineInput& in, const Layout& layout, std::span<const Target> targets) {
  // Reused between records: reading allocates only while the buffers grow.
  static std::string line;
  static std::string scratch;
  Reader r(in, layout, targets, line, scratch);
  r.run();
}

void read_record(LineInput& in, const Layout& layout, std::initializer_list<Target> targets) {
  read_record(in, layout, std::span<const Target>(targets.begin(), targets.size()));
}

void skip_lines(LineInput& in, int n) {
  static std::string line;
  for (int i = 0; i < n; ++i)
    if (!in.read_line(line)) throw_end_of_file(in);
}

}  // namespace kv::io
