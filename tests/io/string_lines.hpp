// Line sources and sinks in memory, for tests of anything that reads or
// writes records: a LineInput over a list of lines with a file name, and a
// LineOutput that keeps the lines written to it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/text_stream.hpp"

namespace kvtest {

// The lines are handed out exactly as given (a line may end in "\r" to stand
// for a CR LF file).
class StringLineInput : public kv::io::LineInput {
 public:
  StringLineInput(std::string name, std::vector<std::string> lines)
      : name_(std::move(name)), lines_(std::move(lines)) {}

  // The lines of a text split at '\n'; a final '\n' ends the last line.
  static StringLineInput from_text(std::string name, std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      lines.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
    return StringLineInput(std::move(name), std::move(lines));
  }

  bool read_line(std::string& line) override {
    if (next_ >= lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }
  const std::string& name() const override { return name_; }
  long line_number() const override { return static_cast<long>(next_); }

  // Lines not read yet.
  std::size_t remaining() const { return lines_.size() - next_; }

 private:
  std::string name_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

class StringLineOutput : public kv::io::LineOutput {
 public:
  void write_line(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace kvtest
