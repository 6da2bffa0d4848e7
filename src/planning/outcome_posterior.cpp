// One outcome's len(t) and cov(t) from the posterior core's checked set search.
#include "planning/outcome_posterior.h"

#include <limits>

#include "planning/single_interval.h"
#include "posterior/density_set.h"

namespace betaplan::planning {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

OutcomePosterior::OutcomePosterior(posterior::BetaShapes prior, int n,
                                   const std::vector<double>& weight)
    : mixture_(prior, n, weight) {}

double OutcomePosterior::highestDensityLength(double level) const {
  const posterior::DensitySet set = posterior::highestDensitySet(mixture_, level);
  return set.status == posterior::Status::converged ? set.length : kNaN;
}

double OutcomePosterior::bestIntervalContent(double width) const {
  const posterior::DensitySet set = posterior::bestSetOfLength(mixture_, width);
  if (set.status != posterior::Status::converged) {
    return kNaN;
  }
  // A two-peaked posterior's best set of this length is two pieces, but cov(t) is what one
  // interval can hold.
  return set.pieces.size() > 1 ? bestSingleIntervalContent(mixture_, width) : set.content;
}

}  // namespace betaplan::planning
