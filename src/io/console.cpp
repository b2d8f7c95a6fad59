#include "io/console.hpp"

#include <cstdio>

namespace kv::io {

namespace {

StandardOutput& standard_output() {
  static StandardOutput out;
  return out;
}

LineOutput* current_console = nullptr;

}  // namespace

void StandardOutput::write_line(std::string_view line) {
  // A console that cannot be written to (a closed pipe) is not a reason to
  // stop a simulation, so failures here are not reported.
  if (!line.empty()) std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

LineOutput& console() { return current_console != nullptr ? *current_console : standard_output(); }

void set_console(LineOutput* sink) { current_console = sink; }

}  // namespace kv::io
