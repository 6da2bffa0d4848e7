// The decisions of the predictive library that its method leaves open, in one place.
#ifndef BETAPLAN_PREDICTIVE_LIMITS_H
#define BETAPLAN_PREDICTIVE_LIMITS_H

#include "host/no_answer.h"

namespace betaplan::predictive {

// Largest number of subjects a call accepts. The triple sum has (n + 1)(n + 2)(n + 3) / 6
// terms, each one exponential: about 2.1e10 terms at n = 5000, which takes one to two minutes
// of one core for priors whose terms do not underflow, and the host cannot interrupt the call.
// Beyond that the time grows with n^3 (about 18 minutes at n = 10^4), so a larger n is refused
// at once instead of leaving the host unresponsive for longer than any planning use needs.
constexpr int kMaxSampleSize = 5000;

// What a call stores when it cannot produce the distribution. For scratch tables that could
// not be allocated (or, in principle, stable tables that are not finite) every entry
// predictive[0..n] is set to it; for n above kMaxSampleSize only predictive[0] is, since the
// caller's array may be shorter than such an n claims. NaN cannot be mistaken for a
// probability, and is stored rather than added so that no entry keeps a value that looks
// like one.
using host::kNoAnswer;

// Largest estimated rounding error of a term's exponent (hence relative error of the term,
// and of every entry, which is a sum of positive terms) for which the log-gamma tables are
// used. The estimate counts every rounding at its worst and is about ten times the errors
// measured against exact references, so entries from those tables are within 1e-7 relative;
// concentrated priors with shapes up to 1e6 (estimate 7.9e-8 for shapes summing to 1e6 at
// n = 24) stay with them, bit for bit. Above the bound the rising-factorial tables are used.
constexpr double kMaxExponentError = 1e-7;

// Arguments above this make the host's log-gamma function overflow (its limit is 2.53e305),
// and its standalone build print a warning; the rising-factorial tables answer such shapes
// without any log-gamma call.
constexpr double kLargestLogGammaArgument = 1e305;

}  // namespace betaplan::predictive

#endif
