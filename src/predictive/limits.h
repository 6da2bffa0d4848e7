// The decisions of the predictive library that its method leaves open, in one place.
#ifndef BETAPLAN_PREDICTIVE_LIMITS_H
#define BETAPLAN_PREDICTIVE_LIMITS_H

#include <limits>

namespace betaplan::predictive {

// Largest number of subjects a call accepts. The triple sum has (n + 1)(n + 2)(n + 3) / 6
// terms, each one exponential: about 2.1e10 terms at n = 5000, which takes one to two minutes
// of one core for priors whose terms do not underflow, and the host cannot interrupt the call.
// Beyond that the time grows with n^3 (about 18 minutes at n = 10^4), so a larger n is refused
// at once instead of leaving the host unresponsive for longer than any planning use needs.
constexpr int kMaxSampleSize = 5000;

// What every entry predictive[0..n] is set to when a call cannot produce the distribution:
// n above kMaxSampleSize, or scratch tables that could not be allocated. NaN in every entry
// cannot be mistaken for a distribution, and is stored rather than added so that no entry
// keeps a value that looks like a probability.
constexpr double kNoDistribution = std::numeric_limits<double>::quiet_NaN();

}  // namespace betaplan::predictive

#endif
