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
// LIGHT_EXTINCTION_FILE_ON. Changes no state; the state's arrays keep their
// storage while it is used.
class ColumnLightExtinction {
 public:
  ColumnLightExtinction(const ModelState& s, Index jw, Index i)
      : water_(s.WATER_LIGHT_EXTINCTION(jw)),
        constituents_(s.CONSTITUENTS_ON),
        from_file_(s.LIGHT_EXTINCTION_FILE_ON(jw)),
        solids_count_(s.SUSPENDED_SOLIDS_GROUP_COUNT),
        algae_count_(s.ALGAL_GROUP_COUNT) {
    if (!constituents_) return;
    pom_ = s.POM_LIGHT_EXTINCTION(jw);
    lpom_ = &s.LPOM(1, i);
    rpom_ = &s.RPOM(1, i);
    if (from_file_) return;
    solids_coefficient_ = s.INORGANIC_SS_LIGHT_EXTINCTION(jw);
    if (solids_count_ > 0) {
      solids_ = &s.SUSPENDED_SOLIDS(1, i, 1);
      solids_plane_ = s.SUSPENDED_SOLIDS.extent(0) * s.SUSPENDED_SOLIDS.extent(1);
    }
    if (algae_count_ > 0) {
      algae_ = &s.ALGAE(1, i, 1);
      algae_plane_ = s.ALGAE.extent(0) * s.ALGAE.extent(1);
      algae_coefficient_ = &s.ALGAE_LIGHT_EXTINCTION(1);
    }
  }

  // Extinction of layer k, 1/m.
  double operator()(Index k) const {
    double g = water_;
    if (!constituents_) return g;
    g += pom_ * (lpom_[k - 1] + rpom_[k - 1]);
    if (from_file_) return g;
    double solids = 0.0;
    for (Index j = 0; j < solids_count_; ++j) solids += solids_[j * solids_plane_ + k - 1];
    double algae = 0.0;
    for (Index j = 0; j < algae_count_; ++j) algae += algae_coefficient_[j] * algae_[j * algae_plane_ + k - 1];
    return g + solids_coefficient_ * solids + algae;
  }

 private:
  double water_;
  bool constituents_;
  bool from_file_;
  Index solids_count_;
  Index algae_count_;
  double pom_ = 0.0;
  double solids_coefficient_ = 0.0;
  const double* lpom_ = nullptr;
  const double* rpom_ = nullptr;
  const double* solids_ = nullptr;
  Index solids_plane_ = 0;
  const double* algae_ = nullptr;
  Index algae_plane_ = 0;
  const double* algae_coefficient_ = nullptr;
};

// Extinction of cell (k, i) of waterbody jw, 1/m, as the column's above.
double light_extinction(const ModelState& s, Index jw, Index k, Index i);

}  // namespace kv
