// Free-format records: values separated by blanks (or commas on input), a
// record running over as many lines as it needs. Reals are written in the
// shortest text that reads back as the same 8-byte value.
#include <charconv>
#include <optional>
#include <cstring>
#include <string>
#include <string_view>

#include "io/errors.hpp"
#include "io/layout_node.hpp"
#include "io/record.hpp"

namespace kv::io {

namespace {

constexpr std::size_t kLineLimit = 80;  // a line holds at most this many characters

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// ---- writing ----------------------------------------------------------------

void FreeWriter::add(std::string_view item) {
  // The 1 stands for the blank between items. With 70 characters on the line, an item of 9 still
  // fits and makes exactly 80, while one of 10 starts a new line. An item is never split over two
  // lines.
  if (!line_.empty() && line_.size() + 1 + item.size() > kLineLimit) {
    out_.write_line(line_);
    line_.clear();
  }
  if (!line_.empty()) line_ += ' ';
  line_ += item;
}

FreeWriter& FreeWriter::put(long long v) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room and its error code needs no test. to_chars writes no terminating zero; the length
  // comes from the end pointer.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  add(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  return *this;
}

RealText real_text(double v) {
  RealText t;
  // Passing neither a format nor a precision is what makes to_chars choose the shortest text that
  // reads back exactly.
  t.length = static_cast<std::size_t>(std::to_chars(t.chars, t.chars + sizeof t.chars, v).ptr - t.chars);
  return t;
}

FreeWriter& FreeWriter::put(double v) {
  add(real_text(v).view());
  return *this;
}

FreeWriter& FreeWriter::put(bool v) {
  add(v ? "T" : "F");
  return *this;
}

void FreeWriter::end_record() {
  // The last items of a record wait in line_ until this call. A record without items still writes
  // an empty line.
  out_.write_line(line_);
  line_.clear();
}

// ---- reading ----------------------------------------------------------------

void FreeReader::begin_record() {
  // What is left of the current line is dropped, so a record starts on a fresh line.
  have_line_ = false;
  comma_needs_value_ = true;
}

std::string_view FreeReader::next_item(const char* kind) {
  const std::optional<std::string_view> item = find_item(kind);
  if (!item) throw_end_of_file(in_);
  return *item;
}

// The view returned points into line_ and lasts only until another line is read. The comma state
// outlives a line end: "1," followed by a line starting with "," is refused, just as "1,,2" is.
std::optional<std::string_view> FreeReader::find_item(const char* kind) {
  for (;;) {
    if (!have_line_) {
      if (!read_clean_line(in_, line_)) return std::nullopt;
      pos_ = 0;
      have_line_ = true;
    }
    while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
    if (pos_ == line_.size()) {  // the record goes on at the next line
      have_line_ = false;
      continue;
    }
    if (line_[pos_] == ',') {
      if (comma_needs_value_)
        throw FileLayerError(field_place(in_, pos_ + 1, pos_ + 1) + ": no value before the comma, " + kind +
                             " expected (free format)");
      comma_needs_value_ = true;
      ++pos_;
      continue;
    }
    item_begin_ = pos_;
    while (pos_ < line_.size() && !is_blank(line_[pos_]) && line_[pos_] != ',') ++pos_;
    comma_needs_value_ = false;
    return std::string_view(line_).substr(item_begin_, pos_ - item_begin_);
  }
}

// The result is below n only when the file ends first.
std::size_t FreeReader::skip_values(std::size_t n) {
  std::size_t skipped = 0;
  while (skipped < n && find_item("a value")) ++skipped;
  return skipped;
}

bool FreeReader::line_has_more_values() const {
  if (!have_line_) return false;
  for (std::size_t p = pos_; p < line_.size(); ++p)
    if (!is_blank(line_[p]) && line_[p] != ',') return true;
  return false;
}

// Reads ahead over lines without values. The line that stops the search stays loaded, so the next
// item comes from it; a begin_record in between would drop it.
bool FreeReader::at_end() {
  if (line_has_more_values()) return false;
  have_line_ = false;
  while (read_clean_line(in_, line_)) {
    pos_ = 0;
    have_line_ = true;
    if (line_has_more_values()) return false;
  }
  have_line_ = false;
  return true;
}

void FreeReader::bad_item(std::string_view item, const char* kind, bool range) const {
  // Columns count from 1 and include both ends: a 3-character item at index 4 is reported as
  // columns 5 to 7.
  throw FileLayerError(field_place(in_, item_begin_ + 1, item_begin_ + item.size()) + ": \"" + std::string(item) +
                       "\" is " + (range ? "out of range for " : "not ") + kind + " (free format)");
}

std::int32_t FreeReader::get_integer() {
  const char* kind = "an integer value";
  const std::string_view item = next_item(kind);
  std::int32_t v = 0;
  const NumberStatus st = parse_integer_text(item, v);
  if (st != NumberStatus::Ok) bad_item(item, kind, st == NumberStatus::Range);
  return v;
}

double FreeReader::get_real() {
  const char* kind = "a real value";
  const std::string_view item = next_item(kind);
  double v = 0.0;
  const NumberStatus st = parse_real_text(item, 0, v);
  if (st != NumberStatus::Ok) bad_item(item, kind, st == NumberStatus::Range);
  return v;
}

bool FreeReader::get_logical() {
  const char* kind = "a logical value";
  const std::string_view item = next_item(kind);
  // T, F, TRUE, FALSE in either case, with or without the enclosing points.
  std::string_view s = item;
  // Each point is optional by itself, so ".T" passes too. A lone "." is empty after the first
  // step, hence the second emptiness test.
  if (!s.empty() && s.front() == '.') s.remove_prefix(1);
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  char up[6];
  // The longest accepted word has 5 letters; longer text skips the copy, which would overrun the
  // buffer, and is reported below.
  if (s.size() <= sizeof up) {
    for (std::size_t i = 0; i < s.size(); ++i)
      up[i] = (s[i] >= 'a' && s[i] <= 'z') ? static_cast<char>(s[i] - 'a' + 'A') : s[i];
    const std::string_view u(up, s.size());
    if (u == "T" || u == "TRUE") return true;
    if (u == "F" || u == "FALSE") return false;
  }
  bad_item(item, kind, false);
}

}  // namespace kv::io
