// The blocks that a due output appends to waterbody jw's profile, spreadsheet,
// velocity-vector, contour and grid files, all from the state at the end of
// the step. The files were opened and headed at start-up (or reopened on a
// continued run) on the waterbody's units.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/record.hpp"
#include "output/waterbody_outputs.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv::output {

namespace {

// The text of a spreadsheet cell that gets no value, and of a grid cell.
constexpr std::string_view METRE_UNIT_LABEL = "     m    ";
constexpr std::string_view BLANK_LABEL = "          ";

// The values of one record. Kept from output to output, so that once they
// have reached their size the outputs of the run do not allocate.
std::vector<io::Value>& record_values() {
  static std::vector<io::Value> values;
  values.clear();
  return values;
}

// A text without its leading blanks (a right-justified name left-adjusted; a
// field of fixed width then pads or cuts it at its end).
std::string_view without_leading_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// A name left-adjusted in 8 characters: leading blanks removed, blanks added
// at the end.
text8 left_adjusted(const text8& name) { return text8(without_leading_blanks(name.view())); }

// Keeps the last line written to it: the text a free-format item is written
// with, for a record that also holds texts.
class LastLine final : public io::LineOutput {
 public:
  void write_line(std::string_view line) override { line_.assign(line); }
  const std::string& line() const { return line_; }

 private:
  std::string line_;
};

// ---- profile -----------------------------------------------------------------

// One block: the name, the number of layers from the surface layer kt to the
// bottom layer, then the value of every one of those layers, eight per line.
template <class LayerValue>
void write_profile_block(io::LineOutput& file, std::string_view name, Index kt, Index bottom, LayerValue value) {
  std::vector<io::Value>& values = record_values();
  values.emplace_back(name);
  values.emplace_back(bottom - kt + 1);
  for (Index k = kt; k <= bottom; ++k) values.emplace_back(value(k));
  static const io::Layout& block = io::layout("(A8,I4,/(8F10.2))");
  io::write_record(file, block, values);
}

// ---- spreadsheet -------------------------------------------------------------

// The lines of one quantity, one per layer from the surface layer down to the
// waterbody's deepest layer: the label, the day, the depth of the layer at the
// last segment of the first branch, then for each listed segment the
// elevation of the layer's middle and the cell's text.
void write_spreadsheet_lines(Run& run, Index jw, std::string_view label) {
  const ModelState& s = run.state;
  io::TextFile& file = run.units.get(s.SPREADSHEET_FILE_UNIT(jw));
  const Index i0 = s.BR_DOWNSTREAM_SEGMENT(s.WB_FIRST_BRANCH(jw));
  const Index count = s.SPREADSHEET_SEGMENT_COUNT(jw);
  static const io::Layout& line = io::layout("(A38,2F10.3,1000(F10.3,A))");
  for (Index k = s.KT(jw); k <= s.WB_MAX_BOTTOM_LAYER(jw); ++k) {
    std::vector<io::Value>& values = record_values();
    values.emplace_back(label);
    values.emplace_back(s.JDAY);
    values.emplace_back(-s.LAYER_MID_DEPTH(k, i0));
    for (Index j = 1; j <= count; ++j) {
      const Index i = s.SPREADSHEET_SEGMENTS(j, jw);
      values.emplace_back(s.ELWS(i) - s.LAYER_MID_DEPTH(k, i));
      values.emplace_back(s.SPREADSHEET_CELL_TEXT(k, j));
    }
    io::write_record(file, line, values);
  }
}

// The cell texts of every listed segment from the surface layer to its bottom
// layer, each value written F10.2; the other cells keep their text.
template <class CellValue>
void fill_spreadsheet_texts(ModelState& s, Index jw, CellValue value) {
  static const io::Layout& f10_2 = io::layout("(F10.2)");
  for (Index j = 1; j <= s.SPREADSHEET_SEGMENT_COUNT(jw); ++j) {
    const Index i = s.SPREADSHEET_SEGMENTS(j, jw);
    for (Index k = s.KT(jw); k <= s.BOTTOM_LAYER(i); ++k)
      io::write_text(s.SPREADSHEET_CELL_TEXT(k, j), f10_2, {value(k, i)});
  }
}

// ---- contour -----------------------------------------------------------------

// A labelled record of one branch: the label right-justified on a line of its
// own, then the values of the segments from the current upstream segment to
// the last one, nine per line. `cells` gives for segment i its first and last
// layer.
template <class Cells, class CellValue>
void write_contour_record(io::LineOutput& file, const io::Layout& layout, std::string_view label, Index first,
                          Index last, Cells cells, CellValue value) {
  std::vector<io::Value>& values = record_values();
  values.emplace_back(label);
  for (Index i = first; i <= last; ++i) {
    const auto [top, bottom] = cells(i);
    for (Index k = top; k <= bottom; ++k) values.emplace_back(value(k, i));
  }
  io::write_record(file, layout, values);
}

}  // namespace

void profile_file_output(Run& run, Index jw) {
  ModelState& s = run.state;
  io::TextFile& file = run.units.get(s.PROFILE_FILE_UNIT(jw));
  const Index kt = s.KT(jw);
  const Index count = s.PROFILE_SEGMENT_COUNT(jw);

  s.PROFILE_OUTPUT_INDEX(jw) += 1;
  io::write_record(file, io::layout("(F8.3,1X,A3,I3,A,2I4,F8.4,I4)"),
                   {s.JDAY, without_leading_blanks(s.MONTH_NAME.view()), s.GDAY, ", ", s.YEAR, kt,
                    s.Z(s.BR_DOWNSTREAM_SEGMENT(s.WB_FIRST_BRANCH(jw))), s.PROFILE_OUTPUT_INDEX(jw)});

  for (Index j = 1; j <= count; ++j) {
    const Index i = s.PROFILE_SEGMENTS(j, jw);
    write_profile_block(file, "TEMP    ", kt, s.BOTTOM_LAYER(i), [&](Index k) { return s.TEMPERATURE(k, i); });
  }
  for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const Index c = s.ACTIVE_CONSTITUENT_LIST(n);
    if (!s.CONSTITUENT_OUTPUT_ON(c, jw)) continue;
    const text8 name = left_adjusted(s.CONSTITUENT_NAME(c));
    const real multiplier = s.CONSTITUENT_OUTPUT_MULTIPLIER(c);
    for (Index j = 1; j <= count; ++j) {
      const Index i = s.PROFILE_SEGMENTS(j, jw);
      write_profile_block(file, name.view(), kt, s.BOTTOM_LAYER(i),
                          [&](Index k) { return s.CONSTITUENT_CONC(k, i, c) * multiplier; });
    }
  }
  if (!s.CONSTITUENTS_ON) return;
  for (Index n = 1; n <= s.WATERBODY_ACTIVE_OUTPUT_COUNT(jw); ++n) {
    const Index d = s.DERIVED_OUTPUT_LIST(n, jw);
    const text8 name = left_adjusted(s.DERIVED_SHORT_NAME(d));
    const real multiplier = s.DERIVED_OUTPUT_MULTIPLIER(d);
    for (Index j = 1; j <= count; ++j) {
      const Index i = s.PROFILE_SEGMENTS(j, jw);
      write_profile_block(file, name.view(), kt, s.BOTTOM_LAYER(i),
                          [&](Index k) { return s.DERIVED_CONC(k, i, d) * multiplier; });
    }
  }
}

void spreadsheet_file_output(Run& run, Index jw) {
  ModelState& s = run.state;
  s.SPREADSHEET_CELL_TEXT.fill(text10(METRE_UNIT_LABEL));
  for (Index j = 1; j <= s.SPREADSHEET_SEGMENT_COUNT(jw); ++j)
    s.WB_MAX_BOTTOM_LAYER(jw) = std::max(s.WB_MAX_BOTTOM_LAYER(jw), s.BOTTOM_LAYER(s.SPREADSHEET_SEGMENTS(j, jw)));

  fill_spreadsheet_texts(s, jw, [&](Index k, Index i) { return s.TEMPERATURE(k, i); });
  write_spreadsheet_lines(run, jw, "Temperature       ");

  for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    const Index c = s.ACTIVE_CONSTITUENT_LIST(n);
    if (!s.CONSTITUENT_OUTPUT_ON(c, jw)) continue;
    const real multiplier = s.CONSTITUENT_OUTPUT_MULTIPLIER(c);
    fill_spreadsheet_texts(s, jw, [&](Index k, Index i) { return s.CONSTITUENT_CONC(k, i, c) * multiplier; });
    write_spreadsheet_lines(run, jw, s.CONSTITUENT_LONG_NAME(c).view());
  }
  if (!s.CONSTITUENTS_ON) return;
  for (Index n = 1; n <= s.WATERBODY_ACTIVE_OUTPUT_COUNT(jw); ++n) {
    const Index d = s.DERIVED_OUTPUT_LIST(n, jw);
    if (!s.DERIVED_OUTPUT_ON(d, jw)) continue;
    const real multiplier = s.DERIVED_OUTPUT_MULTIPLIER(d);
    fill_spreadsheet_texts(s, jw, [&](Index k, Index i) { return s.DERIVED_CONC(k, i, d) * multiplier; });
    write_spreadsheet_lines(run, jw, s.DERIVED_NAME(d).view());
  }
}

void vector_file_output(Run& run, Index jw) {
  const ModelState& s = run.state;
  io::TextFile& file = run.units.get(s.PLOT_FILE_UNIT(jw));
  const Index kt = s.KT(jw);
  const Index first_branch = s.WB_FIRST_BRANCH(jw);
  const Index last_branch = s.WB_LAST_BRANCH(jw);
  const Index first = s.BR_UPSTREAM_SEGMENT(first_branch);
  const Index last = s.BR_DOWNSTREAM_SEGMENT(last_branch);

  // The first record holds a text: its line is written whole, the day as a
  // free-format item and every value separated from the next by one blank.
  // The 13-character date text is the month name, the day of the month (I3)
  // and a comma.
  static LastLine day_item;
  io::FreeWriter(day_item).put(s.JDAY).end_record();
  std::vector<io::Value>& values = record_values();
  values.emplace_back(day_item.line());
  values.emplace_back(s.MONTH_NAME);
  values.emplace_back(s.GDAY_TEXT);
  values.emplace_back(",");
  values.emplace_back(s.YEAR);
  values.emplace_back(kt);
  for (Index jb = first_branch; jb <= last_branch; ++jb) values.emplace_back(s.BR_UPSTREAM_SEGMENT(jb));
  io::write_record(file, io::layout("(A,1X,3A,1X,I0,1X,I0,1000(1X,I0))"), values);

  io::FreeWriter record(file);
  const real cosine = s.BRANCH_COS_ANGLE(first_branch);
  for (Index i = first; i <= last; ++i) record.put(s.Z(i) * cosine);
  record.end_record();
  for (Index i = first; i <= last; ++i)
    for (Index k = kt; k <= s.LAYER_COUNT; ++k) record.put(s.LAYER_ELEVATION(k, i));
  record.end_record();
  for (Index i = first; i <= last; ++i)
    for (Index k = kt; k <= s.LAYER_COUNT; ++k) record.put(s.HORIZONTAL_VELOCITY(k, i));
  record.end_record();
  for (Index i = first; i <= last; ++i)
    for (Index k = kt; k <= s.LAYER_COUNT; ++k) record.put(s.VERTICAL_VELOCITY(k, i));
  record.end_record();
}

void contour_file_output(Run& run, Index jw) {
  const ModelState& s = run.state;
  io::TextFile& file = run.units.get(s.CONTOUR_FILE_UNIT(jw));
  const Index kt = s.KT(jw);
  static const io::Layout& integers = io::layout("(9(I8,2X))");
  static const io::Layout& reals = io::layout("(9(E13.6,2X))");
  static const io::Layout& labelled_reals = io::layout("(A38,/(9(E13.6,2X)))");
  static const io::Layout& labelled_values = io::layout("(A38,/(9(F10.2,2X)))");

  io::write_record(file, io::layout("(F12.4,5X,A9,5X,I2,5X,I4)"), {s.JDAY, s.MONTH_NAME, s.GDAY, s.YEAR});
  io::write_record(file, integers, {kt});

  std::vector<io::Value>& flows = record_values();
  for (Index t = 1; t <= s.TRIBUTARY_COUNT; ++t) flows.emplace_back(s.QTR(t));
  io::write_record(file, reals, flows);
  std::vector<io::Value>& temperatures = record_values();
  for (Index t = 1; t <= s.TRIBUTARY_COUNT; ++t) temperatures.emplace_back(s.TTR(t));
  io::write_record(file, reals, temperatures);
  for (Index t = 1; t <= s.TRIBUTARY_COUNT; ++t)
    for (Index n = 1; n <= s.TRIBUTARY_ACTIVE_CONSTITUENT_COUNT(t); ++n) {
      const Index c = s.TRIBUTARY_CONSTITUENT_TABLE(n, t);
      if (s.CONSTITUENT_OUTPUT_ON(c, jw)) io::write_record(file, reals, {s.CTR(c, t)});
    }

  // The cells of a segment from the surface layer, or from the layer below
  // it (the faces between layers), to the bottom layer; one value per segment.
  const auto layers = [&](Index i) { return std::pair<Index, Index>(kt, s.BOTTOM_LAYER(i)); };
  const auto faces = [&](Index i) { return std::pair<Index, Index>(kt + 1, s.BOTTOM_LAYER(i)); };
  const auto segment = [](Index) { return std::pair<Index, Index>(1, 1); };

  for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
    const Index cus = s.CUS(jb);
    const Index ds = s.BR_DOWNSTREAM_SEGMENT(jb);
    io::write_record(file, integers, {s.CUS(jb)});
    io::write_record(file, reals, {s.QIN(jb), s.QOUT(jb)});
    write_contour_record(file, labelled_reals, "BHRKT1", cus, ds, segment,
                         [&](Index, Index i) { return s.SEGMENT_WORK_F(i); });
    write_contour_record(file, labelled_reals, "BHR", cus, ds, faces,
                         [&](Index k, Index i) { return s.CELL_FACE_AREA(k, i); });
    write_contour_record(file, labelled_reals, "U", cus, ds, layers,
                         [&](Index k, Index i) { return s.HORIZONTAL_VELOCITY(k, i); });
    write_contour_record(file, labelled_reals, "QC", cus, ds, segment, [&](Index, Index i) { return s.Q(i); });
    write_contour_record(file, labelled_reals, "Z", cus, ds, segment, [&](Index, Index i) { return s.Z(i); });
    write_contour_record(file, labelled_reals, "Temperature", cus, ds, layers,
                         [&](Index k, Index i) { return s.TEMPERATURE(k, i); });
    for (Index n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const Index c = s.ACTIVE_CONSTITUENT_LIST(n);
      if (!s.CONSTITUENT_OUTPUT_ON(c, jw)) continue;
      const real multiplier = s.CONSTITUENT_OUTPUT_MULTIPLIER(c);
      write_contour_record(file, labelled_values, s.CONSTITUENT_LONG_NAME(c).view(), cus, ds, layers,
                           [&](Index k, Index i) { return s.CONSTITUENT_CONC(k, i, c) * multiplier; });
    }
    for (Index e = 1; e <= s.EPIPHYTON_GROUP_COUNT; ++e) {
      if (!s.EPIPHYTON_OUTPUT_ON(jw, e)) continue;
      write_contour_record(file, labelled_values, "Epiphyton", cus, ds, layers,
                           [&](Index k, Index i) { return s.EPIPHYTON_BIOMASS(k, i, e); });
    }
  }

  // The derived outputs cover the same cells as the constituents: branch by
  // branch, every segment from the current upstream one to the last, every
  // layer from the surface to the bottom; one record per derived output.
  if (!s.CONSTITUENTS_ON) return;
  for (Index n = 1; n <= s.WATERBODY_ACTIVE_OUTPUT_COUNT(jw); ++n) {
    const Index d = s.DERIVED_OUTPUT_LIST(n, jw);
    if (!s.DERIVED_OUTPUT_ON(d, jw)) continue;
    const real multiplier = s.DERIVED_OUTPUT_MULTIPLIER(d);
    std::vector<io::Value>& values = record_values();
    values.emplace_back(s.DERIVED_NAME(d));
    for (Index jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb)
      for (Index i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i)
        for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k) values.emplace_back(s.DERIVED_CONC(k, i, d) * multiplier);
    io::write_record(file, labelled_values, values);
  }
}

void grid_file_output(Run& run, Index jw) {
  ModelState& s = run.state;
  io::TextFile& file = run.units.get(s.GRID_TEXT_FILE_UNIT(jw));
  const Index kt = s.KT(jw);
  const Index first_branch = s.WB_FIRST_BRANCH(jw);
  const Index last_branch = s.WB_LAST_BRANCH(jw);
  const Index columns = s.SNAPSHOT_SEGMENT_COUNT(jw);
  static const io::Layout& f10_2 = io::layout("(F10.2)");

  s.CELL_PRINT_TEXT.fill(text10(BLANK_LABEL));
  // The sums are per accumulated second; a day holds 86400 of them.
  const real per_second = 1.0 / s.WATERBODY_SAVED_VALUE(jw);
  for (Index n = 1; n <= s.KINETIC_FLUX_OUTPUT_COUNT(jw); ++n) {
    const Index f = s.KINETIC_FLUX_OUTPUT_LIST(n, jw);
    for (Index jb = first_branch; jb <= last_branch; ++jb)
      for (Index i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i)
        for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k)
          s.KINETIC_FLUX_SUM(k, i, f) = s.KINETIC_FLUX_SUM(k, i, f) * per_second * SECONDS_PER_DAY;

    if (s.GRID_FILE_ASCII(jw)) {
      for (Index j = 1; j <= columns; ++j) {
        const Index i = s.SNAPSHOT_SEGMENTS(j, jw);
        for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k)
          io::write_text(s.CELL_PRINT_TEXT(k, j), f10_2, {0.001 * s.KINETIC_FLUX_SUM(k, i, f)});
      }

      // The title block heads the first table of the run and then every table
      // that follows once the page's line count has passed 72.
      if (s.FIRST_OUTPUT_PENDING) {
        std::vector<io::Value>& title = record_values();
        for (Index line = 1; line <= 11; ++line) title.emplace_back(s.TITLE(line));
        io::write_record(file, io::layout("(/(A72))"), title);
        s.GRID_PAGE_LINE_COUNT = static_cast<integer>(s.LAYER_COUNT - kt + 14);
        s.FIRST_OUTPUT_PENDING = false;
      }
      s.GRID_PAGE_LINE_COUNT += static_cast<integer>(s.LAYER_COUNT - kt + 6);
      s.FIRST_OUTPUT_PENDING = s.GRID_PAGE_LINE_COUNT > 72;

      const real whole_days = std::trunc(s.JDAY);
      Text<62> heading;
      io::write_text(heading, io::layout("(2A)"), {" hours           ", s.KINETIC_FLUX_NAME(f)});
      io::write_record(file, io::layout("(/3(A,I0),A,F0.2,A,/)"),
                       {text10(s.MONTH_NAME.view()), s.GDAY, ", ", s.YEAR, "   Julian Date = ",
                        static_cast<long long>(whole_days), " days ", (s.JDAY - whole_days) * 24.0, heading});

      std::vector<io::Value>& segments = record_values();
      for (Index j = 1; j <= columns; ++j) segments.emplace_back(s.SNAPSHOT_SEGMENTS(j, jw));
      io::write_record(file, io::layout("(3X,2000I10)"), segments);
      static const io::Layout& row_layout = io::layout("(1X,I2,200A)");
      for (Index k = kt; k <= s.SNAPSHOT_MAX_BOTTOM_LAYER(jw); ++k) {
        std::vector<io::Value>& row = record_values();
        row.emplace_back(k);
        for (Index j = 1; j <= columns; ++j) row.emplace_back(s.CELL_PRINT_TEXT(k, j));
        io::write_record(file, row_layout, row);
      }
    } else if (s.GRID_FILE_BINARY(jw)) {
      // One unformatted record of the whole array, 8-byte reals in storage
      // order (first index fastest), in the machine's byte order.
      const ArrayRef<real, 3>& sums = s.KINETIC_FLUX_SUM;
      file.write_unformatted_record(sums.data(), static_cast<std::size_t>(sums.size()) * sizeof(real));
    }
  }

  // The accumulation restarts: the time and the sums just turned into rates.
  s.WATERBODY_SAVED_VALUE(jw) = 0.0;
  for (Index n = 1; n <= s.KINETIC_FLUX_OUTPUT_COUNT(jw); ++n) {
    const Index f = s.KINETIC_FLUX_OUTPUT_LIST(n, jw);
    for (Index jb = first_branch; jb <= last_branch; ++jb)
      for (Index i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i)
        for (Index k = kt; k <= s.BOTTOM_LAYER(i); ++k) s.KINETIC_FLUX_SUM(k, i, f) = 0.0;
  }
}

}  // namespace kv::output
