// The clocks of a run: the process CPU time (run statistics) and the local
// wall-clock date and time (run stamp, termination line). Tests put a fixed
// clock in place of the system's.
#pragma once

#include <string>

namespace kv::io {

struct WallTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // CPU seconds used by the process so far.
  virtual double cpu_seconds() = 0;
  // The local date and time.
  virtual WallTime now() = 0;
};

class SystemClock final : public Clock {
 public:
  double cpu_seconds() override;
  WallTime now() override;
};

// The clock in use: the system clock unless replaced.
Clock& clock();
// Puts `replacement` in place of the clock; nullptr restores the system clock.
void set_clock(Clock* replacement);

// The date as "ccyymmdd" (8 characters) and the time as "hhmmss.sss"
// (10 characters), the two clock texts of the run's date values. The fields
// are taken to lie in their calendar ranges.
std::string date_text(const WallTime& t);
std::string time_text(const WallTime& t);

}  // namespace kv::io
