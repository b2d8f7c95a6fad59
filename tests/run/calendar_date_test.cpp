// The calendar date of the model day: the carry into later years, the leap
// years (every year whose number divides by 4), the month rows with the leap
// day, and a day number below 1.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run/calendar_date.hpp"
#include "state/model_state.hpp"

namespace {

struct DateCase {
  int day, year;
  bool leap;
  int day_after, year_after;
  bool leap_after;
  const char* month;
  int gday;
};

TEST(CalendarDate, DaysAndYears) {
  const DateCase cases[] = {
      {60, 2024, true, 60, 2024, true, " February", 29},
      {60, 2023, false, 60, 2023, false, "    March", 1},
      {61, 2024, true, 61, 2024, true, "    March", 1},
      {59, 2024, true, 59, 2024, true, " February", 28},
      {31, 2024, true, 31, 2024, true, "  January", 31},
      {32, 2024, true, 32, 2024, true, " February", 1},
      {92, 2024, true, 92, 2024, true, "    April", 1},
      {91, 2024, true, 91, 2024, true, "    March", 31},
      {336, 2024, true, 336, 2024, true, " December", 1},
      {335, 2024, true, 335, 2024, true, " November", 30},
      {365, 2023, false, 365, 2023, false, " December", 31},
      {366, 2024, true, 366, 2024, true, " December", 31},
      // Day 366 of a common year is the first day of the next, a leap year.
      {366, 2023, false, 1, 2024, true, "  January", 1},
      {367, 2024, true, 1, 2025, false, "  January", 1},
      // 800 - 365 (2023) - 366 (2024) = 69 of 2025: 59 days to the end of February.
      {800, 2023, false, 69, 2025, false, "    March", 10},
      // 2000 - 365 - 365 - 365 - 366 - 365 = 174 of 2026: 151 days to the end of May.
      {2000, 2021, false, 174, 2026, false, "     June", 23},
      // No century exception: 1900 and 2100 are leap years.
      {425, 1899, false, 60, 1900, true, " February", 29},
      {425, 2099, false, 60, 2100, true, " February", 29},
  };
  for (const DateCase& c : cases) {
    auto s = std::make_unique<kv::ModelState>();
    s->DAY_NUMBER = c.day;
    s->YEAR = c.year;
    s->LEAP_YEAR = c.leap;
    kv::calendar_date(*s);
    const std::string at = "day " + std::to_string(c.day) + " of " + std::to_string(c.year);
    EXPECT_EQ(s->DAY_NUMBER, c.day_after) << at;
    EXPECT_EQ(s->YEAR, c.year_after) << at;
    EXPECT_EQ(s->LEAP_YEAR, c.leap_after) << at;
    EXPECT_EQ(s->MONTH_NAME.view(), c.month) << at;
    EXPECT_EQ(s->GDAY, c.gday) << at;
  }
}

TEST(CalendarDate, MonthNamesRightJustifiedInNineCharacters) {
  // The first day of every month of a common year.
  const struct {
    int day;
    const char* name;
  } months[] = {{1, "  January"},   {32, " February"},  {60, "    March"},  {91, "    April"},
                {121, "      May"}, {152, "     June"}, {182, "     July"}, {213, "   August"},
                {244, "September"}, {274, "  October"}, {305, " November"}, {335, " December"}};
  for (const auto& m : months) {
    auto s = std::make_unique<kv::ModelState>();
    s->DAY_NUMBER = m.day;
    s->YEAR = 2023;
    kv::calendar_date(*s);
    ASSERT_EQ(std::string(m.name).size(), 9u);
    EXPECT_EQ(s->MONTH_NAME.str(), m.name) << "day " << m.day;
    EXPECT_EQ(s->GDAY, 1) << "day " << m.day;
  }
}

TEST(CalendarDate, DayBelowOneLeavesTheDateAsItWas) {
  for (int day : {0, -5}) {
    auto s = std::make_unique<kv::ModelState>();
    s->DAY_NUMBER = day;
    s->YEAR = 2024;
    s->LEAP_YEAR = true;
    s->MONTH_NAME = "   August";
    s->GDAY = 5;
    kv::calendar_date(*s);
    EXPECT_EQ(s->DAY_NUMBER, day);
    EXPECT_EQ(s->YEAR, 2024);
    EXPECT_TRUE(s->LEAP_YEAR);
    EXPECT_EQ(s->MONTH_NAME.view(), "   August");
    EXPECT_EQ(s->GDAY, 5);
  }
}

}  // namespace
