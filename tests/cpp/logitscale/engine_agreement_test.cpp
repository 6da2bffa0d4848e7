// How closely the two interval engines agree on unimodal and U-shaped pairs that no
// reference table holds: shapes, levels and lengths drawn at random (fixed seed) over the
// valid domain, both modes, both output forms, tolerance 1e-10. Each engine's answer is
// right to one tolerance on the ends and ten on the one-value result, so the two may lie
// two tolerances apart on the ends and twenty on the value; more means one of them is wrong
// where the references cannot see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace betaplan {
namespace {

using testing::IntervalEntry;
using testing::LoadedLibrary;

struct Values {
  double lower, upper, value;
};

Values answer(IntervalEntry entry, int mode, double level, double a, double b, double tol) {
  const int one = 1, two = 1, none = 0;
  double ends[2];
  double value;
  double storage = level;
  entry(&mode, &storage, &one, &a, &b, &tol, &two, ends);
  storage = level;
  entry(&mode, &storage, &one, &a, &b, &tol, &none, &value);
  return {ends[0], ends[1], value};
}

TEST(LirbanetEngineAgreement, BothEnginesAgreeOnPairsNoReferenceHolds) {
  LoadedLibrary logDensity("Quenor");
  LoadedLibrary logit("Lirbanet");
  ASSERT_TRUE(logDensity.loaded()) << logDensity.path();
  ASSERT_TRUE(logit.loaded()) << logit.path();
  const auto first = logDensity.symbol<IntervalEntry>("Quenor");
  const auto second = logit.symbol<IntervalEntry>("Quenor");
  std::mt19937_64 generator(8);
  // Unimodal shapes log-uniform in [1.01, 1e5], U-shaped in [0.02, 0.98]; levels uniform in
  // [0.02, 0.98].
  std::uniform_real_distribution<double> unimodal(std::log(1.01), std::log(1e5));
  std::uniform_real_distribution<double> uShaped(0.02, 0.98);
  std::uniform_real_distribution<double> level(0.02, 0.98);
  const double tol = 1e-10;
  double worstEnd = 0, worstValue = 0;
  int pairs = 0;
  for (int i = 0; i < 400; ++i) {
    const bool u = i % 4 == 3;
    const double a = u ? uShaped(generator) : std::exp(unimodal(generator));
    const double b = u ? uShaped(generator) : std::exp(unimodal(generator));
    const double v = level(generator);
    for (int mode : {0, 1}) {
      const Values q = answer(first, mode, v, a, b, tol);
      const Values l = answer(second, mode, v, a, b, tol);
      const double endGap = std::max(std::fabs(q.lower - l.lower), std::fabs(q.upper - l.upper));
      const double valueGap = std::fabs(q.value - l.value);
      EXPECT_LE(endGap, 2 * tol) << "Beta(" << a << ", " << b << "), mode " << mode << ", " << v;
      EXPECT_LE(valueGap, 20 * tol) << "Beta(" << a << ", " << b << "), mode " << mode << ", " << v;
      worstEnd = std::max(worstEnd, endGap);
      worstValue = std::max(worstValue, valueGap);
      ++pairs;
    }
  }
  RecordProperty("largest_end_difference", std::to_string(worstEnd));
  RecordProperty("largest_value_difference", std::to_string(worstValue));
  std::printf(
      "Quenor vs Lirbanet over %d random pairs at tolerance 1e-10: largest end difference %.3g, "
      "largest value difference %.3g\n",
      pairs, worstEnd, worstValue);
}

}  // namespace
}  // namespace betaplan
