// Beta shapes from quantile statements as the library answers them: the Newton iterations
// where they converge to shapes that honour the statements, the bracketing safeguard where they
// do not, NaN where no Beta distribution honours the statements.
#ifndef BETAPLAN_QUANTILEFIT_QUANTILE_FIT_H
#define BETAPLAN_QUANTILEFIT_QUANTILE_FIT_H

#include "quantilefit/statements.h"

namespace betaplan {

// Which method produced a fit.
enum class FitMethod { none, newton, safeguard };

struct FirstShapeFit {
  BetaShapes shapes;
  FitMethod method;
  int newtonSteps;  // steps the Newton iteration took (0 when the statements were refused)
};

struct SecondShapeFit {
  double beta;
  FitMethod method;
  int newtonSteps;
};

// True when the shapes honour the statement: |F(x) - p| within kHonourFraction of
// min(p, 1 - p).
bool shapesHonour(BetaShapes shapes, QuantileStatement s);

// Shapes honouring both statements. A pair that no Beta distribution honours (see
// statementPairUsable) is answered with NaN shapes before any iteration.
FirstShapeFit fitShapesFromQuantiles(QuantileStatement first, QuantileStatement second);

// The beta honouring `first` for the given alpha; `second` shapes the Newton start only. NaN
// when `first` is not usable or alpha is not finite and positive.
SecondShapeFit fitSecondShape(QuantileStatement first, QuantileStatement second, double alpha);

}  // namespace betaplan

#endif
