// Value types shared by the request walk, the safeguarded search and the engines.
#ifndef BETAPLAN_COMMON_INTERVAL_TYPES_H
#define BETAPLAN_COMMON_INTERVAL_TYPES_H

#include <limits>

#include "common/ends.h"
#include "host/no_answer.h"

namespace betaplan {

// Shape of a Beta(a, b) density, decided from the two shapes alone.
enum class PairClass { flat, decreasing, increasing, unimodal, uShaped };

// One unimodal or U-shaped pair as every engine sees it.
struct PairSearch {
  double a;
  double b;
  bool lengthMode;
  bool uShaped;         // a < 1
  double level;         // v: the caller's level, as the level storage held it on entry
  double workingLevel;  // W: v, or 1 - v for a U-shaped pair
  double m;             // (a - 1) / ((a + b) - 2): the mode, or the antimode when U-shaped
  double tolerance;
};

using host::kNoAnswer;

// A lower end at which an engine evaluated the equal-density condition on the way, with its
// upper end u(x) and the side on which it found the root: +1 above x, -1 at or below it.
struct KnownPoint {
  double x = kNoAnswer;
  double u = kNoAnswer;
  int rootSide = 0;  // 0: nothing known
};

// Intervals that an engine has shown to hold the true lower and upper end; NaN when it has
// shown nothing.
struct EndRanges {
  Ends lower{kNoAnswer, kNoAnswer};
  Ends upper{kNoAnswer, kNoAnswer};
  bool equalDensity = false;  // the delivered ends have equal density, to the rounding
};

// The last Newton step of an iteration, in the engine's own parameter: from `parameter`, where
// the engine's condition was `condition` and the ends were `ends`, to `next`.
struct NewtonStep {
  double parameter = kNoAnswer;
  double condition = kNoAnswer;
  double next = kNoAnswer;
  Ends ends{kNoAnswer, kNoAnswer};
};

// What an engine's Newton iteration delivers: its last ends, whether its own stop test held
// within its caps, the steps taken, and what it learnt on the way that the safeguard may
// reuse instead of computing again.
struct SearchOutcome {
  Ends ends{kNoAnswer, kNoAnswer};
  bool converged = false;
  int steps = 0;
  bool upperFollowsLower = false;  // ends.upper is upperEnd(ends.lower) as the check computes it
  Ends bracket{kNoAnswer, kNoAnswer};    // the starting bracket of the lower end, when computed
  double centreProbability = kNoAnswer;  // F(m), when computed
  KnownPoint last;                       // the last point whose condition the iteration took
  NewtonStep lastStep;                   // the last step, in the engine's parameter
  EndRanges shown;                       // where the true ends lie, if the engine has shown it
};

inline SearchOutcome searchOutcome(Ends ends, bool converged, int steps) {
  SearchOutcome outcome;
  outcome.ends = ends;
  outcome.converged = converged;
  outcome.steps = steps;
  return outcome;
}

}  // namespace betaplan

#endif
