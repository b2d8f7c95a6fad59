// The output files of a fresh run: every file the output-control cards switch
// on is created on its unit and headed. The time-series files come first, one
// per listed point; then, waterbody by waterbody, its snapshot, velocity-vector,
// profile, spreadsheet, contour and grid files are opened and their headers
// written (snapshot printer string, profile, spreadsheet, contour, velocity
// vector; the grid file is headed with its first table).
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "io/record.hpp"
#include "output/output_files.hpp"
#include "output/snapshot.hpp"
#include "run/stages.hpp"
#include "run/run.hpp"

namespace kv {

namespace output {

std::string time_series_file_name(const ModelState& s, Index j) {
  const std::string_view stem = s.TIME_SERIES_FILE_STEM.view();
  const std::size_t point = stem.find('.');
  const std::string_view base = point == std::string_view::npos ? std::string_view() : stem.substr(0, point);
  return std::string(base) + io::format_line(io::layout("(A,I0,A)"), {"_", static_cast<long long>(j), ".opt"});
}

std::array<WaterbodyFileEntry, 6> waterbody_files(const ModelState& s, Index jw) {
  return {{{WaterbodyFile::snapshot, s.SNAPSHOT_ON(jw), s.SNAPSHOT_FILE_UNIT(jw), s.SNAPSHOT_FILE_NAME(jw).trimmed()},
           {WaterbodyFile::vector, s.VECTOR_ON(jw), s.PLOT_FILE_UNIT(jw), s.VELOCITY_VECTOR_FILE_NAME(jw).trimmed()},
           {WaterbodyFile::profile, s.PROFILE_ON(jw), s.PROFILE_FILE_UNIT(jw), s.PROFILE_FILE_NAME(jw).trimmed()},
           {WaterbodyFile::spreadsheet, s.SPREADSHEET_ON(jw), s.SPREADSHEET_FILE_UNIT(jw),
            s.SPREADSHEET_FILE_NAME(jw).trimmed()},
           {WaterbodyFile::contour, s.CONTOUR_ON(jw), s.CONTOUR_FILE_UNIT(jw), s.CONTOUR_FILE_NAME(jw).trimmed()},
           {WaterbodyFile::grid, s.GRID_TEXT_ON(jw), s.GRID_TEXT_FILE_UNIT(jw), s.GRID_TEXT_FILE_NAME(jw).trimmed()}}};
}

void write_time_series_header(const ModelState& s, io::LineOutput& file, Index j) {
  for (Index k = 1; k <= 11; ++k) io::write_record(file, io::layout("(A)"), {s.TITLE(k)});
  const Index b = point_waterbodies(s, s.TIME_SERIES_SEGMENT(j)).output_waterbody;
  std::vector<io::Value> headings;
  for (const char* h : {"    JDAY", "     DLT", "    ELWS", "      T2", "       Q", "    SRON", "      ET",
                        "   DEPTH", "   WIDTH", "   SHADE"})
    headings.emplace_back(h);
  if (s.ICE_ON_ANY) headings.emplace_back("   ICETH");
  for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n)
    headings.emplace_back(s.CONSTITUENT_NAME(s.ACTIVE_CONSTITUENT_LIST(n)));
  // The data lines carry the epiphyton columns between the constituents and
  // the derived outputs: one heading for each ("EPI1", "EPI2", ...).
  std::vector<text8> epiphyton(static_cast<std::size_t>(std::max(0, s.EPIPHYTON_GROUP_COUNT)));
  for (std::size_t e = 0; e < epiphyton.size(); ++e) {
    io::write_text(epiphyton[e], io::layout("(A8)"),
                   {io::format_line(io::layout("(A,I0)"), {"EPI", static_cast<long long>(e + 1)})});
    headings.emplace_back(epiphyton[e]);
  }
  for (Index n = 1; n <= s.WATERBODY_ACTIVE_OUTPUT_COUNT(b); ++n)
    headings.emplace_back(s.DERIVED_SHORT_NAME(s.DERIVED_OUTPUT_LIST(n, b)));
  io::write_record(file, io::layout("(1000(2X,A))"), headings);
}

integer profile_output_count(const ModelState& s, Index jw) {
  const ArrayRef<real, 1> dates = s.PROFILE_DATES.plane(jw);
  const ArrayRef<real, 1> intervals = s.PROFILE_FREQUENCY.plane(jw);
  const Index entries = dates.extent(0);
  Index i = s.PROFILE_DATE_INDEX(jw);
  if (i < 1 || i > entries) return 0;
  real next = s.PROFILE_NEXT_DATE(jw);
  integer count = 0;
  while (count < std::numeric_limits<integer>::max()) {
    // With small steps the output is written when the model day reaches the
    // next day, or the listed date after the entry in force when that comes
    // first (a date past the end of the list is never reached).
    const bool list_first = i + 1 <= entries && dates(i + 1) <= next;
    const real when = list_first ? dates(i + 1) : next;
    if (!(when <= s.END_TIME_DAYS)) break;
    ++count;
    if (list_first) {
      ++i;
      next = dates(i);
    }
    // An interval that does not move the next day on would have the output
    // written at every step: the count stops there.
    const real moved = next + intervals(i);
    if (!(moved > next)) break;
    next = moved;
  }
  return count;
}

namespace {

// One fault of a listed output segment, written to "kv.err".
void segment_fault(Run& run, const char* layout, std::initializer_list<io::Value> record) {
  io::write_record(run.diagnostics.error(), io::layout(layout), record);
}

// Waterbody jw's list of `count` segments (column jw of `segments`): every
// entry within one of the waterbody's branches widened by one segment at each
// end. False when a fault was recorded.
bool check_waterbody_list(Run& run, Index jw, const char* kind, integer count, const Array<integer, 2>& segments) {
  const ModelState& s = run.state;
  if (count < 0 || count > segments.extent(0)) {
    segment_fault(run, "(A,A,I0,A,I0,A,I0)",
                  {kind, " list of waterbody ", static_cast<long long>(jw), " has ", count, " entries; it holds 0 to ",
                   static_cast<long long>(segments.extent(0))});
    return false;
  }
  bool sound = true;
  for (Index j = 1; j <= count; ++j) {
    const Index segment = segments(j, jw);
    bool inside = false;
    for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw) && !inside; ++jb)
      inside = s.BR_UPSTREAM_SEGMENT(jb) - 1 <= segment && segment <= s.BR_DOWNSTREAM_SEGMENT(jb) + 1;
    if (inside) continue;
    segment_fault(run, "(2A,I0,A,I0,A,I0,A)",
                  {kind, " segment ", static_cast<long long>(segment), " (list entry ", static_cast<long long>(j),
                   ") of waterbody ", static_cast<long long>(jw),
                   " lies in none of the waterbody's branches, boundary segments included"});
    sound = false;
  }
  return sound;
}

bool check_time_series_points(Run& run) {
  const ModelState& s = run.state;
  const integer count = s.TIME_SERIES_SEGMENT_COUNT;
  if (count < 0 || count > s.TIME_SERIES_SEGMENT.extent(0) || count > s.TIME_SERIES_POINT_VALUE.extent(0) ||
      count > s.TIME_SERIES_FILE_UNIT.extent(0)) {
    segment_fault(run, "(A,I0,A,I0)",
                  {"The time-series list has ", count, " points; it holds 0 to ",
                   static_cast<long long>(s.TIME_SERIES_FILE_UNIT.extent(0))});
    return false;
  }
  bool sound = true;
  for (Index j = 1; j <= count; ++j) {
    const Index segment = s.TIME_SERIES_SEGMENT(j);
    if (waterbody_holding(s, segment, true) == 0) {
      segment_fault(run, "(A,I0,A,I0,A)",
                    {"Time-series segment ", static_cast<long long>(segment), " (list entry ",
                     static_cast<long long>(j), ") lies in no waterbody, boundary segments included"});
      sound = false;
    }
    const real position = s.TIME_SERIES_POINT_VALUE(j);
    if (position < 0.0) {
      const real layer = std::trunc(-position);
      if (!(layer >= 1.0 && layer <= static_cast<real>(s.LAYER_COUNT))) {
        segment_fault(run, "(A,I0,A,F0.3,A,I0)",
                      {"Time-series point ", static_cast<long long>(j), " has the position ", position,
                       ", which names no layer of the grid's layers 1 to ", s.LAYER_COUNT});
        sound = false;
      }
    }
  }
  return sound;
}

}  // namespace

void check_output_segments(Run& run) {
  const ModelState& s = run.state;
  bool sound = true;
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    // The grid file's columns are the snapshot segments.
    if (s.SNAPSHOT_ON(jw) || s.GRID_TEXT_ON(jw))
      sound = check_waterbody_list(run, jw, "Snapshot", s.SNAPSHOT_SEGMENT_COUNT(jw), s.SNAPSHOT_SEGMENTS) && sound;
    if (s.PROFILE_ON(jw))
      sound = check_waterbody_list(run, jw, "Profile", s.PROFILE_SEGMENT_COUNT(jw), s.PROFILE_SEGMENTS) && sound;
    if (s.SPREADSHEET_ON(jw))
      sound = check_waterbody_list(run, jw, "Spreadsheet", s.SPREADSHEET_SEGMENT_COUNT(jw), s.SPREADSHEET_SEGMENTS) &&
              sound;
    if (s.GRID_TEXT_ON(jw) && s.GRID_FILE_ASCII(jw) && s.SNAPSHOT_SEGMENT_COUNT(jw) > 200) {
      segment_fault(run, "(A,I0,A,I0,A)",
                    {"The text grid file of waterbody ", static_cast<long long>(jw), " would have ",
                     s.SNAPSHOT_SEGMENT_COUNT(jw), " columns, one per snapshot segment; it holds at most 200"});
      sound = false;
    }
  }
  if (s.TIME_SERIES_ON) sound = check_time_series_points(run) && sound;
  if (!sound) run.diagnostics.fatal_stop("output segments outside their ranges");
}

}  // namespace output

namespace {

// The text left-adjusted in `width` characters: leading blanks removed, then
// cut or padded with blanks at the end.
std::string left_adjusted(std::string_view text, std::size_t width) {
  const std::size_t first = text.find_first_not_of(' ');
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  std::string out(text.substr(0, std::min(width, text.size())));
  out.resize(width, ' ');
  return out;
}

void write_title(io::LineOutput& file, const ModelState& s) {
  for (Index k = 1; k <= 11; ++k) io::write_record(file, io::layout("(A)"), {s.TITLE(k)});
}

// ---- time series -------------------------------------------------------------

void open_time_series_files(Run& run) {
  const ModelState& s = run.state;
  for (Index j = 1; j <= s.TIME_SERIES_SEGMENT_COUNT; ++j)
    output::write_time_series_header(
        s, run.units.open_output(s.TIME_SERIES_FILE_UNIT(j), output::time_series_file_name(s, j)), j);
}

// ---- per-waterbody headers ---------------------------------------------------------

// The printer control string of the snapshot file (PCL commands: reset; line
// spacing and page length; a fixed-pitch font; the PC-8 symbol set; left
// margin; top margin). Any other printer type gets none.
void write_printer_string(io::LineOutput& file, const ModelState& s) {
  const std::string_view e = s.ESCAPE_CHAR.view();
  const io::Layout& texts = io::layout("(100A)");
  if (s.PRINTER_TYPE_II)
    io::write_record(file, texts, {"+", e, "E", e, "(s16.66H", e, "(10U", e, "&a8L", e, "&l7E"});
  else if (s.PRINTER_TYPE_III)
    io::write_record(file, texts,
                     {"+", e, "E", e, "&l6.0C", e, "(s0p16.67h8.5v0s0b0T", e, "(10U", e, "&a8L", e, "&l7E"});
  else if (s.PRINTER_TYPE_IV)
    io::write_record(file, texts, {e, "E", e, "&l6.0c7E", e, "(s0p16.67h8.5v0s0b0T", e, "(10U", e, "&a8L"});
}

void write_profile_header(Run& run, Index jw) {
  ModelState& s = run.state;
  io::TextFile& file = run.units.get(s.PROFILE_FILE_UNIT(jw));
  const Index kt = s.KT(jw);
  const integer segment_count = s.PROFILE_SEGMENT_COUNT(jw);
  const integer outputs = s.WATERBODY_ACTIVE_OUTPUT_COUNT(jw);

  s.OUTPUT_SETUP_INTEGER = output::profile_output_count(s, jw);
  write_title(file, s);
  io::write_record(
      file, io::layout("(8I8,L2)"),
      {s.LAYER_COUNT, segment_count, s.OUTPUT_SETUP_INTEGER, s.CONSTITUENT_COUNT, s.DERIVED_CONSTITUENT_COUNT,
       1 + s.ACTIVE_CONSTITUENT_COUNT + outputs, s.PROFILE_DATE_INDEX(jw), s.KT(jw), s.CONSTITUENTS_ON});

  std::vector<io::Value> values;
  for (Index j = 1; j <= segment_count; ++j) values.emplace_back(s.PROFILE_SEGMENTS(j, jw));
  io::write_record(file, io::layout("(10I8)"), values);

  // The on/off state of every profile quantity: temperature, then every
  // constituent and every derived constituent.
  values.clear();
  values.emplace_back(" ON");
  for (Index c = 1; c <= s.CONSTITUENT_COUNT; ++c)
    values.emplace_back(s.CONSTITUENT_WATERBODY_SWITCH(c, jw).view().substr(5));
  for (Index d = 1; d <= s.DERIVED_CONSTITUENT_COUNT; ++d)
    values.emplace_back(s.DERIVED_WATERBODY_SWITCH(d, jw).view().substr(5));
  io::write_record(file, io::layout("(20(1X,A))"), values);

  // Their names.
  const io::Layout& text_line = io::layout("(A)");
  io::write_record(file, text_line, {"Temperature, " + s.DEGREE_C_TEXT.str() + std::string(11, ' ')});
  for (Index c = 1; c <= s.CONSTITUENT_COUNT; ++c)
    io::write_record(file, text_line, {left_adjusted(s.CONSTITUENT_LONG_NAME(c).view().substr(0, 26), 26)});
  for (Index d = 1; d <= s.DERIVED_CONSTITUENT_COUNT; ++d) io::write_record(file, text_line, {s.DERIVED_NAME(d)});

  // The column of each profile quantity written: temperature, the active
  // constituents, the waterbody's derived outputs.
  values.clear();
  values.emplace_back(1);
  for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) values.emplace_back(s.ACTIVE_CONSTITUENT_LIST(n) + 1);
  for (Index n = 1; n <= outputs; ++n) values.emplace_back(s.DERIVED_OUTPUT_LIST(n, jw) + s.CONSTITUENT_COUNT + 1);
  io::write_record(file, io::layout("(20I4)"), values);

  values.clear();
  for (Index j = 1; j <= segment_count; ++j) values.emplace_back(s.BOTTOM_LAYER(s.PROFILE_SEGMENTS(j, jw)));
  io::write_record(file, io::layout("(20I4)"), values);

  values.clear();
  for (Index k = 1; k <= s.LAYER_COUNT; ++k) values.emplace_back(s.LAYER_HEIGHT(k, jw));
  io::write_record(file, io::layout("(10F8.2)"), values);

  // The initial profiles of each profile segment: temperature, the active
  // constituents written for the waterbody, its derived outputs.
  std::vector<std::string> names;
  for (Index j = 1; j <= segment_count; ++j) {
    const Index i = s.PROFILE_SEGMENTS(j, jw);
    const Index bottom = s.BOTTOM_LAYER(i);
    const long long layers = bottom - kt + 1;

    values.clear();
    values.emplace_back("TEMP    ");
    values.emplace_back(layers);
    for (Index k = kt; k <= bottom; ++k) values.emplace_back(s.TEMPERATURE(k, i));
    io::write_record(file, io::layout("(A8,I4,/(8(F10.2)))"), values);

    for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const Index c = s.ACTIVE_CONSTITUENT_LIST(n);
      if (!s.CONSTITUENT_OUTPUT_ON(c, jw)) continue;
      const std::string name = left_adjusted(s.CONSTITUENT_NAME(c).view(), 8);
      values.clear();
      values.emplace_back(name);
      values.emplace_back(layers);
      for (Index k = kt; k <= bottom; ++k) values.emplace_back(s.CONSTITUENT_CONC(k, i, c));
      io::write_record(file, io::layout("(A,I4,/(8(F10.2)))"), values);
    }
    for (Index n = 1; n <= outputs; ++n) {
      const Index d = s.DERIVED_OUTPUT_LIST(n, jw);
      const std::string name = left_adjusted(s.DERIVED_SHORT_NAME(d).view(), 8);
      values.clear();
      values.emplace_back(name);
      values.emplace_back(layers);
      for (Index k = kt; k <= bottom; ++k)
        values.emplace_back(s.DERIVED_CONC(k, i, d) * s.DERIVED_OUTPUT_MULTIPLIER(d));
      io::write_record(file, io::layout("(A,I4,/(8(F10.2)))"), values);
    }
  }
}

void write_spreadsheet_header(Run& run, Index jw) {
  const ModelState& s = run.state;
  io::TextFile& file = run.units.get(s.SPREADSHEET_FILE_UNIT(jw));
  const Index count = s.SPREADSHEET_SEGMENT_COUNT(jw);
  // "Seg_" and the segment number, blank-filled to 7 characters.
  std::vector<Text<7>> labels(static_cast<std::size_t>(count));
  for (Index j = 1; j <= count; ++j)
    io::write_text(labels[static_cast<std::size_t>(j - 1)], io::layout("(A,I0)"),
                   {"Seg_", s.SPREADSHEET_SEGMENTS(j, jw)});
  std::vector<io::Value> values{"Constituent", "Julian_day", "Depth"};
  for (const Text<7>& label : labels) values.emplace_back(label);
  // The colon ends the line after the last label: no heading without its
  // segment follows it.
  io::write_record(file, io::layout("(A,27X,A,5X,A,1000(:,1X,'Elevation',2X,A7))"), values);
}

void write_contour_header(Run& run, Index jw) {
  const ModelState& s = run.state;
  io::TextFile& file = run.units.get(s.CONTOUR_FILE_UNIT(jw));
  const io::Layout& integers_8 = io::layout("(8(I8,2X))");
  const io::Layout& integers_9 = io::layout("(9(I8,2X))");
  const io::Layout& reals_8 = io::layout("(8(E13.6,2X))");

  write_title(file, s);
  io::write_record(file, integers_8, {s.BRANCH_COUNT});
  io::write_record(file, integers_8, {s.SEGMENT_COUNT, s.LAYER_COUNT});
  for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb)
    io::write_record(file, integers_9, {s.BR_UPSTREAM_SEGMENT(jb), s.BR_DOWNSTREAM_SEGMENT(jb)});
  std::vector<io::Value> values;
  for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
    values.clear();
    for (Index i = s.BR_UPSTREAM_SEGMENT(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i)
      values.emplace_back(s.BOTTOM_LAYER(i));
    io::write_record(file, integers_9, values);
  }
  values.clear();
  for (Index i = 1; i <= s.SEGMENT_COUNT; ++i) values.emplace_back(s.SEGMENT_LENGTH(i));
  io::write_record(file, reals_8, values);
  values.clear();
  for (Index k = 1; k <= s.LAYER_COUNT; ++k) values.emplace_back(s.LAYER_HEIGHT(k, jw));
  io::write_record(file, reals_8, values);
  io::write_record(file, integers_8, {s.ACTIVE_CONSTITUENT_COUNT});
  for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n)
    io::write_record(file, io::layout("(A)"), {s.CONSTITUENT_SHORT_LABEL(s.ACTIVE_CONSTITUENT_LIST(n))});
}

void write_vector_header(Run& run, Index jw) {
  const ModelState& s = run.state;
  io::TextFile& file = run.units.get(s.PLOT_FILE_UNIT(jw));
  // The title lines as one free-format record: each 72-character line is
  // longer than half a free-format line, so each stands on a line of its own,
  // as it is.
  write_title(file, s);
  io::FreeWriter record(file);
  for (Index k = 1; k <= s.LAYER_COUNT; ++k) record.put(s.LAYER_HEIGHT(k, jw));
  for (Index i = 1; i <= s.SEGMENT_COUNT; ++i) record.put(s.BOTTOM_LAYER(i));
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) record.put(s.BR_UPSTREAM_SEGMENT(jb));
  for (Index jb = 1; jb <= s.BRANCH_COUNT; ++jb) record.put(s.BR_DOWNSTREAM_SEGMENT(jb));
  for (Index i = 1; i <= s.SEGMENT_COUNT; ++i) record.put(s.SEGMENT_LENGTH(i));
  record.end_record();
}

// Opens the switched-on files of waterbody jw, then writes their headers.
void open_waterbody_files(Run& run, Index jw) {
  const ModelState& s = run.state;
  io::UnitRegistry& units = run.units;
  for (const output::WaterbodyFileEntry& f : output::waterbody_files(s, jw))
    if (f.on) units.open_output(f.unit, f.name);

  if (s.SNAPSHOT_ON(jw)) write_printer_string(units.get(s.SNAPSHOT_FILE_UNIT(jw)), s);
  if (s.PROFILE_ON(jw)) write_profile_header(run, jw);
  if (s.SPREADSHEET_ON(jw)) write_spreadsheet_header(run, jw);
  if (s.CONTOUR_ON(jw)) write_contour_header(run, jw);
  if (s.VECTOR_ON(jw)) write_vector_header(run, jw);
}

}  // namespace

void open_output_files(Run& run) {
  output::check_output_segments(run);
  output::check_snapshot_lists(run);
  if (run.state.TIME_SERIES_ON) open_time_series_files(run);
  for (Index jw = 1; jw <= run.state.WATERBODY_COUNT; ++jw) open_waterbody_files(run, jw);
}

}  // namespace kv
