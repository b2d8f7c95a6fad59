// Writing values by a record layout: the field editing of every descriptor and
// the line buffer with its column positioning.
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "io/layout_node.hpp"
#include "io/record.hpp"

namespace kv::io {

namespace {

// Large enough for a fixed-point 1e308 with the most decimals a layout allows.
constexpr std::size_t kNumberBuffer = 512;

// A field's characters before they are placed on the line.
class Field {
 public:
  std::string_view view() const { return {buf_.data(), size_}; }
  void set(std::string_view s) {
    buf_.assign(s.begin(), s.end());
    size_ = s.size();
  }
  // The text right-justified in w columns, or w asterisks when it does not fit.
  void justify(std::string_view s, int w) {
    const std::size_t width = static_cast<std::size_t>(w);
    buf_.assign(width, ' ');
    size_ = width;
    if (s.size() > width) {
      std::memset(buf_.data(), '*', width);
      return;
    }
    std::memcpy(buf_.data() + (width - s.size()), s.data(), s.size());
  }
  void stars(int w) {
    buf_.assign(static_cast<std::size_t>(w), '*');
    size_ = buf_.size();
  }
  void append_blanks(int n) {
    buf_.resize(size_);
    buf_.append(static_cast<std::size_t>(n), ' ');
    size_ = buf_.size();
  }

 private:
  std::string buf_;
  std::size_t size_ = 0;
};

// NaN and infinities in a field of w columns (0: as few as needed), as Fortran writes them.
void edit_special(double x, int w, Field& f) {
  if (std::isnan(x)) {
    if (w == 0 || w >= 3)
      f.justify("NaN", w == 0 ? 3 : w);
    else
      f.stars(w);
    return;
  }
  const bool neg = std::signbit(x);
  std::string s = neg ? "-" : "";
  if (w == 0 || w >= static_cast<int>(s.size()) + 8)
    s += "Infinity";
  else
    s += "Inf";
  if (w == 0) {
    f.set(s);
    return;
  }
  f.justify(s, w);
}

// The digits of x fixed-point with d decimals, as to_chars gives them ("-0.50", "12").
std::string_view fixed_digits(double x, int d, char* buf) {
  const auto r = std::to_chars(buf, buf + kNumberBuffer, x, std::chars_format::fixed, d);
  if (r.ec != std::errc()) throw std::logic_error("fixed-point number does not fit its buffer");
  std::size_t n = static_cast<std::size_t>(r.ptr - buf);
  if (d == 0) buf[n++] = '.';  // Fw.0 keeps its decimal point
  return {buf, n};
}

// Places a fixed-point text in w columns: the zero before the point goes when
// the field is one column short (and digits remain), else asterisks.
void place_fixed(std::string_view s, int d, int w, Field& f) {
  if (w == 0) {
    f.set(s);
    return;
  }
  const std::size_t width = static_cast<std::size_t>(w);
  if (s.size() > width && d > 0 && s.size() == width + 1) {
    const bool neg = s[0] == '-';
    const std::size_t z = neg ? 1 : 0;
    if (s.size() > z + 1 && s[z] == '0' && s[z + 1] == '.') {
      char tmp[kNumberBuffer];
      std::size_t n = 0;
      if (neg) tmp[n++] = '-';
      std::memcpy(tmp + n, s.data() + z + 1, s.size() - z - 1);
      n += s.size() - z - 1;
      f.justify(std::string_view(tmp, n), w);
      return;
    }
  }
  f.justify(s, w);
}

void edit_fixed(double x, int w, int d, Field& f) {
  if (!std::isfinite(x)) return edit_special(x, w, f);
  char buf[kNumberBuffer];
  place_fixed(fixed_digits(x, d, buf), d, w, f);
}

// x rounded to d significant digits: its digits and the exponent k with
// x = 0.digits * 10**k (x = 0 gives zeros and k = 0).
int significant_digits(double x, int d, char* digits) {
  if (x == 0.0) {
    std::memset(digits, '0', static_cast<std::size_t>(d));
    return 0;
  }
  char buf[kNumberBuffer];
  const auto r = std::to_chars(buf, buf + kNumberBuffer, std::fabs(x), std::chars_format::scientific, d - 1);
  if (r.ec != std::errc()) throw std::logic_error("scientific number does not fit its buffer");
  // "D.DDDe+XX" or "De+XX"
  const char* p = buf;
  int n = 0;
  digits[n++] = *p++;
  if (*p == '.') ++p;
  while (*p != 'e') digits[n++] = *p++;
  ++p;
  int e = 0;
  std::from_chars(*p == '+' ? p + 1 : p, r.ptr, e);
  return e + 1;
}

void edit_exponent(double x, int w, int d, Field& f) {
  if (!std::isfinite(x)) return edit_special(x, w, f);
  char digits[kNumberBuffer];
  const int k = significant_digits(x, d, digits);
  const int ak = k < 0 ? -k : k;
  if (ak > 999) return f.stars(w);
  char s[kNumberBuffer];
  std::size_t n = 0;
  if (std::signbit(x)) s[n++] = '-';
  const std::size_t zero_at = n;
  s[n++] = '0';
  s[n++] = '.';
  std::memcpy(s + n, digits, static_cast<std::size_t>(d));
  n += static_cast<std::size_t>(d);
  if (ak <= 99) s[n++] = 'E';
  s[n++] = k < 0 ? '-' : '+';
  if (ak > 99) s[n++] = static_cast<char>('0' + ak / 100);
  s[n++] = static_cast<char>('0' + (ak / 10) % 10);
  s[n++] = static_cast<char>('0' + ak % 10);
  if (n == static_cast<std::size_t>(w) + 1) {  // one column short: drop the zero before the point
    std::memmove(s + zero_at, s + zero_at + 1, n - zero_at - 1);
    --n;
  }
  f.justify(std::string_view(s, n), w);
}

void edit_general(double x, int w, int d, Field& f) {
  if (!std::isfinite(x)) return edit_special(x, w, f);
  int k = 0;
  bool fixed = false;
  int decimals = 0;
  if (x == 0.0) {
    fixed = true;
    decimals = d - 1;
  } else {
    char digits[kNumberBuffer];
    k = significant_digits(x, d, digits);
    if (k >= 0 && k <= d) {
      fixed = true;
      decimals = d - k;
    }
  }
  if (!fixed) return edit_exponent(x, w, d, f);
  if (w <= 4) return f.stars(w);
  char buf[kNumberBuffer];
  place_fixed(fixed_digits(x, decimals, buf), decimals, w - 4, f);
  f.append_blanks(4);
}

void edit_integer(long long v, int w, Field& f) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  if (w == 0)
    f.set(s);
  else
    f.justify(s, w);
}

void edit_text(std::string_view t, int w, Field& f) {
  if (w == 0) {
    f.set(t);
    return;
  }
  const std::size_t width = static_cast<std::size_t>(w);
  if (t.size() >= width)
    f.set(t.substr(0, width));
  else
    f.justify(t, w);
}

const char* kind_name(Value::Kind k) {
  switch (k) {
    case Value::Kind::Integer: return "an integer";
    case Value::Kind::Real: return "a real";
    case Value::Kind::Logical: return "a logical";
    case Value::Kind::Text: return "a text";
  }
  return "a value";
}

// Walks the layout over the values and hands every finished line to `sink`.
template <class Sink>
class Writer {
 public:
  Writer(const Layout& layout, std::span<const Value> values, std::string& line, Field& field, Sink& sink)
      : layout_(layout), values_(values), line_(line), field_(field), sink_(sink) {
    line_.clear();
  }

  void run() {
    walk_layout(layout_, *this);
    sink_(std::string_view(line_));
  }

  bool more() const { return next_ < values_.size(); }

  void next_line() {
    sink_(std::string_view(line_));
    line_.clear();
    pos_ = 0;
  }

  void position(const LayoutNode& n) {
    if (n.kind == LayoutNode::Kind::Skip)
      pos_ += static_cast<std::size_t>(n.width);
    else
      pos_ = static_cast<std::size_t>(n.width - 1);
  }

  void literal(const LayoutNode& n) { put(n.literal); }

  void data(const LayoutNode& n) {
    const Value& v = values_[next_++];
    switch (n.kind) {
      case LayoutNode::Kind::Integer:
        expect(n, v, Value::Kind::Integer);
        edit_integer(v.i, n.width, field_);
        break;
      case LayoutNode::Kind::Fixed:
        expect(n, v, Value::Kind::Real);
        edit_fixed(v.r, n.width, n.decimals, field_);
        break;
      case LayoutNode::Kind::Exponent:
        expect(n, v, Value::Kind::Real);
        edit_exponent(v.r, n.width, n.decimals, field_);
        break;
      case LayoutNode::Kind::General:
        expect(n, v, Value::Kind::Real);
        edit_general(v.r, n.width, n.decimals, field_);
        break;
      case LayoutNode::Kind::Logical:
        expect(n, v, Value::Kind::Logical);
        field_.justify(v.b ? "T" : "F", n.width);
        break;
      case LayoutNode::Kind::Text:
        expect(n, v, Value::Kind::Text);
        edit_text(v.t, n.width, field_);
        break;
      default:
        break;
    }
    put(field_.view());
  }

 private:
  void expect(const LayoutNode& n, const Value& v, Value::Kind k) const {
    if (v.kind != k)
      throw std::logic_error("layout \"" + layout_.text() + "\": " + kind_name(v.kind) + " value (number " +
                             std::to_string(next_) + ") for the field " + descriptor_text(n));
  }

  // Writes characters at the current column, over what is there; a gap left
  // by positioning beyond the end is filled with blanks.
  void put(std::string_view s) {
    if (pos_ > line_.size()) line_.append(pos_ - line_.size(), ' ');
    const std::size_t end = pos_ + s.size();
    if (end > line_.size()) line_.resize(end, ' ');
    if (!s.empty()) std::memcpy(line_.data() + pos_, s.data(), s.size());
    pos_ = end;
  }

  const Layout& layout_;
  std::span<const Value> values_;
  std::size_t next_ = 0;
  std::string& line_;
  std::size_t pos_ = 0;
  Field& field_;
  Sink& sink_;
};

template <class Sink>
void run_writer(const Layout& layout, std::span<const Value> values, Sink& sink) {
  // Reused between records: formatting a line allocates only while the buffers grow.
  static std::string line;
  static Field field;
  Writer<Sink> w(layout, values, line, field, sink);
  w.run();
}

}  // namespace

void format_lines(const Layout& layout, std::span<const Value> values, std::vector<std::string>& lines) {
  auto sink = [&lines](std::string_view l) { lines.emplace_back(l); };
  run_writer(layout, values, sink);
}

void write_record(LineOutput& out, const Layout& layout, std::span<const Value> values) {
  auto sink = [&out](std::string_view l) { out.write_line(l); };
  run_writer(layout, values, sink);
}

void write_record(LineOutput& out, const Layout& layout, std::initializer_list<Value> values) {
  write_record(out, layout, std::span<const Value>(values.begin(), values.size()));
}

void write_text(TextRef text, const Layout& layout, std::initializer_list<Value> values) {
  int count = 0;
  auto sink = [&](std::string_view l) {
    if (++count > 1)
      throw std::logic_error("layout \"" + layout.text() + "\": an internal write of more than one line");
    text.assign(l);
  };
  run_writer(layout, std::span<const Value>(values.begin(), values.size()), sink);
}

std::string format_line(const Layout& layout, std::initializer_list<Value> values) {
  std::string result;
  bool first = true;
  auto sink = [&](std::string_view l) {
    if (!first) result += '\n';
    first = false;
    result += l;
  };
  run_writer(layout, std::span<const Value>(values.begin(), values.size()), sink);
  return result;
}

}  // namespace kv::io
