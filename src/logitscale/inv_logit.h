// The saturating logistic transform, the inverse of logit(x) = ln(x / (1 - x)).
#ifndef BETAPLAN_LOGITSCALE_INV_LOGIT_H
#define BETAPLAN_LOGITSCALE_INV_LOGIT_H

namespace betaplan {

// Where the logistic transform saturates: beyond +-kLogitSaturation on the logit scale it is
// pinned at exactly 1 or 0, and the gap iteration keeps its iterates within that range.
constexpr double kLogitSaturation = 30;

// 1 / (exp(-x) + 1) for -30 <= x <= 30 (NaN included); exactly 1.0 above 30 and exactly 0.0
// below -30. Both thresholds are strict, so invLogit(30) = 0.9999999999999065.
double invLogit(double x);

}  // namespace betaplan

#endif
