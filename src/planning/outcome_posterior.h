// The highest-density sets of one outcome's posterior mixture, checked before they are used.
#ifndef BETAPLAN_PLANNING_OUTCOME_POSTERIOR_H
#define BETAPLAN_PLANNING_OUTCOME_POSTERIOR_H

#include <vector>

#include "posterior/beta_mixture.h"

namespace betaplan::planning {

// The posterior sum_k w_k Beta(a + k, b + n - k) of one outcome, held in the orientation in
// which its mean is at most 1/2: X or 1 - X, whose sets have the same lengths and contents.
class OutcomePosterior {
 public:
  OutcomePosterior(posterior::BetaShapes prior, int n, const std::vector<double>& weight);
  // len: total length of the highest-density set of content `level`; NaN when no set
  // passes the check below.
  double highestDensityLength(double level) const;
  // cov: the largest content of one interval of length `width`; NaN as above.
  double bestIntervalContent(double width) const;

 private:
  posterior::BetaMixture mixture_;
  posterior::BetaMixture reflected_;
  bool reflect_;
};

// Total length of {f >= h} of content `level`, by bisection alone: on the sign of the slope
// for the turning points, on f - h for each end, on log h for the content. The fallback for
// sets that fail their check; slower than the posterior core's search.
double bisectedHighestDensityLength(const posterior::BetaMixture& mixture, double level);

}  // namespace betaplan::planning

#endif
