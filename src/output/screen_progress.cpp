// The console progress line.
#include <cmath>

#include "io/console.hpp"
#include "io/record.hpp"
#include "output/waterbody_outputs.hpp"

namespace kv::output {

namespace {

// Seconds truncated toward zero to a whole number; a value beyond the range
// of the whole numbers is held at its end, one that is not a number reads 0.
long long whole_seconds(real seconds) {
  constexpr real limit = 9.0e18;
  if (!(seconds == seconds)) return 0;
  if (seconds >= limit) return static_cast<long long>(limit);
  if (seconds <= -limit) return -static_cast<long long>(limit);
  return static_cast<long long>(std::trunc(seconds));
}

}  // namespace

void write_screen_progress(const ModelState& s) {
  io::write_record(
      io::console(),
      io::layout(R"LAYOUT(("JDAY = ",F9.3," DLT = ",I0,T30," DLTAV = ",I0,T46," NIT = ",I0,T60," NV = ",I0))LAYOUT"),
      {s.JDAY, whole_seconds(s.DLT), whole_seconds(s.DLTAV), s.NIT, s.NV});
}

}  // namespace kv::output
