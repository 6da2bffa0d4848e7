// The highest-density sets of one outcome's posterior mixture, as the criteria use them.
#ifndef BETAPLAN_PLANNING_OUTCOME_POSTERIOR_H
#define BETAPLAN_PLANNING_OUTCOME_POSTERIOR_H

#include <vector>

#include "posterior/beta_mixture.h"
#include "posterior/density_set.h"

namespace betaplan::planning {

// A set's value (its length, or the content of a window) with what its shape is: its number
// of pieces and whether it reaches 0 or 1; for the content of one window when the best set
// has several pieces, the piece (counted from 0) that holds the window's centre. Values of
// nearby outcomes with the same shape lie on one smooth curve; where the shape changes the
// curve has a kink.
struct SetSummary {
  double value;
  int pieces;
  bool atZero;
  bool atOne;
  int part;
};

// The posterior sum_k w_k Beta(a + k, b + n - k) of one outcome. Its sets come from the
// posterior core's checked search, whose scan for turning points runs once, when the
// posterior is made, and serves both kinds of set; a set the core does not report as
// converged gives NaN.
class OutcomePosterior {
 public:
  OutcomePosterior(posterior::BetaShapes prior, int n, const std::vector<double>& weight);
  // len: total length of the highest-density set of content `level`.
  double highestDensityLength(double level) const;
  // cov: the largest content of one interval of length `width`.
  double bestIntervalContent(double width) const;
  // The same with the set's shape.
  SetSummary highestDensitySummary(double level) const;
  SetSummary bestIntervalSummary(double width) const;

 private:
  posterior::BetaMixture mixture_;
  posterior::MixtureSetSearch sets_;
};

}  // namespace betaplan::planning

#endif
