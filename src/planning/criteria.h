// The three sample-size criteria of one planned n, from the per-outcome lengths and contents.
//
// For outcome t of predictive probability P(T = t):
//   len(t)  total length of the posterior's highest-density set of content `level`;
//   cov(t)  largest posterior probability of any interval of length `width`;
//   ALC     = sum_t P(T = t) len(t)            (met when ALC <= width);
//   ACC     = sum_t P(T = t) cov(t)            (met when ACC >= level);
//   WOC     = smallest L with P(len(T) <= L) >= worst   (met when WOC <= width).
#ifndef BETAPLAN_PLANNING_CRITERIA_H
#define BETAPLAN_PLANNING_CRITERIA_H

#include <vector>

#include "planning/outcomes.h"
#include "posterior/study_model.h"

namespace betaplan::planning {

// What a caller asks of one n.
struct CriteriaRequest {
  double level = 0.95;
  double width = 0.1;
  double worst = 0.95;
  bool wantLength = true;    // ALC and WOC, which need len(t)
  bool wantCoverage = true;  // ACC, which needs cov(t)
};

// The criteria of one n. Criteria not asked for are NaN. `skippedMass` is the predictive
// probability of the outcomes left out: the true ALC and ACC lie in [value, value +
// skippedMass], and the true WOC in [wocLower, woc]. `status` is converged when every asked
// criterion is a number; unresolved when a criterion is NaN because a posterior the criteria
// need is beyond what doubles or the host's Beta functions resolve (see
// withinAccurateShapes), or a posterior set could not be vouched for.
struct CriteriaValues {
  double alc;
  double acc;
  double woc;
  double wocLower;
  double skippedMass;
  int outcomes;  // outcomes whose posterior was searched
  posterior::Status status;
};

// True when every posterior Beta(a + k, b + n - k), k = 0..n, has both shapes below
// host::kAccurateShapeLimit, beyond which the host's Beta functions lose accuracy and the
// criteria are not answered (NaN, status unresolved).
bool withinAccurateShapes(double a, double b, int n);

// Every criterion NaN, with status unresolved.
CriteriaValues unresolvedCriteria();

// The predictive mass a request may skip: none when `worst` is 1 (the worst outcome of all
// needs every outcome), else at most the cap and never more than half of 1 - worst.
double allowedSkippedMass(const CriteriaRequest& request);

// sum_i probability[i] * value[i], in the order given.
double expectedValue(const std::vector<double>& probability, const std::vector<double>& value);

struct WorstOutcome {
  double upper;  // outcomes left out counted as the longest
  double lower;  // outcomes left out counted as the shortest
};

// The smallest L with P(len(T) <= L) >= worst over the kept outcomes, with the skipped mass
// counted once against and once in favour. Lengths that are NaN make the answer NaN.
WorstOutcome worstOutcomeLength(const std::vector<double>& probability,
                                const std::vector<double>& length, double worst,
                                double skippedMass);

// The criteria from the kept outcomes and their per-outcome values: `length` holds len(t)
// and `coverage` cov(t) of each kept outcome, or is empty when the request does not ask for
// it (its criteria are then NaN).
CriteriaValues summariseOutcomes(const CriteriaRequest& request, const KeptOutcomes& kept,
                                 const std::vector<double>& length,
                                 const std::vector<double>& coverage);

}  // namespace betaplan::planning

#endif
