// Line sources and sinks that the record reader and writer work on. Files,
// strings in tests and fixed-length texts all implement them.
#pragma once

#include <string>
#include <string_view>

namespace kv::io {

class LineInput {
 public:
  virtual ~LineInput() = default;
  // The next line without its terminator (LF, or CR LF); false at end of file.
  virtual bool read_line(std::string& line) = 0;
  // The file name as messages show it.
  virtual const std::string& name() const = 0;
  // 1-based number of the last line read (0 before the first).
  virtual long line_number() const = 0;
};

// One line already in hand as a line source, so that a record can be read
// from it with a layout; messages name the file and the line it came from.
class LineInHand final : public LineInput {
 public:
  LineInHand(std::string_view line, const std::string& name, long line_number)
      : line_(line), name_(name), number_(line_number - 1) {}
  bool read_line(std::string& line) override {
    if (taken_) return false;
    line.assign(line_);
    taken_ = true;
    ++number_;
    return true;
  }
  const std::string& name() const override { return name_; }
  long line_number() const override { return number_; }

 private:
  std::string_view line_;
  const std::string& name_;
  long number_;
  bool taken_ = false;
};

class LineOutput {
 public:
  virtual ~LineOutput() = default;
  // Writes one whole line; the sink adds the terminator.
  virtual void write_line(std::string_view line) = 0;
};

}  // namespace kv::io
