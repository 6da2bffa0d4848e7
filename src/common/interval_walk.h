// The request walk of the interval entry point, shared by both interval libraries.
//
// A request is a batch of Beta(alpha[i], beta[i]) pairs under one level, one mode and one
// output form. The walk answers flat and monotone pairs in closed form and hands every
// unimodal and U-shaped pair to the library's search, bound at compile time as the template
// argument (SafeguardedSearch<Engine> in both libraries): a type with a static
//   Ends Search::run(double a, double b, int lengthMode, double* levelStorage, double tolerance)
// The walk knows nothing of how the search works, and the search nothing of packing.
#ifndef BETAPLAN_COMMON_INTERVAL_WALK_H
#define BETAPLAN_COMMON_INTERVAL_WALK_H

#include "common/interval_types.h"
#include "common/pair_results.h"

namespace betaplan {

template <class Search>
void walkIntervalRequest(const int* lengthMode, double* levelStorage, const int* count,
                         const double* alpha, const double* beta, const double* tolerance,
                         const int* wantEnds, double* result) {
  const int n = *count;
  if (n <= 0) {
    return;
  }
  const int mode = *lengthMode;
  const bool ends = *wantEnds != 0;
  const double tol = *tolerance;
  double* out = result;
  for (int i = 0; i < n; ++i) {
    const double a = alpha[i];
    const double b = beta[i];
    const PairClass pairClass = classifyPair(a, b);
    if (pairClass != PairClass::unimodal && pairClass != PairClass::uShaped) {
      writeClosedFormPair(pairClass, a, b, mode, *levelStorage, ends, out);
    } else if (searchInputUsable(a, b, *levelStorage, tol)) {
      writeSearchResult(Search::run(a, b, mode, levelStorage, tol), a, b, mode, ends, out);
    } else {
      // No search can converge here. The level storage goes through the same complement and
      // complement-back as a searched U-shaped pair, so later pairs read what they would
      // have read had the pair been searched.
      if (pairClass == PairClass::uShaped) {
        *levelStorage = 1 - *levelStorage;
        *levelStorage = 1 - *levelStorage;
      }
      writeUnanswerable(ends, out);
    }
    out += ends ? 2 : 1;
  }
}

}  // namespace betaplan

#endif
