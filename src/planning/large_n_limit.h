// The sample-size criteria of an imperfect test as the number of subjects grows without
// bound.
//
// The data then fix the probability of a positive result, pi = p Se + (1 - p)(1 - Sp), and
// nothing more: the posterior of the prevalence tends to the prior conditioned on pi,
// g(. | pi) (conditioned_prior.h), and pi has the density m(pi). With L(pi) the total length
// of the highest-density set of content `level` of g(. | pi) and C(pi) the largest content of
// one interval of length `width` (conditioned_sets.h), the limits are
//   ALC_inf = int m(pi) L(pi) dpi,   ACC_inf = int m(pi) C(pi) dpi,
//   WOC_inf = the smallest l with int_{L(pi) <= l} m(pi) dpi >= worst
// (worst = 1: the largest L(pi) over the range of pi the quadrature reaches).
//
// Method. The three integrals over pi (m, m L and m C) by one vector-valued adaptive
// Gauss-Kronrod quadrature (gauss_kronrod.h) to kLimitTolerance relative, starting from
// panels at the mean of pi and multiples of its standard deviation (both exact from the
// moments of the three priors); each integral is divided by the integral of m (1 in exact
// arithmetic). WOC: on each accepted panel L and m are interpolated through the 15 Kronrod
// nodes (barycentric form), the set {L <= l} is located on a grid of 32 subpanels and
// bisection on the interpolant, its mass is integrated over the interpolant of m, and l is
// found by bisection. Where m(pi) underflows, L and C are not needed (their weight is 0).
#ifndef BETAPLAN_PLANNING_LARGE_N_LIMIT_H
#define BETAPLAN_PLANNING_LARGE_N_LIMIT_H

#include <functional>
#include <vector>

#include "planning/conditioned_prior.h"
#include "planning/criteria.h"

namespace betaplan::planning {

// The distribution of L(pi) under m, for pooling several limits' lengths (a validation study's
// outcomes): band i holds the fraction `mass[i]` of m, over which L runs between `from[i]` and
// `to[i]` (one subpanel of the quadrature over pi); `unknown` is the fraction where L is not
// known (m underflows at some node). Spreading each band's mass evenly over its range of L
// gives quantiles to about 1e-4 relative (the error lies in the bands that straddle one).
struct LengthBands {
  std::vector<double> from, to, mass;
  double unknown = 0.0;
};

struct LimitValues {
  double alc, acc, woc;  // NaN when not asked for or not reached within the caps
  double massError;      // |int m - 1|, a check of the inner quadratures
  int positiveNodes;     // values of pi at which g(. | pi) was searched
  bool converged;        // the quadrature over pi met its tolerance
  bool interrupted;      // keepGoing() said stop; the values are NaN
  LengthBands lengths;   // when lengths were asked for and every panel's were found
};

// The limits of the criteria the request asks for. keepGoing, when given, is called before
// each value of pi; false stops the work.
LimitValues largeSampleLimit(const TestPriors& priors, const CriteriaRequest& request,
                             const std::function<bool()>& keepGoing = nullptr);

// At one pi: m(pi), L(pi) and C(pi) (NaN where not asked for; L and C also NaN where m(pi)
// is 0). A prevalence prior whose second shape is below 1 and below its first is searched in
// the mirrored model (p -> 1 - p, Se <-> Sp, pi -> 1 - pi), which has the same m, L and C and
// keeps the stronger singularity at p = 0, where the doubles resolve it.
struct LimitPoint {
  double mass, length, coverage;
  bool failed;  // a quadrature of g(. | pi) did not converge
};
LimitPoint limitPoint(const TestPriors& priors, double pi, const CriteriaRequest& request);

// Priors whose limit the quadrature cannot vouch for: a shape below kSmallestShape at an end
// that the doubles cannot approach (see PieceMap::x). The limits are then NaN.
bool limitComputable(const TestPriors& priors);

// Mean and standard deviation of pi under the three priors.
struct PositiveMoments {
  double mean, sd;
};
PositiveMoments positiveProbabilityMoments(const TestPriors& priors);

}  // namespace betaplan::planning

#endif
