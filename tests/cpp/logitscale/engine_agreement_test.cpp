// How closely the two interval engines agree on unimodal and U-shaped pairs: on the rows of
// the high-precision reference table, both output forms, tolerance 1e-10.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

Values answer(IntervalEntry entry, const testing::HpdReference& r, double tol) {
  const int mode = r.lengthMode ? 1 : 0;
  const int one = 1, two = 1, none = 0;
  double ends[2];
  double value;
  double level = r.level;
  entry(&mode, &level, &one, &r.alpha, &r.beta, &tol, &two, ends);
  level = r.level;
  entry(&mode, &level, &one, &r.alpha, &r.beta, &tol, &none, &value);
  return {ends[0], ends[1], value};
}

TEST(LirbanetEngineAgreement, BothEnginesAgreeToWithinTheToleranceOnTheReferenceGrid) {
  LoadedLibrary logDensity("Quenor");
  LoadedLibrary logit("Lirbanet");
  ASSERT_TRUE(logDensity.loaded()) << logDensity.path();
  ASSERT_TRUE(logit.loaded()) << logit.path();
  const auto first = logDensity.symbol<IntervalEntry>("Quenor");
  const auto second = logit.symbol<IntervalEntry>("Quenor");
  const std::vector<testing::HpdReference> rows = testing::readHpdReference();
  ASSERT_GT(rows.size(), 100u) << "reference table missing or short";
  // Each engine is within two tolerances of the reference for ends and value, so the two
  // can be four apart.
  const double tol = 1e-10;
  double worstEnd = 0, worstValue = 0;
  std::size_t identical = 0;
  for (const testing::HpdReference& r : rows) {
    const Values q = answer(first, r, tol);
    const Values l = answer(second, r, tol);
    const double endGap = std::max(std::fabs(q.lower - l.lower), std::fabs(q.upper - l.upper));
    const double valueGap = std::fabs(q.value - l.value);
    EXPECT_LE(endGap, 4 * tol) << "Beta(" << r.alpha << ", " << r.beta << "), level " << r.level;
    EXPECT_LE(valueGap, 4 * tol) << "Beta(" << r.alpha << ", " << r.beta << "), level " << r.level;
    worstEnd = std::max(worstEnd, endGap);
    worstValue = std::max(worstValue, valueGap);
    identical += (q.lower == l.lower && q.upper == l.upper && q.value == l.value) ? 1 : 0;
  }
  RecordProperty("largest_end_difference", std::to_string(worstEnd));
  RecordProperty("largest_value_difference", std::to_string(worstValue));
  std::printf(
      "Quenor vs Lirbanet over %zu reference rows at tolerance 1e-10: largest end "
      "difference %.3g, largest value difference %.3g, %zu rows identical\n",
      rows.size(), worstEnd, worstValue, identical);
}

}  // namespace
}  // namespace betaplan
