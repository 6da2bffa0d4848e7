// The logit-scale library's engine for unimodal and U-shaped pairs.
#ifndef BETAPLAN_LOGITSCALE_INTERVAL_SEARCH_H
#define BETAPLAN_LOGITSCALE_INTERVAL_SEARCH_H

#include "common/interval_types.h"

namespace betaplan {

// The starting interval and Newton's method on the logit gap, for SafeguardedSearch
// (common/safeguarded_search.h), which owns the level storage and checks the ends delivered
// here. A starting walk that reaches its cap delivers an unconverged outcome.
struct LogitScaleEngine {
  static SearchOutcome iterate(const PairSearch& pair);
  // Every gap gives ends of equal density, so the length or content condition alone says
  // where the true ends lie; see logitGapRanges.
  static void showRanges(const PairSearch& pair, SearchOutcome& outcome);
};

}  // namespace betaplan

#endif
