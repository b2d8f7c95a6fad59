// The console: lines on standard output (progress line, end messages). Tests
// put their own line sink in its place.
#pragma once

#include <string_view>

#include "io/text_stream.hpp"

namespace kv::io {

// Standard output as a line sink; every line is flushed at once so the
// progress line shows while the run goes on.
class StandardOutput final : public LineOutput {
 public:
  void write_line(std::string_view line) override;
};

// The console in use: standard output unless replaced.
LineOutput& console();
// Puts `sink` in place of the console; nullptr restores standard output. The
// sink must outlive its use.
void set_console(LineOutput* sink);

}  // namespace kv::io
