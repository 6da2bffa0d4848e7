// One outcome's len(t) and cov(t) from the posterior core's checked set search.
#include "planning/outcome_posterior.h"

#include "host/no_answer.h"
#include "planning/single_interval.h"
#include "posterior/density_set.h"

namespace betaplan::planning {

namespace {

SetSummary summaryOf(const posterior::DensitySet& set, double value) {
  return {value, static_cast<int>(set.pieces.size()), set.pieces.front().lower <= 0.0,
          set.pieces.back().upper >= 1.0, 0};
}

// The piece of `set` that holds x.
int pieceHolding(const posterior::DensitySet& set, double x) {
  int part = 0;
  for (std::size_t i = 0; i < set.pieces.size(); ++i) {
    if (x >= set.pieces[i].lower) {
      part = static_cast<int>(i);
    }
  }
  return part;
}

}  // namespace

OutcomePosterior::OutcomePosterior(posterior::BetaShapes prior, int n,
                                   const std::vector<double>& weight)
    : mixture_(prior, n, weight), sets_(mixture_) {}

SetSummary OutcomePosterior::highestDensitySummary(double level) const {
  const posterior::DensitySet set = sets_.highestDensitySet(level);
  if (set.status != posterior::Status::converged || set.pieces.empty()) {
    return {host::kNoAnswer, 0, false, false, 0};
  }
  return summaryOf(set, set.length);
}

double OutcomePosterior::highestDensityLength(double level) const {
  return highestDensitySummary(level).value;
}

SetSummary OutcomePosterior::bestIntervalSummary(double width) const {
  const posterior::DensitySet set = sets_.bestSetOfLength(width);
  if (set.status != posterior::Status::converged || set.pieces.empty()) {
    // A posterior pressed against 0 or 1 so hard that the window at that end holds all but
    // an ulp of it has cov(t) = 1 to double precision, since cov(t) lies between that
    // window's content and 1; the search may not resolve the level of such a set, whose
    // other end lies where the density underflows.
    const double low = mixture_.valid() ? mixture_.cdf(width) : host::kNoAnswer;
    const double high = mixture_.valid() ? mixture_.cdf(1.0 - width, false) : host::kNoAnswer;
    if (low >= 1.0 - 0x1p-53) {
      return {low, 1, true, false, 0};
    }
    if (high >= 1.0 - 0x1p-53) {
      return {high, 1, false, true, 0};
    }
    return {host::kNoAnswer, 0, false, false, 0};
  }
  if (set.pieces.size() == 1) {
    return summaryOf(set, set.content);
  }
  // A two-peaked posterior's best set of this length is two pieces, but cov(t) is what one
  // interval can hold.
  const SingleInterval best = bestSingleInterval(mixture_, width);
  SetSummary summary = summaryOf(set, best.content);
  summary.atZero = best.lower <= 0.0;
  summary.atOne = best.lower + width >= 1.0;
  summary.part = pieceHolding(set, best.lower + 0.5 * width);
  return summary;
}

double OutcomePosterior::bestIntervalContent(double width) const {
  return bestIntervalSummary(width).value;
}

}  // namespace betaplan::planning
