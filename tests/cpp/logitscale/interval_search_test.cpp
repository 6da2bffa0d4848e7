// The logit-scale search behind the library's exported Quenor: spot values, the pairs on
// which the method as it stands fails and the safeguard answers instead, and that pairs on
// which it succeeds keep its ends exactly.
#include "logitscale/interval_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iterator>

#include "common/pair_results.h"
#include "common/safeguarded_search.h"
#include "host/rmath_host.h"
#include "logitscale/gap_iteration.h"
#include "logitscale/starting_interval.h"
#include "kept_answers.h"
#include "test_support.h"

namespace betaplan {
namespace {

using testing::bitsOf;

constexpr double kPi = 3.141592653589793;

struct Answer {
  double lower;
  double upper;
  double value;
};

class LirbanetIntervalSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.loaded()) << library_.path();
    entry_ = library_.symbol<testing::IntervalEntry>("Quenor");
    ASSERT_NE(entry_, nullptr);
  }

  // Both output forms of one pair through the exported entry point.
  Answer solve(double a, double b, int lengthMode, double level, double tol) const {
    const int one = 1, two = 1, none = 0;
    double ends[2];
    double value;
    double storage = level;
    entry_(&lengthMode, &storage, &one, &a, &b, &tol, &two, ends);
    storage = level;
    entry_(&lengthMode, &storage, &one, &a, &b, &tol, &none, &value);
    return {ends[0], ends[1], value};
  }

  testing::LoadedLibrary library_{"Lirbanet"};
  testing::IntervalEntry entry_ = nullptr;
};

TEST_F(LirbanetIntervalSearch, SpotValuesOfUnimodalAndUShapedPairs) {
  // Values hold to within the effect of the tolerance 1e-10.
  const double tol = 1e-10;
  const Answer flatTopped = solve(3, 3, 1, 0.75, tol);
  EXPECT_NEAR(flatTopped.lower, 0.125, 2 * tol);
  EXPECT_NEAR(flatTopped.upper, 0.875, 2 * tol);
  EXPECT_NEAR(flatTopped.value, 0.9678955078125, 2 * tol);  // F(7/8) - F(1/8) of Beta(3, 3)

  // Beta(0.5, 0.5) has F(x) = (2 / pi) asin(sqrt(x)).
  const Answer arcsineLength = solve(0.5, 0.5, 1, 0.05, tol);
  EXPECT_NEAR(arcsineLength.lower, 0.025, 2 * tol);
  EXPECT_NEAR(arcsineLength.upper, 0.975, 2 * tol);
  EXPECT_NEAR(arcsineLength.value, 4 / kPi * std::asin(std::sqrt(0.025)), 2 * tol);
  const double inner = std::pow(std::sin(0.475 * kPi / 2), 2);
  const Answer arcsineContent = solve(0.5, 0.5, 0, 0.95, tol);
  EXPECT_NEAR(arcsineContent.lower, inner, 2 * tol);
  EXPECT_NEAR(arcsineContent.upper, 1 - inner, 2 * tol);
  EXPECT_NEAR(arcsineContent.value, 2 * inner, 4 * tol);

  const Answer skewed = solve(2, 5, 0, 0.95, tol);
  EXPECT_NEAR(skewed.lower, 0.0178267, 1e-7);
  EXPECT_NEAR(skewed.upper, 0.5906173, 1e-7);
  EXPECT_NEAR(host::dbeta(skewed.lower, 2, 5, 0), 0.49767, 1e-5);
  EXPECT_NEAR(host::dbeta(skewed.upper, 2, 5, 0), 0.49767, 1e-5);
}

TEST_F(LirbanetIntervalSearch, SymmetricPairsGiveSymmetricEnds) {
  for (double a : {1.5, 3.0, 40.0, 0.3, 0.9}) {
    for (int mode : {0, 1}) {
      const Answer s = solve(a, a, mode, 0.6, 1e-12);
      EXPECT_NEAR(s.lower + s.upper, 1.0, 1e-15) << "Beta(" << a << ", " << a << ")";
    }
  }
}

// A pair on which the iteration as it stands fails, with the set it must get instead.
struct Mended {
  const char* pattern;
  double a, b;
  int lengthMode;
  double level, tol;
  double lower, upper, value;  // true values; NaN where only the identities are checked
};

TEST_F(LirbanetIntervalSearch, FailingPairsGetTheirSetInBoundedTime) {
  const Mended cases[] = {
      // References from tests/cpp/data/hpd_reference.csv (tools/gen_hpd_reference.py).
      {"negative gap after the first step", 2, 1800, 0, 0.5, 1e-10, 2.421344613542521e-4,
       1.064922918184370e-3, 8.227884568301180e-4},
      {"negative gap after the first step", 3, 1e5, 0, 0.5, 1e-10, 1.163522874050139e-5,
       3.164730918835734e-5, 2.001208044785596e-5},
      {"0 x inf at a lower end saturated to 0", 0.9, 0.1, 0, 0.5, 1e-10, 3.560134049461902e-27,
       0.9988483257810062, 1.151674218993835e-3},
      {"0 x inf at an upper end saturated to 1", 0.05, 0.9999, 0, 0.9, 1e-10, 0.1215945021878799,
       1.0, 0.1215945021878799},
      // Beta(1.001, 1e7) at length 0.5: the lower end is about exp(-6.9e9), the upper 0.5,
      // the content all but 1.
      {"alternating upper end beside a saturated lower end", 1.001, 1e7, 1, 0.5, 1e-10, 0, 0.5,
       1.0},
      {"alternating upper end beside a saturated lower end", 1.1, 1e5, 1, 0.5, 1e-12, 0, 0.5, 1.0},
      // Working level below half an ulp of the centre: the ends coincide with the mode to
      // double precision, and the value, a length or content near 1e-17, is 0 to the
      // tolerance.
      {"length walk never ends", 4, 2, 1, 1e-17, 1e-10, 0.75, 0.75, 0.0},
      {"probability walk never ends", 2, 3, 0, 1e-17, 1e-10, 1.0 / 3, 1.0 / 3, 0.0},
      {"length walk ends on the centre, empty start", 5, 5, 1, 1e-17, 1e-10, 0.5, 0.5, 0.0},
  };
  for (const Mended& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const Answer s = solve(c.a, c.b, c.lengthMode, c.level, c.tol);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0) << c.pattern;  // a hang guard, not a speed requirement
    EXPECT_NEAR(s.lower, c.lower, 2 * c.tol) << c.pattern << ": Beta(" << c.a << ", " << c.b << ")";
    EXPECT_NEAR(s.upper, c.upper, 2 * c.tol) << c.pattern << ": Beta(" << c.a << ", " << c.b << ")";
    EXPECT_NEAR(s.value, c.value, 2 * c.tol) << c.pattern << ": Beta(" << c.a << ", " << c.b << ")";
  }
}

TEST_F(LirbanetIntervalSearch, ConvergedAndAcceptedPairsKeepTheIterationsEnds) {
  // The safeguard may only answer pairs the iteration does not deliver; elsewhere the
  // returned ends are the iteration's own, bit for bit.
  struct Case {
    double a, b;
    int lengthMode;
    double level;
  };
  const Case cases[] = {{3, 5, 0, 0.9},     {3, 5, 1, 0.3},     {0.5, 0.7, 0, 0.9},
                        {0.5, 0.7, 1, 0.3}, {2, 5, 0, 0.95},    {1e4, 1e4, 0, 0.5},
                        {30, 100, 1, 0.05}, {0.3, 0.9, 0, 0.8}, {2, 1800, 0, 0.95}};
  const double tol = 1e-10;
  for (const Case& c : cases) {
    const SearchOutcome own =
        LogitScaleEngine::iterate(pairSearchFor(c.a, c.b, c.lengthMode, c.level, tol));
    ASSERT_TRUE(own.converged) << "Beta(" << c.a << ", " << c.b << ")";
    const Answer s = solve(c.a, c.b, c.lengthMode, c.level, tol);
    EXPECT_EQ(bitsOf(s.lower), bitsOf(own.ends.lower)) << "Beta(" << c.a << ", " << c.b << ")";
    EXPECT_EQ(bitsOf(s.upper), bitsOf(own.ends.upper)) << "Beta(" << c.a << ", " << c.b << ")";
  }
}

}  // namespace
}  // namespace betaplan

namespace betaplan {
namespace {

using testing::KeptPattern;

TEST(LogitScaleSearch, RightAnswersOfTheIterationAreKept) {
  const KeptPattern patterns[] = {
      {"upper end 1, the correctly rounded true end", 5, 1.0001, false, 1e-10},
      {"upper end 1, the correctly rounded true end", 5, 1.0001, false, 1e-6},
      {"lower end 0, the correctly rounded true end", 0.9999, 0.5, true, 1e-10},
      {"lower end 0, the correctly rounded true end", 0.9999, 0.5, true, 1e-6},
  };
  testing::expectRightAnswersKept(patterns, std::size(patterns), LogitScaleEngine::iterate,
                                  SafeguardedSearch<LogitScaleEngine>::run);
}

}  // namespace
}  // namespace betaplan
