// The balance verbs: each water and heat term reaches its own branch total,
// and every term counts once in the branch's temporal sum.
#include <gtest/gtest.h>

#include "run/balances.hpp"
#include "run/loop_grid.hpp"

namespace {

using kv::ModelState;
using kv::balance::Heat;
using kv::balance::Water;

TEST(Balance, EveryWaterTermHasItsOwnTotalAndCountsOnceInTheSum) {
  kvtest::LoopGrid g("balance_water");
  ModelState& s = g.state();
  // Each term is paired with the total it must reach, and both loops below walk the table in the
  // same order, so the volume of a row can be formed again instead of stored.
  const struct {
    Water term;
    kv::Array<double, 1>* total;
  } terms[] = {
      {Water::Evaporation, &s.VOLEV},
      {Water::Precipitation, &s.VOLUME_PRECIPITATION},
      {Water::Tributaries, &s.VOLUME_TRIBUTARIES},
      {Water::Outflow, &s.VOLUME_OUTFLOW},
      {Water::Withdrawals, &s.VOLUME_WITHDRAWALS},
      {Water::DistributedTributary, &s.VOLUME_DISTRIBUTED_TRIBUTARY},
      {Water::DownstreamHead, &s.VOLUME_DOWNSTREAM_HEAD},
      {Water::UpstreamHead, &s.VOLUME_UPSTREAM_HEAD},
      {Water::BranchInflow, &s.VOLUME_INFLOW},
  };
  // Powers of two, added twice, so that a term sent to another total, left out
  // or counted twice shows.
  double volume = 1.0;
  // Adding twice tells accumulation from assignment: the first row must end at 1 + 1 = 2, where an
  // overwriting verb would leave 1.
  for (const auto& t : terms) {
    kv::balance::add_water(s, t.term, 1, volume);
    kv::balance::add_water(s, t.term, 1, volume);
    volume *= 2.0;
  }
  volume = 1.0;
  for (const auto& t : terms) {
    EXPECT_DOUBLE_EQ((*t.total)(1), 2.0 * volume);
    volume *= 2.0;
  }
  // The nine volumes 1 to 256 sum to 511, each added twice. Outflow, evaporation and withdrawals
  // count with a plus here, so the sum takes the terms as signed and a caller must pass losses as
  // negative.
  EXPECT_DOUBLE_EQ(kv::balance::water_temporal_sum(s, 1), 2.0 * 511.0);
}

TEST(Balance, EveryHeatTermHasItsOwnTotalAndCountsOnceInTheSum) {
  kvtest::LoopGrid g("balance_heat");
  ModelState& s = g.state();
  const struct {
    Heat term;
    kv::Array<double, 1>* total;
  } terms[] = {
      {Heat::Evaporation, &s.HEAT_EVAPORATION},
      {Heat::Precipitation, &s.HEAT_PRECIPITATION},
      {Heat::Tributaries, &s.HEAT_TRIBUTARIES},
      {Heat::DistributedTributary, &s.HEAT_DISTRIBUTED_TRIBUTARY},
      {Heat::Withdrawals, &s.HEAT_WITHDRAWALS},
      {Heat::UpstreamHead, &s.HEAT_UPSTREAM_HEAD},
      {Heat::DownstreamHead, &s.HEAT_DOWNSTREAM_HEAD},
      {Heat::BranchInflow, &s.HEAT_INFLOW},
      {Heat::Outflow, &s.HEAT_OUTFLOW},
      {Heat::SurfaceExchange, &s.HEAT_SURFACE_EXCHANGE},
      {Heat::SurfaceTermB, &s.HEAT_SURFACE_TERM_B},
      {Heat::Ice, &s.HEAT_ICE},
  };
  // Each heat is added once, 1 up to 2048 over the twelve rows, together 4095.
  double heat = 1.0;
  for (const auto& t : terms) {
    kv::balance::add_heat(s, t.term, 1, heat);
    heat *= 2.0;
  }
  heat = 1.0;
  for (const auto& t : terms) {
    EXPECT_DOUBLE_EQ((*t.total)(1), heat);
    heat *= 2.0;
  }
  // The branch's starting energy comes first in the sum.
  s.BRANCH_REAL_RESTART_A(1) = 4096.0;
  // 4096 of starting energy + 4095 of heat terms = 8191.
  EXPECT_DOUBLE_EQ(kv::balance::heat_temporal_sum(s, 1), 8191.0);
}

// The calls share one variable and their order matters: a nonzero denominator stores its result in
// it, and a zero denominator returns what is stored.
TEST(Balance, PercentErrorsKeepTheLastValueWhenTheDenominatorIsZero) {
  double last = 7.0;
  EXPECT_DOUBLE_EQ(kv::balance::percent_error(5.0, 0.0, last), 7.0);
  // 5 / 20 x 100 = 25 replaces the starting 7, which the next two calls rely on.
  EXPECT_DOUBLE_EQ(kv::balance::percent_error(5.0, 20.0, last), 25.0);
  EXPECT_DOUBLE_EQ(kv::balance::percent_error(1.0, 0.0, last), 25.0);
  EXPECT_DOUBLE_EQ(kv::balance::mass_percent_error(1.0, 0.0, last), 25.0);
  // The sign of the error is kept: -3 / 12 x 100 = -25.
  EXPECT_DOUBLE_EQ(kv::balance::mass_percent_error(-3.0, 12.0, last), -25.0);
}

}  // namespace
