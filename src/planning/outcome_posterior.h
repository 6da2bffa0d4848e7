// The highest-density sets of one outcome's posterior mixture, as the criteria use them.
#ifndef BETAPLAN_PLANNING_OUTCOME_POSTERIOR_H
#define BETAPLAN_PLANNING_OUTCOME_POSTERIOR_H

#include <vector>

#include "posterior/beta_mixture.h"

namespace betaplan::planning {

// The posterior sum_k w_k Beta(a + k, b + n - k) of one outcome. Its sets come from the
// posterior core's checked search; a set the core does not report as converged gives NaN.
class OutcomePosterior {
 public:
  OutcomePosterior(posterior::BetaShapes prior, int n, const std::vector<double>& weight);
  // len: total length of the highest-density set of content `level`.
  double highestDensityLength(double level) const;
  // cov: the largest content of one interval of length `width`.
  double bestIntervalContent(double width) const;

 private:
  posterior::BetaMixture mixture_;
};

}  // namespace betaplan::planning

#endif
