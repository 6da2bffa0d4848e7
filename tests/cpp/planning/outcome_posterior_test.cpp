// One outcome's sets from the posterior core's checked search.
#include "planning/outcome_posterior.h"

#include <gtest/gtest.h>

#include <vector>

#include "posterior/density_set.h"

namespace betaplan::planning {
namespace {

// Mixtures of Beta(a + k, b + n - k): single-peaked below 1/2, two-peaked (a spike at 0 from
// a prevalence shape below 1 beside an interior mode), symmetric, and falling from a spike;
// each also in its mirror image.
struct Case {
  posterior::BetaShapes prior;
  std::vector<double> weight;
};
const Case kCases[] = {
    {{2.0, 8.0}, {0.1, 0.3, 0.4, 0.2, 0.0, 0.0}},
    {{0.5, 6.0}, {0.4, 0.0, 0.1, 0.3, 0.2, 0.0}},
    {{1.5, 1.5}, {0.0, 0.2, 0.3, 0.3, 0.2, 0.0}},  // symmetric: its mode is 1/2
    {{0.5, 3.0}, {0.6, 0.3, 0.1, 0.0, 0.0, 0.0}},  // falling from an infinite spike at 0
};

std::vector<double> reversed(const std::vector<double>& w) {
  return std::vector<double>(w.rbegin(), w.rend());
}

// Lengths and contents of a mixture and of its mirror image are the same, and agree with
// the core's set in the mixture's own orientation.
TEST(OutcomePosterior, LengthsAndContentsAgreeUnderReflection) {
  for (const Case& c : kCases) {
    const posterior::BetaMixture m(c.prior, 5, c.weight);
    const OutcomePosterior own(c.prior, 5, c.weight);
    const OutcomePosterior mirror({c.prior.shape2, c.prior.shape1}, 5, reversed(c.weight));
    for (double level : {0.5, 0.8, 0.95}) {
      const posterior::DensitySet core = posterior::highestDensitySet(m, level);
      ASSERT_EQ(core.status, posterior::Status::converged) << "level " << level;
      EXPECT_NEAR(core.content, level, 1e-12) << "level " << level;
      EXPECT_EQ(own.highestDensityLength(level), core.length) << "level " << level;
      EXPECT_NEAR(mirror.highestDensityLength(level), core.length, 1e-11) << "level " << level;
    }
    for (double width : {0.05, 0.2, 0.5}) {
      const double content = own.bestIntervalContent(width);
      EXPECT_TRUE(content > 0.0 && content < 1.0) << "width " << width;
      EXPECT_NEAR(mirror.bestIntervalContent(width), content, 1e-11) << "width " << width;
    }
  }
}

}  // namespace
}  // namespace betaplan::planning
