// Quantile statements about a proportion and the checks made on them before any fit.
#ifndef BETAPLAN_QUANTILEFIT_STATEMENTS_H
#define BETAPLAN_QUANTILEFIT_STATEMENTS_H

#include "common/beta_shapes.h"

namespace betaplan {

// "The proportion lies below x with probability p."
struct QuantileStatement {
  double x;
  double p;
};

// True when one Beta distribution can honour the statement: x and p strictly inside (0, 1)
// and not below kMinStatementValue (2.2e-290), where the host's distribution function
// underflows. NaN fails.
bool statementUsable(QuantileStatement s);

// True when two statements can be honoured together by a Beta distribution: each usable, the
// quantiles distinct and the probabilities ordered as the quantiles are (either statement may
// come first). Such a pair has exactly one Beta solution.
bool statementPairUsable(QuantileStatement first, QuantileStatement second);

// True when Beta(shapes) honours the statement: |F(x; alpha, beta) - p| <= tolerance.
bool honours(BetaShapes shapes, QuantileStatement s, double tolerance);

}  // namespace betaplan

#endif
