// Writing the fixed-column files of a model through the record layer: a line
// is a label in columns 1-8 and fields from column 9 by a layout, a list runs
// nine values to a line behind its label, a card is a blank line and a
// heading line before its data lines.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/files.hpp"
#include "io/record.hpp"

namespace kvbench {

class CardWriter {
 public:
  explicit CardWriter(const std::string& path) : file_(path, kv::io::OpenMode::Write) {}

  // A whole line as it stands.
  void text(std::string_view line) { kv::io::write_record(file_, kv::io::layout("(A)"), {line}); }
  // The two lines before a card's data: a blank line and its heading.
  void head(std::string_view heading) {
    text("");
    text(heading);
  }
  // A label in columns 1-8, then the values by `fields` (a layout body such
  // as "2F8.1,I8") from column 9.
  void line(std::string_view label, std::string_view fields, std::span<const kv::io::Value> values);
  void line(std::string_view label, std::string_view fields, std::initializer_list<kv::io::Value> values) {
    line(label, fields, std::span<const kv::io::Value>(values.begin(), values.size()));
  }
  // A record by its whole layout.
  void record(std::string_view layout, std::span<const kv::io::Value> values) {
    kv::io::write_record(file_, kv::io::layout(layout), values);
  }
  void record(std::string_view layout, std::initializer_list<kv::io::Value> values) {
    kv::io::write_record(file_, kv::io::layout(layout), values);
  }
  // Values nine to a line, each line behind the label, each value by
  // `field` ("F8.3", "I8", "A8"); an empty list is the label alone.
  void list(std::string_view label, std::string_view field, std::span<const kv::io::Value> values);

  void close() { file_.close(); }

 private:
  kv::io::TextFile file_;
};

}  // namespace kvbench
