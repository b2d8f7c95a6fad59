// The warning file "kv.wrn" and the error file "kv.err" of a run.
//
// Warnings are whole lines in "kv.wrn"; each one sets the run's
// WARNING_WRITTEN flag and the run goes on. Notices are lines in the same
// file that leave the flag as it is: on their own they do not keep the file. A fatal condition writes its
// record to "kv.err" and then stops the run through fatal_stop(), which the
// program entry catches (ModelStop). At a normal end "kv.err" is deleted, and
// "kv.wrn" too unless a warning was written.
#pragma once

#include <string_view>

#include "io/errors.hpp"
#include "io/files.hpp"
#include "io/text_stream.hpp"

namespace kv::io {

inline constexpr std::string_view WARNING_FILE_NAME = "kv.wrn";
inline constexpr std::string_view ERROR_FILE_NAME = "kv.err";
// The console line of a fatal stop.
inline constexpr std::string_view ABNORMAL_TERMINATION_LINE =
    " Abnormal termination - see the file kv.err for more information";

class Diagnostics {
 public:
  Diagnostics(UnitRegistry& units, bool& warning_written);
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  // Opens "kv.err" on its unit, then "kv.wrn" on its unit, both created when
  // missing and written from their beginning. A file already opened on demand
  // stays as it is, with the lines written to it.
  void open_files();

  // Writes one whole line to "kv.wrn" and sets WARNING_WRITTEN.
  void warning_line(std::string_view text);
  // "kv.wrn" as a line sink for records with a layout; every line written to
  // it sets WARNING_WRITTEN.
  LineOutput& warnings() { return warning_sink_; }

  // Writes one whole line to "kv.wrn" and leaves WARNING_WRITTEN as it is.
  void notice_line(std::string_view text);
  // "kv.wrn" as a line sink for notices with a layout.
  LineOutput& notices() { return notice_sink_; }

  // "kv.err", opened on demand when a fatal condition comes before
  // open_files().
  LineOutput& error();

  // Stops the run after the caller has written its record to error(): the
  // record is flushed and ModelStop is thrown with the reason.
  [[noreturn]] void fatal_stop(std::string_view reason);

  // Disposes of both files at a normal end: "kv.wrn" is deleted unless a
  // warning was written, "kv.err" always.
  void normal_end();

 private:
  // "kv.wrn" as a line sink that writes each line through `Write`.
  template <void (Diagnostics::*Write)(std::string_view)>
  class WarningFileSink final : public LineOutput {
   public:
    explicit WarningFileSink(Diagnostics& owner) : owner_(owner) {}
    void write_line(std::string_view line) override { (owner_.*Write)(line); }

   private:
    Diagnostics& owner_;
  };

  TextFile& warning_file();

  UnitRegistry& units_;
  bool& warning_written_;
  WarningFileSink<&Diagnostics::warning_line> warning_sink_;
  WarningFileSink<&Diagnostics::notice_line> notice_sink_;
};

}  // namespace kv::io
