// Sets after every outcome, from one joint table, against the sets of each posterior alone.
#include "posterior/outcome_sets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace betaplan::posterior;

// Two routes to the same set must agree: the shared table's column for each outcome, and a mixture
// built afresh for that outcome's positives.
TEST(OutcomeSets, EachOutcomeHasTheSetOfItsOwnPosterior) {
  const StudyModel model{60, {2.0, 8.0}, false, {45.0, 5.0}, {95.0, 5.0}};
  const JointTable table(model);
  // The flag decides what the number means: 0.95 is the content a highest-density set must reach,
  // 0.1 the length a best set is given.
  for (const SetRequest request : {SetRequest{false, 0.95}, SetRequest{true, 0.1}}) {
    const std::vector<OutcomeSet> sets = outcomeSets(model, table, request);
    ASSERT_EQ(sets.size(), 61u);
    double total = 0.0;
    for (const OutcomeSet& s : sets) {
      const BetaMixture alone = BetaMixture::posterior(model, s.positives);
      const DensitySet want = request.byLength ? bestSetOfLength(alone, request.level)
                                               : highestDensitySet(alone, request.level);
      EXPECT_EQ(s.status, Status::converged) << s.positives;
      // Weights from the table's column and from the direct computation differ by rounding.
      EXPECT_NEAR(s.length, want.length, 1e-12) << s.positives;
      EXPECT_NEAR(s.content, want.content, 1e-12) << s.positives;
      EXPECT_EQ(s.pieces, static_cast<int>(want.pieces.size())) << s.positives;
      total += s.probability;
    }
    // The outcomes 0 to 60 cover every possible count of positives, so their probabilities must
    // add up to 1.
    EXPECT_NEAR(total, 1.0, 1e-13);
  }
}

TEST(OutcomeSets, OutcomesBelowTheFloorAreSkipped) {
  const StudyModel model{40, {2.0, 8.0}, false, {45.0, 5.0}, {95.0, 5.0}};
  const JointTable table(model);
  // The last argument is the floor: an outcome less probable than 1e-6 keeps its entry and
  // probability but gets no set.
  const std::vector<OutcomeSet> sets = outcomeSets(model, table, {false, 0.9}, 1e-6);
  int skipped = 0;
  for (const OutcomeSet& s : sets) {
    if (s.probability < 1e-6) {
      ++skipped;
      EXPECT_TRUE(std::isnan(s.length));
      EXPECT_EQ(s.pieces, 0);
    } else {
      EXPECT_GT(s.length, 0.0);
    }
  }
  // Without this check the test could pass with the skipping branch never entered.
  EXPECT_GT(skipped, 0);
  const OutcomeSet bad = outcomeSet(model, table, 41, {false, 0.9});
  EXPECT_EQ(bad.status, Status::invalid);
}

}  // namespace
