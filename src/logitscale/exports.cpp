// The exported surface of Lirbanet.so: the interval entry point and the logistic transform.
#include "Lirbanet.h"

#include "common/interval_walk.h"
#include "common/safeguarded_search.h"
#include "logitscale/interval_search.h"
#include "logitscale/inv_logit.h"

extern "C" {

BETAPLAN_API void Quenor(const int* lengthMode, double* level, const int* count,
                         const double* alpha, const double* beta, const double* tolerance,
                         const int* wantEnds, double* result) {
  betaplan::walkIntervalRequest<betaplan::SafeguardedSearch<betaplan::LogitScaleEngine>>(
      lengthMode, level, count, alpha, beta, tolerance, wantEnds, result);
}

// Exported because hosts look for it; it takes nothing and does nothing.
BETAPLAN_API int main(void) {
  return 0;
}

BETAPLAN_API double InvLogit(double x) {
  return betaplan::invLogit(x);
}

}  // extern "C"
