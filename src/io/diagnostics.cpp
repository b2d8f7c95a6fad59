/*
 * Routes warnings, notices and fatal records to two units, each opened on first use if
 * open_files() has not run. Warnings differ from notices only in raising a shared flag, which
 * normal_end() reads to keep or delete the warning file.
 */
#include "io/diagnostics.hpp"

#include <string>

namespace kv::io {

// Both sinks hold a reference to this object, so a copied sink would still write through the
// original. The flag is also a reference and must outlive this object.
Diagnostics::Diagnostics(UnitRegistry& units, bool& warning_written)
    : units_(units), warning_written_(warning_written), warning_sink_(*this), notice_sink_(*this) {}

void Diagnostics::open_files() {
  if (!units_.is_open(ERROR_FILE_UNIT)) units_.open_output(ERROR_FILE_UNIT, ERROR_FILE_NAME);
  if (!units_.is_open(WARNING_FILE_UNIT)) units_.open_output(WARNING_FILE_UNIT, WARNING_FILE_NAME);
}

TextFile& Diagnostics::warning_file() {
  if (!units_.is_open(WARNING_FILE_UNIT)) return units_.open_output(WARNING_FILE_UNIT, WARNING_FILE_NAME);
  return units_.get(WARNING_FILE_UNIT);
}

void Diagnostics::warning_line(std::string_view text) {
  warning_file().write_line(text);
  warning_written_ = true;
}

void Diagnostics::notice_line(std::string_view text) { warning_file().write_line(text); }

LineOutput& Diagnostics::error() {
  if (!units_.is_open(ERROR_FILE_UNIT)) return units_.open_output(ERROR_FILE_UNIT, ERROR_FILE_NAME);
  return units_.get(ERROR_FILE_UNIT);
}

void Diagnostics::fatal_stop(std::string_view reason) {
  if (units_.is_open(ERROR_FILE_UNIT)) units_.get(ERROR_FILE_UNIT).flush();
  throw ModelStop(std::string(reason));
}

void Diagnostics::normal_end() {
  if (warning_written_)
    units_.close(WARNING_FILE_UNIT);
  else
    units_.close_and_delete(WARNING_FILE_UNIT);
  units_.close_and_delete(ERROR_FILE_UNIT);
}

}  // namespace kv::io
