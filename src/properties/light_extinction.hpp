// Light extinction coefficient of the water in one cell, 1/m: that of the water
// itself, plus, when constituents are computed, the shading by particulate
// organic matter and (unless the waterbody reads its extinction from a file,
// which then stands for them) by inorganic suspended solids and algae, summed
// in that fixed order. The surface heat exchange uses it for the penetration
// of short-wave radiation; the kinetics use the same coefficient for the light
// of the algae.
#pragma once

#include "state/model_state.hpp"

namespace kv {

// Extinction of the cells of segment i of waterbody jw, 1/m, one layer at a
// time: the coefficients and the column's storage are looked up once. Reads
// WATER_LIGHT_EXTINCTION, POM_LIGHT_EXTINCTION, INORGANIC_SS_LIGHT_EXTINCTION
// (m^2/g), ALGAE_LIGHT_EXTINCTION (m^2/g), the concentrations LPOM, RPOM, the
// suspended-solids and algal groups (g/m^3), CONSTITUENTS_ON and
// LIGHT_EXTINCTION_FILE_ON. Changes no state; it holds views of the state's
// arrays, which keep their storage while it is used.
class ColumnLightExtinction {
 public:
  ColumnLightExtinction(const ModelState& s, Index jw, Index i)
      : i_(i),
        water_(s.WATER_LIGHT_EXTINCTION(jw)),
        constituents_(s.CONSTITUENTS_ON),
        from_file_(s.LIGHT_EXTINCTION_FILE_ON(jw)),
        solids_count_(s.SUSPENDED_SOLIDS_GROUP_COUNT),
        algae_count_(s.ALGAL_GROUP_COUNT) {
    if (!constituents_) return;
    pom_ = s.POM_LIGHT_EXTINCTION(jw);
    lpom_ = s.LPOM;
    rpom_ = s.RPOM;
    if (from_file_) return;
    solids_coefficient_ = s.INORGANIC_SS_LIGHT_EXTINCTION(jw);
    solids_ = s.SUSPENDED_SOLIDS;
    algae_ = s.ALGAE;
    algae_coefficient_ = s.ALGAE_LIGHT_EXTINCTION;
  }

  // Extinction of layer k, 1/m.
  double operator()(Index k) const {
    double g = water_;
    if (!constituents_) return g;
    g += pom_ * (lpom_(k, i_) + rpom_(k, i_));
    if (from_file_) return g;
    double solids = 0.0;
    for (Index j = 1; j <= solids_count_; ++j) solids += solids_(k, i_, j);
    double algae = 0.0;
    for (Index j = 1; j <= algae_count_; ++j) algae += algae_coefficient_(j) * algae_(k, i_, j);
    return g + solids_coefficient_ * solids + algae;
  }

 private:
  Index i_;
  double water_;
  bool constituents_;
  bool from_file_;
  Index solids_count_;
  Index algae_count_;
  double pom_ = 0.0;
  double solids_coefficient_ = 0.0;
  ArrayRef<double, 2> lpom_, rpom_;
  ArrayRef<double, 3> solids_, algae_;
  ArrayRef<double, 1> algae_coefficient_;
};

// Extinction of cell (k, i) of waterbody jw, 1/m, as the column's above.
double light_extinction(const ModelState& s, Index jw, Index k, Index i);

}  // namespace kv
