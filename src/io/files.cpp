#include "io/files.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kv::io {

namespace {

constexpr std::size_t STREAM_BUFFER_SIZE = std::size_t{1} << 14;
constexpr long BACKWARD_CHUNK = 4096;
constexpr std::size_t READ_BUFFER_SIZE = std::size_t{1} << 14;

// The absolute, normalised path of a name, symbolic links resolved as far as
// the path exists: two names of one file give the same text. The system
// resolves the longest leading part of the name that exists (at least the
// working directory or the root); the parts after it, of a file still to be
// created, follow it with "." dropped and ".." taking back the part before.
std::string file_identity(std::string_view name) {
  if (name.empty()) return {};
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t end = name.find('/', at);
    if (end == std::string_view::npos) end = name.size();
    if (end > at) parts.push_back(name.substr(at, end - at));
    at = end + 1;
  }
  // The first `count` parts of the name, from the root or the working directory.
  auto leading = [&](std::size_t count) {
    std::string path(name.front() == '/' ? "/" : ".");
    for (std::size_t i = 0; i < count; ++i) {
      if (path.back() != '/') path += '/';
      path += parts[i];
    }
    return path;
  };
  std::size_t resolved_parts = parts.size();
  std::string identity;
  for (;; --resolved_parts) {
    if (char* resolved = ::realpath(leading(resolved_parts).c_str(), nullptr)) {
      identity = resolved;
      std::free(resolved);
      break;
    }
    if (resolved_parts == 0) return std::string(name);  // not even the start resolves
  }
  for (std::size_t i = resolved_parts; i < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      const std::size_t cut = identity.rfind('/');
      identity.erase(cut == 0 ? 1 : cut);
      continue;
    }
    if (identity.back() != '/') identity += '/';
    identity += parts[i];
  }
  return identity;
}

std::string with_reason(std::string text, int error_number) {
  if (error_number != 0) {
    text += " (";
    text += std::strerror(error_number);
    text += ')';
  }
  return text;
}

}  // namespace

// ---- TextFile ------------------------------------------------------------

TextFile::TextFile(std::string name, OpenMode mode) : name_(std::move(name)), mode_(mode) {
  path_ = file_identity(name_);
  const bool reading = mode_ == OpenMode::Read;
  const char* how = reading ? "rb" : (mode_ == OpenMode::Write ? "w+b" : "r+b");
  errno = 0;
  file_ = std::fopen(path_.c_str(), how);
  if (file_ == nullptr && errno == ENOENT && (mode_ == OpenMode::Append || mode_ == OpenMode::Update)) {
    errno = 0;
    file_ = std::fopen(path_.c_str(), "w+b");
  }
  const int open_error = errno;
  const std::string failure = name_ + (reading ? ": cannot open the file for reading"
                                               : ": cannot open the file for writing");
  if (file_ == nullptr) throw FileLayerError(with_reason(failure, open_error));

  try {
    // A directory opens for reading on some systems; it is no text file.
    struct stat status {};
    if (::stat(path_.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
      throw FileLayerError(with_reason(failure, EISDIR));
    path_ = file_identity(path_);  // the file exists now: resolve it fully

    // Lines are read through the file's own read buffer, so a file open for
    // reading needs no stream buffer as well.
    if (reading) {
      std::setvbuf(file_, nullptr, _IONBF, 0);
    } else {
      buffer_ = std::make_unique_for_overwrite<char[]>(STREAM_BUFFER_SIZE);
      std::setvbuf(file_, buffer_.get(), _IOFBF, STREAM_BUFFER_SIZE);
    }

    if (mode_ != OpenMode::Write) {
      if (std::fseek(file_, 0, SEEK_END) != 0) fail("cannot position in the file", errno);
      size_ = std::ftell(file_);
      if (size_ < 0) fail("cannot position in the file", errno);
      if (size_ > 0) {
        char last = '\n';
        read_at(size_ - 1, &last, 1);
        unterminated_end_ = last != '\n';
      }
    }
  } catch (...) {
    std::fclose(file_);
    file_ = nullptr;
    throw;
  }
  pos_ = mode_ == OpenMode::Append ? size_ : 0;
  writing_ = false;
}

TextFile::~TextFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void TextFile::require_open() const {
  if (file_ == nullptr) throw std::logic_error(name_ + ": the file is not open");
}

void TextFile::fail(const char* what, int error_number) const {
  throw FileLayerError(with_reason(name_ + ": " + what, error_number));
}

void TextFile::seek_stream(long offset) {
  if (std::fseek(file_, offset, SEEK_SET) != 0) fail("cannot position in the file", errno);
}

void TextFile::settle() {
  if (writing_ && std::fflush(file_) != 0) fail("cannot write to the file", errno);
  writing_ = false;
}

void TextFile::read_at(long offset, char* buffer, long count) {
  settle();
  seek_stream(offset);
  const auto wanted = static_cast<std::size_t>(count);
  if (std::fread(buffer, 1, wanted, file_) != wanted) fail("cannot read the file", errno);
}

void TextFile::prepare_write() {
  if (writing_) return;
  if (mode_ == OpenMode::Read) throw std::logic_error(name_ + ": the file is open for reading only");
  settle();
  read_length_ = 0;  // the file changes: what was read ahead is stale
  if (pos_ < size_) {
    // A sequential write makes its line the last one of the file.
    if (::truncate(path_.c_str(), static_cast<off_t>(pos_)) != 0) fail("cannot cut the file", errno);
    size_ = pos_;
    unterminated_end_ = false;  // positions are line starts
  }
  seek_stream(pos_);
  if (unterminated_end_ && pos_ == size_ && size_ > 0) {
    // The old last line has no terminator: end it, so the new line stays apart.
    if (std::fputc('\n', file_) == EOF) fail("cannot write to the file", errno);
    ++pos_;
    size_ = pos_;
  }
  unterminated_end_ = false;
  writing_ = true;
}

bool TextFile::fill_read_buffer(long offset) {
  if (!read_buffer_) read_buffer_ = std::make_unique_for_overwrite<char[]>(READ_BUFFER_SIZE);
  settle();
  seek_stream(offset);
  read_offset_ = offset;
  read_length_ = static_cast<long>(std::fread(read_buffer_.get(), 1, READ_BUFFER_SIZE, file_));
  if (read_length_ == 0 && std::ferror(file_) != 0) fail("cannot read the file", errno);
  return read_length_ > 0;
}

bool TextFile::read_line(std::string& line) {
  require_open();
  line.clear();
  long at = pos_;  // the next byte of this line
  for (;;) {
    if (at < read_offset_ || at >= read_offset_ + read_length_) {
      if (!fill_read_buffer(at)) break;
    }
    const char* begin = read_buffer_.get() + (at - read_offset_);
    const auto available = static_cast<std::size_t>(read_offset_ + read_length_ - at);
    if (const void* lf = std::memchr(begin, '\n', available)) {
      const auto n = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
      line.append(begin, n);
      at += static_cast<long>(n) + 1;
      break;
    }
    line.append(begin, available);
    at += static_cast<long>(available);
  }
  if (at == pos_) return false;  // at the end of the file
  pos_ = at;
  ++record_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void TextFile::write_line(std::string_view line) {
  require_open();
  prepare_write();
  if (!line.empty() && std::fwrite(line.data(), 1, line.size(), file_) != line.size())
    fail("cannot write to the file", errno);
  if (std::fputc('\n', file_) == EOF) fail("cannot write to the file", errno);
  pos_ += static_cast<long>(line.size()) + 1;
  size_ = pos_;
  ++record_;
}

void TextFile::write_unformatted_record(const void* data, std::size_t bytes) {
  require_open();
  if (bytes > static_cast<std::size_t>(INT32_MAX) - 8) fail("an unformatted record of 2 GiB or more cannot be written", EFBIG);
  prepare_write();
  const std::int32_t marker = static_cast<std::int32_t>(bytes);
  if (std::fwrite(&marker, sizeof marker, 1, file_) != 1 ||
      (bytes > 0 && std::fwrite(data, 1, bytes, file_) != bytes) || std::fwrite(&marker, sizeof marker, 1, file_) != 1)
    fail("cannot write to the file", errno);
  pos_ += static_cast<long>(bytes + 2 * sizeof marker);
  size_ = pos_;
  ++record_;
}

void TextFile::backspace() {
  require_open();
  if (pos_ == 0) return;
  // The line before the position ends at pos_ - 1 (its LF, unless it is an
  // unterminated last line); it starts after the LF before that.
  char chunk[BACKWARD_CHUNK];
  long start = 0;
  bool terminator_seen = false;
  bool found = false;
  for (long hi = pos_; hi > 0 && !found;) {
    const long lo = hi > BACKWARD_CHUNK ? hi - BACKWARD_CHUNK : 0;
    read_at(lo, chunk, hi - lo);
    for (long i = hi - lo - 1; i >= 0; --i) {
      const bool lf = chunk[i] == '\n';
      if (!terminator_seen) {
        terminator_seen = true;
        if (lf) continue;
      }
      if (lf) {
        start = lo + i + 1;
        found = true;
        break;
      }
    }
    hi = lo;
  }
  writing_ = false;
  pos_ = start;
  if (record_ > 0) --record_;
}

void TextFile::rewind() {
  require_open();
  settle();
  pos_ = 0;
  record_ = 0;
}

void TextFile::seek(RecordPosition position) {
  require_open();
  if (position.offset < 0 || position.offset > size_ || position.record < 0)
    throw std::logic_error(name_ + ": position outside the file");
  settle();
  pos_ = position.offset;
  record_ = position.record;
}

void TextFile::flush() {
  if (file_ == nullptr) return;
  if (std::fflush(file_) != 0) fail("cannot write to the file", errno);
}

void TextFile::close() {
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  file_ = nullptr;
  writing_ = false;
  if (std::fclose(f) != 0) fail("cannot write to the file", errno);
}

void TextFile::close_and_delete() {
  if (file_ != nullptr) {
    // The contents are discarded, so a failing last flush does not matter.
    std::fclose(file_);
    file_ = nullptr;
    writing_ = false;
  }
  errno = 0;
  if (std::remove(path_.c_str()) != 0 && errno != ENOENT) fail("cannot delete the file", errno);
}

// ---- unit numbers ----------------------------------------------------------

bool is_fixed_unit(int unit) {
  return unit == CONTROL_FILE_UNIT || unit == RESTART_INPUT_FILE_UNIT || unit == RESTART_OUTPUT_FILE_UNIT ||
         unit == WARNING_FILE_UNIT || unit == ERROR_FILE_UNIT || unit == PIPE_WARNING_FILE_UNIT;
}

int hand_out_unit(std::int32_t& next) {
  while (is_fixed_unit(next)) ++next;
  if (next == INT32_MAX) throw std::length_error("no unit number is left to hand out");
  return next++;
}

// ---- UnitRegistry --------------------------------------------------------

UnitRegistry::~UnitRegistry() = default;

TextFile& UnitRegistry::open_input(int unit, std::string_view name) {
  return open(unit, name, OpenMode::Read);
}
TextFile& UnitRegistry::open_output(int unit, std::string_view name) {
  return open(unit, name, OpenMode::Write);
}
TextFile& UnitRegistry::open_append(int unit, std::string_view name) {
  return open(unit, name, OpenMode::Append);
}
TextFile& UnitRegistry::open_update(int unit, std::string_view name) {
  return open(unit, name, OpenMode::Update);
}

TextFile& UnitRegistry::open(int unit, std::string_view name, OpenMode mode) {
  // Units are handed out so that no two files meet on one: a unit still open
  // here is a fault of the program, not of the input.
  if (auto it = files_.find(unit); it != files_.end())
    throw std::logic_error("unit " + std::to_string(unit) + " is opened for " + std::string(name) +
                           " while it is still open on " + it->second->name());
  // Two units writing one file (or one writing while another reads) would
  // interleave their lines: refuse it.
  const std::string identity = file_identity(name);
  for (const auto& [other, file] : files_) {
    if (file->path() != identity) continue;
    if (mode != OpenMode::Read || file->mode() != OpenMode::Read)
      throw FileLayerError(std::string(name) + ": the file is already open on unit " + std::to_string(other));
  }
  auto file = std::make_unique<TextFile>(std::string(name), mode);
  TextFile& opened = *file;
  files_.emplace(unit, std::move(file));
  log_.emplace_back(unit, std::string(name));
  return opened;
}

std::unique_ptr<TextFile> UnitRegistry::take(int unit) {
  auto it = files_.find(unit);
  if (it == files_.end()) return nullptr;
  std::unique_ptr<TextFile> file = std::move(it->second);
  files_.erase(it);
  return file;
}

TextFile& UnitRegistry::get(int unit) {
  auto it = files_.find(unit);
  if (it == files_.end()) throw std::logic_error("no file is open on unit " + std::to_string(unit));
  return *it->second;
}

bool UnitRegistry::is_open(int unit) const { return files_.count(unit) != 0; }

void UnitRegistry::close(int unit) {
  if (auto file = take(unit)) file->close();
}

void UnitRegistry::close_and_delete(int unit) {
  if (auto file = take(unit)) file->close_and_delete();
}

void UnitRegistry::flush_all() {
  for (auto& entry : files_) entry.second->flush();
}

void UnitRegistry::close_all() {
  auto files = std::move(files_);
  files_.clear();
  std::string first_failure;
  for (auto& entry : files) {
    try {
      entry.second->close();
    } catch (const FileLayerError& e) {
      if (first_failure.empty()) first_failure = e.what();
    }
  }
  if (!first_failure.empty()) throw FileLayerError(first_failure);
}

}  // namespace kv::io
