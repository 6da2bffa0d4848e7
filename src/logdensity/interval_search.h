// The log-density library's engine for unimodal and U-shaped pairs.
#ifndef BETAPLAN_LOGDENSITY_INTERVAL_SEARCH_H
#define BETAPLAN_LOGDENSITY_INTERVAL_SEARCH_H

#include "common/interval_types.h"

namespace betaplan {

// The starting bracket of the lower end and the bracketed Newton iteration on it, for
// SafeguardedSearch (common/safeguarded_search.h), which owns the level storage and checks
// the ends delivered here.
struct LogDensityEngine {
  static SearchOutcome iterate(const PairSearch& pair);
  // Nothing beyond its last point (outcome.last), which the general check reuses.
  static void showRanges(const PairSearch&, SearchOutcome&) {}
};

// The Newton iteration alone, from a given bracket of the lower end. Exposed for tests and
// for measuring iteration counts.
SearchOutcome logDensityNewtonSearch(const PairSearch& pair, Ends bracket, double logNormaliser);

}  // namespace betaplan

#endif
