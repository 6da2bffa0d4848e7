// Least-squares Beta fit to quantile statements; see least_squares_fit.h.
//
// Method. With u = log alpha, v = log beta and residuals r_i = F(x_i; e^u, e^v) - p_i, each
// step solves the damped normal equations (J'J + lambda diag(J'J)) d = -J'r for the 2x2
// case in closed form, with J the fourth-order central difference quotients of the residuals. A
// step that lowers S is taken and the damping divided by 10; one that does not is refused and the
// damping multiplied by 10. Working on the log shapes keeps both shapes positive and makes
// the steps relative; the shapes are held to the shape range by clamping the log shapes.
#include "elicitation/least_squares_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "elicitation/limits.h"
#include "host/rmath_host.h"
#include "quantilefit/quantile_fit.h"

namespace betaplan {

namespace {

using elicitation::kNoAnswer;

struct LogShapes {
  double u;
  double v;
};

const double kLogMinShape = std::log(elicitation::kMinShape);
const double kLogMaxShape = std::log(elicitation::kMaxShape);

class Objective {
 public:
  Objective(const QuantileStatement* statements, std::size_t count)
      : statements_(statements), count_(count) {}

  std::size_t count() const { return count_; }

  double residual(std::size_t i, LogShapes at) const {
    return host::pbeta(statements_[i].x, std::exp(at.u), std::exp(at.v), 1, 0) - statements_[i].p;
  }

  // The sum of squares below which every residual could be rounding of F (see limits.h).
  double roundingLevel() const {
    double sum = 0.0;
    for (std::size_t i = 0; i < count_; ++i) {
      const double r = elicitation::kResidualRounding * std::numeric_limits<double>::epsilon() *
                       statements_[i].p;
      sum += r * r;
    }
    return sum;
  }

  // Sum of squares; NaN when any residual is NaN.
  double sumOfSquares(LogShapes at) const {
    double sum = 0.0;
    for (std::size_t i = 0; i < count_; ++i) {
      const double r = residual(i, at);
      sum += r * r;
    }
    return sum;
  }

 private:
  const QuantileStatement* statements_;
  std::size_t count_;
};

LogShapes clamp(LogShapes at) {
  return {std::clamp(at.u, kLogMinShape, kLogMaxShape),
          std::clamp(at.v, kLogMinShape, kLogMaxShape)};
}

// A fit that ends within a factor kRangeMargin of a limit of the shape range is heading
// beyond it: contradictory statements (probabilities that fall as the quantiles grow) are fitted
// best by shapes tending to 0, which put all the mass at 0 and 1.
bool nearRangeLimit(LogShapes at) {
  const double margin = std::log(elicitation::kRangeMargin);
  return at.u <= kLogMinShape + margin || at.u >= kLogMaxShape - margin ||
         at.v <= kLogMinShape + margin || at.v >= kLogMaxShape - margin;
}

// The gradient half J'r and the matrix J'J at a point.
struct NormalEquations {
  double a11, a12, a22;
  double g1, g2;
};

// Derivative of residual i in one log shape (direction (du, dv) of length 1) by the
// fourth-order central difference (8 (f(h) - f(-h)) - (f(2h) - f(-2h))) / (12 h).
double logShapeDerivative(const Objective& f, std::size_t i, LogShapes at, double du, double dv,
                          double h) {
  const auto r = [&](double t) { return f.residual(i, {at.u + t * du, at.v + t * dv}); };
  return (8.0 * (r(h) - r(-h)) - (r(2.0 * h) - r(-2.0 * h))) / (12.0 * h);
}

// The step of the difference quotients. F varies with a log shape on the scale of
// 1 / sqrt(alpha + beta) (the spread of the distribution relative to its mean), so the step
// shrinks with that scale, which keeps both the truncation and the rounding error of the
// quotients at the same fraction of the derivative for diffuse and concentrated priors.
double differenceStep(LogShapes at) {
  return elicitation::kDifferenceStep / std::sqrt(1.0 + std::exp(at.u) + std::exp(at.v));
}

NormalEquations normalEquations(const Objective& f, LogShapes at) {
  const double h = differenceStep(at);
  NormalEquations n{0.0, 0.0, 0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < f.count(); ++i) {
    const double r = f.residual(i, at);
    const double ju = logShapeDerivative(f, i, at, 1.0, 0.0, h);
    const double jv = logShapeDerivative(f, i, at, 0.0, 1.0, h);
    n.a11 += ju * ju;
    n.a12 += ju * jv;
    n.a22 += jv * jv;
    n.g1 += ju * r;
    n.g2 += jv * r;
  }
  return n;
}

// The Levenberg-Marquardt step for damping lambda, with Marquardt's scaling by the diagonal.
// The diagonal is floored at a tiny multiple of the larger entry so that a shape the
// statements barely constrain still gets a bounded step.
LogShapes dampedStep(const NormalEquations& n, double lambda) {
  const double floor = 1e-300 + 1e-12 * std::max(n.a11, n.a22);
  const double d11 = std::max(n.a11, floor);
  const double d22 = std::max(n.a22, floor);
  const double m11 = n.a11 + lambda * d11;
  const double m22 = n.a22 + lambda * d22;
  const double det = m11 * m22 - n.a12 * n.a12;
  return {(-n.g1 * m22 + n.g2 * n.a12) / det, (-n.g2 * m11 + n.g1 * n.a12) / det};
}

struct Minimum {
  LogShapes at;
  double sumOfSquares;
  int steps;
  bool converged;
};

// True when the undamped (Gauss-Newton) step from this point changes neither log shape by more
// than the tolerance: the point is the minimiser to that relative accuracy. A damped step can
// be small far from the minimum, so the test is made on the undamped one.
bool atMinimum(const NormalEquations& n, LogShapes at) {
  const LogShapes d = dampedStep(n, 0.0);
  const double scale = std::max(1.0, std::max(std::fabs(at.u), std::fabs(at.v)));
  return std::max(std::fabs(d.u), std::fabs(d.v)) < elicitation::kLogStepTolerance * scale;
}

Minimum levenbergMarquardt(const Objective& f, LogShapes start) {
  LogShapes at = clamp(start);
  double s = f.sumOfSquares(at);
  if (!std::isfinite(s)) {
    return {at, s, 0, false};
  }
  double lambda = elicitation::kInitialDamping;
  const double rounding = f.roundingLevel();
  NormalEquations n = normalEquations(f, at);
  for (int step = 0; step < elicitation::kMaxLeastSquaresSteps; ++step) {
    if (s <= rounding || atMinimum(n, at)) {
      return {at, s, step, true};
    }
    const LogShapes d = dampedStep(n, lambda);
    const LogShapes trial = clamp({at.u + d.u, at.v + d.v});
    const double st = f.sumOfSquares(trial);
    const bool moved = trial.u != at.u || trial.v != at.v;
    if (moved && std::isfinite(st) && st <= s) {
      at = trial;
      s = st;
      lambda = std::max(lambda / 10.0, elicitation::kMinDamping);
      n = normalEquations(f, at);
    } else {
      if (std::isfinite(st) && std::fabs(st - s) <= elicitation::kRoundingPlateau * s) {
        // S no longer changes beyond its rounding: the minimum is reached as closely as
        // values of S can tell, and the polish takes over.
        return {at, s, step + 1, true};
      }
      lambda *= 10.0;
      if (lambda > elicitation::kMaxDamping) {
        // No step along the gradient lowers S: a minimum to rounding level, or a point on
        // the range limit that the statements push beyond.
        return {at, s, step + 1, true};
      }
    }
  }
  return {at, s, elicitation::kMaxLeastSquaresSteps, false};
}

// Undamped Gauss-Newton steps from the Levenberg-Marquardt result, taken while they shrink.
// Comparisons of S cannot place the minimiser closer than about sqrt(eps) relative: S is flat
// to rounding there. The undamped step solves J'r = 0 instead, which the fourth-order
// difference quotients resolve to about 1e-12; near a minimum its steps shrink by the ratio
// of the residual curvature to J'J at every pass.
LogShapes polish(const Objective& f, LogShapes at, int* steps) {
  double previous = HUGE_VAL;
  for (int pass = 0; pass < elicitation::kMaxPolishSteps; ++pass) {
    const NormalEquations n = normalEquations(f, at);
    const LogShapes d = dampedStep(n, 0.0);
    const double size = std::max(std::fabs(d.u), std::fabs(d.v));
    if (!(size < previous)) {
      break;
    }
    const LogShapes next = clamp({at.u + d.u, at.v + d.v});
    if (!std::isfinite(f.sumOfSquares(next))) {
      break;
    }
    at = next;
    ++*steps;
    previous = size;
    if (size < elicitation::kLogStepTolerance *
                   std::max(1.0, std::max(std::fabs(at.u), std::fabs(at.v)))) {
      break;
    }
  }
  return at;
}

// Starting shapes from the two-quantile solutions of a few pairs: the outermost statements
// and each outer one with the middle one, as the statements lie by their quantiles. The pair
// whose solution gives the smallest S wins.
bool pairStart(const Objective& f, const QuantileStatement* statements, std::size_t count,
               LogShapes* best) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return statements[a].x < statements[b].x; });
  const std::size_t first = order.front();
  const std::size_t last = order.back();
  const std::size_t middle = order[count / 2];
  const std::size_t pairs[3][2] = {{first, last}, {first, middle}, {middle, last}};
  double bestS = kNoAnswer;
  for (const auto& pair : pairs) {
    if (pair[0] == pair[1]) {
      continue;
    }
    const FirstShapeFit fit = fitShapesFromQuantiles(statements[pair[0]], statements[pair[1]]);
    if (fit.method == FitMethod::none) {
      continue;
    }
    const LogShapes at = clamp({std::log(fit.shapes.shape1), std::log(fit.shapes.shape2)});
    const double s = f.sumOfSquares(at);
    if (std::isfinite(s) && !(s >= bestS)) {
      bestS = s;
      *best = at;
    }
  }
  return !std::isnan(bestS);
}

// The grid point of smallest S, for statements that no pair of them solves exactly.
bool gridStart(const Objective& f, LogShapes* best) {
  const double lo = std::log(elicitation::kGridMinShape);
  const double width = std::log(elicitation::kGridMaxShape) - lo;
  double bestS = kNoAnswer;
  for (int i = 0; i < elicitation::kGridPoints; ++i) {
    for (int j = 0; j < elicitation::kGridPoints; ++j) {
      const LogShapes at{lo + width * i / (elicitation::kGridPoints - 1),
                         lo + width * j / (elicitation::kGridPoints - 1)};
      const double s = f.sumOfSquares(at);
      if (std::isfinite(s) && !(s >= bestS)) {
        bestS = s;
        *best = at;
      }
    }
  }
  return !std::isnan(bestS);
}

void fillAchieved(const QuantileStatement* statements, std::size_t count, BetaShapes shapes,
                  double* achieved) {
  if (achieved == nullptr) {
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    achieved[i] = std::isnan(shapes.shape1)
                      ? kNoAnswer
                      : host::pbeta(statements[i].x, shapes.shape1, shapes.shape2, 1, 0);
  }
}

LeastSquaresFit finish(const QuantileStatement* statements, std::size_t count, BetaShapes shapes,
                       double sumOfSquares, int steps, ElicitationStatus status, double* achieved) {
  fillAchieved(statements, count, shapes, achieved);
  return {shapes, sumOfSquares, steps, status};
}

}  // namespace

LeastSquaresFit fitQuantileStatements(const QuantileStatement* statements, std::size_t count,
                                      double* achieved) {
  const BetaShapes none{kNoAnswer, kNoAnswer};
  bool usable = statements != nullptr && count >= 2;
  for (std::size_t i = 0; usable && i < count; ++i) {
    usable = statementUsable(statements[i]);
  }
  if (!usable) {
    return finish(statements, statements == nullptr ? 0 : count, none, kNoAnswer, 0,
                  ElicitationStatus::unusable, achieved);
  }
  const Objective f(statements, count);
  Minimum best{{kNoAnswer, kNoAnswer}, kNoAnswer, 0, false};
  LogShapes start{};
  if (pairStart(f, statements, count, &start)) {
    best = levenbergMarquardt(f, start);
  }
  // The grid is the fallback when no pair gives a start or the iteration from it fails.
  if (!(best.converged && std::isfinite(best.sumOfSquares)) && gridStart(f, &start)) {
    const Minimum fromGrid = levenbergMarquardt(f, start);
    if (!(fromGrid.sumOfSquares >= best.sumOfSquares)) {
      best = {fromGrid.at, fromGrid.sumOfSquares, best.steps + fromGrid.steps, fromGrid.converged};
    }
  }
  if (std::isfinite(best.sumOfSquares) && best.converged && best.sumOfSquares > 0.0) {
    best.at = polish(f, best.at, &best.steps);
    best.sumOfSquares = f.sumOfSquares(best.at);
  }
  if (!std::isfinite(best.sumOfSquares)) {
    return finish(statements, count, none, kNoAnswer, best.steps, ElicitationStatus::noSolution,
                  achieved);
  }
  if (nearRangeLimit(best.at)) {
    return finish(statements, count, none, best.sumOfSquares, best.steps,
                  ElicitationStatus::outsideRange, achieved);
  }
  const BetaShapes shapes{std::exp(best.at.u), std::exp(best.at.v)};
  return finish(statements, count, shapes, best.sumOfSquares, best.steps,
                best.converged ? ElicitationStatus::fitted : ElicitationStatus::notConverged,
                achieved);
}

}  // namespace betaplan
