// The private record buffers of the time-varying inputs. For every open input
// file the family keeps its unit, the date and values of the record in force
// (current) and of the record after it (next). Only the three operations of
// boundary/stages.hpp use them; the rest of the system sees the state arrays.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "io/record.hpp"
#include "state/types.hpp"

#include "run/run.hpp"

namespace kv::boundary {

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

  // Wind shelter (stepped; no current record kept).
  integer WIND_SHELTER_FILE_UNIT = 0;
  real WIND_SHELTER_NEXT_DATE = 0.0;
  Array<real, 1> WIND_SHELTER_NEXT;

  // Meteorology per waterbody.
  Array<integer, 1> METEOROLOGY_FILE_UNIT;
  Array<real, 1> METEOROLOGY_CURRENT_DATE, METEOROLOGY_NEXT_DATE;
  Array<real, 1> TAIR_CURRENT, TDEW_CURRENT, WIND_SPEED_CURRENT, PHI_CURRENT, CLOUD_CURRENT, SRON_CURRENT;
  Array<real, 1> TAIR_NEXT, TDEW_NEXT, WIND_SPEED_NEXT, PHI_NEXT, CLOUD_NEXT, SRON_NEXT;

  // Light extinction per waterbody.
  Array<integer, 1> LIGHT_EXTINCTION_FILE_UNIT;
  Array<real, 1> LIGHT_EXTINCTION_CURRENT_DATE, LIGHT_EXTINCTION_NEXT_DATE;
  Array<real, 1> LIGHT_EXTINCTION_CURRENT, LIGHT_EXTINCTION_NEXT;

  // Lateral withdrawals: one file, one pair of dates.
  integer WITHDRAWAL_FLOW_FILE_UNIT = 0;
  real WITHDRAWAL_CURRENT_DATE = 0.0;
  real WITHDRAWAL_NEXT_DATE = 0.0;
  Array<real, 1> QWD_CURRENT, QWD_NEXT;

  // Tributaries: flow, temperature, concentrations (constituent, tributary).
  Array<integer, 1> TRIBUTARY_INFLOW_FILE_UNIT, TRIBUTARY_TEMPERATURE_FILE_UNIT, TRIBUTARY_CONCENTRATION_FILE_UNIT;
  Array<real, 1> TRIBUTARY_INFLOW_CURRENT_DATE, TRIBUTARY_INFLOW_NEXT_DATE;
  Array<real, 1> TRIBUTARY_TEMPERATURE_CURRENT_DATE, TRIBUTARY_TEMPERATURE_NEXT_DATE;
  Array<real, 1> TRIBUTARY_CONCENTRATION_CURRENT_DATE, TRIBUTARY_CONCENTRATION_NEXT_DATE;
  Array<real, 1> QTR_CURRENT, QTR_NEXT, TTR_CURRENT, TTR_NEXT;
  Array<real, 2> CTR_CURRENT, CTR_NEXT;

  // Branch inflows per branch.
  Array<integer, 1> BRANCH_INFLOW_FILE_UNIT, BRANCH_INFLOW_TEMPERATURE_FILE_UNIT,
      BRANCH_INFLOW_CONCENTRATION_FILE_UNIT;
  Array<real, 1> BRANCH_INFLOW_CURRENT_DATE, BRANCH_INFLOW_NEXT_DATE;
  Array<real, 1> BRANCH_INFLOW_TEMPERATURE_CURRENT_DATE, BRANCH_INFLOW_TEMPERATURE_NEXT_DATE;
  Array<real, 1> BRANCH_INFLOW_CONCENTRATION_CURRENT_DATE, BRANCH_INFLOW_CONCENTRATION_NEXT_DATE;
  Array<real, 1> QIN_CURRENT, QIN_NEXT, TIN_CURRENT, TIN_NEXT;
  Array<real, 2> CIN_CURRENT, CIN_NEXT;

  // Outlet-structure outflows (structure, branch).
  Array<integer, 1> STRUCTURE_OUTFLOW_FILE_UNIT;
  Array<real, 1> STRUCTURE_OUTFLOW_CURRENT_DATE, STRUCTURE_OUTFLOW_NEXT_DATE;
  Array<real, 2> QSTR_CURRENT, QSTR_NEXT;

  // Precipitation per branch (stepped; current dates only).
  Array<integer, 1> PRECIPITATION_FILE_UNIT, PRECIPITATION_TEMPERATURE_FILE_UNIT,
      PRECIPITATION_CONCENTRATION_FILE_UNIT;
  Array<real, 1> PRECIPITATION_CURRENT_DATE, PRECIPITATION_NEXT_DATE;
  Array<real, 1> PRECIPITATION_TEMPERATURE_CURRENT_DATE, PRECIPITATION_TEMPERATURE_NEXT_DATE;
  Array<real, 1> PRECIPITATION_CONCENTRATION_CURRENT_DATE, PRECIPITATION_CONCENTRATION_NEXT_DATE;
  Array<real, 1> PRECIPITATION_RATE_NEXT, PRECIPITATION_TEMPERATURE_NEXT;
  Array<real, 2> PRECIPITATION_CONCENTRATION_NEXT;

  // Distributed tributaries per branch.
  Array<integer, 1> DISTRIBUTED_TRIBUTARY_FILE_UNIT, DISTRIBUTED_TRIBUTARY_TEMPERATURE_FILE_UNIT,
      DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_UNIT;
  Array<real, 1> DISTRIBUTED_TRIBUTARY_CURRENT_DATE, DISTRIBUTED_TRIBUTARY_NEXT_DATE;
  Array<real, 1> DISTRIBUTED_TRIBUTARY_TEMPERATURE_CURRENT_DATE, DISTRIBUTED_TRIBUTARY_TEMPERATURE_NEXT_DATE;
  Array<real, 1> DISTRIBUTED_TRIBUTARY_CONCENTRATION_CURRENT_DATE, DISTRIBUTED_TRIBUTARY_CONCENTRATION_NEXT_DATE;
  Array<real, 1> QDTR_CURRENT, QDTR_NEXT, TDTR_CURRENT, TDTR_NEXT;
  Array<real, 2> CDT_CURRENT, CDT_NEXT;

  // Upstream head boundaries per branch: elevation, temperature (layer,
  // branch), concentration (layer, constituent, branch).
  Array<integer, 1> UPSTREAM_HEAD_ELEVATION_FILE_UNIT, UPSTREAM_HEAD_TEMPERATURE_FILE_UNIT,
      UPSTREAM_HEAD_CONCENTRATION_FILE_UNIT;
  Array<real, 1> UPSTREAM_HEAD_ELEVATION_CURRENT_DATE, UPSTREAM_HEAD_ELEVATION_NEXT_DATE;
  Array<real, 1> UPSTREAM_HEAD_TEMPERATURE_CURRENT_DATE, UPSTREAM_HEAD_TEMPERATURE_NEXT_DATE;
  Array<real, 1> UPSTREAM_HEAD_CONCENTRATION_CURRENT_DATE, UPSTREAM_HEAD_CONCENTRATION_NEXT_DATE;
  Array<real, 1> ELUH_CURRENT, ELUH_NEXT;
  Array<real, 2> UPSTREAM_HEAD_TEMPERATURE_CURRENT, UPSTREAM_HEAD_TEMPERATURE_NEXT;
  Array<real, 3> UPSTREAM_HEAD_CONCENTRATION_CURRENT, UPSTREAM_HEAD_CONCENTRATION_NEXT;

  // Downstream head boundaries per branch, as upstream.
  Array<integer, 1> DOWNSTREAM_HEAD_ELEVATION_FILE_UNIT, DOWNSTREAM_HEAD_TEMPERATURE_FILE_UNIT,
      DOWNSTREAM_HEAD_CONCENTRATION_FILE_UNIT;
  Array<real, 1> DOWNSTREAM_HEAD_ELEVATION_CURRENT_DATE, DOWNSTREAM_HEAD_ELEVATION_NEXT_DATE;
  Array<real, 1> DOWNSTREAM_HEAD_TEMPERATURE_CURRENT_DATE, DOWNSTREAM_HEAD_TEMPERATURE_NEXT_DATE;
  Array<real, 1> DOWNSTREAM_HEAD_CONCENTRATION_CURRENT_DATE, DOWNSTREAM_HEAD_CONCENTRATION_NEXT_DATE;
  Array<real, 1> ELDH_CURRENT, ELDH_NEXT;
  Array<real, 2> DOWNSTREAM_HEAD_TEMPERATURE_CURRENT, DOWNSTREAM_HEAD_TEMPERATURE_NEXT;
  Array<real, 3> DOWNSTREAM_HEAD_CONCENTRATION_CURRENT, DOWNSTREAM_HEAD_CONCENTRATION_NEXT;

  // Gate openings (stepped; no current record kept).
  integer GATE_OPENING_FILE_UNIT = 0;
  real GATE_OPENING_NEXT_DATE = 0.0;
  Array<real, 1> GATE_OPENING_NEXT;

  // Concentration files present, per tributary and per branch.
  Array<logical, 1> TRIBUTARY_CONCENTRATION_FILE_ON, BRANCH_INFLOW_CONCENTRATION_FILE_ON,
      DISTRIBUTED_TRIBUTARY_CONCENTRATION_FILE_ON, PRECIPITATION_CONCENTRATION_FILE_ON;

  // The constituents that have a record in a head-boundary concentration
  // block: the active ones, in list order, except those named "AGE". With none
  // the files hold no records: they are never advanced and their dates never
  // limit the step.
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
std::span<const real> read_values(Run& run, TimeVaryingInputs& in, integer unit, const io::Layout& layout,
                                  Index count);

// Reads a one-line record with a single value into `next`; returns its date.
real read_single_value_record(Run& run, TimeVaryingInputs& in, integer unit, real& next);
// Reads a record of `count` values by the layout into next(1..count);
// returns its date.
real read_value_record(Run& run, TimeVaryingInputs& in, integer unit, const io::Layout& layout, integer count,
                       const ArrayRef<real, 1>& next);
// Reads the next meteorology record of waterbody jw (five values, and the
// short-wave radiation, times 0.94, when it comes from the file); returns its
// date.
real read_meteorology_record(Run& run, TimeVaryingInputs& in, integer jw);
// Reads a concentration record of an inflow: the date, then one value for
// each of the first `count` constituents of column `entity` of `list`, each
// stored at its constituent's row of column `entity` of `next`. Returns the
// date.
real read_concentration_record(Run& run, TimeVaryingInputs& in, integer unit, integer count,
                               const Array<integer, 2>& list, Index entity, Array<real, 2>& next);
// Reads a head-boundary temperature record: values for layers 2 to
// `bottom_layer` into column `branch` of `next`. Returns the date.
real read_head_temperature_record(Run& run, TimeVaryingInputs& in, integer unit, integer bottom_layer,
                                  Array<real, 2>& next, Index branch);
// Reads a head-boundary concentration block: one record per constituent of
// head_record_constituents, layers 2 to `bottom_layer`. Returns the date of
// its last record.
real read_head_concentration_block(Run& run, TimeVaryingInputs& in, integer unit, integer bottom_layer,
                                   Array<real, 3>& next, Index branch);

// The bottom layer of a head-boundary segment as it stands now. A segment
// outside the model, or a bottom layer below the model's last layer, ends the
// run with a record in "kv.err".
integer head_bottom_layer(Run& run, integer segment, integer branch, bool upstream);

// Puts the next gate-opening record in force: a gate whose switch reads
// "     ZGT" takes the value as its sill elevation and is fully open (opening
// and flow parameters 3 and 6 at 1); every other gate takes it as its opening.
void apply_gate_record(ModelState& s, const TimeVaryingInputs& in);

// Ends the run: the text as a record in "kv.err", then the fatal stop.
[[noreturn]] void reject_input_setup(Run& run, const std::string& text);

// A constituent name that, without its leading and trailing blanks, is "AGE".
bool is_age(const text8& name);

}  // namespace kv::boundary
