// Starting interval of the logit-scale search; see starting_interval.h.
//
// Both walks move by halves towards the set of acceptable lower ends, which lies on the side
// they move to; for 0 < W < 1 that set has positive width, so a walk ends once its moves are
// smaller than that width. In floating point the width can be nil although W > 0: when W is
// below half an ulp of the centre, lower + W rounds back to lower, no interval ever reaches
// the centre, and the moves shrink to zero without the walk stopping (Beta(4, 2) at length
// 1e-17). The move cap ends such a walk, and the search then answers the pair by its
// safeguard. Where the halvings land on the centre itself (Beta(5, 5) at length 1e-17) the
// walk stops on an empty interval, whose zero starting gap the iteration refuses at once.
#include "logitscale/starting_interval.h"

#include <cmath>

#include "host/rmath_host.h"
#include "logitscale/limits.h"

namespace betaplan {

StartingInterval halvingWalk(double centre, double workingLevel) {
  double lower = centre;
  double step = centre;
  double direction = -1;
  for (int steps = 1; steps <= logitscale::kMaxWalkSteps; ++steps) {
    step = step * 0.5;
    lower = lower + direction * step;
    const double upper = lower + workingLevel;
    if (centre > upper) {
      direction = +1;
    } else if (upper > 1) {
      direction = -1;
    } else {
      return {{lower, upper}, true, steps};
    }
  }
  return {{lower, lower + workingLevel}, false, logitscale::kMaxWalkSteps};
}

StartingInterval lengthModeStart(double m, double workingLevel) {
  return halvingWalk(m, workingLevel);
}

double logStandardDeviation(double a, double b) {
  return 0.5 * ((std::log(a) + std::log(b)) - std::log((a + b) + 1)) - std::log(a + b);
}

StartingInterval probabilityModeStart(double a, double b, double m, double workingLevel) {
  const double s = logStandardDeviation(a, b);
  if (s > -7) {
    // The length-mode walk on the distribution-function scale, around P0 = F(m).
    const double p0 = host::pbeta(m, a, b, 1, 0);
    StartingInterval walk = halvingWalk(p0, workingLevel);
    walk.centreProbability = p0;
    if (walk.found) {
      walk.ends = {host::qbeta(walk.ends.lower, a, b, 1, 0),
                   host::qbeta(walk.ends.upper, a, b, 1, 0)};
    }
    return walk;
  }
  // A standard deviation of e^-7 or less: the normal approximation around m. Each clamp looks
  // at its own end only, so both may apply to one pair.
  const double z = host::qnorm((workingLevel + 1) * 0.5, 0, 1, 1, 0);
  const double h = std::exp(s) * z;
  double lower = m - h;
  double upper = h + m;
  if (lower < 0) {
    lower = m * 0.5;
  }
  if (upper > 1) {
    upper = (m + 1) * 0.5;
  }
  return {{lower, upper}, true, 0};
}

}  // namespace betaplan
