// The equal-density acceptance check and the bisection safeguard on their own, against the
// high-precision reference table.
#include "common/equal_density.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/pair_results.h"
#include "host/rmath_host.h"
#include "test_support.h"

namespace betaplan {
namespace {

EqualDensityProblem problemFor(const testing::HpdReference& r, double tol) {
  const bool uShaped = r.alpha < 1;
  const double m = (r.alpha - 1) / ((r.alpha + r.beta) - 2);
  const double fm = r.lengthMode ? 0.0 : host::pbeta(m, r.alpha, r.beta, 1, 0);
  return {r.alpha,
          r.beta,
          r.lengthMode,
          uShaped,
          uShaped ? 1 - r.level : r.level,
          tol,
          startingBracket(r.alpha, r.beta, r.lengthMode, r.level, m, fm)};
}

bool searched(const testing::HpdReference& r) {
  const PairClass c = classifyPair(r.alpha, r.beta);
  return c == PairClass::unimodal || c == PairClass::uShaped;
}

TEST(BisectionSafeguard, MatchesTheReferencesOnItsOwn) {
  // The safeguard stops once both ends and the one-value result are within the tolerance;
  // allowed: 2 tolerances, as for the engines.
  const double tol = 1e-10;
  int rows = 0;
  for (const auto& r : testing::readHpdReference()) {
    if (!searched(r)) {
      continue;
    }
    ++rows;
    const Ends e = bisectEqualDensity(problemFor(r, tol));
    double value;
    writeSearchResult(e, r.alpha, r.beta, r.lengthMode ? 1 : 0, false, &value);
    EXPECT_NEAR(e.lower, r.lower, 2 * tol) << r.alpha << ", " << r.beta << ", " << r.level;
    EXPECT_NEAR(e.upper, r.upper, 2 * tol) << r.alpha << ", " << r.beta << ", " << r.level;
    EXPECT_NEAR(value, r.value, 2 * tol) << r.alpha << ", " << r.beta << ", " << r.level;
  }
  EXPECT_GT(rows, 500);
}

TEST(AcceptanceCheck, AcceptsTrueEndsAndRejectsEndsSeveralTolerancesOff) {
  // The reference ends rounded to doubles are the set; ends moved by 5 tolerances along the
  // lower end are not. Rows with an end within 1e-6 of 0 or 1 are left out: there a shift of
  // the lower end by 5e-10 can leave the set within the tolerance (an end pinned at 0).
  const double tol = 1e-10;
  int checked = 0;
  for (const auto& r : testing::readHpdReference()) {
    if (!searched(r) || r.lower < 1e-6 || r.upper > 1 - 1e-6) {
      continue;
    }
    const EqualDensityProblem p = problemFor(r, tol);
    const Ends exact{r.lower, upperEndFor(p, r.lower)};
    EXPECT_TRUE(endsAreAcceptable(p, exact)) << r.alpha << ", " << r.beta << ", " << r.level;
    for (double sign : {-1.0, 1.0}) {
      const double moved = r.lower + sign * 5 * tol;
      const Ends off{moved, upperEndFor(p, moved)};
      EXPECT_FALSE(endsAreAcceptable(p, off)) << r.alpha << ", " << r.beta << ", " << r.level;
    }
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

TEST(BisectionSafeguard, TinyUShapesGetTheDoublesNearestTheirEnds) {
  // Beta(1e-5, 1e-5) at content 0.5: true ends e^-69000 and 1 - e^-69000.
  const testing::HpdReference r{1e-5, 1e-5, false, 0.5, 0, 1, 0, 0.5, 0};
  const Ends e = bisectEqualDensity(problemFor(r, 1e-10));
  EXPECT_LT(e.lower, 1e-300);
  EXPECT_EQ(e.upper, 1.0);
}

}  // namespace
}  // namespace betaplan
