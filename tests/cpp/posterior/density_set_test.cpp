// Highest-density sets of the posterior mixture against 30-digit references.
#include "posterior/density_set.h"

#include <gtest/gtest.h>

#include <cmath>

#include "posterior_reference.h"

namespace {

using namespace betaplan::posterior;
using betaplan::testing::parseDouble;
using betaplan::testing::readCase;
using betaplan::testing::readDataTable;

// Ends within 1e-9 and content within 1e-10 of the references; the searches stop at a
// content within 1e-13, which moves an end by 1e-13 / f(end).
TEST(DensitySet, MatchesTheReferenceSets) {
  const auto rows = readDataTable("posterior_sets.csv");
  ASSERT_FALSE(rows.empty()) << "tests/cpp/data/posterior_sets.csv is missing";
  for (const auto& f : rows) {
    ASSERT_EQ(f.size(), 18u);
    const auto c = readCase(f);
    const bool byLength = f[9] == "length";
    const double level = parseDouble(f[10]);
    const std::size_t pieces = std::stoul(f[11]);
    const BetaMixture m = BetaMixture::posterior(c.model, c.positives);
    const DensitySet set = byLength ? bestSetOfLength(m, level) : highestDensitySet(m, level);
    const std::string what = c.name + " " + f[9] + " " + f[10];
    ASSERT_EQ(set.status, Status::converged) << what;
    ASSERT_EQ(set.pieces.size(), pieces) << what;
    for (std::size_t i = 0; i < pieces && i < 2; ++i) {
      EXPECT_NEAR(set.pieces[i].lower, parseDouble(f[12 + 2 * i]), 1e-9) << what << " piece " << i;
      EXPECT_NEAR(set.pieces[i].upper, parseDouble(f[13 + 2 * i]), 1e-9) << what << " piece " << i;
    }
    EXPECT_NEAR(set.length, parseDouble(f[16]), 1e-9) << what;
    EXPECT_NEAR(set.content, parseDouble(f[17]), 1e-10) << what;
  }
}

TEST(DensitySet, InnerEndsHaveEqualDensity) {
  const StudyModel model{300, {0.25, 3.0}, false, {80.0, 20.0}, {92.0, 8.0}};
  const BetaMixture m = BetaMixture::posterior(model, 24);
  for (double content : {0.5, 0.8, 0.95, 0.99}) {
    const DensitySet set = highestDensitySet(m, content);
    ASSERT_EQ(set.status, Status::converged) << content;
    for (const betaplan::Ends& piece : set.pieces) {
      for (double x : {piece.lower, piece.upper}) {
        if (x > 0.0 && x < 1.0) {
          EXPECT_NEAR(m.density(x) / set.densityLevel, 1.0, 1e-9) << content << " at " << x;
        }
      }
    }
    EXPECT_NEAR(set.content, content, 1e-12);
  }
}

TEST(DensitySet, ASingleBetaAgreesWithItsClosedFormsAndBadLevelsAreRefused) {
  // Perfect test, t = 0, flat prior: Beta(1, 81), the set [0, 1 - 0.05^(1/81)].
  const BetaMixture none = BetaMixture::posterior({80, {1.0, 1.0}, true, {1, 1}, {1, 1}}, 0);
  const DensitySet set = highestDensitySet(none, 0.95);
  ASSERT_EQ(set.pieces.size(), 1u);
  EXPECT_EQ(set.pieces[0].lower, 0.0);
  EXPECT_NEAR(set.pieces[0].upper, 1.0 - std::pow(0.05, 1.0 / 81.0), 1e-12);
  // The prior alone, flat: the centred interval.
  const BetaMixture flat({1.0, 1.0}, 0, {1.0});
  const DensitySet centred = highestDensitySet(flat, 0.9);
  EXPECT_DOUBLE_EQ(centred.pieces[0].lower, 0.05);
  EXPECT_DOUBLE_EQ(centred.pieces[0].upper, 0.95);
  for (double bad : {0.0, 1.0, -0.5, std::nan("")}) {
    EXPECT_EQ(highestDensitySet(none, bad).status, Status::invalid) << bad;
    EXPECT_EQ(bestSetOfLength(none, bad).status, Status::invalid) << bad;
  }
}

}  // namespace
