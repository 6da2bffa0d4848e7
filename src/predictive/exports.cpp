// The exported surface of vantrel.so: the predictive distribution of positive test counts.
#include "vantrel.h"

#include "predictive/limits.h"
#include "predictive/predictive_distribution.h"

static_assert(VANTREL_MAX_SAMPLE_SIZE == betaplan::predictive::kMaxSampleSize,
              "the public header states the refusal bound of limits.h");

extern "C" {

BETAPLAN_API void Vantrel(const int* sampleSize, const double* priorAlpha, const double* priorBeta,
                          double* predictive) {
  betaplan::predictiveDistribution(*sampleSize, priorAlpha, priorBeta, predictive);
}

}  // extern "C"
