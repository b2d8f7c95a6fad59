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

class LineOutput {
 public:
  virtual ~LineOutput() = default;
  // Writes one whole line; the sink adds the terminator.
  virtual void write_line(std::string_view line) = 0;
};

}  // namespace kv::io
