// The attenuation exp(exponent) of the light over one cell, exponent the
// cell's extinction (1/m, negated) times the depth it acts over (m), kept per
// cell (layer, segment) with the exponent it was formed of. The heat's
// penetrating short-wave radiation and the algae's light limit attenuate the
// same cells by the same exponent in one step (the same extinction and
// depth), so the second takes the first's exponential. A kept value serves
// only the very exponent it was formed of, so every result is the
// exponential's own whichever stage ran first, or whether one ran at all.
#pragma once

#include <cmath>
#include <limits>

#include "run/run.hpp"

namespace kv {

// An exponent and its exponential.
struct Attenuation {
  double exponent = 0.0;
  double factor = 0.0;
};

// The kept attenuations of one column's cells.
class ColumnAttenuations {
 public:
  // None: a column that keeps nothing.
  ColumnAttenuations() = default;
  explicit ColumnAttenuations(Attenuation* cells) : cells_(cells) {}
  explicit operator bool() const { return cells_ != nullptr; }

  // exp(exponent) for the cell of layer k: the kept one where the exponent
  // is the one it was formed of, otherwise formed and kept.
  double operator()(Index k, double exponent) const {
    Attenuation& a = cells_[k - 1];
    if (exponent != a.exponent) {
      a.exponent = exponent;
      a.factor = std::exp(exponent);
    }
    return a.factor;
  }

  // Keeps exp(exponent) = factor, formed elsewhere, for the cell of layer k.
  void keep(Index k, double exponent, double factor) const { cells_[k - 1] = Attenuation{exponent, factor}; }

 private:
  Attenuation* cells_ = nullptr;
};

class LightAttenuations final : public FamilyData {
 public:
  // No exponent kept yet: a not-a-number equals no exponent.
  LightAttenuations(Index layers, Index segments) {
    cells_.resize_to({layers, segments}, Attenuation{std::numeric_limits<double>::quiet_NaN(), 0.0});
  }

  // The kept attenuations of segment i's cells (layers 1 to the layer count).
  ColumnAttenuations column(Index i) const { return ColumnAttenuations(&cells_(1, i)); }

  // exp(exponent) for cell (k, i), as its column's.
  double operator()(Index k, Index i, double exponent) const { return column(i)(k, exponent); }

 private:
  Array<Attenuation, 2> cells_;
};

// The run's kept attenuations; a std::logic_error when the start-up sizing
// has not created them.
LightAttenuations& light_attenuations(Run& run);

}  // namespace kv
