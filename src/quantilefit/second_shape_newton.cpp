// Newton iteration for the second Beta shape; see second_shape_newton.h. The order of every
// floating-point operation is part of the result.
#include "quantilefit/second_shape_newton.h"

#include <cmath>

#include "host/rmath_host.h"
#include "quantilefit/limits.h"

namespace betaplan {

namespace {

// Step of the backward difference quotient and bound of the stopping test.
constexpr double kStep = 0.001;

}  // namespace

double secondShapeStart(QuantileStatement first, QuantileStatement second, double alpha) {
  const double m = (((second.x - first.x) / (second.p - first.p)) * (0.5 - first.p)) + first.x;
  return ((1.0 / m) - 1.0) * alpha;
}

SecondShapeResult secondShapeNewton(QuantileStatement first, double alpha, double start,
                                    int maxSteps) {
  double beta = start;
  for (int steps = 1; steps <= maxSteps; ++steps) {
    if (alpha > quantilefit::kMaxIterationShape || beta > quantilefit::kMaxIterationShape) {
      return {beta, steps - 1, NewtonOutcome::tooLarge};
    }
    const double f = host::pbeta(first.x, alpha, beta, 1, 0);
    const double slope = (f - host::pbeta(first.x, alpha, beta - kStep, 1, 0)) / kStep;
    const double d = (f - first.p) / slope;
    double next = beta - d;
    // A NaN step fails the comparison and is taken as it is.
    if (next < 0.0) {
      next = (next + d) * 0.5;
    }
    beta = next;
    if (std::fabs(d) < kStep) {
      return {beta, steps, NewtonOutcome::converged};
    }
    // A NaN or infinite beta makes every later step NaN: the stopping test can never hold.
    if (!std::isfinite(beta)) {
      return {beta, steps, NewtonOutcome::notFinite};
    }
  }
  return {beta, maxSteps, NewtonOutcome::stepLimit};
}

}  // namespace betaplan
