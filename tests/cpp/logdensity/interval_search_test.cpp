// The log-density search: its Newton iteration, starting bracket and known answers.
#include "logdensity/interval_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "Quenor.h"
#include "common/equal_density.h"
#include "common/pair_results.h"
#include "common/safeguarded_search.h"
#include "host/rmath_host.h"
#include "logdensity/density_slope.h"
#include "kept_answers.h"
#include "test_support.h"

namespace betaplan {
namespace {

SearchOutcome newtonOnly(double a, double b, int lengthMode, double v, double tol) {
  return LogDensityEngine::iterate(pairSearchFor(a, b, lengthMode, v, tol));
}

TEST(LogDensityNewton, PreviousValuesStartAtMinusOne) {
  // With a tolerance of 1 the first pass can never pass (|x - (-1)| >= 1): length mode stops
  // after two passes, probability mode after three, since its upper end's previous value is
  // set only in the first pass whose lower end passes.
  EXPECT_EQ(newtonOnly(3, 5, 1, 0.3, 1.0).steps, 2);
  EXPECT_EQ(newtonOnly(3, 5, 0, 0.9, 1.0).steps, 3);
}

TEST(LogDensityNewton, ZeroChangeIsNotAcceptedAsAStep) {
  // Beta(5, 5) with length 0.5 starts at the midpoint 0.25 of [0, 0.5], which is the root:
  // the change there is zero, the point becomes the bracket's top, fails the strictly-inside
  // test, and the iteration goes on from the midpoint before coming back to 0.25.
  const SearchOutcome outcome = newtonOnly(5, 5, 1, 0.5, 1e-12);
  EXPECT_TRUE(outcome.converged);
  EXPECT_GT(outcome.steps, 2);
  EXPECT_NEAR(outcome.ends.lower, 0.25, 1e-12);
}

TEST(StartingBracket, ClampsToTheModeAndLeavesRoomForTheLevel) {
  struct Case {
    double a, b;
    bool byLength;
    double v, lower, upper;
  };
  const double q = [](double p) {
    return host::qbeta(p, 0.5, 0.7, 1, 0);
  }(std::fmin(0.9, host::pbeta((0.5 - 1) / ((0.5 + 0.7) - 2), 0.5, 0.7, 1, 0)));
  const Case cases[] = {
      {2, 5, true, 0.5, 0.0, 0.2},      // L >= m: the bracket starts at 0
      {3, 3, true, 0.1, 0.4, 0.5},      // [m - L, m]
      {3, 3, true, 0.75, 0.0, 0.25},    // [0, 1 - L]
      {0.5, 0.5, true, 0.3, 0.0, 0.3},  // U-shaped: [0, min(L, m)]
      {0.5, 0.7, false, 0.9, 0.0, q},   // from the caller's 0.9, not the working 0.1
  };
  for (const Case& c : cases) {
    const double m = (c.a - 1) / ((c.a + c.b) - 2);
    const double fm = c.byLength ? 0.0 : host::pbeta(m, c.a, c.b, 1, 0);
    const Ends e = startingBracket(c.a, c.b, c.byLength, c.v, m, fm);
    EXPECT_NEAR(e.lower, c.lower, 1e-15) << "Beta(" << c.a << ", " << c.b << ")";
    EXPECT_NEAR(e.upper, c.upper, 1e-15) << "Beta(" << c.a << ", " << c.b << ")";
  }
}

TEST(LogDensitySearch, KnownSets) {
  struct Case {
    double a, b;
    int lengthMode;
    double level, lower, upper, value;
  };
  const Case cases[] = {
      {3, 5, 0, 0.9, 0.10761, 0.63168, 0.52408},
      {3, 5, 1, 0.3, 0.19478, 0.49478, 0.62561},
      {0.5, 0.7, 0, 0.9, 0.54949, 0.69664, 0.85285},
      {0.5, 0.7, 1, 0.3, 0.22617, 0.92617, 0.48247},
  };
  for (const Case& c : cases) {
    double ends[2];
    double value;
    double level = c.level;
    const int one = 1, two = 1, none = 0;
    const double tol = 1e-10;
    Quenor(&c.lengthMode, &level, &one, &c.a, &c.b, &tol, &two, ends);
    level = c.level;
    Quenor(&c.lengthMode, &level, &one, &c.a, &c.b, &tol, &none, &value);
    EXPECT_NEAR(ends[0], c.lower, 5e-6) << "Beta(" << c.a << ", " << c.b << ")";
    EXPECT_NEAR(ends[1], c.upper, 5e-6) << "Beta(" << c.a << ", " << c.b << ")";
    EXPECT_NEAR(value, c.value, 5e-6) << "Beta(" << c.a << ", " << c.b << ")";
  }
}

}  // namespace
}  // namespace betaplan

namespace betaplan {
namespace {

TEST(LogDensitySearch, AcceptedNewtonAnswersAreReturnedBitForBit) {
  // Pairs on which the Newton iteration converges to ends that satisfy the equal-density
  // condition: the entry point must return the iteration's doubles unchanged, including a
  // whole distribution narrower than a coarse tolerance (Beta(2, 1e6) at 1e-6).
  struct Case {
    double a, b;
    int lengthMode;
    double level, tol;
  };
  const Case cases[] = {
      {3, 5, 0, 0.9, 1e-10},      {3, 5, 1, 0.3, 1e-10},     {0.5, 0.7, 0, 0.9, 1e-10},
      {0.5, 0.7, 1, 0.3, 1e-10},  {30, 100, 0, 0.95, 1e-12}, {2, 1e6, 0, 0.9, 1e-6},
      {1e5, 1e5, 0, 0.99, 1e-10}, {1.5, 3, 1, 0.9, 1e-8},
  };
  for (const Case& c : cases) {
    const SearchOutcome newton = newtonOnly(c.a, c.b, c.lengthMode, c.level, c.tol);
    ASSERT_TRUE(newton.converged) << "Beta(" << c.a << ", " << c.b << ")";
    double ends[2];
    double level = c.level;
    const int one = 1, two = 1;
    Quenor(&c.lengthMode, &level, &one, &c.a, &c.b, &c.tol, &two, ends);
    EXPECT_EQ(testing::bitsOf(ends[0]), testing::bitsOf(newton.ends.lower))
        << "Beta(" << c.a << ", " << c.b << ")";
    EXPECT_EQ(testing::bitsOf(ends[1]), testing::bitsOf(newton.ends.upper))
        << "Beta(" << c.a << ", " << c.b << ")";
  }
}

}  // namespace
}  // namespace betaplan

namespace betaplan {
namespace {

using testing::KeptPattern;

TEST(LogDensitySearch, RightAnswersOfTheIterationAreKept) {
  const KeptPattern patterns[] = {
      {"a distribution narrower than the tolerance", 1e6, 2, false, 1e-6},
      {"content a few tolerances off, ends within one", 1.0001, 5, true, 1e-10},
      {"content a few tolerances off, ends within one", 5, 1.0001, true, 1e-10},
      {"content a few tolerances off, ends within one", 1.05, 20, true, 1e-10},
  };
  testing::expectRightAnswersKept(patterns, std::size(patterns), LogDensityEngine::iterate,
                                  SafeguardedSearch<LogDensityEngine>::run);
}

}  // namespace
}  // namespace betaplan
