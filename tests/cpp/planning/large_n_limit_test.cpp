// The large-n limit of an imperfect test: its quadrature, the conditioned prior, and the
// limits against the high-precision table of tools/gen_large_n_limit_reference.py.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "planning/conditioned_prior.h"
#include "planning/conditioned_sets.h"
#include "planning/gauss_kronrod.h"
#include "planning/large_n_limit.h"
#include "planning/limits.h"
#include "test_support.h"

namespace betaplan::planning {
namespace {

// Integrals with closed forms: smooth, sharp, and with the end singularities of Beta shapes
// below 1, which the end pieces map away.
TEST(GaussKronrod, IntegratesKnownIntegralsToTheirTolerance) {
  struct Case {
    const char* what;
    double (*f)(double);
    double a, b;
    std::vector<double> breaks;
    EndPowers powers;
    double exact;
  };
  const std::vector<Case> cases = {
      {"normal density",
       [](double x) { return std::exp(-0.5 * x * x); },
       -12.0,
       12.0,
       {0.0},
       {},
       std::sqrt(2.0 * std::acos(-1.0))},
      {"sharp peak, no break at it",
       [](double x) { return 1.0 / (1e-6 + (x - 0.3) * (x - 0.3)); },
       0.0,
       1.0,
       {},
       {},
       (std::atan(0.7 / 1e-3) + std::atan(0.3 / 1e-3)) / 1e-3},
      {"x^-1/2 at 0", [](double x) { return 1.0 / std::sqrt(x); }, 0.0, 1.0, {}, {-0.5, 0.0}, 2.0},
      {"x^-0.9 at 0", [](double x) { return std::pow(x, -0.9); }, 0.0, 1.0, {}, {-0.9, 0.0}, 10.0},
  };
  for (const Case& c : cases) {
    const QuadratureResult r =
        integrateAdaptive(c.f, piecesOf(c.a, c.b, c.breaks, c.powers), 1e-12, 0.0, 400);
    EXPECT_TRUE(r.converged) << c.what;
    EXPECT_NEAR(r.value, c.exact, 1e-11 * c.exact) << c.what;
    // The error estimate is an estimate, not a bound; it must not be wildly optimistic.
    EXPECT_LE(std::fabs(r.value - c.exact), 100.0 * r.error + 1e-15 * c.exact) << c.what;
  }
}

// Next to 1 the doubles stop an ulp short of the end: the mass within it, about
// 2 sqrt(2^-53) = 2.1e-8 for (1 - x)^-1/2, is lost, and nothing more.
TEST(GaussKronrod, LosesOnlyTheLastUlpAtASingularEndAtOne) {
  const double pi = std::acos(-1.0);
  const auto f = [](double x) { return 1.0 / std::sqrt(x * (1.0 - x)); };
  const QuadratureResult r =
      integrateAdaptive(f, piecesOf(0.0, 1.0, {}, {-0.5, -0.5}), 1e-12, 0.0, 400);
  EXPECT_TRUE(r.converged);
  const double lost = pi - r.value;
  EXPECT_GT(lost, 0.0);
  EXPECT_LT(lost, 2.5e-8);
}

TEST(GaussKronrod, ReportsACapThatStopsIt) {
  const auto f = [](double x) { return 1.0 / std::sqrt(x); };  // singular, not mapped away
  const QuadratureResult r = integrateAdaptive(f, piecesOf(0.0, 1.0, {}, {}), 1e-14, 0.0, 8);
  EXPECT_FALSE(r.converged);
  EXPECT_EQ(r.panels.size(), 8u);
}

const TestPriors kGoodTest{{3.5, 17.25}, {90.0, 10.0}, {95.0, 5.0}};
const TestPriors kSpikePrior{{0.5, 4.0}, {90.0, 10.0}, {95.0, 5.0}};
const TestPriors kRareInfection{{4.485, 162.8}, {91.0, 11.0}, {496.0, 6.0}};

// Conditioned priors g(. | pi) of the tests below.
struct PriorsAtPi {
  const char* what;
  TestPriors priors;
  double pi;
};
const std::vector<PriorsAtPi> kConditionedCases = {
    {"good test at its mean pi", kGoodTest, 0.1934},
    {"good test in a tail", kGoodTest, 0.55},
    {"rare infection", kRareInfection, 0.036},
};

// Mirroring p -> 1 - p, Se <-> Sp and pi -> 1 - pi maps the model onto itself: the mirrored
// conditioned prior is g(1 - p | 1 - pi) with the prevalence shapes swapped. The two are
// computed through different branches (the inner integral runs over s for p <= 1/2 and over
// u above), so they check each other; the mass, set lengths and contents must agree.
TEST(ConditionedPrior, IsTheMirrorImageOfTheMirroredModel) {
  for (const PriorsAtPi& c : kConditionedCases) {
    const TestPriors mirrored{{c.priors.prevalence.shape2, c.priors.prevalence.shape1},
                              c.priors.specificity,
                              c.priors.sensitivity};
    const ConditionedPrior g(c.priors, c.pi);
    const ConditionedPrior h(mirrored, 1.0 - c.pi);
    ASSERT_TRUE(g.valid() && h.valid()) << c.what;
    EXPECT_NEAR(g.logMarginal(), h.logMarginal(), 1e-10) << c.what;
    EXPECT_NEAR(g.content(0.0, 1.0), 1.0, 1e-13) << c.what;
    for (double x : {0.01, 0.03, 0.1, 0.3}) {
      EXPECT_NEAR(g.content(0.0, x), h.content(1.0 - x, 1.0), 1e-10) << c.what << ", x = " << x;
      EXPECT_NEAR(g.density(x), h.density(1.0 - x), 1e-9 * g.density(x) + 1e-300)
          << c.what << ", x = " << x;
    }
    const ConditionedSet a = conditionedHighestDensitySet(g, 0.9);
    const ConditionedSet b = conditionedHighestDensitySet(h, 0.9);
    EXPECT_EQ(a.pieces, b.pieces) << c.what;
    EXPECT_NEAR(a.length, b.length, 1e-9 * a.length) << c.what;
    EXPECT_NEAR(conditionedBestWindow(g, 0.05), conditionedBestWindow(h, 0.05), 1e-9) << c.what;
  }
}

// Where the mass lies, log h(pi | p) comes from interpolants: they agree with the quadrature
// of h to their tolerance at points between their nodes, and they cover all but a sliver of
// g's content (so that the quadrature runs only in the far tails), also where a test prior's
// shape below 1 makes h singular at a kink.
TEST(ConditionedPrior, InterpolatesTheLikelihoodWithinItsTolerance) {
  std::vector<PriorsAtPi> cases = kConditionedCases;
  cases.insert(
      cases.end(),
      {
          {"spike prior", kSpikePrior, 0.2},
          {"poorly known test", {{2.0, 6.0}, {19.0, 8.0}, {31.0, 7.0}}, 0.3},
          {"very well-known test", {{2.0, 8.0}, {98000.0, 2000.0}, {99000.0, 1000.0}}, 0.2},
          {"specificity shape below 1", {{2.0, 8.0}, {20.0, 5.0}, {30.0, 0.9}}, 0.3},
      });
  for (const PriorsAtPi& c : cases) {
    const ConditionedPrior g(c.priors, c.pi);
    ASSERT_TRUE(g.valid()) << c.what;
    double covered = 0.0;
    for (const ConditionedPrior::CoveredRange& r : g.interpolatedRanges()) {
      covered += g.content(r.low, r.high);
      for (int i = 0; i <= 40; ++i) {
        const double p = r.low + (r.high - r.low) * (i + 0.37) / 41.0;
        EXPECT_NEAR(g.logLikelihood(p), g.exactLogLikelihood(p), kLikelihoodInterpolationTolerance)
            << c.what << ", p = " << p;
      }
    }
    EXPECT_GE(covered, 1.0 - 1e-9) << c.what << ": " << 1.0 - covered << " uncovered";
  }
}

// The contents of adjacent intervals add up, across panels and within one.
TEST(ConditionedPrior, ContentsAddUp) {
  const ConditionedPrior g(kRareInfection, 0.036);
  ASSERT_TRUE(g.valid());
  for (double cut : {0.011, 0.0275, 0.03, 0.05}) {
    EXPECT_NEAR(g.content(0.005, cut) + g.content(cut, 0.06), g.content(0.005, 0.06), 1e-13)
        << "cut at " << cut;
  }
}

// m(pi) stays on the log scale where it underflows (e^-1575 under the rare-infection
// priors at pi = 0.9999); outside (0, 1) there is no conditioned prior.
TEST(ConditionedPrior, KeepsTheMassOnTheLogScaleAndRefusesPiOutOfRange) {
  const ConditionedPrior far(kRareInfection, 0.9999);
  EXPECT_TRUE(far.valid());
  EXPECT_LT(far.logMarginal(), -1000.0);
  EXPECT_NEAR(far.content(0.0, 1.0), 1.0, 1e-13);
  for (double pi : {0.0, 1.0, -0.5, std::nan("")}) {
    const ConditionedPrior g(kGoodTest, pi);
    EXPECT_FALSE(g.valid()) << pi;
    EXPECT_TRUE(std::isnan(g.logMarginal())) << pi;
  }
}

// A prevalence spike at 1 is searched in the mirrored model, where the spike is at 0: the
// values at pi equal those of the mirrored priors at 1 - pi, two-piece sets included (to
// rounding: 1 - (1 - pi) need not be pi).
TEST(LimitPoint, MirrorsASpikeAtOne) {
  const TestPriors spikeAtOne{{4.0, 0.5}, kSpikePrior.specificity, kSpikePrior.sensitivity};
  CriteriaRequest request;
  for (double pi : {0.2, 0.5, 0.8}) {
    const LimitPoint a = limitPoint(kSpikePrior, pi, request);
    const LimitPoint b = limitPoint(spikeAtOne, 1.0 - pi, request);
    EXPECT_FALSE(a.failed || b.failed) << pi;
    EXPECT_NEAR(a.mass, b.mass, 1e-12 * a.mass) << pi;
    EXPECT_NEAR(a.length, b.length, 1e-12 * a.length) << pi;
    EXPECT_NEAR(a.coverage, b.coverage, 1e-12) << pi;
  }
  const ConditionedSet twoPieces =
      conditionedHighestDensitySet(ConditionedPrior(kSpikePrior, 0.2), request.level);
  EXPECT_EQ(twoPieces.pieces, 2);
}

// Shapes the doubles cannot resolve at an end give NaN, not a value that cannot be vouched for.
TEST(LargeSampleLimit, RefusesShapesItCannotResolve) {
  const std::vector<TestPriors> cases = {
      {{0.3, 0.4}, {90.0, 10.0}, {95.0, 5.0}},  // a U-shaped prevalence prior
      {{2.0, 8.0}, {0.3, 2.0}, {95.0, 5.0}},    // a test prior of shape below 0.45
  };
  for (const TestPriors& p : cases) {
    EXPECT_FALSE(limitComputable(p));
    const LimitValues v = largeSampleLimit(p, CriteriaRequest{});
    EXPECT_TRUE(std::isnan(v.alc) && std::isnan(v.acc) && std::isnan(v.woc));
  }
  EXPECT_TRUE(limitComputable(kSpikePrior));
}

struct LimitReference {
  std::string scenario;
  TestPriors priors;
  double level, width, worst;
  double alc, acc, woc;
};

std::vector<LimitReference> readLimitReference() {
  std::vector<LimitReference> rows;
  for (const auto& f : betaplan::testing::readDataTable("large_n_limit.csv")) {
    if (f.size() != 14) {
      continue;
    }
    using betaplan::testing::parseDouble;
    rows.push_back({f[0],
                    {{parseDouble(f[1]), parseDouble(f[2])},
                     {parseDouble(f[3]), parseDouble(f[4])},
                     {parseDouble(f[5]), parseDouble(f[6])}},
                    parseDouble(f[7]),
                    parseDouble(f[8]),
                    parseDouble(f[9]),
                    parseDouble(f[10]),
                    parseDouble(f[11]),
                    parseDouble(f[12])});
  }
  return rows;
}

// Relative 1e-6, the stated accuracy: the integrals over pi are run to 1e-9 relative, each
// L(pi) and C(pi) to about 1e-10, and WOC is read from interpolants of L and m.
TEST(LargeSampleLimit, MatchesTheHighPrecisionReferences) {
  const std::vector<LimitReference> rows = readLimitReference();
  ASSERT_FALSE(rows.empty()) << "large_n_limit.csv has no rows";
  for (const LimitReference& r : rows) {
    CriteriaRequest request;
    request.level = r.level;
    request.width = r.width;
    request.worst = r.worst;
    const LimitValues v = largeSampleLimit(r.priors, request);
    EXPECT_TRUE(v.converged) << r.scenario;
    // The generator's own fine and coarse rules differ by 7.5e-5 on the very well-known
    // test (its fixed rules barely resolve a g(. | pi) of sd 4e-4): that row is held to 1e-5,
    // and its mass, whose inner integrals are the sharpest, to 1e-9 (1.4e-10 measured).
    const bool sharp = r.scenario == "well-known-test";
    const double tolerance = sharp ? 1e-5 : 1e-6;
    EXPECT_LT(v.massError, sharp ? 1e-9 : 1e-10) << r.scenario;
    EXPECT_NEAR(v.alc, r.alc, tolerance * r.alc) << r.scenario;
    EXPECT_NEAR(v.acc, r.acc, tolerance * r.acc) << r.scenario;
    EXPECT_NEAR(v.woc, r.woc, tolerance * r.woc) << r.scenario;
  }
}

// Only the criteria asked for are computed; WOC rises with `worst`, and worst = 1 is the
// longest set met.
TEST(LargeSampleLimit, GivesWhatIsAskedAndWocRisesWithWorst) {
  CriteriaRequest request;
  request.wantCoverage = false;
  request.worst = 0.5;
  const LimitValues half = largeSampleLimit(kGoodTest, request);
  request.worst = 0.95;
  const LimitValues most = largeSampleLimit(kGoodTest, request);
  request.worst = 1.0;
  const LimitValues all = largeSampleLimit(kGoodTest, request);
  EXPECT_TRUE(std::isnan(half.acc));
  EXPECT_EQ(half.alc, most.alc);
  EXPECT_LT(half.woc, most.woc);
  EXPECT_LT(most.woc, all.woc);
  EXPECT_LT(all.woc, 1.0);
}

// Well-known tests: the integrands over s and p are sharp ridges that the first panels must
// find, and the limits approach a perfect test's (ALC and WOC 0, ACC 1). With Se Beta(98000,
// 2000) and Sp Beta(99000, 1000) the inner integrals at p near pi take f_Se thousands of nats
// into its tail (1 - s ~ 1e-5, where an ulp of 1 in s was noise in (1 - s)^1999), and at pi
// near 1 m(pi) is some e^-4000: both used to make the limit NaN.
TEST(LargeSampleLimit, ResolvesTheSharpIntegrandsOfWellKnownTests) {
  struct Case {
    const char* what;
    TestPriors priors;
    double largestLength;  // ALC and WOC below this
  };
  const std::vector<Case> cases = {
      {"sd of Se 0.003, of Sp 0.001", {{2.0, 8.0}, {9000.0, 1000.0}, {9900.0, 100.0}}, 0.01},
      // Beta(98000, 2000) and Beta(99000, 1000) are a row of the reference table (its limit
      // row takes about 40 s; Beta(980000, 20000), Beta(990000, 10000) about 120 s, with
      // ALC 0.00035 and a mass error of 1.6e-9).
  };
  for (const Case& c : cases) {
    CriteriaRequest request;
    const LimitValues v = largeSampleLimit(c.priors, request);
    EXPECT_TRUE(v.converged) << c.what;
    EXPECT_LT(v.massError, 1e-10) << c.what;
    EXPECT_GT(v.alc, 0.0) << c.what;
    EXPECT_LT(v.alc, c.largestLength) << c.what;
    EXPECT_LT(v.woc, c.largestLength) << c.what;
    EXPECT_GT(v.acc, 1.0 - 1e-9) << c.what;  // a window of 0.1 holds all of g(. | pi)
    EXPECT_LE(v.acc, 1.0) << c.what;
  }
}

// At pi = 0.9996 with the sharpest of those tests, m(pi) is far below the doubles: the point
// has no weight, rather than a failure that made the whole limit NaN.
TEST(LargeSampleLimit, GivesNoWeightToAPiFarBelowTheDoubles) {
  const TestPriors sharp{{2.0, 8.0}, {98000.0, 2000.0}, {99000.0, 1000.0}};
  for (double pi : {0.99364312813438305, 0.99959806213593327, 0.999}) {
    const LimitPoint point = limitPoint(sharp, pi, CriteriaRequest{});
    EXPECT_FALSE(point.failed) << pi;
    EXPECT_EQ(point.mass, 0.0) << pi;
  }
  const LimitPoint inside = limitPoint(sharp, 0.1, CriteriaRequest{});
  EXPECT_FALSE(inside.failed);
  EXPECT_GT(inside.mass, 1.0);
  EXPECT_LT(inside.length, 0.002);
}

TEST(LargeSampleLimit, StopsWhenAskedTo) {
  int calls = 0;
  const LimitValues v =
      largeSampleLimit(kGoodTest, CriteriaRequest{}, [&] { return ++calls < 20; });
  EXPECT_TRUE(v.interrupted);
  EXPECT_TRUE(std::isnan(v.alc));
  EXPECT_EQ(calls, 20);
}

TEST(PositiveProbabilityMoments, AreThoseOfPiUnderThePriors) {
  // E pi = E u + E p (E s - E u); sd from the second moments. Good test: E p = 3.5 / 20.75,
  // E s = 0.9, E u = 0.05.
  const PositiveMoments m = positiveProbabilityMoments(kGoodTest);
  EXPECT_NEAR(m.mean, 0.05 + 3.5 / 20.75 * 0.85, 1e-15);
  EXPECT_GT(m.sd, 0.0);
  EXPECT_LT(m.sd, 0.2);
}

}  // namespace
}  // namespace betaplan::planning
