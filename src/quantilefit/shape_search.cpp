// Bracketing safeguards for Beta shapes from quantile statements; see shape_search.h.
#include "quantilefit/shape_search.h"

#include <cmath>
#include <limits>

#include "common/bracketed_root.h"
#include "host/rmath_host.h"
#include "quantilefit/limits.h"

namespace betaplan {

namespace {

using quantilefit::kNoAnswer;

// Bracket width on the log scale: rounding level of the shapes themselves.
constexpr double kLogTolerance = 4.0 * std::numeric_limits<double>::epsilon();

const double kLogMinShape = std::log(quantilefit::kMinShape);
const double kLogMaxShape = std::log(quantilefit::kMaxShape);

double cdf(double x, double a, double b) {
  return host::pbeta(x, a, b, 1, 0);
}

// Where the root of F(x; alpha, beta) = p in beta lies relative to the shape range.
enum class Placement { below, inside, above };

struct SecondShape {
  Placement placement;
  double beta;
};

SecondShape solveSecondShape(QuantileStatement s, double alpha) {
  const auto residual = [&](double logBeta) { return cdf(s.x, alpha, std::exp(logBeta)) - s.p; };
  const double low = residual(kLogMinShape);
  if (low > 0.0) {
    return {Placement::below, kNoAnswer};
  }
  const double high = residual(kLogMaxShape);
  if (high < 0.0) {
    return {Placement::above, kNoAnswer};
  }
  if (!(low <= 0.0 && high >= 0.0)) {
    // NaN from the distribution function: nothing to bracket.
    return {Placement::inside, kNoAnswer};
  }
  const double logBeta = bracketedRoot(residual, kLogMinShape, kLogMaxShape, low, high,
                                       kLogTolerance, quantilefit::kMaxBracketSteps);
  return {Placement::inside, std::exp(logBeta)};
}

}  // namespace

double secondShapeByBracketing(QuantileStatement s, double alpha) {
  return solveSecondShape(s, alpha).beta;
}

BetaShapes shapesByBracketing(QuantileStatement first, QuantileStatement second) {
  const QuantileStatement lower = first.x < second.x ? first : second;
  const QuantileStatement upper = first.x < second.x ? second : first;
  // F(xu) - pu along the curve F(xl) = pl. Where beta(alpha) leaves the shape range the sign
  // is known without it: a beta below the range goes with the smallest alphas (residual
  // negative), one above it with the largest (residual positive).
  const auto residual = [&](double logAlpha) {
    const double alpha = std::exp(logAlpha);
    const SecondShape b = solveSecondShape(lower, alpha);
    switch (b.placement) {
      case Placement::below:
        return -1.0;
      case Placement::above:
        return 1.0;
      case Placement::inside:
        break;
    }
    return cdf(upper.x, alpha, b.beta) - upper.p;
  };
  const double low = residual(kLogMinShape);
  const double high = residual(kLogMaxShape);
  if (!(low <= 0.0 && high >= 0.0)) {
    return {kNoAnswer, kNoAnswer};
  }
  const double logAlpha = bracketedRoot(residual, kLogMinShape, kLogMaxShape, low, high,
                                        kLogTolerance, quantilefit::kMaxBracketSteps);
  const double alpha = std::exp(logAlpha);
  const double beta = secondShapeByBracketing(lower, alpha);
  if (std::isnan(beta)) {
    return {kNoAnswer, kNoAnswer};
  }
  return {alpha, beta};
}

}  // namespace betaplan
