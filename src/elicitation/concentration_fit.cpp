// Beta priors from a mode or mean and one quantile statement; see concentration_fit.h.
#include "elicitation/concentration_fit.h"

#include <cmath>
#include <limits>

#include "common/bracketed_root.h"
#include "elicitation/limits.h"
#include "host/rmath_host.h"

namespace betaplan {

namespace {

using elicitation::kNoAnswer;

// Bracket width on the log scale: rounding level of the concentration itself.
constexpr double kLogTolerance = 4.0 * std::numeric_limits<double>::epsilon();

// The line alpha = offset + centre k, beta = offset + (1 - centre) k.
struct ShapeLine {
  double offset;
  double centre;
  BetaShapes at(double k) const { return {offset + centre * k, offset + (1.0 - centre) * k}; }
};

bool insideUnitInterval(double v) {
  return v > 0.0 && v < 1.0;
}

ConcentrationFit noFit(ElicitationStatus status) {
  return {{kNoAnswer, kNoAnswer}, kNoAnswer, status};
}

ConcentrationFit fitted(ShapeLine line, double logK) {
  const double k = std::exp(logK);
  return {line.at(k), k, ElicitationStatus::fitted};
}

// Golden-section search for the minimum of g on [a, b], to rounding level of t or the cap.
template <class Function>
double goldenMinimum(Function g, double a, double b) {
  const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
  double c = b - ratio * (b - a);
  double d = a + ratio * (b - a);
  double gc = g(c);
  double gd = g(d);
  for (int step = 0; step < elicitation::kMaxGoldenSteps && b - a > kLogTolerance; ++step) {
    if (gc < gd) {
      b = d;
      d = c;
      gd = gc;
      c = b - ratio * (b - a);
      gc = g(c);
    } else {
      a = c;
      c = d;
      gc = gd;
      d = a + ratio * (b - a);
      gd = g(d);
    }
  }
  return gc < gd ? c : d;
}

// The statement's root along the line with the largest concentration. F(x) need not be
// monotone in k: with the mode at 0.95 and x = 0.99, F(0.99) first falls from 0.99 (the
// uniform distribution) to 0.974 near k = 7, as the mass tilts towards the mode and past x,
// and only then rises to 1. Probabilities in that dip are honoured by two concentrations;
// the smaller one is a nearly flat distribution whose mode carries hardly any weight, which is
// not what a stated mode means, so the larger one is returned.
//
// The roots are located by a scan of log k from the top of the range downwards in steps of
// kLogScanStep, and the first sign change found is closed by the bracketed root search. Two
// roots closer together than one scan step (probabilities within about 5e-4 of the bottom of
// a dip) give no sign change on the scan; so when the scan finds none, the grid point closest
// to the probability is refined by a golden-section search for the bottom of the dip around
// it, and a bottom beyond the probability brackets the larger root with the next grid point.
ConcentrationFit fitAlongLine(ShapeLine line, QuantileStatement s) {
  const auto residual = [&](double logK) {
    const BetaShapes shapes = line.at(std::exp(logK));
    return host::pbeta(s.x, shapes.shape1, shapes.shape2, 1, 0) - s.p;
  };
  const double logMin = std::log(elicitation::kMinConcentration);
  const double logMax = std::log(elicitation::kMaxConcentration);
  double grid[elicitation::kMaxScanSteps + 1];
  double values[elicitation::kMaxScanSteps + 1];
  int points = 0;
  grid[0] = logMax;
  values[0] = residual(logMax);
  for (points = 1; points <= elicitation::kMaxScanSteps; ++points) {
    const double upper = grid[points - 1];
    const double fUpper = values[points - 1];
    if (std::isnan(fUpper)) {
      return noFit(ElicitationStatus::noSolution);
    }
    if (fUpper == 0.0) {
      return fitted(line, upper);
    }
    if (upper <= logMin) {
      break;
    }
    const double lower = std::max(upper - elicitation::kLogScanStep, logMin);
    const double fLower = residual(lower);
    if (fLower == 0.0 || (fLower < 0.0) != (fUpper < 0.0)) {
      return fitted(line, bracketedRoot(residual, lower, upper, fLower, fUpper, kLogTolerance,
                                        elicitation::kMaxBracketSteps));
    }
    grid[points] = lower;
    values[points] = fLower;
  }
  // Every scanned residual has the sign of values[0]; look for a dip that crosses zero
  // between two grid points around the one closest to zero.
  const double sign = values[0] < 0.0 ? -1.0 : 1.0;
  int closest = 0;
  for (int i = 1; i < points; ++i) {
    if (sign * values[i] < sign * values[closest]) {
      closest = i;
    }
  }
  if (closest == 0 || closest == points - 1) {
    return noFit(ElicitationStatus::noSolution);  // the closest value is at an end: no dip
  }
  const auto oriented = [&](double logK) { return sign * residual(logK); };
  const double bottom = goldenMinimum(oriented, grid[closest + 1], grid[closest - 1]);
  const double fBottom = residual(bottom);
  if (!(sign * fBottom <= 0.0)) {
    return noFit(ElicitationStatus::noSolution);
  }
  const double upper = grid[closest - 1];
  return fitted(line, bracketedRoot(residual, bottom, upper, fBottom, values[closest - 1],
                                    kLogTolerance, elicitation::kMaxBracketSteps));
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
