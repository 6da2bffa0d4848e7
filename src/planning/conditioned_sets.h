// The highest-density set of a conditioned prior g(. | pi) and its best window of a given
// length: L(pi) and C(pi) of the large-n limit.
//
// Both sets come from the posterior core's checked set search (posterior/density_set.h), which
// sees g(. | pi) through ConditionedSetDensity: its log density, the slope of that, the
// content of an interval by quadrature, its mean and sd, and as extra scan points the ends of
// the panels of its mass quadrature (dense wherever the density changes).
//
// C(pi) is what one interval can hold: the content of the best set of length `width` when
// that set is one interval; when it has more pieces (the spike prior's [0, e] and the peak),
// the best single window [x, x + width], from the sign changes of g(x + width) - g(x) read at
// the panel ends (and the panel ends shifted by -width), refined by the Illinois method, and
// the two end windows.
#ifndef BETAPLAN_PLANNING_CONDITIONED_SETS_H
#define BETAPLAN_PLANNING_CONDITIONED_SETS_H

#include <vector>

#include "common/ends.h"
#include "planning/conditioned_prior.h"
#include "posterior/density_set.h"

namespace betaplan::planning {

// g(. | pi) as the set search sees it.
class ConditionedSetDensity : public posterior::SetDensity {
 public:
  explicit ConditionedSetDensity(const ConditionedPrior& g) : g_(g) {}
  double logDensity(double x) const override;
  posterior::LogDensityValue logDensityWithSlope(double x) const override;
  double content(double lower, double upper) const override;
  double mean() const override { return g_.mean(); }
  double sd() const override { return g_.sd(); }
  void addScanPoints(std::vector<double>& points) const override;

 private:
  const ConditionedPrior& g_;
};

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
