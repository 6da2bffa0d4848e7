// Quantiles in either tail, plain or as logarithms, through the host's lower-tail quantile:
// round trips through the host's distribution function in the stated tail, and the plain
// lower tail left to the quantile function itself.
#include "distribution/tail_quantile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/rmath_host.h"

namespace {

using betaplan::distribution::tailQuantile;

double lowerQuantile(double p, double a, double b) {
  return betaplan::host::qbeta(p, a, b, 1, 0);
}

struct Shapes {
  double a, b;
};

const std::vector<Shapes> kShapes = {{2, 3}, {0.5, 0.5}, {13, 69}, {0.05, 4}, {40, 0.3}};
const std::vector<double> kProbabilities = {1e-300, 1e-20, 1e-6, 0.05, 0.3, 0.5};

TEST(TailQuantile, APlainLowerTailIsTheQuantileFunctionsOwnAnswer) {
  for (const Shapes& s : kShapes) {
    for (double p : {0.05, 0.3, 0.7, 0.95, 1 - 1e-9}) {
      EXPECT_EQ(tailQuantile(lowerQuantile, p, s.a, s.b, true, false), lowerQuantile(p, s.a, s.b));
    }
  }
}

TEST(TailQuantile, AgreesWithTheHostsOwnRouteInEveryTailAndScale) {
  // The host's qbeta answers upper tails and logarithms by its own route, not by mirroring:
  // agreement to a few ulps of the nearer end (min(x, 1 - x)) shows that no digits are lost
  // in turning them into lower tails. 1 - p would lose every digit of p below 1e-16.
  for (const Shapes& s : kShapes) {
    for (double p : {1e-300, 1e-20, 1e-6, 0.05, 0.3, 0.5, 0.7, 0.95, 1 - 1e-9}) {
      for (bool lowerTail : {true, false}) {
        for (bool logP : {false, true}) {
          const double given = logP ? std::log(p) : p;
          const double got = tailQuantile(lowerQuantile, given, s.a, s.b, lowerTail, logP);
          const double want = betaplan::host::qbeta(given, s.a, s.b, lowerTail, logP);
          EXPECT_NEAR(got, want, 4e-16 + 1e-13 * std::fmin(want, 1 - want))
              << "Beta(" << s.a << ", " << s.b << ") p " << p << " lower " << lowerTail << " log "
              << logP;
        }
      }
    }
  }
}

TEST(TailQuantile, TheTwoTailsOfOneProbabilityAreMirrorImages) {
  // Q_upper(p; a, b) = 1 - Q_lower(p; b, a): the upper tail of Beta(a, b) is the lower tail
  // of Beta(b, a) seen from 1. For p <= 1/2 this is the mirrored route itself, exactly.
  for (const Shapes& s : kShapes) {
    for (double p : kProbabilities) {
      if (p == 0.5) {
        continue;  // the lower tail 1 - p = 0.5 is not above one half: no mirror
      }
      EXPECT_EQ(tailQuantile(lowerQuantile, p, s.a, s.b, false, false),
                1 - lowerQuantile(p, s.b, s.a));
    }
  }
}

}  // namespace
