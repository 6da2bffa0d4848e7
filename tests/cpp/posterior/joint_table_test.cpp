// The joint table against exact predictive distributions, and its identities.
#include "posterior/joint_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "test_support.h"

namespace {

using namespace betaplan::posterior;
using betaplan::testing::parseDouble;
using betaplan::testing::readDataTable;

// Column sums are the predictive distribution of the positives: against the exact values
// written by tools/gen_predictive_reference.py, to 1e-13 relative where above 1e-280 (sums
// of positive terms, each from ratio recurrences of a few hundred steps).
TEST(JointTable, ColumnSumsAreTheExactPredictiveDistribution) {
  using Key = std::tuple<std::string, int>;
  std::map<Key, std::pair<StudyModel, std::vector<double>>> sets;
  for (const auto& f : readDataTable("predictive_exact.csv")) {
    if (f.size() != 10) {
      continue;
    }
    const int n = std::stoi(f[1]);
    auto& entry = sets[{f[0], n}];
    entry.first = {n,
                   {parseDouble(f[2]), parseDouble(f[3])},
                   false,
                   {parseDouble(f[4]), parseDouble(f[5])},
                   {parseDouble(f[6]), parseDouble(f[7])}};
    entry.second.resize(static_cast<std::size_t>(n) + 1);
    entry.second[static_cast<std::size_t>(std::stoi(f[8]))] = parseDouble(f[9]);
  }
  ASSERT_FALSE(sets.empty());
  for (const auto& [key, entry] : sets) {
    const JointTable table(entry.first);
    ASSERT_EQ(table.status(), Status::converged) << std::get<0>(key);
    for (std::size_t t = 0; t < entry.second.size(); ++t) {
      const double want = entry.second[t];
      if (want > 1e-280) {
        EXPECT_NEAR(table.outcome(static_cast<int>(t)), want, 1e-13 * want)
            << std::get<0>(key) << " n = " << std::get<1>(key) << " t = " << t;
      }
    }
  }
}

// The build asks keepGoing() before every block of rows: a table that is let run is the same
// table, bit for bit; one stopped at its second check is empty and says it was interrupted.
TEST(JointTable, BuildStopsBetweenBlocksOfRowsWhenAsked) {
  const StudyModel model{300, {2, 8}, false, {45, 5}, {95, 5}};
  const JointTable plain(model);
  int checks = 0;
  const JointTable let(model, [&] {
    ++checks;
    return true;
  });
  ASSERT_EQ(let.status(), Status::converged);
  EXPECT_FALSE(let.interrupted());
  EXPECT_GE(checks, 300 / JointTable::kRowsPerCheck);
  for (int t = 0; t <= 300; ++t) {
    EXPECT_EQ(let.outcome(t), plain.outcome(t)) << "t = " << t;
  }
  checks = 0;
  const JointTable stopped(model, [&] { return ++checks < 2; });
  EXPECT_EQ(checks, 2);
  EXPECT_TRUE(stopped.interrupted());
  EXPECT_EQ(stopped.status(), Status::invalid);
  EXPECT_TRUE(stopped.outcomes().empty());
  EXPECT_FALSE(plain.interrupted());
}

TEST(JointTable, RowSumsAreThePrevalencePredictive) {
  // Summing over t gives P(K = k), the Beta-binomial of the prevalence prior: with a Beta(1, 1)
  // prior every k has probability 1 / (n + 1).
  const StudyModel model{300, {1.0, 1.0}, false, {6.0, 4.0}, {7.0, 3.0}};
  const JointTable table(model);
  for (int k = 0; k <= 300; k += 37) {
    double total = 0.0;
    for (int t = 0; t <= 300; ++t) {
      total += table.joint(k, t);
    }
    EXPECT_NEAR(total, 1.0 / 301.0, 1e-14) << k;
  }
}

TEST(JointTable, PerfectTestIsDiagonalAndLimitsAreKept) {
  const StudyModel perfect{20, {2.0, 3.0}, true, {1.0, 1.0}, {1.0, 1.0}};
  const JointTable table(perfect);
  ASSERT_EQ(table.status(), Status::converged);
  for (int t = 0; t <= 20; ++t) {
    for (int k = 0; k <= 20; ++k) {
      if (k != t) {
        EXPECT_EQ(table.joint(k, t), 0.0);
      }
    }
    EXPECT_EQ(table.outcome(t), table.joint(t, t));
  }
  const StudyModel tooLarge{5001, {1.0, 1.0}, false, {45.0, 5.0}, {95.0, 5.0}};
  EXPECT_EQ(JointTable(tooLarge).status(), Status::invalid);
  const StudyModel none{0, {1.0, 1.0}, false, {45.0, 5.0}, {95.0, 5.0}};
  const JointTable single(none);
  EXPECT_EQ(single.outcome(0), 1.0);
}

}  // namespace
