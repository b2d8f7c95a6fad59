// The output files of a continued run: the files of the earlier run are
// opened for appending instead of being created, and the profile,
// spreadsheet and time-series files are cut back to their first record
// after the restored model day, so that the continued run writes its records
// where the earlier run's records of the same days began. No header is
// written again and the snapshot printer string is not sent again. The same
// checks of the output segments and snapshot lists as on a fresh run come
// first.
//
// A record is kept when the day it prints, read back from its own layout,
// is not after the restored day printed in the same layout, nor at or after
// the file's restored next output day printed so when that day lies after the
// restored day: the restored schedule is past the records of the restart step,
// so they are kept though they may print as the restored day, while a record
// that a later step wrote, which the continued run writes again, is cut
// though it may print as the restored day too. A time-series file that is
// missing or empty is headed as on a fresh run; one with only its header is
// appended to. Days in Julian days.
#include <algorithm>
#include <string>
#include <string_view>

#include "io/errors.hpp"
#include "io/record.hpp"
#include "output/output_files.hpp"
#include "output/snapshot.hpp"
#include "run/run.hpp"
#include "run/stages.hpp"

namespace kv {

namespace {

// The day of a record read by `layout` (one real field) into `day`; false
// when the field cannot be read as a number.
bool read_day(std::string_view line, const std::string& file, long number, const io::Layout& layout, real& day) {
  io::LineInHand in(line, file, number);
  try {
    io::read_record(in, layout, {&day});
  } catch (const FileLayerError&) {
    return false;
  }
  return true;
}

// The restored day and the file's next output day as a record of `written`
// prints them, read back by `read`: a record is cut when it prints after
// `day`, or at or after `next_day` when the file's next output lies after
// the restored day.
struct CutDays {
  real day = 0.0;
  real next_day = 0.0;
  bool next_after_restart = false;
  bool cuts(real record_day) const { return record_day > day || (next_after_restart && record_day >= next_day); }
};

real printed(real value, const io::Layout& written, const io::Layout& read, std::string_view prefix) {
  const std::string line = std::string(prefix) + io::format_line(written, {value});
  real day = 0.0;
  io::LineInHand in(line, "the restored day", 1);
  io::read_record(in, read, {&day});
  return day;
}

CutDays cut_days(const ModelState& s, real next_output_day, const io::Layout& written, const io::Layout& read,
                 std::string_view prefix = "") {
  return {printed(s.JDAY, written, read, prefix), printed(next_output_day, written, read, prefix),
          next_output_day > s.JDAY};
}

// Reads the lines of `file` from where it stands; at the first line that
// `is_record` takes and whose day (by `read`) `cut` cuts, steps back so that
// the next write replaces it and what follows; at the end of the file it
// stays there. The last day read goes to `last_day`.
template <class IsRecord>
void cut_after(io::TextFile& file, const io::Layout& read, const CutDays& cut, real& last_day, IsRecord is_record) {
  std::string line;
  for (;;) {
    const io::RecordPosition at = file.tell();
    if (!file.read_line(line)) return;
    real day = 0.0;
    if (!is_record(line) || !read_day(line, file.name(), at.record + 1, read, day)) continue;
    last_day = day;
    if (cut.cuts(day)) {
      file.seek(at);
      return;
    }
  }
}

void reposition_spreadsheet(Run& run, Index jw) {
  ModelState& s = run.state;
  io::TextFile& file = run.units.get(s.SPREADSHEET_FILE_UNIT(jw));
  // The day stands in columns 39 to 48, written F10.3.
  const io::Layout& read = io::layout("(38X,F10.0)");
  const CutDays cut = cut_days(s, s.SPREADSHEET_NEXT_DATE(jw), io::layout("(F10.3)"), read, std::string(38, ' '));
  file.rewind();
  cut_after(file, read, cut, s.SPREADSHEET_FILE_LAST_DAY, [](const std::string&) { return true; });
}

// The profile file: its header skipped by the layouts it was written with,
// then the blocks, each starting with its date line (the only lines with a
// ","), the day in its first 8 columns, written F8.3.
void reposition_profile(Run& run, Index jw) {
  ModelState& s = run.state;
  io::TextFile& file = run.units.open_append(s.PROFILE_FILE_UNIT(jw), s.PROFILE_FILE_NAME(jw).trimmed());
  file.rewind();
  const int segment_lines = std::max<int>(1, (s.PROFILE_SEGMENT_COUNT(jw) + 9) / 10);
  const int quantities = 1 + s.CONSTITUENT_COUNT + s.DERIVED_CONSTITUENT_COUNT;
  const int header = 11 + 1 + segment_lines + (quantities + 19) / 20 + quantities;
  std::string line;
  for (int n = 0; n < header; ++n)
    if (!file.read_line(line)) return;
  const io::Layout& read = io::layout("(F8.0)");
  const CutDays cut = cut_days(s, s.PROFILE_NEXT_DATE(jw), io::layout("(F8.3)"), read);
  cut_after(file, read, cut, s.PROFILE_FILE_LAST_DAY,
            [](const std::string& l) { return l.find(',') != std::string::npos; });
}

// A time-series file: its 11 title lines and column header, then one line a
// day, the day in its first 10 columns, written F10.3.
void reposition_time_series(Run& run, Index j) {
  ModelState& s = run.state;
  io::TextFile& file = run.units.open_append(s.TIME_SERIES_FILE_UNIT(j), output::time_series_file_name(s, j));
  if (file.tell().offset == 0) {
    output::write_time_series_header(s, file, j);
    return;
  }
  file.rewind();
  std::string line;
  for (int n = 0; n < 12; ++n)
    if (!file.read_line(line)) return;
  const io::Layout& read = io::layout("(F10.0)");
  const CutDays cut = cut_days(s, s.NEXT_TIME_SERIES_DAY, io::layout("(F10.3)"), read);
  cut_after(file, read, cut, s.OUTPUT_FILE_LAST_DAY, [](const std::string&) { return true; });
}

}  // namespace

void reposition_output_on_restart(Run& run) {
  ModelState& s = run.state;
  output::check_output_segments(run);
  output::check_snapshot_lists(run);
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    for (const output::WaterbodyFileEntry& f : output::waterbody_files(s, jw))
      if (f.on && f.kind != output::WaterbodyFile::profile) run.units.open_append(f.unit, f.name);
    if (s.SPREADSHEET_ON(jw)) reposition_spreadsheet(run, jw);
  }
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw)
    if (s.PROFILE_ON(jw)) reposition_profile(run, jw);
  if (s.TIME_SERIES_ON)
    for (Index j = 1; j <= s.TIME_SERIES_SEGMENT_COUNT; ++j) reposition_time_series(run, j);
}

}  // namespace kv
