// Output-control cards: the printer type, the hydrodynamic fields of the
// snapshot, the seven per-waterbody output schedules, the time series, the
// withdrawal outputs and the restart schedule.
//
// Every count is checked against the extent of the list it fills before that
// list is read, and every listed segment against the grid, so that the output
// stages can index with them.
#include <algorithm>
#include <string>
#include <string_view>

#include "input/cards.hpp"
#include "input/control_cards.hpp"
#include "run/run.hpp"

namespace kv::input {

namespace {

// A per-waterbody list: the two lines before it, then one read per waterbody
// of that waterbody's count of values, nine to a line behind a label. A
// waterbody whose count is 0 still takes its one line.
template <class A>
void read_waterbody_lists(Run& run, CardReader& cards, std::string_view card, std::string_view layout,
                          const Array<integer, 1>& counts, const A& lists) {
  cards.read(card, "(/)", CardTargets());
  for (Index jw = 1; jw <= run.state.WATERBODY_COUNT; ++jw)
    cards.read(card, layout, CardTargets().list(counts(jw), lists.plane(jw)));
}

// The field of list entry j on its line: nine values to a line.
int list_field(Index j) { return static_cast<int>((j - 1) % 9 + 1); }

// "NAME(j,jw)": the entry of a per-waterbody list a record names.
std::string entry_name(std::string_view name, Index j, Index jw) {
  return std::string(name) + "(" + std::to_string(j) + "," + std::to_string(jw) + ")";
}

// Every listed segment of a model-wide list lies in the grid (item: entry).
void check_segments(const Run& run, const CardReader& cards, std::string_view name, integer count,
                    const Array<integer, 1>& segments) {
  for (Index j = 1; j <= count; ++j)
    cards.require(segments(j), 1, run.state.SEGMENT_COUNT, list_field(j), name, static_cast<long>(j));
}

// One of the seven per-waterbody output groups: switch card, date list,
// frequency list and, for three of them, a segment list.
struct WaterbodyOutput {
  const char* card;             // the switch card
  const char* date_card;        // its three lists
  const char* frequency_card;
  const char* segment_card;     // nullptr: the group has no segment list
  const char* date_count_name;
  const char* segment_count_name;
  const char* segments_name;
  Array<text8, 1>* switches;
  Array<integer, 1>* date_counts;
  Array<integer, 1>* segment_counts;
  Array<real, 2>* dates;
  Array<real, 2>* frequencies;
  Array<integer, 2>* segments;
};

void read_waterbody_output(Run& run, CardReader& cards, const WaterbodyOutput& g) {
  ModelState& s = run.state;
  if (g.segments != nullptr) {
    cards.read(g.card, "(//(8X,A8,2I8))",
               CardTargets().per_item(s.WATERBODY_COUNT, *g.switches, *g.date_counts, *g.segment_counts));
  } else {
    cards.read(g.card, "(//(8X,A8,I8))", CardTargets().per_item(s.WATERBODY_COUNT, *g.switches, *g.date_counts));
  }
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    cards.require((*g.date_counts)(jw), 0, s.DATE_LIST_EXTENT, 2, g.date_count_name, static_cast<long>(jw));
    if (g.segments != nullptr)
      cards.require((*g.segment_counts)(jw), 0, s.SEGMENT_COUNT, 3, g.segment_count_name, static_cast<long>(jw));
  }
  read_waterbody_lists(run, cards, g.date_card, "(:8X,9F8.0)", *g.date_counts, *g.dates);
  read_waterbody_lists(run, cards, g.frequency_card, "(:8X,9F8.0)", *g.date_counts, *g.frequencies);
  if (g.segments == nullptr) return;
  // Each waterbody's segments are checked as soon as its lines are read, so
  // that the record names their first line.
  cards.read(g.segment_card, "(/)", CardTargets());
  for (Index jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    cards.read(g.segment_card, "(:8X,9I8)", CardTargets().list((*g.segment_counts)(jw), g.segments->plane(jw)));
    for (Index j = 1; j <= (*g.segment_counts)(jw); ++j)
      cards.require((*g.segments)(j, jw), 1, s.SEGMENT_COUNT, list_field(j), entry_name(g.segments_name, j, jw),
                    static_cast<long>(jw));
  }
}

}  // namespace

void read_output_control_cards(Run& run, CardReader& cards) {
  ModelState& s = run.state;
  const Index points = std::max<Index>(s.SEGMENT_COUNT, 0) * std::max<Index>(s.LAYER_COUNT, 0);

  // The lists read below hold 0 beyond their counts.
  for (auto* a : {&s.SNAPSHOT_DATES, &s.SNAPSHOT_FREQUENCY, &s.SCREEN_OUTPUT_DATES, &s.SCREEN_OUTPUT_FREQUENCY,
                  &s.PROFILE_DATES, &s.PROFILE_FREQUENCY, &s.SPREADSHEET_DATES, &s.SPREADSHEET_FREQUENCY,
                  &s.PLOT_DATES, &s.PLOT_FREQUENCY, &s.CONTOUR_DATES, &s.CONTOUR_FREQUENCY, &s.GRID_TEXT_DATES,
                  &s.GRID_TEXT_FREQUENCY})
    a->fill(0.0);
  for (auto* a : {&s.SNAPSHOT_SEGMENTS, &s.PROFILE_SEGMENTS, &s.SPREADSHEET_SEGMENTS}) a->fill(0);
  for (auto* a : {&s.TIME_SERIES_DATES, &s.TIME_SERIES_FREQUENCY, &s.TIME_SERIES_POINT_VALUE,
                  &s.WITHDRAWAL_OUTPUT_DATES, &s.WITHDRAWAL_OUTPUT_FREQUENCY, &s.RESTART_DATES,
                  &s.RESTART_FREQUENCY})
    a->fill(0.0);
  for (auto* a : {&s.TIME_SERIES_SEGMENT, &s.WITHDRAWAL_OUTPUT_SEGMENT}) a->fill(0);

  cards.read("PRINTER_TYPE_CARD", "(//8X,A8)", CardTargets().once(&s.PRINTER_TYPE));

  // One read per hydrodynamic field, one switch per waterbody.
  cards.read("HYDRO_FIELD_SWITCH_CARD", "(/)", CardTargets());
  for (Index f = 1; f <= s.HYDRO_FIELD_COUNT; ++f)
    cards.read("HYDRO_FIELD_SWITCH_CARD", "(:8X,9A8)",
               CardTargets().for_items(s.WATERBODY_COUNT, [&](Index jw, CardTargets& t) {
                 t.once(&s.HYDRO_FIELD_OUTPUT_SWITCH(f, jw));
               }));

  const WaterbodyOutput groups[] = {
      {"SNAPSHOT_OUTPUT_CARD", "SNAPSHOT_DATE_LIST_CARD", "SNAPSHOT_FREQUENCY_LIST_CARD",
       "SNAPSHOT_SEGMENT_LIST_CARD", "SNAPSHOT_DATE_COUNT", "SNAPSHOT_SEGMENT_COUNT", "SNAPSHOT_SEGMENTS",
       &s.SNAPSHOT_SWITCH, &s.SNAPSHOT_DATE_COUNT, &s.SNAPSHOT_SEGMENT_COUNT, &s.SNAPSHOT_DATES,
       &s.SNAPSHOT_FREQUENCY, &s.SNAPSHOT_SEGMENTS},
      {"SCREEN_OUTPUT_CARD", "SCREEN_DATE_LIST_CARD", "SCREEN_FREQUENCY_LIST_CARD", nullptr, "SCREEN_DATE_COUNT",
       nullptr, nullptr, &s.SCREEN_SWITCH, &s.SCREEN_DATE_COUNT, nullptr, &s.SCREEN_OUTPUT_DATES,
       &s.SCREEN_OUTPUT_FREQUENCY, nullptr},
      {"PROFILE_OUTPUT_CARD", "PROFILE_DATE_LIST_CARD", "PROFILE_FREQUENCY_LIST_CARD", "PROFILE_SEGMENT_LIST_CARD",
       "PROFILE_DATE_COUNT", "PROFILE_SEGMENT_COUNT", "PROFILE_SEGMENTS", &s.PROFILE_SWITCH,
       &s.PROFILE_DATE_COUNT, &s.PROFILE_SEGMENT_COUNT, &s.PROFILE_DATES, &s.PROFILE_FREQUENCY,
       &s.PROFILE_SEGMENTS},
      {"SPREADSHEET_OUTPUT_CARD", "SPREADSHEET_DATE_LIST_CARD", "SPREADSHEET_FREQUENCY_LIST_CARD",
       "SPREADSHEET_SEGMENT_LIST_CARD", "SPREADSHEET_DATE_COUNT", "SPREADSHEET_SEGMENT_COUNT",
       "SPREADSHEET_SEGMENTS", &s.SPREADSHEET_SWITCH, &s.SPREADSHEET_DATE_COUNT, &s.SPREADSHEET_SEGMENT_COUNT,
       &s.SPREADSHEET_DATES, &s.SPREADSHEET_FREQUENCY, &s.SPREADSHEET_SEGMENTS},
      {"VECTOR_OUTPUT_CARD", "VECTOR_DATE_LIST_CARD", "VECTOR_FREQUENCY_LIST_CARD", nullptr, "VECTOR_DATE_COUNT",
       nullptr, nullptr, &s.VECTOR_SWITCH, &s.VECTOR_DATE_COUNT, nullptr, &s.PLOT_DATES, &s.PLOT_FREQUENCY,
       nullptr},
      {"CONTOUR_OUTPUT_CARD", "CONTOUR_DATE_LIST_CARD", "CONTOUR_FREQUENCY_LIST_CARD", nullptr,
       "CONTOUR_DATE_COUNT", nullptr, nullptr, &s.CONTOUR_SWITCH, &s.CONTOUR_DATE_COUNT, nullptr,
       &s.CONTOUR_DATES, &s.CONTOUR_FREQUENCY, nullptr},
      {"GRID_TEXT_OUTPUT_CARD", "GRID_TEXT_DATE_LIST_CARD", "GRID_TEXT_FREQUENCY_LIST_CARD", nullptr,
       "GRID_TEXT_DATE_COUNT", nullptr, nullptr, &s.GRID_TEXT_SWITCH, &s.GRID_TEXT_DATE_COUNT, nullptr,
       &s.GRID_TEXT_DATES, &s.GRID_TEXT_FREQUENCY, nullptr},
  };
  for (const WaterbodyOutput& g : groups) read_waterbody_output(run, cards, g);

  // Time series: one output file per listed point.
  cards.read("TIME_SERIES_OUTPUT_CARD", "(//8X,A8,2I8)",
             CardTargets().once(&s.TIME_SERIES_SWITCH, &s.TIME_SERIES_DATE_COUNT, &s.TIME_SERIES_SEGMENT_COUNT));
  cards.require(s.TIME_SERIES_DATE_COUNT, 0, s.DATE_LIST_EXTENT, 2, "TIME_SERIES_DATE_COUNT");
  cards.require(s.TIME_SERIES_SEGMENT_COUNT, 0, static_cast<long>(points), 3, "TIME_SERIES_SEGMENT_COUNT");
  cards.read("TIME_SERIES_DATE_LIST_CARD", "(//(:8X,9F8.0))",
             CardTargets().list(s.TIME_SERIES_DATE_COUNT, s.TIME_SERIES_DATES));
  cards.read("TIME_SERIES_FREQUENCY_LIST_CARD", "(//(:8X,9F8.0))",
             CardTargets().list(s.TIME_SERIES_DATE_COUNT, s.TIME_SERIES_FREQUENCY));
  cards.read("TIME_SERIES_SEGMENT_LIST_CARD", "(//(:8X,9I8))",
             CardTargets().list(s.TIME_SERIES_SEGMENT_COUNT, s.TIME_SERIES_SEGMENT));
  check_segments(run, cards, "TIME_SERIES_SEGMENT", s.TIME_SERIES_SEGMENT_COUNT, s.TIME_SERIES_SEGMENT);
  cards.read("TIME_SERIES_DEPTH_LIST_CARD", "(//(:8X,9F8.0))",
             CardTargets().list(s.TIME_SERIES_SEGMENT_COUNT, s.TIME_SERIES_POINT_VALUE));

  // Withdrawal outputs: the per-segment sums of the output have the extent of
  // the date lists, so the segment list may be no longer than that.
  cards.read("WITHDRAWAL_OUTPUT_CARD", "(//8X,A8,2I8)",
             CardTargets().once(&s.WITHDRAWAL_OUTPUT_SWITCH, &s.WITHDRAWAL_OUTPUT_DATE_COUNT,
                                &s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT));
  cards.require(s.WITHDRAWAL_OUTPUT_DATE_COUNT, 0, s.DATE_LIST_EXTENT, 2, "WITHDRAWAL_OUTPUT_DATE_COUNT");
  cards.require(s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT, 0, static_cast<long>(std::min<Index>(points, s.DATE_LIST_EXTENT)),
                3, "WITHDRAWAL_OUTPUT_SEGMENT_COUNT");
  cards.read("WITHDRAWAL_OUTPUT_DATE_LIST_CARD", "(//(:8X,9F8.0))",
             CardTargets().list(s.WITHDRAWAL_OUTPUT_DATE_COUNT, s.WITHDRAWAL_OUTPUT_DATES));
  cards.read("WITHDRAWAL_OUTPUT_FREQUENCY_LIST_CARD", "(//(:8X,9F8.0))",
             CardTargets().list(s.WITHDRAWAL_OUTPUT_DATE_COUNT, s.WITHDRAWAL_OUTPUT_FREQUENCY));
  cards.read("WITHDRAWAL_OUTPUT_SEGMENT_LIST_CARD", "(//(8X,9I8))",
             CardTargets().list(s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT, s.WITHDRAWAL_OUTPUT_SEGMENT));
  check_segments(run, cards, "WITHDRAWAL_OUTPUT_SEGMENT", s.WITHDRAWAL_OUTPUT_SEGMENT_COUNT,
                 s.WITHDRAWAL_OUTPUT_SEGMENT);

  // Restart schedule and the continued-run switch.
  cards.read("RESTART_CARD", "(//8X,A8,I8,A8)",
             CardTargets().once(&s.RESTART_OUTPUT_SWITCH, &s.RESTART_DATE_COUNT, &s.RESTART_INPUT_SWITCH));
  cards.require(s.RESTART_DATE_COUNT, 0, s.DATE_LIST_EXTENT, 2, "RESTART_DATE_COUNT");
  cards.read("RESTART_DATE_LIST_CARD", "(//(:8X,9F8.0))", CardTargets().list(s.RESTART_DATE_COUNT, s.RESTART_DATES));
  cards.read("RESTART_FREQUENCY_LIST_CARD", "(//(:8X,9F8.0))",
             CardTargets().list(s.RESTART_DATE_COUNT, s.RESTART_FREQUENCY));
}

}  // namespace kv::input
