// The largest probability that one interval of a given length holds under a posterior
// mixture, for the mixtures whose best set of that length has more than one piece.
#ifndef BETAPLAN_PLANNING_SINGLE_INTERVAL_H
#define BETAPLAN_PLANNING_SINGLE_INTERVAL_H

#include "posterior/beta_mixture.h"

namespace betaplan::planning {

// max over l in [0, 1 - width] of F(l + width) - F(l), for 0 < width < 1.
double bestSingleIntervalContent(const posterior::BetaMixture& mixture, double width);

// The same with the start l of the best interval.
struct SingleInterval {
  double content;
  double lower;
};
SingleInterval bestSingleInterval(const posterior::BetaMixture& mixture, double width);

}  // namespace betaplan::planning

#endif
