// The normal end of a run: the run statistics at the end of each snapshot
// file, the closing of the per-waterbody and time-series output files, the
// disposal of the warning and error files and the console line.
#include <cmath>
#include <string>

#include "run/stages.hpp"
#include "io/clock.hpp"
#include "io/console.hpp"
#include "io/record.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

// The check lets the callers pass a unit whose file was never opened or is already closed; such a
// unit is skipped.
void close_if_open(io::UnitRegistry& units, integer unit) {
  if (units.is_open(unit)) units.close(unit);
}

// "Normal termination at hh:mm:ss on mm/dd/yyyy" from the clock texts of the
// run's date values (ccyymmdd and hhmmss.sss).
std::string termination_text(const ModelState& s) {
  const std::string_view date = s.RUN_DATE_VALUES(1).view();
  const std::string_view time = s.RUN_DATE_VALUES(2).view();
  std::string text = "Normal termination at ";
  // The pieces are cut by fixed position, so both texts must be filled before the call:
  // "143005.250" gives "14:30:05", and the fraction of a second is dropped.
  text.append(time.substr(0, 2)).append(":").append(time.substr(2, 2)).append(":").append(time.substr(4, 2));
  text.append(" on ").append(date.substr(4, 2)).append("/").append(date.substr(6, 2)).append("/");
  text.append(date.substr(0, 4));
  return text;
}

void write_statistics(const ModelState& s, io::LineOutput& out) {
  // NV grows by one at each rejection in reject_step, so a step rejected twice counts twice. With
  // 5 rejections in 200 iterations this gives 2.50; a run that made no iteration prints 0 instead
  // of dividing by zero.
  const double violations = s.NIT != 0 ? static_cast<double>(s.NV) / static_cast<double>(s.NIT) * 100.0 : 0.0;
  // The elapsed days are split into whole days and a remainder in hours: 12.75 prints as 12 days
  // 18.00 hours.
  const double whole_days = std::trunc(s.ELTMJD);

  io::write_record(out, io::layout("(A)"), {"Runtime statistics"});
  io::write_record(out, io::layout("(2(A,I0))"),
                   {"  Grid                 = ", s.SEGMENT_COUNT, " x ", s.LAYER_COUNT});
  io::write_record(out, io::layout("(A,I0)"), {"  Maximum active cells = ", s.MAX_ACTIVE_CELLS});
  io::write_record(out, io::layout("(A,I0)"), {"  Minimum active cells = ", s.MIN_ACTIVE_CELLS});
  io::write_record(out, io::layout("(3(A,F0.1))"),
                   {"  Segment lengths, m   = ", s.SEGMENT_LENGTH_MIN, "-", s.SEGMENT_LENGTH_MAX});
  io::write_record(out, io::layout("(3(A,F0.1))"),
                   {"  Layer heights, m     = ", s.LAYER_HEIGHT_MIN, "-", s.LAYER_HEIGHT_MAX});
  io::write_record(out, io::layout("(A)"), {"  Timestep"});
  io::write_record(out, io::layout("(A,I0)"), {"    Total iterations   = ", s.NIT});
  io::write_record(out, io::layout("(A,I0)"), {"    # of violations    = ", s.NV});
  io::write_record(out, io::layout("(A,F0.2)"), {"    % violations       = ", violations});
  // The average is cut, not rounded, to a whole second: 59.9 prints as 59.
  io::write_record(out, io::layout("(A,I0,A)"),
                   {"    Average timestep   = ", static_cast<long long>(std::trunc(s.DLTAV)), " sec"});
  io::write_record(out, io::layout("(A,I0,A,F0.2,A)"),
                   {"  Simulation time      = ", static_cast<long long>(whole_days), " days ",
                    (s.ELTMJD - whole_days) * 24.0, " hours"});
  // Both CPU times are in seconds, so END_CPU_TIME must be set before this call; a difference of
  // 90 prints as 1.50 min.
  io::write_record(out, io::layout("(A,F0.2,A)"),
                   {"  Total cpu runtime    = ", (s.END_CPU_TIME - s.START_CPU_TIME) / 60.0, " min"});
}

}  // namespace

void run_termination(Run& run) {
  ModelState& s = run.state;
  io::UnitRegistry& units = run.units;

  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    if (s.SNAPSHOT_ON(jw)) {
      // The clock is read again for each waterbody, and the values go into the state because
      // termination_text and write_statistics take them from there.
      const io::WallTime now = io::clock().now();
      s.RUN_DATE_VALUES(1) = io::date_text(now);
      s.RUN_DATE_VALUES(2) = io::time_text(now);
      s.END_CPU_TIME = io::clock().cpu_seconds();
      // The statistics go to the snapshot file the output stage opened.
      const integer unit = s.SNAPSHOT_FILE_UNIT(jw);
      if (units.is_open(unit)) {
        io::TextFile& snapshot = units.get(unit);
        io::write_record(snapshot, io::layout("(/A,/)"), {termination_text(s)});
        write_statistics(s, snapshot);
        // The close comes last, since the statistics are written through the registry's own file
        // object.
        units.close(unit);
      }
    }
    if (s.VECTOR_ON(jw)) close_if_open(units, s.PLOT_FILE_UNIT(jw));
    if (s.PROFILE_ON(jw)) close_if_open(units, s.PROFILE_FILE_UNIT(jw));
    if (s.SPREADSHEET_ON(jw)) close_if_open(units, s.SPREADSHEET_FILE_UNIT(jw));
    if (s.CONTOUR_ON(jw)) close_if_open(units, s.CONTOUR_FILE_UNIT(jw));
  }
  if (s.TIME_SERIES_ON) {
    // The loop covers the whole unit array, and entries with no open file are passed over.
    for (Index j = 1; j <= s.TIME_SERIES_FILE_UNIT.extent(0); ++j) close_if_open(units, s.TIME_SERIES_FILE_UNIT(j));
  }

  // Files still open after this are left to close_all in run_frame. The console line comes last,
  // so an exception thrown before it keeps it from being printed.
  run.diagnostics.normal_end();
  io::write_record(io::console(), io::layout("(/A)"), {"                           Normal termination"});
}

}  // namespace kv
