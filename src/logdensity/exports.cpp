// The exported surface of Quenor.so: the interval entry point and its helpers.
#include "Quenor.h"

#include "common/equal_density.h"
#include "common/interval_walk.h"
#include "common/safeguarded_search.h"
#include "logdensity/density_slope.h"
#include "logdensity/interval_search.h"
#include "logdensity/newton_change.h"
#include "logdensity/signed_log.h"

#include <cmath>

extern "C" {

// Puts a C interface over the log-density code. The interval entry point hands the whole request
// to the shared walker, with the bracketed Newton engine wrapped in the safeguarded search. The
// helpers expose single pieces of that iteration, and those taking logNormaliser expect the value
// dbetaLogNormalizingConstant gives for the same two shapes.
BETAPLAN_API void Quenor(const int* lengthMode, double* level, const int* count,
                         const double* alpha, const double* beta, const double* tolerance,
                         const int* wantEnds, double* result) {
  betaplan::walkIntervalRequest<betaplan::SafeguardedSearch<betaplan::LogDensityEngine>>(
      lengthMode, level, count, alpha, beta, tolerance, wantEnds, result);
}

// Exported because hosts look for it; it takes nothing and does nothing.
BETAPLAN_API int main(void) {
  return 0;
}

BETAPLAN_API double dbetaLogNormalizingConstant(double alpha, double beta) {
  return betaplan::logBetaFunction(alpha, beta);
}

BETAPLAN_API double Max(int n, const double* values) {
  return betaplan::runningMax(n, values);
}

BETAPLAN_API void dbetaPrime(double x, double alpha, double beta, double logNormaliser, int giveLog,
                             double* slope, double* slopeSign) {
  // The plain slope already carries its sign: for Beta(1, 2) it is -2 with slopeSign -1, while
  // giveLog returns ln 2, about 0.693, and leaves the sign to slopeSign alone.
  const betaplan::SignedLog s = betaplan::densitySlope(x, alpha, beta, logNormaliser);
  *slopeSign = s.sign;
  *slope = giveLog != 0 ? s.logMagnitude : s.sign * std::exp(s.logMagnitude);
}

BETAPLAN_API double NewtonRaphsonChange(double lower, int lengthMode, double level, double alpha,
                                        double beta, double logNormaliser) {
  // The level is a length when lengthMode is nonzero and a probability content otherwise; the same
  // mode must reach both calls.
  const double upper = betaplan::upperEnd(lengthMode != 0, level, alpha, beta, lower);
  return betaplan::newtonChangeWithUpper(lower, upper, lengthMode, alpha, beta, logNormaliser);
}

}  // extern "C"
