// Posterior mixture weights against exact and 50-digit references.
#include "posterior/mixture_weights.h"

#include <gtest/gtest.h>

#include <cmath>

#include "posterior/joint_table.h"
#include "posterior_reference.h"

namespace {

using namespace betaplan::posterior;
using betaplan::testing::readWeightReference;

// Weights within 1e-12 relative where they exceed 1e-300: the ratio recurrences take up to
// 2n steps of a few ulps each, about 1e-12 at n = 2000 in the worst case.
TEST(MixtureWeights, MatchTheReferenceWeights) {
  const auto references = readWeightReference();
  ASSERT_FALSE(references.empty()) << "tests/cpp/data/posterior_weights.csv is missing";
  for (const auto& [name, ref] : references) {
    const MixtureWeights got = mixtureWeights(ref.study.model, ref.study.positives);
    ASSERT_EQ(got.status, Status::converged) << name;
    ASSERT_EQ(got.weight.size(), ref.weight.size()) << name;
    double worst = 0.0;
    for (std::size_t k = 0; k < ref.weight.size(); ++k) {
      if (ref.weight[k] > 1e-300) {
        worst = std::max(worst, std::fabs(got.weight[k] / ref.weight[k] - 1.0));
      } else {
        EXPECT_LE(got.weight[k], 2e-300) << name << " k = " << k;
      }
    }
    EXPECT_LE(worst, 1e-12) << name;
  }
}

TEST(MixtureWeights, TheJointTableColumnGivesTheSameWeights) {
  for (const auto& [name, ref] : readWeightReference()) {
    if (ref.study.model.n > 300) {
      continue;
    }
    const JointTable table(ref.study.model);
    const MixtureWeights got = table.weights(ref.study.model, ref.study.positives);
    ASSERT_EQ(got.status, Status::converged) << name;
    for (std::size_t k = 0; k < ref.weight.size(); ++k) {
      if (ref.weight[k] > 1e-280) {
        EXPECT_NEAR(got.weight[k], ref.weight[k], 1e-12 * ref.weight[k]) << name << " k " << k;
      }
    }
  }
}

TEST(MixtureWeights, AnImprobableOutcomeKeepsItsWeights) {
  // All 1000 positive with an insensitive, specific test and a low prevalence: P(T = t) is
  // far below the double range, yet the weights are ordinary numbers summing to 1, and the
  // joint table, whose column underflows, hands the outcome to the same computation.
  const StudyModel model{1000, {1.0, 200.0}, false, {20.0, 80.0}, {990.0, 10.0}};
  const MixtureWeights w = mixtureWeights(model, 1000);
  ASSERT_EQ(w.status, Status::converged);
  double total = 0.0;
  for (double v : w.weight) {
    total += v;
  }
  EXPECT_NEAR(total, 1.0, 1e-13);
  EXPECT_GT(w.weight[1000], 0.01);
  const JointTable table(model);
  EXPECT_EQ(table.outcome(1000), 0.0);
  const MixtureWeights fromTable = table.weights(model, 1000);
  for (std::size_t k = 0; k < w.weight.size(); ++k) {
    EXPECT_EQ(fromTable.weight[k], w.weight[k]) << k;
  }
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

}  // namespace
