#include "run/calendar_date.hpp"

namespace kv {

namespace {

struct Month {
  const char* name;
  int first_day;  // day of the year of the first of the month in a common year
};

// The first day of each month in a common year; in a leap year every month
// from March on starts one day later.
constexpr Month kMonths[12] = {
    {"  January", 1},   {" February", 32},  {"    March", 60},  {"    April", 91},
    {"      May", 121}, {"     June", 152}, {"     July", 182}, {"   August", 213},
    {"September", 244}, {"  October", 274}, {" November", 305}, {" December", 335},
};

bool leap(integer year) { return year % 4 == 0; }

}  // namespace

void calendar_date(ModelState& s) {
  integer day = s.DAY_NUMBER;
  integer year = s.YEAR;
  bool leap_year = s.LEAP_YEAR;

  // Day 366 of a leap year is the last of December; any later day belongs to
  // a following year.
  while (day >= 366) {
    if (leap_year && day < 367) break;
    day -= leap_year ? 366 : 365;
    ++year;
    leap_year = leap(year);
  }

  // The month whose range holds the day: from its own first day (no leap day
  // in the lower bound) up to the next month's first day, shifted by the leap
  // day in a leap year. January's range does not shift.
  const integer l = leap_year ? 1 : 0;
  for (int m = 0; m < 12; ++m) {
    const integer first = kMonths[m].first_day;
    const integer next = m == 11 ? 366 : kMonths[m + 1].first_day;
    const integer end = m == 0 ? 32 : next + l;
    if (day >= first && day < end) {
      s.MONTH_NAME = kMonths[m].name;
      // From March on the first of the month is one day later in a leap year.
      s.GDAY = m < 2 ? day - first + 1 : day - l - first + 1;
      break;
    }
  }

  s.DAY_NUMBER = day;
  s.YEAR = year;
  s.LEAP_YEAR = leap_year;
}

}  // namespace kv
