// The prior of the prevalence conditioned on the probability of a positive result: the
// posterior an imperfect test tends to as the number of subjects grows.
//
// With prevalence p ~ f_prev, sensitivity s ~ f_Se and u = 1 - specificity ~ f_U (U is
// Beta(bSp, aSp) when the specificity is Beta(aSp, bSp)), a subject is positive with
// probability pi = p s + (1 - p) u. Given p, pi has the density
//   h(pi | p) = int f_Se(s) f_U((pi - p s) / (1 - p)) / (1 - p) ds,
// over the s that keep u = (pi - p s) / (1 - p) in [0, 1]; the joint density of (p, pi) is
// f_prev(p) h(pi | p), its p-marginal m(pi) = int f_prev(p) h(pi | p) dp, and the conditioned
// prior g(p | pi) = f_prev(p) h(pi | p) / m(pi).
//
// Method. Both integrals by adaptive Gauss-Kronrod (gauss_kronrod.h) on the log scale: each
// integrand is taken relative to a point near its peak, so neither underflows. The panels of
// h start at the peak of a normal approximation of the product f_Se f_U and a few of its
// standard deviations on either side; the panels of m start from a scan of log f_prev h on a
// logit grid and around the delta-method centre (pi - E u) / (E s - E u), kept where it is
// within kMassRange of its largest value. The ends where a shape below 1 makes a density
// infinite are mapped away. The content of an interval is the sum of the panels inside it
// and a fresh adaptive integral over each panel that it cuts, with no difference of
// distribution functions.
//
// Each value of h is an integral, and g needs thousands of them (the mass, the set search's
// scan and contents). Over the range the scan finds the mass in, log h is smooth between its
// kinks at p = pi and 1 - pi (nearly quadratic where g is nearly normal), so it is replaced
// there by polynomial interpolants through Chebyshev points. The points of a range double
// until the Chebyshev coefficients of the top quarter of the degrees are below an eighth of
// kLikelihoodInterpolationTolerance and the interpolant matches h by quadrature to that
// tolerance at two points between its nodes; a range that does not get there is halved (at
// most kMaxLikelihoodSplits times), and a part that no interpolant resolves within
// kLikelihoodInterpolationBudget quadratures keeps the quadrature. For the herd study's test
// or a good one that is 300 to 500 quadratures of h per value of pi in place of about 1600.
#ifndef BETAPLAN_PLANNING_CONDITIONED_PRIOR_H
#define BETAPLAN_PLANNING_CONDITIONED_PRIOR_H

#include <cmath>
#include <vector>

#include "planning/gauss_kronrod.h"
#include "posterior/study_model.h"

namespace betaplan::planning {

// The three priors of a study with an imperfect test.
struct TestPriors {
  posterior::BetaShapes prevalence;
  posterior::BetaShapes sensitivity;
  posterior::BetaShapes specificity;
};

// log of a Beta density, with its normalising constant computed once.
class LogBetaDensity {
 public:
  explicit LogBetaDensity(posterior::BetaShapes shapes);
  // log f(x) for x in [0, 1]: -inf (+inf) at an end where the shape is above (below) 1.
  double operator()(double x) const;
  // The same with 1 - x given (computed without cancellation by the caller).
  double at(double x, double oneMinusX) const;
  double mean() const;
  double sd() const;
  double shape1() const { return a_; }
  double shape2() const { return b_; }

 private:
  double a_, b_, logNormaliser_;
};

class ConditionedPrior {
 public:
  ConditionedPrior(const TestPriors& priors, double pi);
  // False when m(pi) underflows (logMarginal() is then -inf) or a quadrature did not converge
  // (logMarginal() NaN); the other members are then not to be used.
  bool valid() const { return valid_; }
  double positiveProbability() const { return pi_; }
  double logMarginal() const { return logMarginal_; }  // log m(pi)
  // The largest log f_prev h found by the scan for the mass (-inf before it ran).
  double scanTop() const { return shift_; }
  // g(p | pi), p in [0, 1], and its logarithm.
  double density(double p) const;
  double logDensity(double p) const;
  // d log g / dp at p in (0, 1): the prior's part exactly, log h(pi | p) by a central
  // difference over kSlopeStep of the spread of g (h varies on at least that scale).
  double logSlope(double p) const;
  double mean() const { return mean_; }
  double sd() const { return sd_; }
  // int_lo^hi g(p | pi) dp, 0 <= lo <= hi <= 1.
  double content(double lo, double hi) const;
  // The points where the density was evaluated while m(pi) was integrated (increasing) and
  // g there: where the mass lies, densely.
  const std::vector<double>& sampleX() const { return sampleX_; }
  const std::vector<double>& sampleDensity() const { return sampleDensity_; }
  // The ends of the accepted panels, increasing, 0 and 1 included.
  const std::vector<double>& panelEnds() const { return panelEnds_; }

  // log h(pi | p): from its interpolant where one covers p (see interpolateLikelihood()),
  // else by quadrature.
  double logLikelihood(double p) const;
  // log h(pi | p) by quadrature always (what the interpolant is checked against).
  double exactLogLikelihood(double p) const;
  // The range of p that the interpolant covers, in pieces; empty where it is not used.
  struct CoveredRange {
    double low, high;
  };
  std::vector<CoveredRange> interpolatedRanges() const;

 private:
  // log h(pi | .) on [low, high] as a polynomial in z (p itself, or logit p between the
  // kinks) through its values at the Chebyshev points z = from + (to - from) (1 + t_j) / 2,
  // t_j = cos(pi j / n), j = 0..n (barycentric form).
  struct LikelihoodPiece {
    double low, high;  // in p
    bool logit;
    double from, to;                     // in z
    std::vector<double> node, logValue;  // t_j and log h there
  };
  // Interpolants of log h over [low, high], cut at the kinks p = pi and 1 - pi; the parts
  // that no interpolant resolves stay with the quadrature.
  void interpolateLikelihood(double low, double high);
  void addLikelihoodPiece(double from, double to, bool logit, int depth);
  double interpolatedLogLikelihood(const LikelihoodPiece& piece, double p) const;

  double logLinearConvolution(const LogBetaDensity& fx, const LogBetaDensity& fy, double wx,
                              double wy, double negligible) const;
  // y(x) = (pi - wx x) / wy and 1 - y(x), each clamped to [0, 1].
  struct LinearImage {
    double value, complement;
  };
  LinearImage linearImage(double wx, double wy, double x) const;
  // The peak of log f_x(x) + log f_y(y(x)) over [low, high] by safeguarded Newton steps on
  // its slope from `start`, and the spread its curvature gives there (sd 0 where that is not
  // finite); x NaN when a shape is below 1 (the log integrand is then not concave).
  struct LogConcavePeak {
    double x, sd;
  };
  LogConcavePeak concavePeak(const LogBetaDensity& fx, const LogBetaDensity& fy, double wx,
                             double wy, double low, double high, double start) const;
  // The first two derivatives in x of log f_x(x) + log f_y(y(x)), for shapes of at least 1
  // (the slope decreases: the log integrand is concave).
  struct LogConcaveSlope {
    double slope, curvature;
  };
  LogConcaveSlope concaveSlope(const LogBetaDensity& fx, const LogBetaDensity& fy, double wx,
                               double wy, double x) const;
  // An upper bound of log f_x(x) f_y(y(x)) / wy over [low, high]; +inf when a shape is at
  // most 1.
  double largestLogIntegrand(const LogBetaDensity& fx, const LogBetaDensity& fy, double wx,
                             double wy, double low, double high) const;
  double logJoint(double p) const;  // log f_prev(p) + log h(pi | p)
  double scaledJoint(double p) const;
  double partialContent(std::size_t panel, double lo, double hi) const;

  LogBetaDensity prevalence_, sensitivity_, falsePositive_;
  double pi_;
  bool valid_ = false;
  double shift_ = -HUGE_VAL;  // the largest log f_prev h seen on the scan
  // The level of log f_prev h below which an unresolved h counts as 0: +inf during the first
  // pass of the scan, kNegligibleGap below its top after it; NaN (e^kNegligibleLog for h
  // alone) before the scan.
  double negligibleJoint_ = NAN;
  double total_ = 0.0;  // int exp(log f_prev h - shift)
  double logMarginal_ = 0.0;
  double mean_ = 0.0;
  double sd_ = 0.0;
  std::vector<LikelihoodPiece> likelihoodPieces_;  // disjoint, by position
  int interpolationBudget_ = 0;  // quadratures of h the interpolants may still take
  std::vector<PieceMap> pieces_;
  std::vector<QuadraturePanel> panels_;  // sorted by position
  std::vector<double> panelLow_, panelHigh_;
  std::vector<double> before_;  // sum of the values of the panels before each
  std::vector<double> sampleX_, sampleDensity_, panelEnds_;
};

}  // namespace betaplan::planning

#endif
