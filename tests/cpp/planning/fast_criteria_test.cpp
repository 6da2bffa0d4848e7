// The default route of an imperfect test's criteria against the exact route, its bound, and
// the independence of its results from the number of threads.
#include "planning/fast_criteria.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "planning/fft.h"
#include "planning/imperfect_test.h"

namespace betaplan::planning {
namespace {

BoundedCriteria fastCriteria(const posterior::StudyModel& model, const CriteriaRequest& request,
                             int threads) {
  FastImperfectEvaluation evaluation(model, request, threads);
  for (int step = 0; step < 1000000 && evaluation.step(); ++step) {
  }
  return evaluation.finish();
}

TEST(FftConvolve, MatchesTheDirectSum) {
  std::vector<double> a, b;
  for (int i = 0; i < 700; ++i) {
    a.push_back(std::exp(-0.5 * (i - 300.0) * (i - 300.0) / 900.0));
  }
  for (int j = 0; j < 1300; ++j) {
    b.push_back(std::exp(-0.5 * (j - 600.0) * (j - 600.0) / 4000.0));
  }
  std::vector<double> direct, fast;
  FftWork work;
  directConvolve(a.data(), 700, b.data(), 1300, direct);
  fftConvolve(a.data(), 700, b.data(), 1300, fast, work);
  ASSERT_EQ(direct.size(), fast.size());
  double largest = 0.0, error = 0.0;
  for (std::size_t i = 0; i < direct.size(); ++i) {
    largest = std::max(largest, direct[i]);
    error = std::max(error, std::fabs(direct[i] - fast[i]));
  }
  // The rounding noise the rows flush below 1e-14 of their largest entry.
  EXPECT_LT(error, 1e-14 * largest);
}

struct Case {
  const char* name;
  int n;
  posterior::BetaShapes prevalence, sensitivity, specificity;
  double level, width, worst;
};

// Good, poor and spike priors, a posterior of two pieces, and row spacings H = 1 and 2.
const Case kCases[] = {
    {"good", 600, {3.5, 17.25}, {90, 10}, {95, 5}, 0.95, 0.1, 0.95},
    {"good, H = 2", 2100, {3.5, 17.25}, {90, 10}, {95, 5}, 0.95, 0.1, 0.95},
    {"poor test", 800, {2, 2}, {12, 8}, {14, 6}, 0.95, 0.2, 0.9},
    {"spike prior", 1000, {0.5, 4}, {90, 10}, {95, 5}, 0.95, 0.1, 0.95},
    {"spike prior, H = 2", 2200, {0.5, 4}, {90, 10}, {95, 5}, 0.95, 0.1, 0.95},
    {"two pieces", 400, {0.6, 0.6}, {30, 30}, {30, 30}, 0.5, 0.1, 0.8},
    // Two outcomes of probability 1.8e-12 and 3e-12, whose interpolated columns hold only the
    // leading digits of their weights, fail their best-window search: they are left out
    // rather than making ACC NaN.
    {"failed tail searches", 200, {2, 6}, {18, 3}, {8, 18}, 0.95, 0.3, 0.95},
};

TEST(FastImperfectCriteria, AgreeWithTheExactRouteWithinTheirBound) {
  for (const Case& c : kCases) {
    const posterior::StudyModel model{c.n, c.prevalence, false, c.sensitivity, c.specificity};
    CriteriaRequest request;
    request.level = c.level;
    request.width = c.width;
    request.worst = c.worst;
    const CriteriaValues exact = imperfectTestCriteria(model, request);
    const BoundedCriteria fast = fastCriteria(model, request, 1);
    EXPECT_NEAR(fast.values.alc, exact.alc, 1e-10) << c.name;
    EXPECT_NEAR(fast.values.acc, exact.acc, 1e-10) << c.name;
    EXPECT_NEAR(fast.values.woc, exact.woc, 1e-10) << c.name;
    EXPECT_LT(fast.alcBound, 1e-8) << c.name;
    EXPECT_LT(fast.accBound, 1e-8) << c.name;
    EXPECT_LE(std::fabs(fast.values.alc - exact.alc), fast.alcBound) << c.name;
    EXPECT_LE(std::fabs(fast.values.acc - exact.acc), fast.accBound) << c.name;
  }
}

TEST(FastImperfectCriteria, AreTheSameBitsForAnyNumberOfThreads) {
  const posterior::StudyModel model{1500, {0.5, 4}, false, {90, 10}, {95, 5}};
  const CriteriaRequest request;
  const BoundedCriteria one = fastCriteria(model, request, 1);
  for (int threads : {2, 3, 4}) {
    const BoundedCriteria many = fastCriteria(model, request, threads);
    EXPECT_EQ(many.values.alc, one.values.alc) << threads;
    EXPECT_EQ(many.values.acc, one.values.acc) << threads;
    EXPECT_EQ(many.values.woc, one.values.woc) << threads;
    EXPECT_EQ(many.alcBound, one.alcBound) << threads;
    EXPECT_EQ(many.accBound, one.accBound) << threads;
    EXPECT_EQ(many.wocBound, one.wocBound) << threads;
    EXPECT_EQ(many.values.outcomes, one.values.outcomes) << threads;
  }
}

// The curves a caller pools over several evaluations are the ones finish() sums: the same
// ALC, and the same WOC from the same quantile rule, bit for bit.
TEST(FastImperfectCriteria, ExposeTheCurvesTheirCriteriaAreSummedFrom) {
  const posterior::StudyModel model{800, {2, 6}, false, {19, 8}, {31, 7}};
  CriteriaRequest request;
  request.worst = 0.9;
  FastImperfectEvaluation evaluation(model, request, 1);
  while (evaluation.step()) {
  }
  const BoundedCriteria r = evaluation.finish();
  const FastImperfectEvaluation::OutcomeCurves c = evaluation.outcomeCurves();
  ASSERT_EQ(c.fine.length.size(), c.fine.probability.size());
  ASSERT_EQ(c.doubled.length.size(), c.fine.length.size());
  double alc = 0.0;
  for (std::size_t i = 0; i < c.fine.length.size(); ++i) {
    alc += c.fine.probability[i] * c.fine.length[i];
  }
  EXPECT_EQ(alc, r.values.alc);
  EXPECT_EQ(r.values.skippedMass, c.leftOut);
  const WorstOutcome w =
      worstOutcomeLength(c.fine.probability, c.fine.length, request.worst, c.leftOut);
  EXPECT_EQ(w.upper, r.values.woc);
  // An evaluation that is not valid has no curves.
  request.worst = 1.0;
  const FastImperfectEvaluation none(model, request, 1);
  EXPECT_TRUE(none.outcomeCurves().fine.length.empty());
  EXPECT_TRUE(std::isnan(none.outcomeCurves().leftOut));
}

TEST(FastImperfectCriteria, LeaveTheWorstOutcomeOfAllToTheExactRoute) {
  const posterior::StudyModel model{100, {3.5, 17.25}, false, {90, 10}, {95, 5}};
  CriteriaRequest request;
  request.worst = 1.0;
  FastImperfectEvaluation evaluation(model, request, 1);
  EXPECT_FALSE(evaluation.valid());
  EXPECT_FALSE(evaluation.step());
  EXPECT_TRUE(std::isnan(evaluation.finish().values.woc));
}

}  // namespace
}  // namespace betaplan::planning
