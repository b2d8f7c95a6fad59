// The snapshot tables of one waterbody: the one-line surface tables across
// the listed segments, then the profile pages (layer by segment) of every
// cell field switched on, paged for a line printer: "1" in the first column
// of a page's first title line, a blank in the first column of every other
// line that holds text, empty lines empty.
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/record.hpp"
#include "output/snapshot.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv::output {

namespace {

// Lines a page holds before the next table starts a new one.
constexpr integer kPageLines = 72;
// The title block (12 lines) and the table's own header lines (6) beyond its
// layer rows: the first table on a page counts both.
constexpr integer kTitleBlockLines = 14;
constexpr integer kTableLines = 6;

// Whole days, truncated toward zero; a value beyond the range of the whole
// numbers is held at its end, one that is not a number reads 0.
long long whole_days(real day) {
  constexpr real limit = 9.0e18;
  if (!(day == day)) return 0;
  if (day >= limit) return static_cast<long long>(limit);
  if (day <= -limit) return -static_cast<long long>(limit);
  return static_cast<long long>(std::trunc(day));
}

// The values of one table line, kept between lines so that writing a line
// allocates nothing once the buffer has grown to the longest row.
std::vector<io::Value>& line_values() {
  static std::vector<io::Value> values;
  values.clear();
  return values;
}

// The number layouts of the hydrodynamic fields, parsed from their format
// texts at the first page that needs them and kept; a text that differs from
// the one parsed (another run in the same process) is parsed again.
struct FieldFormat {
  text9 text;
  bool parsed = false;
  std::optional<io::Layout> layout;
};

// Why a format text cannot fill a 10-character cell, or nothing when it can:
// it must parse and write any real value as one line of at most 10
// characters.
std::optional<std::string> cell_format_fault(std::string_view text, std::optional<io::Layout>& layout) {
  std::string why;
  layout = io::Layout::try_parse(text, &why);
  if (!layout) return "is not a valid number format (" + why + ")";
  for (const real probe : {0.0, -0.001, 123.456, 1.0e300, -1.0e300}) {
    std::string line;
    try {
      line = io::format_line(*layout, {probe});
    } catch (const std::logic_error&) {
      layout.reset();
      return std::string("is not a number format for one real value");
    }
    if (line.size() > text10::length || line.find('\n') != std::string::npos) {
      layout.reset();
      return std::string("gives more than the 10 characters of a snapshot cell");
    }
  }
  return std::nullopt;
}

const io::Layout& hydro_field_layout(Run& run, Index f) {
  static std::vector<FieldFormat> cache;
  const ModelState& s = run.state;
  const std::size_t needed = static_cast<std::size_t>(std::max<Index>(f, s.HYDRO_FIELD_COUNT));
  if (cache.size() < needed) cache.resize(needed);
  FieldFormat& entry = cache[static_cast<std::size_t>(f - 1)];
  if (!entry.parsed || !(entry.text == s.HYDRO_FIELD_FORMAT(f))) {
    entry.text = s.HYDRO_FIELD_FORMAT(f);
    entry.parsed = true;
    const std::optional<std::string> fault = cell_format_fault(entry.text.trimmed(), entry.layout);
    if (fault) {
      entry.parsed = false;
      io::write_record(run.diagnostics.error(), io::layout("(A,I0,3A)"),
                       {"Snapshot of hydrodynamic field ", static_cast<long long>(f), ": the number format \"",
                        entry.text.trimmed(), "\" " + *fault});
      run.diagnostics.fatal_stop("invalid number format of a snapshot field");
    }
  }
  return *entry.layout;
}

// One call's table writer for waterbody jw.
class Tables {
 public:
  Tables(Run& run, real jday, integer segment_count, integer bottom_layer, ArrayRef<integer, 1> segments,
         ArrayRef<integer, 1> print_segments)
      : run_(run),
        s_(run.state),
        jw_(run.state.WATERBODY_INDEX),
        file_(run.units.get(run.state.SNAPSHOT_FILE_UNIT(run.state.WATERBODY_INDEX))),
        jday_(jday),
        n_(segment_count),
        bottom_(bottom_layer),
        seg_(segments),
        inactive_(print_segments),
        kt_(run.state.KT(run.state.WATERBODY_INDEX)) {}

  // The list walk: the listed segments upstream of their branch's current
  // upstream segment. Leading ones of the waterbody's first branch are
  // dropped from the tables (the first printed position moves past them);
  // those of later branches keep their columns. The last entry is never
  // tested. The branch moves on when the next entry lies beyond its last
  // segment, and never past the waterbody's last branch, so that a list out
  // of branch order is still tested against the waterbody's own branches.
  void walk(integer& first_position, integer& inactive_count) {
    const Index first_branch = s_.WB_FIRST_BRANCH(jw_);
    const Index last_branch = s_.WB_LAST_BRANCH(jw_);
    Index jb = first_branch;
    first_ = 1;
    m_ = 0;
    for (Index p = 1; p <= n_ - 1; ++p) {
      if (seg_(p) < s_.CUS(jb)) {
        ++m_;
        inactive_(m_) = static_cast<integer>(p);
        if (jb == first_branch) first_ = p + 1;
      }
      if (seg_(p + 1) > s_.BR_DOWNSTREAM_SEGMENT(jb) && jb < last_branch) ++jb;
    }
    first_position = static_cast<integer>(first_);
    inactive_count = static_cast<integer>(m_);
  }

  void surface_tables() {
    // Water surface: the elevation of the surface at the segment, with the
    // slope of the first branch that holds the segment or one next to its
    // ends. The start-up check keeps every listed segment within such a
    // branch; the waterbody's first branch stands in should none hold it.
    const io::Layout& f10_3 = io::layout("(F10.3)");
    for (Index p = first_; p <= n_; ++p) {
      const Index i = seg_(p);
      Index b = s_.WB_FIRST_BRANCH(jw_);
      for (Index jb = 1; jb <= s_.BRANCH_COUNT; ++jb) {
        if (s_.BR_UPSTREAM_SEGMENT(jb) - 1 <= i && i <= s_.BR_DOWNSTREAM_SEGMENT(jb) + 1) {
          b = jb;
          break;
        }
      }
      io::write_text(s_.CELL_PRINT_TEXT(1, p), f10_3,
                     {s_.LAYER_ELEVATION(kt_, i) - s_.Z(i) * s_.BRANCH_COS_ANGLE(b)});
    }
    surface_lines("          Water Surface, m", true, true);

    const io::Layout& f10_4 = io::layout("(F10.4)");
    for (Index p = first_; p <= n_; ++p) io::write_text(s_.CELL_PRINT_TEXT(1, p), f10_4, {s_.Z(seg_(p))});
    surface_lines("          Water Surface Deviation (positive downwards), m", true, true);

    if (s_.ICE_ON(jw_)) {
      for (Index p = first_; p <= n_; ++p) io::write_text(s_.CELL_PRINT_TEXT(1, p), f10_3, {s_.ICETH(seg_(p))});
      surface_lines("          Ice Thickness, m", false, false);
    }
    if (s_.DISSOLVED_OXYGEN_ON) {
      // Per second to per day.
      for (Index p = first_; p <= n_; ++p)
        io::write_text(s_.CELL_PRINT_TEXT(1, p), f10_3, {s_.SEDIMENT_OXYGEN_DEMAND(seg_(p)) * SECONDS_PER_DAY});
      surface_lines("          Sediment Oxygen Demand, g/m^2/day", false, true);
    }
  }

  void profile_pages() {
    new_page_ = true;
    for (Index f = 1; f <= s_.HYDRO_FIELD_COUNT; ++f) {
      if (!s_.HYDRO_FIELD_OUTPUT_ON(f, jw_)) continue;
      // The terms of the momentum balance (fields 7 on) are printed per step.
      const real factor = f >= 7 ? s_.DLT : 1.0;
      fill_values(hydro_field_layout(run_, f), true,
                  [&](Index k, Index i) { return s_.HYDRO_FIELD(k, i, f) * factor; });
      value_page("    Julian day = ", " hours   ", s_.HYDRO_FIELD_NAME(f).view());
    }
    if (!s_.CONSTITUENTS_ON) return;

    const io::Layout& f10_2 = io::layout("(F10.2)");
    for (Index n = 1; n <= s_.ACTIVE_CONSTITUENT_COUNT; ++n) {
      const Index c = s_.ACTIVE_CONSTITUENT_LIST(n);
      if (!s_.CONSTITUENT_OUTPUT_ON(c, jw_)) continue;
      const real multiplier = s_.CONSTITUENT_OUTPUT_MULTIPLIER(c);
      fill_values(f10_2, false, [&](Index k, Index i) { return s_.CONSTITUENT_CONC(k, i, c) * multiplier; });
      value_page("    Julian Date ", " hours   ", s_.CONSTITUENT_LONG_NAME(c).view());
    }
    for (Index d = 1; d <= s_.DERIVED_CONSTITUENT_COUNT; ++d) {
      if (!s_.DERIVED_OUTPUT_ON(d, jw_)) continue;
      const real multiplier = s_.DERIVED_OUTPUT_MULTIPLIER(d);
      fill_values(f10_2, false, [&](Index k, Index i) { return s_.DERIVED_CONC(k, i, d) * multiplier; });
      value_page("    Julian Date ", " hours    ", s_.DERIVED_NAME(d).view());
    }
    if (s_.SEDIMENT_OUTPUT_ON(jw_)) {
      fill_values(io::layout("(F10.3)"), false, [&](Index k, Index i) { return s_.SEDIMENT_CONC(k, i); });
      value_page("    Julian Date ", " hours     Sediment, g/m^3", "");
    }
    for (Index g = 1; g <= s_.EPIPHYTON_GROUP_COUNT; ++g) {
      if (!s_.EPIPHYTON_OUTPUT_ON(jw_, g)) continue;
      fill_values(f10_2, false, [&](Index k, Index i) { return s_.EPIPHYTON_BIOMASS(k, i, g); });
      value_page("    Julian Date ", " hours     Epiphyton, g/m^2", "");
    }
    for (Index a = 1; a <= s_.ALGAL_GROUP_COUNT; ++a) {
      if (!s_.ALGAL_GROUP_OUTPUT_ON(a)) continue;
      fill_limits(s_.ALGAL_PHOSPHORUS_LIMIT.plane(a), s_.ALGAL_NITROGEN_LIMIT.plane(a), s_.ALGAL_SILICA_LIMIT.plane(a),
                  s_.ALGAL_LIGHT_LIMIT.plane(a));
      limit_page(" hours    Algal group ", a);
    }
    for (Index g = 1; g <= s_.EPIPHYTON_GROUP_COUNT; ++g) {
      if (!s_.EPIPHYTON_OUTPUT_ON(jw_, g)) continue;
      fill_limits(s_.EPIPHYTON_PHOSPHORUS_LIMIT.plane(g), s_.EPIPHYTON_NITROGEN_LIMIT.plane(g),
                  s_.EPIPHYTON_SILICA_LIMIT.plane(g), s_.EPIPHYTON_LIGHT_LIMIT.plane(g));
      limit_page(" hours    Epiphyton group ", g);
    }
  }

 private:
  // Blanks the texts of the inactive listed segments in row 1, then writes
  // the table: an empty line, the title, an empty line, the segment numbers
  // (water-surface tables only, indented by two), the texts (indented by two
  // with the numbers, else by three) and, when asked, a closing empty line.
  void surface_lines(std::string_view title, bool with_numbers, bool closing_line) {
    for (Index j = 1; j <= m_; ++j) s_.CELL_PRINT_TEXT(1, inactive_(j)).clear();
    io::write_record(file_, io::layout("(/A/)"), {title});
    if (with_numbers) {
      std::vector<io::Value>& numbers = line_values();
      for (Index p = first_; p <= n_; ++p) numbers.emplace_back(seg_(p));
      io::write_record(file_, io::layout("(2X,1000I10)"), numbers);
    }
    std::vector<io::Value>& texts = line_values();
    for (Index p = first_; p <= n_; ++p) texts.emplace_back(s_.CELL_PRINT_TEXT(1, p));
    io::write_record(file_, io::layout(with_numbers ? "(2X,1000A)" : "(3X,1000A)"), texts);
    if (closing_line) io::write_record(file_, io::layout("()"), {});
  }

  // The cell texts of a value page: each printed column from the surface
  // layer to its segment's bottom layer; on the hydrodynamic pages the cells
  // below the bottom down to the deepest printed layer are blanked; the
  // columns of inactive listed segments are blanked on every value page.
  template <class CellValue>
  void fill_values(const io::Layout& field, bool blank_below_bottom, CellValue&& value) {
    for (Index p = first_; p <= n_; ++p) {
      const Index i = seg_(p);
      const Index bottom = s_.BOTTOM_LAYER(i);
      for (Index k = kt_; k <= bottom; ++k) io::write_text(s_.CELL_PRINT_TEXT(k, p), field, {value(k, i)});
      if (blank_below_bottom)
        for (Index k = std::max<Index>(bottom + 1, 1); k <= bottom_; ++k) s_.CELL_PRINT_TEXT(k, p).clear();
    }
    for (Index j = 1; j <= m_; ++j) {
      const Index q = inactive_(j);
      for (Index k = kt_; k <= s_.BOTTOM_LAYER(seg_(q)); ++k) s_.CELL_PRINT_TEXT(k, q).clear();
    }
  }

  // The limiting factor of every cell of the model's inner segments from the
  // surface layer down: the code of the smallest of the phosphorus,
  // nitrogen, silica and light factors (the first of them on a tie) and its
  // value.
  void fill_limits(ArrayRef<real, 2> phosphorus, ArrayRef<real, 2> nitrogen, ArrayRef<real, 2> silica,
                   ArrayRef<real, 2> light) {
    const io::Layout& text = io::layout("(A,F8.4)");
    for (Index i = 2; i <= s_.SEGMENT_COUNT - 1; ++i) {
      for (Index k = kt_; k <= s_.BOTTOM_LAYER(i); ++k) {
        const real p = phosphorus(k, i);
        const real n = nitrogen(k, i);
        const real si = silica(k, i);
        const real l = light(k, i);
        const real v = std::min(std::min(p, n), std::min(si, l));
        const char* code = v == p ? " P" : v == n ? " N" : v == si ? " S" : " L";
        io::write_text(s_.LIMITING_FACTOR_TEXT(k, i), text, {code, v});
      }
    }
  }

  // Before each profile table: the title block when a new page is due, then
  // the count of the table's lines, which decides whether the next table
  // starts a new page. The table itself is written whole in any case.
  void page() {
    const integer rows = s_.LAYER_COUNT - static_cast<integer>(kt_);
    if (new_page_) {
      std::vector<io::Value>& title = line_values();
      for (Index k = 1; k <= 11; ++k) title.emplace_back(s_.TITLE(k));
      io::write_record(file_, io::layout(R"L(("1",A/10(1X,A/)))L"), title);
      s_.SNAPSHOT_LINE_COUNT = rows + kTitleBlockLines;
    }
    s_.SNAPSHOT_LINE_COUNT += rows + kTableLines;
    new_page_ = s_.SNAPSHOT_LINE_COUNT > kPageLines;
  }

  real hours() const { return (jday_ - std::trunc(jday_)) * 24.0; }

  void value_page(std::string_view day_label, std::string_view title, std::string_view name) {
    page();
    io::write_record(file_, io::layout(R"L((/1X,A,1X,I0,",",1X,I0,A,1X,I0," days ",F0.2,2A/))L"),
                     {s_.MONTH_NAME, s_.GDAY, s_.YEAR, day_label, whole_days(jday_), hours(), title, name});
    column_header();
    const io::Layout& row_layout = io::layout("(1X,I4,F8.2,1000A)");
    for (Index k = kt_; k <= bottom_; ++k) {
      std::vector<io::Value>& row = row_start(k);
      for (Index p = first_; p <= n_; ++p) row.emplace_back(s_.CELL_PRINT_TEXT(k, p));
      io::write_record(file_, row_layout, row);
    }
  }

  // A limiting-factor page: the column of a listed segment shows the text of
  // that segment, inactive or not.
  void limit_page(std::string_view title, Index group) {
    page();
    io::write_record(file_, io::layout(R"L((/1X,A,1X,I0,",",1X,I0,"    Julian Date",1X,I0," days ",F0.2,A,I0,A/))L"),
                     {s_.MONTH_NAME, s_.GDAY, s_.YEAR, whole_days(jday_), hours(), title, group, " limiting factor"});
    column_header();
    const io::Layout& row_layout = io::layout("(1X,I4,F8.2,1000A)");
    for (Index k = kt_; k <= bottom_; ++k) {
      std::vector<io::Value>& row = row_start(k);
      for (Index p = first_; p <= n_; ++p) row.emplace_back(s_.LIMITING_FACTOR_TEXT(k, seg_(p)));
      io::write_record(file_, row_layout, row);
    }
  }

  void column_header() {
    std::vector<io::Value>& numbers = line_values();
    for (Index p = first_; p <= n_; ++p) numbers.emplace_back(seg_(p));
    io::write_record(file_, io::layout(R"L((1X,"Layer  Depth",1000I10))L"), numbers);
  }

  // A layer row begins with the layer and its depth below the surface at the
  // last segment of the waterbody's first branch.
  std::vector<io::Value>& row_start(Index k) {
    std::vector<io::Value>& row = line_values();
    row.emplace_back(k);
    row.emplace_back(s_.LAYER_MID_DEPTH(k, s_.BR_DOWNSTREAM_SEGMENT(s_.WB_FIRST_BRANCH(jw_))));
    return row;
  }

  Run& run_;
  ModelState& s_;
  Index jw_;
  io::TextFile& file_;
  real jday_;
  Index n_;
  Index bottom_;
  ArrayRef<integer, 1> seg_;
  ArrayRef<integer, 1> inactive_;
  Index kt_;
  Index first_ = 1;
  Index m_ = 0;
  bool new_page_ = true;
};

}  // namespace

void write_snapshot(Run& run, real jday, integer& first_position, integer segment_count, integer bottom_layer,
                    ArrayRef<integer, 1> segments, ArrayRef<integer, 1> print_segments, integer& inactive_count) {
  Tables tables(run, jday, segment_count, bottom_layer, segments, print_segments);
  tables.walk(first_position, inactive_count);
  tables.surface_tables();
  tables.profile_pages();
}

}  // namespace kv::output
