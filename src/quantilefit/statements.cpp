// Checks on quantile statements; see statements.h.
#include "quantilefit/statements.h"

#include <cmath>

#include "host/rmath_host.h"
#include "quantilefit/limits.h"

namespace betaplan {

namespace {

// Strictly inside (0, 1) and not below kMinStatementValue: there the host's distribution
// function underflows in its series (and says so), so no statement can be honoured to a
// stated accuracy.
bool insideUnitInterval(double v) {
  return v >= quantilefit::kMinStatementValue && v < 1.0;
}

}  // namespace

bool statementUsable(QuantileStatement s) {
  return insideUnitInterval(s.x) && insideUnitInterval(s.p);
}

bool statementPairUsable(QuantileStatement first, QuantileStatement second) {
  if (!statementUsable(first) || !statementUsable(second)) {
    return false;
  }
  if (first.x == second.x || first.p == second.p) {
    return false;
  }
  return (first.x < second.x) == (first.p < second.p);
}

bool honours(BetaShapes shapes, QuantileStatement s, double tolerance) {
  const double f = host::pbeta(s.x, shapes.shape1, shapes.shape2, 1, 0);
  return std::fabs(f - s.p) <= tolerance;
}

}  // namespace betaplan
