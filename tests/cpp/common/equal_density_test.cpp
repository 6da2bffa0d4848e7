// The equal-density acceptance check and the bisection safeguard on their own, against the
// high-precision reference table.
#include "common/equal_density.h"
#include "common/safeguarded_search.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/pair_results.h"
#include "host/rmath_host.h"
#include "test_support.h"

namespace betaplan {
namespace {

PairSearch pairFor(const testing::HpdReference& r, double tol) {
  return pairSearchFor(r.alpha, r.beta, r.lengthMode ? 1 : 0, r.level, tol);
}

Ends bracketFor(const PairSearch& p) {
  const double fm = p.lengthMode ? 0.0 : host::pbeta(p.m, p.a, p.b, 1, 0);
  return startingBracket(p.a, p.b, p.lengthMode, p.level, p.m, fm);
}

Ends bisected(const testing::HpdReference& r, double tol) {
  const PairSearch p = pairFor(r, tol);
  return bisectEqualDensity(p, bracketFor(p));
}

// Ends as an engine that carries u(x) would deliver them.
SearchOutcome delivered(const PairSearch& p, double lower) {
  SearchOutcome o = searchOutcome({lower, upperEnd(p, lower)}, true, 1);
  o.upperFollowsLower = true;
  return o;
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
    const Ends e = bisected(r, tol);
    double value;
    writeSearchResult(e, r.alpha, r.beta, r.lengthMode ? 1 : 0, false, &value);
    EXPECT_NEAR(e.lower, r.lower, 2 * tol) << r.alpha << ", " << r.beta << ", " << r.level;
    EXPECT_NEAR(e.upper, r.upper, 2 * tol) << r.alpha << ", " << r.beta << ", " << r.level;
    EXPECT_NEAR(value, r.value, 2 * tol) << r.alpha << ", " << r.beta << ", " << r.level;
  }
  EXPECT_GT(rows, 500);
}

TEST(AcceptanceCheck, PassesTrueEndsAndShowsEndsSeveralTolerancesOffWrong) {
  // The reference ends rounded to doubles are the set; ends moved by 5 tolerances along the
  // lower end are not. Rows with an end within 1e-6 of 0 or 1 are left out: there a shift of
  // the lower end by 5e-10 can leave the set within the tolerance (an end pinned at 0). So are
  // the nearly flat Beta(1.0001, 1.0001) and Beta(0.9999, 0.9999): there 5 tolerances change
  // the log-density gap by about 1e-15, below the rounding of the host's log density, and no
  // sign of it can show the shift.
  const double tol = 1e-10;
  int checked = 0;
  for (const auto& r : testing::readHpdReference()) {
    const bool nearlyFlat = std::fabs(r.alpha - 1) < 1e-3 && std::fabs(r.beta - 1) < 1e-3;
    if (!searched(r) || r.lower < 1e-6 || r.upper > 1 - 1e-6 || nearlyFlat) {
      continue;
    }
    const PairSearch p = pairFor(r, tol);
    EXPECT_FALSE(shownWrong(p, delivered(p, r.lower)))
        << r.alpha << ", " << r.beta << ", " << r.level;
    for (double sign : {-1.0, 1.0}) {
      EXPECT_TRUE(shownWrong(p, delivered(p, r.lower + sign * 5 * tol)))
          << r.alpha << ", " << r.beta << ", " << r.level;
    }
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

TEST(AcceptanceCheck, PassesEveryEndAndValueWithinTheirAllowances) {
  // Right answers that a check by fixed probes used to replace: an end that is the double
  // nearest the true end, 0 or 1. References from tests/cpp/data/hpd_broad_reference.csv;
  // the engines' own answers of this kind are kept bit for bit (their interval_search tests).
  struct Case {
    const char* what;
    double a, b;
    bool lengthMode;
    double level, tol, lower, upper;
  };
  const Case cases[] = {
      {"upper end 1, the nearest double to the true end", 5, 1.0001, false, 0.5, 1e-10,
       0.8705348617794601, 1.0},
      {"lower end 0, the nearest double to the true end", 0.9999, 0.5, true, 0.3, 1e-6, 0.0, 0.7},
  };
  for (const Case& c : cases) {
    const PairSearch p = pairSearchFor(c.a, c.b, c.lengthMode ? 1 : 0, c.level, c.tol);
    EXPECT_FALSE(shownWrong(p, searchOutcome({c.lower, c.upper}, true, 1)))
        << c.what << ": Beta(" << c.a << ", " << c.b << ")";
  }
}

TEST(BisectionSafeguard, TinyUShapesGetTheDoublesNearestTheirEnds) {
  // Beta(1e-5, 1e-5) at content 0.5: true ends e^-69000 and 1 - e^-69000.
  const testing::HpdReference r{1e-5, 1e-5, false, 0.5, 0, 1, 0, 0.5, 0};
  const Ends e = bisected(r, 1e-10);
  EXPECT_LT(e.lower, 1e-300);
  EXPECT_EQ(e.upper, 1.0);
}

}  // namespace
}  // namespace betaplan
