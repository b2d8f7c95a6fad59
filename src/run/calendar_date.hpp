// The calendar date of the model day.
#pragma once

#include "state/model_state.hpp"

namespace kv {

// Carries DAY_NUMBER past the end of YEAR into the following years (YEAR and
// LEAP_YEAR follow), then sets MONTH_NAME (right-justified in 9 characters)
// and GDAY, the day of the month. A year is a leap year when its number
// divides by 4. A DAY_NUMBER below 1 leaves the month name and day unchanged.
void calendar_date(ModelState& s);

}  // namespace kv
