// Damped two-dimensional Newton iteration for Beta shapes from two quantiles; see
// two_quantile_newton.h. The order of every floating-point operation is part of the result.
#include "quantilefit/two_quantile_newton.h"

#include <cmath>

#include "host/rmath_host.h"
#include "quantilefit/limits.h"

namespace betaplan {

namespace {

// Step of the backward difference quotients and bound of the stopping test.
constexpr double kStep = 0.001;

double cdf(double x, double a, double b) {
  return host::pbeta(x, a, b, 1, 0);
}

// Ratio that scales a step which would make a shape negative: the fraction of the full step
// at which the first shape to cross zero reaches it (the first shape's when both cross at the
// same fraction).
double crossingRatio(bool alphaNegative, bool betaNegative, BetaShapes before, double dAlpha,
                     double dBeta) {
  const double alphaRatio = before.shape1 / dAlpha;
  if (!betaNegative) {
    return alphaRatio;
  }
  const double betaRatio = before.shape2 / dBeta;
  if (!alphaNegative) {
    return betaRatio;
  }
  return betaRatio < alphaRatio ? betaRatio : alphaRatio;
}

}  // namespace

bool newtonStepConverged(double dAlpha, double dBeta) {
  return std::fabs(dAlpha) < kStep && std::fabs(dBeta) < kStep;
}

BetaShapes normalApproximationStart(QuantileStatement first, QuantileStatement second) {
  const double x1 = first.x;
  const double x2 = second.x;
  const double p1 = first.p;
  const double p2 = second.p;
  const double z2 = host::qnorm(p2, 0.0, 1.0, 1, 0);
  const double z1 = host::qnorm(p1, 0.0, 1.0, 1, 0);
  const double m = ((0.5 - p1) * ((x2 - x1) / (p2 - p1))) + x1;
  const double s = (x2 - x1) / (z2 - z1);
  const double alpha = ((m * m) * (1.0 - m)) / (s * s) - m;
  const double beta = ((1.0 / m) - 1.0) * alpha;
  return {alpha, beta};
}

NewtonResult twoQuantileNewton(QuantileStatement first, QuantileStatement second, BetaShapes start,
                               int maxSteps) {
  const double x1 = first.x;
  const double x2 = second.x;
  double alpha = start.shape1;
  double beta = start.shape2;
  for (int steps = 1; steps <= maxSteps; ++steps) {
    if (alpha > quantilefit::kMaxIterationShape || beta > quantilefit::kMaxIterationShape) {
      return {{alpha, beta}, steps - 1, NewtonOutcome::tooLarge};
    }
    const double f1 = cdf(x1, alpha, beta);
    const double f2 = cdf(x2, alpha, beta);
    const double j11 = (f1 - cdf(x1, alpha - kStep, beta)) / kStep;
    const double j21 = (f2 - cdf(x2, alpha - kStep, beta)) / kStep;
    const double j12 = (f1 - cdf(x1, alpha, beta - kStep)) / kStep;
    const double j22 = (f2 - cdf(x2, alpha, beta - kStep)) / kStep;

    const double det = j11 * j22 - j21 * j12;
    const double i11 = j22 / det;
    const double i12 = -j12 / det;
    const double i21 = -j21 / det;
    const double i22 = j11 / det;

    const double r1 = f1 - first.p;
    const double r2 = f2 - second.p;
    const double dAlpha = i11 * r1 + i12 * r2;
    const double dBeta = i21 * r1 + i22 * r2;
    double nextAlpha = alpha - dAlpha;
    double nextBeta = beta - dBeta;

    // A step that would make a shape negative goes half of the way to the point at which the
    // first shape reaches zero. A NaN step fails both comparisons and is taken as it is.
    const bool alphaNegative = nextAlpha < 0.0;
    const bool betaNegative = nextBeta < 0.0;
    if (alphaNegative || betaNegative) {
      const BetaShapes before = {nextAlpha + dAlpha, nextBeta + dBeta};
      const double r = crossingRatio(alphaNegative, betaNegative, before, dAlpha, dBeta);
      nextAlpha = before.shape1 - dAlpha * (0.5 * r);
      nextBeta = before.shape2 - dBeta * (0.5 * r);
    }
    alpha = nextAlpha;
    beta = nextBeta;

    // The full step decides, in a damped step too.
    if (newtonStepConverged(dAlpha, dBeta)) {
      return {{alpha, beta}, steps, NewtonOutcome::converged};
    }
    // NaN or infinite shapes make every later step NaN: the stopping test can never hold.
    if (!std::isfinite(alpha) || !std::isfinite(beta)) {
      return {{alpha, beta}, steps, NewtonOutcome::notFinite};
    }
  }
  return {{alpha, beta}, maxSteps, NewtonOutcome::stepLimit};
}

}  // namespace betaplan
