// The two ways a run stops early. Both unwind to the program entry, which
// flushes and closes every open file and exits with a non-zero status.
#pragma once

#include <stdexcept>
#include <string>

namespace kv {

// A stop of the file layer: a missing file, an unreadable field, an end of file
// inside a record. The message names the file, the line and, for a field, its
// columns, the text found and the kind expected; it goes to standard error.
struct FileLayerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A fatal model condition whose record has already been written to "kv.err";
// the entry prints the abnormal-termination line on the console.
struct ModelStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace kv
