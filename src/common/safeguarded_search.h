// The one safeguarded search for unimodal and U-shaped pairs, shared by both interval
// libraries: level storage, the engine's iteration, the check and the bisection.
//
// An engine is a type with two static functions:
//   SearchOutcome Engine::iterate(const PairSearch& pair);
// finds its start and runs its Newton iteration for the pair, under caps of its own, and says
// what it learnt on the way (see SearchOutcome);
//   void Engine::showRanges(const PairSearch& pair, SearchOutcome& outcome);
// may, for a converged outcome, set outcome.shown from what the engine knows of its own
// family of candidate ends, where that is cheaper than the general check (it may do nothing).
// Everything else lives here, once: the
// working level and the caller's level storage, the check of the delivered ends, and the
// bisection that replaces them when they are shown wrong or the iteration did not converge.
#ifndef BETAPLAN_COMMON_SAFEGUARDED_SEARCH_H
#define BETAPLAN_COMMON_SAFEGUARDED_SEARCH_H

#include "common/equal_density.h"
#include "common/interval_types.h"

namespace betaplan {

// The pair as an engine sees it, with the caller's level v read from the level storage.
inline PairSearch pairSearchFor(double a, double b, int lengthMode, double level,
                                double tolerance) {
  const bool uShaped = a < 1;
  const double workingLevel = uShaped ? 1 - level : level;
  const double m = (a - 1) / ((a + b) - 2);
  return {a, b, lengthMode != 0, uShaped, level, workingLevel, m, tolerance};
}

template <class Engine>
struct SafeguardedSearch {
  // For a U-shaped pair the level storage holds the working level 1 - v from before the
  // iteration starts until the ends are found, and is then complemented back: the caller sees
  // 1 - (1 - v) as computed in double precision.
  static Ends run(double a, double b, int lengthMode, double* levelStorage, double tolerance) {
    const PairSearch pair = pairSearchFor(a, b, lengthMode, *levelStorage, tolerance);
    if (pair.uShaped) {
      *levelStorage = pair.workingLevel;
    }
    SearchOutcome outcome = Engine::iterate(pair);
    if (outcome.converged) {
      Engine::showRanges(pair, outcome);
    }
    const Ends ends = checkedOrBisected(pair, outcome);
    if (pair.uShaped) {
      *levelStorage = 1 - *levelStorage;
    }
    return ends;
  }
};

}  // namespace betaplan

#endif
