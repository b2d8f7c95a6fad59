#include "io/clock.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kv::io {
namespace {

class FixedClock final : public Clock {
 public:
  double cpu_seconds() override { return cpu; }
  WallTime now() override { return time; }
  double cpu = 0.0;
  WallTime time;
};

TEST(ClockTexts, DateAndTimeOfTheRunDateValues) {
  struct Case {
    WallTime t;
    const char* date;
    const char* time;
  };
  // Small fields show the zero padding: month 3 becomes 03 and 42 milliseconds become 042.
  const Case cases[] = {
      {{2024, 3, 7, 9, 5, 3, 42}, "20240307", "090503.042"},
      {{1999, 12, 31, 23, 59, 59, 999}, "19991231", "235959.999"},
      {{2000, 1, 1, 0, 0, 0, 0}, "20000101", "000000.000"},
      {{2031, 10, 15, 12, 30, 7, 5}, "20311015", "123007.005"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(date_text(c.t), c.date);
    EXPECT_EQ(time_text(c.t), c.time);
  }
}

TEST(ClockReplacement, FixedClockStandsInAndNullptrRestoresTheSystemClock) {
  FixedClock fixed;
  fixed.cpu = 12.5;
  fixed.time = {2023, 6, 30, 18, 45, 1, 250};
  set_clock(&fixed);
  EXPECT_EQ(&clock(), &fixed);
  EXPECT_EQ(clock().cpu_seconds(), 12.5);
  const WallTime t = clock().now();
  EXPECT_EQ(date_text(t), "20230630");
  EXPECT_EQ(time_text(t), "184501.250");
  // clock() hands back the very object that was set, and fixed is a local, so it must be taken out
  // before the test returns.
  set_clock(nullptr);
  EXPECT_NE(dynamic_cast<SystemClock*>(&clock()), nullptr);
}

TEST(SystemClockTest, CpuTimeGrowsWithWorkAndWallTimeIsInRange) {
  SystemClock system;
  const double start = system.cpu_seconds();
  EXPECT_GE(start, 0.0);
  // Volatile keeps the compiler from dropping the loop, which has to use up measurable processor
  // time.
  volatile double sink = 0.0;
  for (int i = 0; i < 20000000; ++i) sink = sink + 1e-9 * i;
  EXPECT_GT(system.cpu_seconds(), start);

  const WallTime t = system.now();
  EXPECT_GE(t.year, 2020);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.day, 1);
  EXPECT_LE(t.day, 31);
  EXPECT_GE(t.hour, 0);
  EXPECT_LE(t.hour, 23);
  EXPECT_GE(t.minute, 0);
  EXPECT_LE(t.minute, 59);
  EXPECT_GE(t.second, 0);
  // 60 leaves room for a leap second.
  EXPECT_LE(t.second, 60);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LE(t.millisecond, 999);
  EXPECT_EQ(date_text(t).size(), 8u);
  EXPECT_EQ(time_text(t).size(), 10u);
}

}  // namespace
}  // namespace kv::io
