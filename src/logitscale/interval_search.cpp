// Logit-scale engine: starting interval, then Newton's method on the logit gap.
//
// Run as it stands, the iteration fails on parts of the valid domain: the first step can
// drive the gap negative, a saturated end in probability mode meets an infinite density
// times a zero factor, a saturated lower end with a tiny tolerance can leave the upper end
// alternating between two values, and a working level below half an ulp of the centre keeps
// a starting walk from ever stopping. So the walk and the iteration run under caps, and the
// safeguarded search around this engine answers by bisection every pair on which they give
// up, or whose delivered ends its check shows wrong.
#include "logitscale/interval_search.h"

#include "logitscale/gap_iteration.h"
#include "logitscale/starting_interval.h"

namespace betaplan {

SearchOutcome LogitScaleEngine::iterate(const PairSearch& pair) {
  const StartingInterval start =
      pair.lengthMode ? lengthModeStart(pair.m, pair.workingLevel)
                      : probabilityModeStart(pair.a, pair.b, pair.m, pair.workingLevel);
  SearchOutcome outcome = searchOutcome(start.ends, false, 0);
  if (start.found) {
    outcome = logitGapNewton(pair, start.ends);
  }
  outcome.centreProbability = start.centreProbability;
  return outcome;
}

void LogitScaleEngine::showRanges(const PairSearch& pair, SearchOutcome& outcome) {
  outcome.shown = logitGapRanges(pair, outcome);
}

}  // namespace betaplan
