// The private data of the time-varying inputs: one series per kind of input
// file. A series keeps, for each entity of its kind (the model, a waterbody, a
// tributary or a branch), the unit of the entity's file and a pair of records:
// the current one, in force, and the next one, read ahead, each a date (Julian
// day) and values in the units of the file. The rules every kind shares are
// written once, in the series: bringing the next record into force, advancing
// while the model day has reached the next date, the earliest next date, and
// the weight of the straight line between the two records. What differs by
// kind is how a record is read and which state arrays it feeds; each series
// takes both when it is created. Only the three operations of run/stages.hpp
// use this data; the rest of the system sees the state arrays.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "io/record.hpp"
#include "state/types.hpp"

#include "run/run.hpp"

namespace kv::boundary {

struct TimeVaryingInputs;

// How the state follows a kind's records: on the straight line between the
// current and the next record where its switch asks for it (current values
// kept), or stepped, holding the record in force until the next record's date
// (no current values kept).
enum class InTime { interpolated, stepped };
// Whether the kind's next dates take part in the earliest next input day, the
// day by which the time step is limited.
enum class NextDate { limits_step, free };

// One kind of time-varying input file. The values of a record have R indices,
// then the entity: R = 1 for a single value or a list (the segments,
// withdrawals, structures, gates, constituents or layers of the kind, or the
// meteorology values), R = 2 for a profile of layers by constituents.
template <int R>
struct Series {
  // Reads the following record of entity e's file into next(..., e); returns
  // its date.
  using Reader = real (*)(Run& run, TimeVaryingInputs& in, Series& series, Index e);
  // Writes the next values of entity e into the state arrays of the kind, each
  // value through take().
  using Feed = void (*)(ModelState& s, Series& series, Index e);

  Reader read = nullptr;
  Feed feed = nullptr;
  InTime in_time = InTime::interpolated;
  NextDate next_date_rule = NextDate::limits_step;
  // A kind whose records hold no value (a head-boundary concentration block
  // without a constituent to read) is never read or advanced, and its dates
  // never limit the step.
  bool holds_records = true;

  Array<integer, 1> unit;  // 0 where the entity has no open file
  Array<real, 1> current_date, next_date;
  Array<real, R + 1> current, next;  // current is empty for a stepped kind

  // Sizes the series for `entities` entities of `values` values each, all
  // zero, and takes its reader, feed and rules.
  void create(Index entities, const std::array<Index, R>& values, InTime timing, NextDate rule, Reader reader,
              Feed state_feed) {
    read = reader;
    feed = state_feed;
    in_time = timing;
    next_date_rule = rule;
    std::array<Index, R + 1> extents{};
    for (std::size_t d = 0; d < values.size(); ++d) extents[d] = std::max<Index>(values[d], 0);
    extents[R] = std::max<Index>(entities, 0);
    unit.resize_to({extents[R]});
    current_date.resize_to({extents[R]});
    next_date.resize_to({extents[R]});
    next.resize_to(extents);
    if (in_time == InTime::stepped) extents.fill(0);
    current.resize_to(extents);
  }

  // The next value at (value indices..., entity) comes into force: kept as
  // the current value unless the kind is stepped, and returned for the state.
  template <class... I>
  real take(I... at) {
    if (in_time == InTime::interpolated) current(at...) = next(at...);
    return next(at...);
  }

  // Every value of entity e's column comes into force, also into each target
  // (state arrays of the series' shape).
  template <class... T>
  void take_column(Index e, T&... targets) {
    if constexpr (R == 1) {
      for (Index k = 1; k <= next.extent(0); ++k) {
        const real v = take(k, e);
        ((targets(k, e) = v), ...);
      }
    } else {
      for (Index c = 1; c <= next.extent(1); ++c)
        for (Index k = 1; k <= next.extent(0); ++k) {
          const real v = take(k, c, e);
          ((targets(k, c, e) = v), ...);
        }
    }
  }

  // Reads the following record of entity e's file: its date becomes the next
  // date, its values the next values.
  void read_record(Run& run, TimeVaryingInputs& in, Index e) {
    if (holds_records) next_date(e) = read(run, in, *this, e);
  }

  // The next record of entity e comes into force: `state_feed` writes its
  // values to the state, and the current date becomes the next date.
  void bring_into_force(ModelState& s, Index e, Feed state_feed) {
    state_feed(s, *this, e);
    current_date(e) = next_date(e);
  }
  void bring_into_force(ModelState& s, Index e) { bring_into_force(s, e, feed); }

  // The advance of entity e's file to the model day `jday`: while jday has
  // reached the next date (a record dated at the model day is due), the next
  // record comes into force and the following one is read, so only the last
  // record reached stays in force. Then a kind that limits the step lowers
  // `earliest` to its next date.
  void advance(Run& run, TimeVaryingInputs& in, Index e, real jday, real& earliest) {
    if (!holds_records) return;
    while (jday >= next_date(e)) {
      bring_into_force(run.state, e);
      read_record(run, in, e);
    }
    if (next_date_rule == NextDate::limits_step) earliest = std::min(earliest, next_date(e));
  }

  // The weight of the current record at `jday`: (t_next - jday) / (t_next -
  // t_current). Two records with one date have no line between them: the
  // weight is 0 and the later record's value holds.
  real weight(Index e, real jday) const {
    if (next_date(e) == current_date(e)) return 0.0;
    return (next_date(e) - jday) / (next_date(e) - current_date(e));
  }

  // The value at (value indices..., entity) on the line at weight r.
  template <class... I>
  real along(real r, I... at) const {
    return (1.0 - r) * next(at...) + r * current(at...);
  }
};

// An inflow's three files (tributary, branch inflow, precipitation,
// distributed tributary): the flow (precipitation: the rate), its temperature
// and the concentrations of the constituents of its list, the last only where
// its concentration file is on.
struct Inflow {
  Series<1> flow, temperature, concentration;  // values: 1, 1, constituents
  Array<logical, 1> concentration_file_on;
};

// A head boundary's three files: the water-surface elevation, the temperature
// per layer and the concentration per layer and constituent (one record per
// constituent of head_record_constituents, the block's date that of its last).
struct HeadBoundary {
  Series<1> elevation, temperature;  // values: 1, layers
  Series<2> concentration;           // values: layers by constituents
};

// The values of a meteorology record, in file order.
namespace meteorology_value {
constexpr Index TAIR = 1, TDEW = 2, WIND_SPEED = 3, PHI = 4, CLOUD = 5, SRON = 6;
constexpr Index COUNT = 6;
}  // namespace meteorology_value

struct TimeVaryingInputs final : FamilyData {
  // Record layouts: date and up to 9 values on one line; date and values 1-9,
  // then 9 more per line after 8 unused columns; date and up to 999 values on
  // one line; a shade-table line (label, then 29 values).
  const io::Layout* one_line = nullptr;
  const io::Layout* continued = nullptr;
  const io::Layout* long_line = nullptr;
  const io::Layout* shade_line = nullptr;

  // The record being read: date then values, and the read targets onto it.
  std::vector<real> record;
  std::vector<io::Target> record_targets;

  Series<1> wind_shelter;                       // the model: one value per segment
  Series<1> meteorology;                        // per waterbody: meteorology_value
  Series<1> light_extinction;                   // per waterbody: one value
  Series<1> withdrawal_flow;                    // the model: one value per withdrawal
  Inflow tributary;                             // per tributary
  Inflow branch_inflow;                         // per branch
  Series<1> structure_outflow;                  // per branch: one value per structure slot
  Inflow precipitation;                         // per branch
  Inflow distributed_tributary;                 // per branch
  HeadBoundary upstream_head, downstream_head;  // per branch
  Series<1> gate_opening;                       // the model: one value per gate

  // The constituents that have a record in a head-boundary concentration
  // block: the active ones, in list order, except those named "AGE".
  std::vector<integer> head_record_constituents;
};

// Creates the run's buffers, sized from its dimensions and all zero; buffers
// of an earlier call for the same run are dropped.
TimeVaryingInputs& create_time_varying_inputs(Run& run);
// The run's buffers; a std::logic_error when the inputs have not been opened.
TimeVaryingInputs& time_varying_inputs(Run& run);

// Reads one record of the file on `unit` by the layout into the first `count`
// elements of the record buffer (for a time series: the date, then count - 1
// values). A failure of the file layer ends the run with its message.
std::span<const real> read_values(Run& run, TimeVaryingInputs& in, integer unit, const io::Layout& layout, Index count);

// The bottom layer of a head-boundary segment as it stands now. A segment
// outside the model, or a bottom layer below the model's last layer, ends the
// run with a record in "kv.err".
integer head_bottom_layer(Run& run, integer segment, integer branch, bool upstream);

// Ends the run: the text as a record in "kv.err", then the fatal stop.
[[noreturn]] void reject_input_setup(Run& run, const std::string& text);

// A constituent name that, without its leading and trailing blanks, is "AGE".
bool is_age(const text8& name);

}  // namespace kv::boundary
