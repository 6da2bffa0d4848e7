// The highest-density set of a conditioned prior g(. | pi) and its best window of a given
// length: L(pi) and C(pi) of the large-n limit.
//
// Method. The density's turning points are found among the nodes where its mass was
// integrated (dense wherever the density changes) and refined by golden-section search; they
// cut [0, 1] into monotone segments. For a density level h each segment holds at most one
// end of {g >= h}, found by the Illinois variant of regula falsi on log g - log h within its
// bracket; the level is found the same way on the content of the set, a decreasing function
// of log h, to kSetContentTolerance. The set is then checked: the density at each inner end
// must equal h to kSetEndTolerance (relative), or the answer is NaN.
//
// The best window [x, x + width] maximises W(x) = G(x + width) - G(x), whose slope is
// g(x + width) - g(x): its sign is read at the panel ends (and the panel ends shifted by
// -width), each change from + to - refined by the Illinois method, and the best of those
// windows and the two end windows is taken.
#ifndef BETAPLAN_PLANNING_CONDITIONED_SETS_H
#define BETAPLAN_PLANNING_CONDITIONED_SETS_H

#include "common/ends.h"
#include "planning/conditioned_prior.h"

namespace betaplan::planning {

struct ConditionedSet {
  double length;  // total length; NaN when the search or its check failed
  int pieces;     // number of disjoint pieces
};

// The highest-density set of content `level` of g(. | pi), 0 < level < 1.
ConditionedSet conditionedHighestDensitySet(const ConditionedPrior& g, double level);

// The largest content of one interval of length `width`, 0 < width < 1.
double conditionedBestWindow(const ConditionedPrior& g, double width);

}  // namespace betaplan::planning

#endif
