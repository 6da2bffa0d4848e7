// Highest-density sets of a posterior mixture: {x : f(x) >= level} for the density level that
// gives a requested content or a requested total length.
//
// Method. The density's turning points are located first (a scan at the components' means
// and logit-spaced points, then a bracketed search on the sign of the slope), which splits
// [0, 1] into pieces where f is monotone. For a density level, each monotone piece holds at
// most one end of the set, found by safeguarded Newton within its bracket. The level is
// searched by safeguarded Newton on the content (or length) as a function of the level, whose
// derivative is -level * sum 1 / |f'(end)| (-sum 1 / |f'(end)| for the length), bracketed and
// falling back to bisection on log(level). Every piece of the set is returned.
#ifndef BETAPLAN_POSTERIOR_DENSITY_SET_H
#define BETAPLAN_POSTERIOR_DENSITY_SET_H

#include <vector>

#include "common/interval_types.h"
#include "posterior/beta_mixture.h"
#include "posterior/study_model.h"

namespace betaplan::posterior {

struct DensitySet {
  std::vector<Ends> pieces;  // disjoint, in increasing order; ends in [0, 1]
  double length;             // total length of the pieces
  double content;            // posterior probability of the pieces
  double densityLevel;       // the density at the inner ends (the set's threshold)
  int steps;                 // steps of the level search
  Status status;
};

// The highest-density set of the given content, 0 < content < 1 (else status invalid).
DensitySet highestDensitySet(const BetaMixture& mixture, double content);

// The highest-density set of the given total length, 0 < length < 1: the set of that length
// with the largest content (else status invalid).
DensitySet bestSetOfLength(const BetaMixture& mixture, double length);

}  // namespace betaplan::posterior

#endif
