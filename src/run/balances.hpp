// The water, energy and constituent-mass balances of every branch and
// waterbody. The stages that move water or heat add their terms here (each a
// cumulative, signed branch total: inflows positive, losses negative); the
// end of step closes the balances of the step; the snapshot reads the sums
// and their percent errors.
//
// Water terms are volumes, m^3. Heat terms are temperature times volume,
// deg C m^3 (times 4184 they are kJ, as the snapshot prints them). Mass is
// concentration times volume, g (for a constituent in g/m^3).
//
// Each branch has a spatial sum (what its cells now hold, or their change)
// and a temporal sum (what its boundary terms brought in). The balance closes
// when the two agree.
#pragma once

#include "state/model_state.hpp"

namespace kv {
struct Run;
}

namespace kv::balance {

// The water terms of a branch, in the order of its temporal sum.
enum class Water {
  Evaporation,           // VOLEV
  Precipitation,         // VOLUME_PRECIPITATION
  Tributaries,           // VOLUME_TRIBUTARIES
  Outflow,               // VOLUME_OUTFLOW
  Withdrawals,           // VOLUME_WITHDRAWALS
  DistributedTributary,  // VOLUME_DISTRIBUTED_TRIBUTARY
  DownstreamHead,        // VOLUME_DOWNSTREAM_HEAD
  UpstreamHead,          // VOLUME_UPSTREAM_HEAD
  BranchInflow,          // VOLUME_INFLOW
};

// The heat terms of a branch, in the order of its temporal sum.
enum class Heat {
  Evaporation,           // HEAT_EVAPORATION
  Precipitation,         // HEAT_PRECIPITATION
  Tributaries,           // HEAT_TRIBUTARIES
  DistributedTributary,  // HEAT_DISTRIBUTED_TRIBUTARY
  Withdrawals,           // HEAT_WITHDRAWALS
  UpstreamHead,          // HEAT_UPSTREAM_HEAD
  DownstreamHead,        // HEAT_DOWNSTREAM_HEAD
  BranchInflow,          // HEAT_INFLOW
  Outflow,               // HEAT_OUTFLOW
  SurfaceExchange,       // HEAT_SURFACE_EXCHANGE
  SurfaceTermB,          // HEAT_SURFACE_TERM_B
  Ice,                   // HEAT_ICE
};

// The state item that holds a term of a branch (in the header, so that a
// stage adding a term cell by cell reaches the item directly).
inline real& water_term(ModelState& s, Water term, integer jb) {
  switch (term) {
    case Water::Evaporation: return s.VOLEV(jb);
    case Water::Precipitation: return s.VOLUME_PRECIPITATION(jb);
    case Water::Tributaries: return s.VOLUME_TRIBUTARIES(jb);
    case Water::Outflow: return s.VOLUME_OUTFLOW(jb);
    case Water::Withdrawals: return s.VOLUME_WITHDRAWALS(jb);
    case Water::DistributedTributary: return s.VOLUME_DISTRIBUTED_TRIBUTARY(jb);
    case Water::DownstreamHead: return s.VOLUME_DOWNSTREAM_HEAD(jb);
    case Water::UpstreamHead: return s.VOLUME_UPSTREAM_HEAD(jb);
    case Water::BranchInflow: return s.VOLUME_INFLOW(jb);
  }
  return s.VOLEV(jb);
}

inline real& heat_term(ModelState& s, Heat term, integer jb) {
  switch (term) {
    case Heat::Evaporation: return s.HEAT_EVAPORATION(jb);
    case Heat::Precipitation: return s.HEAT_PRECIPITATION(jb);
    case Heat::Tributaries: return s.HEAT_TRIBUTARIES(jb);
    case Heat::DistributedTributary: return s.HEAT_DISTRIBUTED_TRIBUTARY(jb);
    case Heat::Withdrawals: return s.HEAT_WITHDRAWALS(jb);
    case Heat::UpstreamHead: return s.HEAT_UPSTREAM_HEAD(jb);
    case Heat::DownstreamHead: return s.HEAT_DOWNSTREAM_HEAD(jb);
    case Heat::BranchInflow: return s.HEAT_INFLOW(jb);
    case Heat::Outflow: return s.HEAT_OUTFLOW(jb);
    case Heat::SurfaceExchange: return s.HEAT_SURFACE_EXCHANGE(jb);
    case Heat::SurfaceTermB: return s.HEAT_SURFACE_TERM_B(jb);
    case Heat::Ice: return s.HEAT_ICE(jb);
  }
  return s.HEAT_EVAPORATION(jb);
}

// Adds a signed volume (m^3) to a water term of a branch.
inline void add_water(ModelState& s, Water term, integer branch, real volume) {
  water_term(s, term, branch) += volume;
}
// Adds a signed heat (deg C m^3) to a heat term of a branch.
inline void add_heat(ModelState& s, Heat term, integer branch, real heat) { heat_term(s, term, branch) += heat; }

// The temporal sums of a branch: its nine water terms (m^3), and its starting
// energy plus its twelve heat terms (deg C m^3).
real water_temporal_sum(const ModelState& s, integer branch);
real heat_temporal_sum(const ModelState& s, integer branch);

// Closes the balances of an accepted step for every waterbody that asks for
// them (VOLUME_BALANCE_ON, ENERGY_BALANCE_ON, MASS_BALANCE_ON): the branch and
// waterbody sums, and the one water-balance warning of the run when a
// branch's spatial and temporal volumes first differ by more than
// WATER_BALANCE_WARNING_VOLUME. With MASS_SUMS_AT_END_OF_STEP the constituent
// masses are left to the end of step, which sums them with MassSums in its
// pass over the same cells.
void close_step(Run& run);

// The mass sums of an active constituent c of a branch: the mass now in its
// cells (spatial, g, from CONSTITUENT_CONC_NEW) and, added to the sum so far,
// the mass its kinetic and boundary terms brought in during this step
// (temporal, g). The columns are added segment by segment down the branch and
// a column from its surface cell down, so each sum runs in its fixed order. A
// cell's volume (m^3) is its length times its area, the surface cell's area
// at the new level.
class MassSums {
 public:
  MassSums(const ModelState& s, integer c, integer jb)
      : c_(c), jb_(jb), dlt_(s.DLT), temporal_(s.MASS_BALANCE_TEMPORAL(c, jb)) {}

  // Adds the cells kt..kb (kb >= kt) of segment i.
  void add_column(const ModelState& s, integer i, integer kt, integer kb) {
    const real* conc = &s.CONSTITUENT_CONC_NEW(kt, i, c_);
    const real* sources = &s.CONSTITUENT_SS(kt, i, c_);
    const real* boundary = &s.CONSTITUENT_BOUNDARY_SOURCE_SINK(kt, i, c_);
    const real length = s.SEGMENT_LENGTH(i);
    const real* area = &s.CELL_AREA(kt, i);
    for (integer k = kt; k <= kb; ++k) {
      const real volume = length * (k == kt ? s.SEGMENT_WORK_D(i) : area[k - kt]);
      spatial_ += conc[k - kt] * volume;
      temporal_ += (sources[k - kt] * volume + boundary[k - kt]) * dlt_;
    }
  }

  // MASS_BALANCE_SPATIAL and MASS_BALANCE_TEMPORAL of the branch.
  void store(ModelState& s) const {
    s.MASS_BALANCE_SPATIAL(c_, jb_) = spatial_;
    s.MASS_BALANCE_TEMPORAL(c_, jb_) = temporal_;
  }

 private:
  integer c_;
  integer jb_;
  real dlt_;
  real spatial_ = 0.0;
  real temporal_;
};

// A branch water-balance error above this is warned of, once in a run, m^3.
inline constexpr real WATER_BALANCE_WARNING_VOLUME = 1000.0;

// Percent error 100 error / denominator, kept in `last`; with a denominator of
// 0 the value last kept is reported again.
real percent_error(real error, real denominator, real& last);
// Percent error of a constituent's mass, 100 error / (temporal + a guard),
// kept in `last`; with a temporal mass of 0 the value last kept is reported.
real mass_percent_error(real error, real temporal, real& last);

}  // namespace kv::balance
