// The kept light attenuations: whatever was asked or kept before, a cell
// gives exp(exponent) of the exponent asked, bit for bit, and each cell
// keeps its own.
#include <gtest/gtest.h>

#include <cmath>

#include "properties/light_attenuation.hpp"

namespace {

TEST(LightAttenuations, EveryAnswerIsTheExponentialOfTheExponentAsked) {
  kv::LightAttenuations kept(3, 2);
  struct Ask {
    kv::Index k, i;
    double exponent;
  };
  // Repeats, a change and a return, a neighbour cell between them, and the
  // zeros of both signs.
  const Ask asks[] = {{1, 1, -0.7}, {1, 1, -0.7}, {2, 1, -0.7}, {1, 1, -0.35}, {1, 2, -0.7},
                      {1, 1, -0.7}, {3, 2, 0.0},  {3, 2, -0.0}, {3, 2, -12.5}, {2, 1, -0.7}};
  for (const Ask& a : asks)
    EXPECT_EQ(kept(a.k, a.i, a.exponent), std::exp(a.exponent)) << a.k << ", " << a.i << ": " << a.exponent;
}

TEST(LightAttenuations, AKeptFactorServesItsOwnExponentOnly) {
  kv::LightAttenuations kept(2, 1);
  kept.column(1).keep(2, -0.25, std::exp(-0.25));
  EXPECT_EQ(kept(2, 1, -0.25), std::exp(-0.25));
  EXPECT_EQ(kept.column(1)(2, -0.25), std::exp(-0.25));
  EXPECT_EQ(kept(2, 1, -0.5), std::exp(-0.5));  // another exponent forms its own
  EXPECT_EQ(kept(1, 1, -0.25), std::exp(-0.25));  // another cell has none kept
}

}  // namespace
