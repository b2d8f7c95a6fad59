// Sequential text files and the table of a run's open files by unit number.
//
// A TextFile behaves like a formatted sequential file: lines are read and
// written in order, the last line can be stepped back over, and a write made
// anywhere but at the end of the file first cuts the file there, so the line
// written becomes the last one. Failures of the file system end the run with
// a FileLayerError that names the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/errors.hpp"
#include "io/text_stream.hpp"

namespace kv::io {

// The fixed unit numbers of the system.
inline constexpr int CONTROL_FILE_UNIT = 10;
inline constexpr int RESTART_INPUT_FILE_UNIT = 11;
inline constexpr int RESTART_OUTPUT_FILE_UNIT = 31;
inline constexpr int WARNING_FILE_UNIT = 32;
inline constexpr int ERROR_FILE_UNIT = 33;
inline constexpr int PIPE_WARNING_FILE_UNIT = 391;
// The first of the numbers handed out in turn to the per-waterbody, per-branch
// and per-segment files.
inline constexpr int FIRST_HANDED_OUT_UNIT = 40;

// True for the fixed units above.
bool is_fixed_unit(int unit);
// Hands out the unit `next` holds, or the first after it that is not a fixed
// unit, and moves `next` one past it. A counter that has reached the largest
// unit number is a std::length_error.
int hand_out_unit(std::int32_t& next);

enum class OpenMode {
  Read,    // an existing file, read only
  Write,   // created, or emptied when it exists
  Append,  // created when missing, positioned at its end
  Update,  // created when missing, positioned at its start: read, then write
};

// The place of a record in a file: its first byte and the number of lines
// before it. Taken with tell() and given back to seek().
struct RecordPosition {
  long offset = 0;
  long record = 0;
};

class TextFile final : public LineInput, public LineOutput {
 public:
  // Opens `name` (relative names are taken from the working directory).
  // A missing file in Read mode, or a file that cannot be created or written
  // in the other modes, is a FileLayerError.
  TextFile(std::string name, OpenMode mode);
  ~TextFile() override;  // closes without reporting failures
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // LineInput: the next line without LF or CR LF; false at the end of the
  // file, where the position stays. A last line without terminator counts.
  bool read_line(std::string& line) override;
  const std::string& name() const override { return name_; }
  // Lines before the current position, counted from the start of the file
  // (from where the file was opened in Append mode).
  long line_number() const override { return record_; }

  // LineOutput: writes the line and its LF. A write before the end of the file
  // cuts the file at the current position first.
  void write_line(std::string_view line) override;

  // Writes one unformatted record: its bytes framed by a 4-byte length
  // marker (native byte order) before and after, as sequential unformatted
  // files are laid out. A record of 2 GiB or more is a FileLayerError.
  void write_unformatted_record(const void* data, std::size_t bytes);
  // Steps back over the line before the current position (the last one read
  // or written); nothing at the start of the file.
  void backspace();
  // Back to the start of the file.
  void rewind();
  // The position of the next line to be read or written.
  RecordPosition tell() const { return {pos_, record_}; }
  // Back to a position taken with tell(); the next write cuts the file there.
  void seek(RecordPosition position);

  void flush();
  void close();
  // Closes the file and removes it from the file system.
  void close_and_delete();

  bool is_open() const { return file_ != nullptr; }
  OpenMode mode() const { return mode_; }
  // The file's absolute path, symbolic links resolved (identifies the file).
  const std::string& path() const { return path_; }

 private:
  void require_open() const;
  bool fill_read_buffer(long offset);
  void prepare_write();
  void settle();  // flushes pending output; the stream position becomes unknown
  void seek_stream(long offset);
  void read_at(long offset, char* buffer, long count);
  [[noreturn]] void fail(const char* what, int error_number) const;

  std::string name_;
  std::string path_;
  OpenMode mode_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;       // the stream's buffer (a file written)
  std::unique_ptr<char[]> read_buffer_;  // lines are read from here
  long read_offset_ = 0;  // file offset of read_buffer_[0]
  long read_length_ = 0;  // valid bytes in read_buffer_
  long pos_ = 0;     // byte offset of the next read or write
  long size_ = 0;    // size of the file as this object has made it
  long record_ = 0;  // lines before pos_
  bool unterminated_end_ = false;  // the file's last byte is not a LF
  bool writing_ = false;  // output may be pending; the stream is at pos_
};

// The open files of a run by unit number. Opening a unit that is already open
// is a programming error (std::logic_error), never a silent close of the file
// open on it. A file may be open on several units only when all of them only
// read it.
class UnitRegistry {
 public:
  UnitRegistry() = default;
  ~UnitRegistry();  // closes every file without reporting failures
  UnitRegistry(const UnitRegistry&) = delete;
  UnitRegistry& operator=(const UnitRegistry&) = delete;

  TextFile& open_input(int unit, std::string_view name);
  TextFile& open_output(int unit, std::string_view name);
  TextFile& open_append(int unit, std::string_view name);
  TextFile& open_update(int unit, std::string_view name);

  // The file open on the unit; an unknown unit is a std::logic_error.
  TextFile& get(int unit);
  bool is_open(int unit) const;
  void close(int unit);
  void close_and_delete(int unit);
  void flush_all();
  // Flushes and closes every open file. Every file is closed even when one
  // fails; the first failure is then thrown as a FileLayerError.
  void close_all();

  // Every open made, in order: (unit, file name).
  const std::vector<std::pair<int, std::string>>& open_log() const { return log_; }

 private:
  TextFile& open(int unit, std::string_view name, OpenMode mode);
  std::unique_ptr<TextFile> take(int unit);

  std::map<int, std::unique_ptr<TextFile>> files_;
  std::vector<std::pair<int, std::string>> log_;
};

}  // namespace kv::io
