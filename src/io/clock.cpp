/*
 * Reads process CPU time and local wall-clock time, and formats the latter as fixed-width text.
 * Callers go through clock(), which looks at one shared pointer on each call, so a replacement
 * takes effect from the next call.
 */
#include "io/clock.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kv::io {

namespace {

SystemClock& system_clock() {
  static SystemClock c;
  return c;
}

Clock* current_clock = nullptr;

}  // namespace

double SystemClock::cpu_seconds() {
  const std::clock_t used = std::clock();
  // std::clock() returns -1 when processor time is unavailable; the caller then gets zero.
  if (used == static_cast<std::clock_t>(-1)) return 0.0;
  return static_cast<double>(used) / static_cast<double>(CLOCKS_PER_SEC);
}

WallTime SystemClock::now() {
  using namespace std::chrono;
  const auto stamp = system_clock::now();
  // floor never rounds up, so the remainder below stays within 0 to 999 ms: 12.345 s splits into
  // 12 and 345.
  const auto whole = floor<seconds>(stamp);
  const std::time_t stamp_seconds = system_clock::to_time_t(whole);
  WallTime t;
  // The program is single-threaded, so the shared result of localtime is safe.
  if (const std::tm* local = std::localtime(&stamp_seconds)) {
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    t.year = local->tm_year + 1900;
    t.month = local->tm_mon + 1;
    t.day = local->tm_mday;
    t.hour = local->tm_hour;
    t.minute = local->tm_min;
    t.second = local->tm_sec;
  }
  t.millisecond = static_cast<int>(duration_cast<milliseconds>(stamp - whole).count());
  return t;
}

Clock& clock() { return current_clock != nullptr ? *current_clock : system_clock(); }

void set_clock(Clock* replacement) { current_clock = replacement; }

std::string date_text(const WallTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
  return text;
}

std::string time_text(const WallTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d%02d%02d.%03d", t.hour, t.minute, t.second, t.millisecond);
  return text;
}

}  // namespace kv::io
