// Posterior mixture weights against exact and 50-digit references.
#include "posterior/mixture_weights.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "posterior/joint_table.h"
#include "posterior/limits.h"
#include "posterior_reference.h"

namespace {

using namespace betaplan::posterior;
using betaplan::testing::readWeightReference;

// Weights within 1e-12 relative where they exceed 1e-300: the ratio recurrences take up to
// 2n steps of a few ulps each, about 1e-12 at n = 2000 in the worst case. Above 10000
// subjects the k outside the kept range are 0, and the reference's weight there is within
// the reported bound.
TEST(MixtureWeights, MatchTheReferenceWeights) {
  const auto references = readWeightReference();
  ASSERT_FALSE(references.empty()) << "tests/cpp/data/posterior_weights.csv is missing";
  for (const auto& [name, ref] : references) {
    const MixtureWeights got = mixtureWeights(ref.study.model, ref.study.positives);
    ASSERT_EQ(got.status, Status::converged) << name;
    ASSERT_EQ(got.weight.size(), ref.weight.size()) << name;
    double worst = 0.0;
    double leftOut = 0.0;
    for (std::size_t k = 0; k < ref.weight.size(); ++k) {
      const int kk = static_cast<int>(k);
      if (kk < got.first || kk > got.last) {
        EXPECT_EQ(got.weight[k], 0.0) << name << " k = " << k;
        leftOut += ref.weight[k];
      } else if (ref.weight[k] > 1e-300) {
        worst = std::max(worst, std::fabs(got.weight[k] / ref.weight[k] - 1.0));
      } else {
        // Rows are left out at most 1e-300 (1e-40 above 10000 subjects).
        EXPECT_LE(got.weight[k], ref.study.model.n > 10000 ? 2e-40 : 2e-300)
            << name << " k = " << k;
      }
    }
    EXPECT_LE(worst, 1e-12) << name;
    EXPECT_LE(leftOut, got.droppedBound * (1.0 + 1e-9)) << name;
    EXPECT_LE(got.droppedBound, 1e-16) << name;
  }
}

// The joint table's columns and the one-outcome walk give the same weights (to 1e-12
// relative where a weight times P(T = t) is well above the table's absolute bound): over every
// reference model, at its outcome and at t = 0, n / 3 and n, and over models with shapes near
// the largest double, where a ratio's numerator or denominator overflows.
TEST(MixtureWeights, TheJointTableAndTheWalkAgreeOnEveryModel) {
  std::vector<StudyModel> models;
  for (const auto& entry : readWeightReference()) {
    if (entry.second.study.model.n <= kMaxTableSize) {  // the table's own limit
      models.push_back(entry.second.study.model);
    }
  }
  const double huge = DBL_MAX / 4;
  models.push_back({20, {2.0, 8.0}, false, {1e307, 1.0}, {95.0, 5.0}});
  models.push_back({20, {2.0, 8.0}, false, {45.0, 5.0}, {1.0, 1e307}});
  models.push_back({20, {2.0, 8.0}, false, {huge, huge}, {huge, 2.0}});
  models.push_back({30, {huge, 3.0}, false, {45.0, 5.0}, {95.0, 5.0}});
  models.push_back({30, {huge, huge}, false, {1e-300, 1e300}, {95.0, 5.0}});
  for (const StudyModel& model : models) {
    const JointTable table(model);
    ASSERT_EQ(table.status(), Status::converged) << model.n;
    for (int t : {0, model.n / 3, model.n}) {
      const MixtureWeights walk = mixtureWeights(model, t);
      const MixtureWeights column = table.weights(model, t);
      ASSERT_EQ(walk.status, Status::converged) << model.n << " t " << t;
      ASSERT_EQ(column.status, Status::converged) << model.n << " t " << t;
      const double outcome = table.outcome(t);
      double total = 0.0;
      for (std::size_t k = 0; k < walk.weight.size(); ++k) {
        const double want = walk.weight[k];
        ASSERT_TRUE(std::isfinite(want)) << model.n << " t " << t << " k " << k;
        total += want;
        EXPECT_NEAR(column.weight[k], want, 1e-12 * want + 4e-301 / outcome)
            << model.sensitivity.shape1 << " n " << model.n << " t " << t << " k " << k;
      }
      EXPECT_NEAR(total, 1.0, 1e-13) << model.n << " t " << t;
    }
  }
}

// All 1000 positive with an insensitive, specific test and a low prevalence: P(T = t) is far
// below the double range, so the table's column underflows to 0 and the table hands the
// outcome to the one-outcome walk; both give the 50-digit reference weights.
TEST(MixtureWeights, AnImprobableOutcomeKeepsItsWeights) {
  const auto references = readWeightReference();
  const auto found = references.find("improbable_1000");
  ASSERT_NE(found, references.end()) << "tests/cpp/data/posterior_weights.csv lacks the case";
  const auto& ref = found->second;
  const JointTable table(ref.study.model);
  EXPECT_EQ(table.outcome(ref.study.positives), 0.0);
  const MixtureWeights walk = mixtureWeights(ref.study.model, ref.study.positives);
  const MixtureWeights column = table.weights(ref.study.model, ref.study.positives);
  ASSERT_EQ(walk.status, Status::converged);
  ASSERT_EQ(column.status, Status::converged);
  int compared = 0;
  for (std::size_t k = 0; k < ref.weight.size(); ++k) {
    if (ref.weight[k] > 1e-300) {
      ++compared;
      EXPECT_NEAR(walk.weight[k], ref.weight[k], 1e-12 * ref.weight[k]) << k;
      EXPECT_NEAR(column.weight[k], ref.weight[k], 1e-12 * ref.weight[k]) << k;
    }
  }
  EXPECT_GT(compared, 100);
}

// Table columns are exact to an absolute 4 * 2^-1000 (about 4e-301): a weight w_k of an
// outcome of probability P(T = t) keeps its relative accuracy while w_k P(T = t) is well
// above that, and is otherwise within 4e-301 / P(T = t) of its value.
TEST(MixtureWeights, TableColumnsMeetTheirAbsoluteBound) {
  const StudyModel model{400, {1.0, 30.0}, false, {20.0, 80.0}, {990.0, 10.0}};
  const JointTable table(model);
  const MixtureWeights direct = mixtureWeights(model, 400);
  const MixtureWeights fromTable = table.weights(model, 400);
  const double outcome = table.outcome(400);
  for (std::size_t k = 0; k < direct.weight.size(); ++k) {
    const double want = direct.weight[k];
    EXPECT_NEAR(fromTable.weight[k], want, 1e-12 * want + 4e-301 / outcome) << k;
  }
}

TEST(MixtureWeights, PerfectTestAndInvalidInput) {
  const StudyModel perfect{80, {1.0, 1.0}, true, {0.0, 0.0}, {0.0, 0.0}};
  const MixtureWeights w = mixtureWeights(perfect, 12);
  ASSERT_EQ(w.status, Status::converged);
  for (std::size_t k = 0; k < w.weight.size(); ++k) {
    EXPECT_EQ(w.weight[k], k == 12 ? 1.0 : 0.0);
  }
  const StudyModel good{80, {1.0, 1.0}, false, {45.0, 5.0}, {95.0, 5.0}};
  EXPECT_EQ(mixtureWeights(good, 81).status, Status::invalid);
  EXPECT_EQ(mixtureWeights(good, -1).status, Status::invalid);
  StudyModel bad = good;
  bad.sensitivity.shape1 = 0.0;
  EXPECT_EQ(mixtureWeights(bad, 3).status, Status::invalid);
  bad = good;
  bad.prevalence.shape2 = std::nan("");
  EXPECT_EQ(mixtureWeights(bad, 3).status, Status::invalid);
  bad = good;
  bad.n = -1;
  EXPECT_EQ(mixtureWeights(bad, 0).status, Status::invalid);
}

// Above 10000 subjects only the k that carry all but 1e-16 of the weight are computed: the
// kept weights equal those of every k to 1e-12 relative, the left-out weight is within the
// reported bound, and the bound is within 1e-16. Good and poor tests, a spike prior (weight
// near k = 0 beside the interior mode), and outcomes at both ends and beyond n / 2.
TEST(MixtureWeights, LargeStudiesKeepAllButTheirBoundOfTheWeight) {
  struct Case {
    const char* what;
    StudyModel model;
    int positives;
    double keptShare;  // the kept k are fewer than this share of n + 1
  };
  const std::vector<Case> cases = {
      {"good test", {20000, {3.5, 17.25}, false, {90, 10}, {95, 5}}, 2500, 0.5},
      {"good test, t > n / 2", {20000, {3.5, 17.25}, false, {90, 10}, {95, 5}}, 12000, 0.9},
      {"poor test", {12000, {2, 8}, false, {12, 8}, {14, 6}}, 4500, 1.0},
      {"spike prior", {15000, {0.5, 4}, false, {45, 5}, {90, 10}}, 1600, 0.5},
      {"no positives", {20000, {1, 1}, false, {45, 5}, {95, 5}}, 0, 0.5},
      {"well-known test", {30000, {2, 8}, false, {98000, 2000}, {99000, 1000}}, 3000, 0.2},
  };
  for (const Case& c : cases) {
    const MixtureWeights cut = mixtureWeights(c.model, c.positives);
    const MixtureWeights all = mixtureWeights(c.model, c.positives, true);
    ASSERT_EQ(cut.status, Status::converged) << c.what;
    ASSERT_EQ(all.status, Status::converged) << c.what;
    EXPECT_LE(cut.droppedBound, 1e-16) << c.what;
    EXPECT_LT(cut.last - cut.first + 1, c.keptShare * (c.model.n + 1))
        << c.what << ": the cut keeps " << cut.first << ".." << cut.last;
    double dropped = 0.0;
    for (int k = 0; k <= c.model.n; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      if (k < cut.first || k > cut.last) {
        EXPECT_EQ(cut.weight[i], 0.0) << c.what << " k " << k;
        dropped += all.weight[i];
      } else if (all.weight[i] > 1e-300) {
        EXPECT_NEAR(cut.weight[i], all.weight[i], 1e-12 * all.weight[i]) << c.what << " k " << k;
      }
    }
    EXPECT_LE(dropped, cut.droppedBound * (1.0 + 1e-9) + 1e-300) << c.what;
  }
}

}  // namespace
