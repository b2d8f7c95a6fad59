// The balance sums of a step and their percent errors (see balances.hpp).
// Sums run over the branches in order and, within a branch, over its active
// segments from the current upstream one down, a column from the surface
// layer down: the order is fixed, so the sums are the same in every run.
#include "run/balances.hpp"

#include <cmath>

#include "io/record.hpp"
#include "run/run.hpp"
#include "state/constants.hpp"

namespace kv::balance {

real water_temporal_sum(const ModelState& s, integer jb) {
  return s.VOLEV(jb) + s.VOLUME_PRECIPITATION(jb) + s.VOLUME_TRIBUTARIES(jb) + s.VOLUME_OUTFLOW(jb) +
         s.VOLUME_WITHDRAWALS(jb) + s.VOLUME_DISTRIBUTED_TRIBUTARY(jb) + s.VOLUME_DOWNSTREAM_HEAD(jb) +
         s.VOLUME_UPSTREAM_HEAD(jb) + s.VOLUME_INFLOW(jb);
}

real heat_temporal_sum(const ModelState& s, integer jb) {
  return s.BRANCH_REAL_RESTART_A(jb) + s.HEAT_EVAPORATION(jb) + s.HEAT_PRECIPITATION(jb) + s.HEAT_TRIBUTARIES(jb) +
         s.HEAT_DISTRIBUTED_TRIBUTARY(jb) + s.HEAT_WITHDRAWALS(jb) + s.HEAT_UPSTREAM_HEAD(jb) +
         s.HEAT_DOWNSTREAM_HEAD(jb) + s.HEAT_INFLOW(jb) + s.HEAT_OUTFLOW(jb) + s.HEAT_SURFACE_EXCHANGE(jb) +
         s.HEAT_SURFACE_TERM_B(jb) + s.HEAT_ICE(jb);
}

namespace {

void water_balance(Run& run, integer jb, integer jw) {
  ModelState& s = run.state;
  s.VOLSBR(jb) += s.BRANCH_SURFACE_VOLUME_CHANGE(jb);
  s.VOLTBR(jb) = water_temporal_sum(s, jb);
  s.VOLSR(jw) += s.VOLSBR(jb);
  s.VOLTR(jw) += s.VOLTBR(jb);
  s.WATERBODY_STEP_VALUE_A(jw) +=
      s.VOLUME_INFLOW(jb) + s.VOLUME_TRIBUTARIES(jb) + s.VOLUME_DISTRIBUTED_TRIBUTARY(jb) + s.VOLUME_PRECIPITATION(jb);
  s.WATERBODY_STEP_VALUE_B(jw) -= s.VOLEV(jb) + s.VOLUME_WITHDRAWALS(jb) + s.VOLUME_OUTFLOW(jb);
  // The first failed water balance of the run is reported, no later one.
  const real error = s.VOLSBR(jb) - s.VOLTBR(jb);
  if (std::fabs(error) > WATER_BALANCE_WARNING_VOLUME && s.FIRST_BALANCE_PENDING) {
    io::write_record(run.diagnostics.warnings(), io::layout("(A,F0.3,3(:/A,E15.8,A))"),
                     {"Computational warning at Julian day = ", s.JDAY, "spatial change  =", s.VOLSBR(jb), " m^3",
                      "temporal change =", s.VOLTBR(jb), " m^3", "volume error    =", error, " m^3"});
    s.FIRST_BALANCE_PENDING = false;
  }
}

// The heat now in the branch's active cells, deg C m^3.
real branch_heat(const ModelState& s, integer jb, integer kt) {
  real sum = 0.0;
  for (integer i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
    real column = s.T2(kt, i) * s.SEGMENT_WORK_D(i);
    for (integer k = kt + 1; k <= s.BOTTOM_LAYER(i); ++k) column += s.T2(k, i) * s.CELL_AREA(k, i);
    sum += s.SEGMENT_LENGTH(i) * column;
  }
  return sum;
}

// Per active constituent: the mass now in the branch and the mass its terms
// brought in during this step.
void mass_balance(ModelState& s, integer jb, integer kt) {
  for (integer n = 1; n <= s.ACTIVE_CONSTITUENT_COUNT; ++n) {
    MassSums sums(s, s.ACTIVE_CONSTITUENT_LIST(n), jb);
    for (integer i = s.CUS(jb); i <= s.BR_DOWNSTREAM_SEGMENT(jb); ++i) {
      const integer kb = s.BOTTOM_LAYER(i);
      if (kb >= kt) sums.add_column(s, i, kt, kb);
    }
    sums.store(s);
  }
}

}  // namespace

void close_step(Run& run) {
  ModelState& s = run.state;
  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    s.WATERBODY_STEP_VALUE_A(jw) = 0.0;
    s.WATERBODY_STEP_VALUE_B(jw) = 0.0;
    s.VOLSR(jw) = 0.0;
    s.VOLTR(jw) = 0.0;
  }

  for (integer jw = 1; jw <= s.WATERBODY_COUNT; ++jw) {
    const integer kt = s.KT(jw);
    for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
      if (s.VOLUME_BALANCE_ON(jw)) water_balance(run, jb, jw);
      if (s.VOLSR(jw) != 0.0) s.WATERBODY_VOLUME_BALANCE_A(jw) = (s.VOLTR(jw) - s.VOLSR(jw)) / s.VOLSR(jw) * 100.0;
    }
    if (s.ENERGY_BALANCE_ON(jw)) {
      s.ETR(jw) = 0.0;
      s.ESR(jw) = 0.0;
      for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) {
        s.ETBR(jb) = heat_temporal_sum(s, jb);
        s.ESBR(jb) = branch_heat(s, jb, kt);
        s.ETR(jw) += s.ETBR(jb);
        s.ESR(jw) += s.ESBR(jb);
      }
    }
    if (s.MASS_BALANCE_ON(jw) && !s.MASS_SUMS_AT_END_OF_STEP) {
      for (integer jb = s.WB_FIRST_BRANCH(jw); jb <= s.WB_LAST_BRANCH(jw); ++jb) mass_balance(s, jb, kt);
    }
  }
}

real percent_error(real error, real denominator, real& last) {
  if (denominator != 0.0) last = 100.0 * error / denominator;
  return last;
}

real mass_percent_error(real error, real temporal, real& last) {
  if (temporal != 0.0) last = 100.0 * error / (temporal + DIVISION_GUARD);
  return last;
}

}  // namespace kv::balance
