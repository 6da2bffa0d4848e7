// Beta priors from a mode or mean and one quantile statement; see concentration_fit.h.
#include "elicitation/concentration_fit.h"

#include <cmath>
#include <limits>

#include "elicitation/limits.h"
#include "host/rmath_host.h"
#include "quantilefit/bracketed_root.h"

namespace betaplan {

namespace {

using elicitation::kNoAnswer;

// Bracket width on the log scale: rounding level of the concentration itself.
constexpr double kLogTolerance = 4.0 * std::numeric_limits<double>::epsilon();

// The line alpha = offset + centre k, beta = offset + (1 - centre) k.
struct ShapeLine {
  double offset;
  double centre;
  Shapes at(double k) const { return {offset + centre * k, offset + (1.0 - centre) * k}; }
};

bool insideUnitInterval(double v) {
  return v > 0.0 && v < 1.0;
}

ConcentrationFit noFit(ElicitationStatus status) {
  return {{kNoAnswer, kNoAnswer}, kNoAnswer, status};
}

// The statement's root along the line with the largest concentration. F(x) need not be
// monotone in k: with the mode at 0.95 and x = 0.99, F(0.99) first falls from 0.99 (the
// uniform distribution) to 0.974 near k = 7, as the mass tilts towards the mode and past x,
// and only then rises to 1. Probabilities in that dip are honoured by two concentrations;
// the smaller one is a nearly flat distribution whose mode carries hardly any weight, which is
// not what a stated mode means, so the larger one is returned. The roots are located by a scan
// of log k from the top of the range downwards in steps of kLogScanStep, and the first sign
// change found is closed by the bracketed root search. Two roots closer together than one
// scan step are not seen (only probabilities within about 1e-3 of the bottom of a dip).
ConcentrationFit fitAlongLine(ShapeLine line, QuantileStatement s) {
  const auto residual = [&](double logK) {
    const Shapes shapes = line.at(std::exp(logK));
    return host::pbeta(s.x, shapes.alpha, shapes.beta, 1, 0) - s.p;
  };
  const double logMin = std::log(elicitation::kMinConcentration);
  const double logMax = std::log(elicitation::kMaxConcentration);
  double upper = logMax;
  double fUpper = residual(upper);
  for (int step = 0; step < elicitation::kMaxScanSteps && upper > logMin; ++step) {
    if (std::isnan(fUpper)) {
      break;
    }
    if (fUpper == 0.0) {
      const double k = std::exp(upper);
      return {line.at(k), k, ElicitationStatus::fitted};
    }
    const double lower = std::max(upper - elicitation::kLogScanStep, logMin);
    const double fLower = residual(lower);
    if (fLower == 0.0 || (fLower < 0.0) != (fUpper < 0.0)) {
      const double logK = bracketedRoot(residual, lower, upper, fLower, fUpper, kLogTolerance,
                                        elicitation::kMaxBracketSteps);
      const double k = std::exp(logK);
      return {line.at(k), k, ElicitationStatus::fitted};
    }
    upper = lower;
    fUpper = fLower;
  }
  return noFit(ElicitationStatus::noSolution);
}

}  // namespace

ConcentrationFit fitModeAndQuantile(double mode, QuantileStatement s) {
  if (!insideUnitInterval(mode) || !statementUsable(s)) {
    return noFit(ElicitationStatus::unusable);
  }
  return fitAlongLine({1.0, mode}, s);
}

ConcentrationFit fitMeanAndQuantile(double mean, QuantileStatement s) {
  if (!insideUnitInterval(mean) || !statementUsable(s)) {
    return noFit(ElicitationStatus::unusable);
  }
  return fitAlongLine({0.0, mean}, s);
}

}  // namespace betaplan
