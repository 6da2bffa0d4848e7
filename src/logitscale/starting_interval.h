// The starting interval of the logit-scale search: an interval of the working length or
// content that contains the centre (the mode, or the antimode of a U-shaped density).
#ifndef BETAPLAN_LOGITSCALE_STARTING_INTERVAL_H
#define BETAPLAN_LOGITSCALE_STARTING_INTERVAL_H

#include <limits>

#include "common/interval_types.h"

namespace betaplan {

// What a starting walk or start delivers: the starting ends, whether the walk stopped by its
// own rule within its step cap (always true for the normal approximation), its steps, and
// F(m) where the start computed it (the distribution-function walk), NaN otherwise.
struct StartingInterval {
  Ends ends;
  bool found;
  int steps;
  double centreProbability = kNoAnswer;
};

// The halving walk for the lower end of [lower, lower + W] with centre <= lower + W <= 1, for
// the working level W on whichever scale centre and W are given (a length on the x scale, a
// content on the distribution-function scale): from lower = centre, each move is half
// the one before (the first is centre / 2, downwards); the next move goes up while the
// interval ends below the centre and down while it ends above 1. The walk stops at the first
// interval that does neither, or gives up after the move cap.
StartingInterval halvingWalk(double centre, double workingLevel);

// Length mode: the halving walk on the x scale with centre m and the working level W.
StartingInterval lengthModeStart(double m, double workingLevel);

// ln of the standard deviation of Beta(a, b): 0.5 (ln a + ln b - ln(a + b + 1)) - ln(a + b).
double logStandardDeviation(double a, double b);

// Probability mode: for a standard deviation above e^-7 the halving walk on the
// distribution-function scale around F(m), mapped back by the quantile function; otherwise
// the normal approximation m -/+ exp(s) z with z the normal (1 + W) / 2 quantile, each end
// moved halfway towards its boundary when it falls outside [0, 1].
StartingInterval probabilityModeStart(double a, double b, double m, double workingLevel);

}  // namespace betaplan

#endif
