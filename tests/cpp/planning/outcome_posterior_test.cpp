// One outcome's sets: the checked search, its reflection and its bisection fallback.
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

TEST(OutcomePosterior, LengthsAgreeWithTheCoreAndUnderReflection) {
  for (const Case& c : kCases) {
    const posterior::BetaMixture m(c.prior, 5, c.weight);
    const posterior::BetaMixture mirror({c.prior.shape2, c.prior.shape1}, 5, reversed(c.weight));
    for (double level : {0.5, 0.8, 0.95}) {
      const double core = posterior::highestDensitySet(m, level).length;
      // The core's search is sound for these in their own orientation when the mode is
      // below 1/2; the bisection, the checked search of either orientation must agree.
      const double bisected = bisectedHighestDensityLength(m, level);
      const double bisectedMirror = bisectedHighestDensityLength(mirror, level);
      const double checked = OutcomePosterior(c.prior, 5, c.weight).highestDensityLength(level);
      const double checkedMirror =
          OutcomePosterior({c.prior.shape2, c.prior.shape1}, 5, reversed(c.weight))
              .highestDensityLength(level);
      // Ends by bisection to the last bits, content to 1e-13: lengths within about 1e-12.
      EXPECT_NEAR(bisected, bisectedMirror, 1e-11) << "level " << level;
      EXPECT_NEAR(checked, bisected, 1e-11) << "level " << level;
      EXPECT_NEAR(checkedMirror, bisected, 1e-11) << "level " << level;
      if (c.prior.shape1 != c.prior.shape2) {
        EXPECT_NEAR(core, bisected, 1e-11) << "level " << level;
      }
    }
  }
}

}  // namespace
}  // namespace betaplan::planning
