// Highest-density sets of a density on [0, 1]: {x : f(x) >= level} for the density level that
// gives a requested content or a requested total length.
//
// The search sees the density only through SetDensity: its log density and log slope, the
// content of an interval, and its mean and sd. Any density on [0, 1] with at most a few
// turning points within a few sd of its mean (and, near 0 or 1, at points it names itself)
// can be searched; the posterior mixture is one (MixtureSetDensity below).
//
// Method. The density's turning points are located first: a scan at points around its mean
// (kScanSpread sd either side, each step kScanStep times the width of the density's features
// there, at most kMaxScanPoints points; 49 points for a single Beta), plus the
// points the density adds near its ends, then bisection on the sign of the slope between two
// scan points whose slopes differ. That splits [0, 1] into pieces where f is monotone; the
// scan points inside each piece, with their log densities, bracket every end. For a density
// level h, each monotone piece holds at most one end of the set, found by safeguarded Newton
// on log f(x) - log h within the two scan points that straddle log h. The level is searched by
// safeguarded Newton on log h: the content C(h) has dC / dlog h = -h sum 1 / |(log f)'(end)|,
// the length dL / dlog h = -sum 1 / |(log f)'(end)|, bracketed and falling back to bisection
// on log h. All of it runs on log densities, so sets whose ends lie where the density
// underflows a double (long sets of concentrated posteriors) are found as well.
//
// Every set is checked before it is returned: the log density at each inner end equals the
// log level (within kEndLogTolerance), and an end at 0 or 1 has at least that density. A set
// that fails comes back with Status::notLevelSet and NaN values. An end that falls between
// two adjacent doubles with more than kUnresolvedContent of content between them cannot be
// given: Status::unresolved, NaN values. Ends near 0 are resolved far more finely than ends
// near 1 (the doubles are denser there), so a caller whose density has its spike at 1 should
// search the reflected density; the mixture entry points below do so.
#ifndef BETAPLAN_POSTERIOR_DENSITY_SET_H
#define BETAPLAN_POSTERIOR_DENSITY_SET_H

#include <memory>
#include <vector>

#include "common/ends.h"
#include "posterior/beta_mixture.h"
#include "posterior/study_model.h"

namespace betaplan::posterior {

struct DensitySet {
  std::vector<Ends> pieces;  // disjoint, in increasing order; ends in [0, 1]
  double length;             // total length of the pieces
  double content;            // probability of the pieces
  double densityLevel;       // the density at the inner ends (0 when it underflows)
  double logDensityLevel;    // its logarithm, always finite for a set found
  int steps;                 // steps of the level search
  Status status;
};

// The value of a log density and of its derivative at one point.
struct LogDensityValue {
  double logDensity;  // log f(x)
  double logSlope;    // d log f / dx
};

// A density on [0, 1] as the set search sees it.
class SetDensity {
 public:
  virtual ~SetDensity() = default;
  // log f(x) at x in [0, 1]: -infinity where f is 0, +infinity where it is infinite (only at
  // 0 or 1), NaN for x outside [0, 1].
  virtual double logDensity(double x) const = 0;
  // log f and its slope at x in (0, 1).
  virtual LogDensityValue logDensityWithSlope(double x) const = 0;
  // P(lower < X < upper) for 0 <= lower <= upper <= 1, from the tail that keeps accuracy.
  virtual double content(double lower, double upper) const = 0;
  // Mean and sd of the density: the scan covers kScanSpread sd either side of the mean.
  virtual double mean() const = 0;
  virtual double sd() const = 0;
  // The width of the narrowest feature near x that the scan must not step over: the scan
  // steps from x by kScanStep times this. The sd by default.
  virtual double featureWidth(double x) const {
    (void)x;
    return sd();
  }
  // Points where a turning point may hide from the spread-scaled scan (narrow features near
  // an end, a distant mode), appended to `points`, which holds the spread-scaled points in
  // (0, 1) on entry. By default kScanDefaultEndPoints points approach each end geometrically
  // from the outermost of them, halving the distance to the end each time.
  virtual void addScanPoints(std::vector<double>& points) const;
  // True when f is constant on [0, 1]: every interval of a length is then a highest-density
  // set, and the centred one is returned.
  virtual bool flat() const { return false; }
  // An upper bound on log f over [x, 1] (upper) or [0, x], for x in (0, 1); +infinity when
  // the density gives none (the default).
  virtual double logTailBound(double x, bool upper) const;
  // Whether logTailBound() gives finite bounds at all: without them a search of the scan's
  // core could never be kept, and the full scan is run from the start.
  virtual bool boundsTails() const { return false; }
};

// An upper bound on the density of Beta(p, q), p, q >= 1, at its mode: the smaller of
// p + q - 1 (its value when p or q is 1) and twice the normal density's peak
// sqrt((s - 1) / (2 pi m (1 - m))) at the mode m, s = p + q (the peak is at most 1.2533
// times the latter, at p = q near 1); +infinity for a shape below 1.
double betaModeDensityBound(double p, double q);

// The posterior mixture as a SetDensity.
class MixtureSetDensity : public SetDensity {
 public:
  explicit MixtureSetDensity(const BetaMixture& mixture) : m_(mixture) {}
  double logDensity(double x) const override;
  LogDensityValue logDensityWithSlope(double x) const override;
  double content(double lower, double upper) const override;
  double mean() const override;
  double sd() const override;
  // The sd of a component whose mean is x, sqrt(x (1 - x) / (s + 1)) with s = a + b + n (a
  // mixture of narrow components spread wide has peaks as narrow as they are), at least
  // 1 / (s + 1), the spacing of the component means (narrower features at an end are the end
  // refinements' part). The scan takes at most the mixture's sd.
  double featureWidth(double x) const override;
  // The component means near each end the spread-scaled scan does not reach, and where an
  // end component has a shape at most 1 (a spike), points approaching that end geometrically.
  void addScanPoints(std::vector<double>& points) const override;
  bool flat() const override;
  // f(x) plus the sum over the components whose modes lie beyond x of their weights times
  // betaModeDensityBound (all times 2, for rounding); +infinity when a component beyond x
  // with weight has a shape below 1 at that end. O(n).
  double logTailBound(double x, bool upper) const override;
  bool boundsTails() const override { return true; }

 private:
  const BetaMixture& m_;
};

// The highest-density set of the given content, 0 < content < 1 (else status invalid).
DensitySet highestDensitySet(const SetDensity& density, double content);
// The highest-density set of the given total length, 0 < length < 1: the set of that length
// with the largest content (else status invalid).
DensitySet bestSetOfLength(const SetDensity& density, double length);

// The same for the posterior mixture, searched in the orientation whose mean is at most 1/2
// (a spike at 1 is resolved as a spike at 0 of the reflected mixture) and reported in the
// mixture's own.
DensitySet highestDensitySet(const BetaMixture& mixture, double content);
DensitySet bestSetOfLength(const BetaMixture& mixture, double length);

// Several sets of one density from one scan: the turning points are located when the search
// is made, and each request then searches its level from them, exactly as the functions
// above do (the same sets, bit for bit, in any order of requests). The density must outlive
// the search; a search is not to be shared between threads (its full scan is made when
// first needed).
//
// The scan is made in two steps. First only its points within kScanCore sd of the mean (the
// core) are evaluated; a set found from them is kept when the density's tail bound
// (SetDensity::logTailBound) beyond the core's outermost points lies below the set's level:
// then no piece and no end of the set lies beyond, whatever turning points the density has
// there. Otherwise, or when the core's set fails its check, the set comes from the full scan.
class DensitySetSearch {
 public:
  explicit DensitySetSearch(const SetDensity& density);
  ~DensitySetSearch();
  DensitySetSearch(const DensitySetSearch&) = delete;
  DensitySetSearch& operator=(const DensitySetSearch&) = delete;
  DensitySet highestDensitySet(double content) const;
  DensitySet bestSetOfLength(double length) const;

  struct Landscape;

 private:
  DensitySet search(double target, bool byLength) const;
  DensitySet searchOn(const Landscape& landscape, double target, bool byLength) const;
  const SetDensity& density_;
  std::vector<double> points_;                     // the full scan's points
  std::unique_ptr<Landscape> core_;                // from the core's points, when they are fewer
  mutable std::unique_ptr<const Landscape> full_;  // from every point, when needed
};

// The same for the posterior mixture, in the orientation the mixture functions above use.
// The mixture must outlive the search.
class MixtureSetSearch {
 public:
  explicit MixtureSetSearch(const BetaMixture& mixture);
  ~MixtureSetSearch();
  MixtureSetSearch(const MixtureSetSearch&) = delete;
  MixtureSetSearch& operator=(const MixtureSetSearch&) = delete;
  DensitySet highestDensitySet(double content) const;
  DensitySet bestSetOfLength(double length) const;

 private:
  DensitySet search(double target, bool byLength) const;
  bool reflect_ = false;
  std::unique_ptr<const BetaMixture> reflected_;  // the mixture searched, when reflected
  std::unique_ptr<const MixtureSetDensity> density_;
  std::unique_ptr<const DensitySetSearch> search_;  // none for an invalid mixture
};

}  // namespace betaplan::posterior

#endif
