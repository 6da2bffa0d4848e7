/*
 * Reduces the outcomes kept for one design, each with a probability and an interval length or
 * coverage, to averages and a worst-case length. The probability mass a caller may leave out is
 * capped first, and the mass actually left out then turns the worst-case length into a pair of
 * bounds. A missing answer travels as NaN through the sums and becomes an unresolved status only
 * at the end, for the criteria requested.
 */
#include "planning/criteria.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "host/limits.h"
#include "host/no_answer.h"

#include "planning/limits.h"

namespace betaplan::planning {

double allowedSkippedMass(const CriteriaRequest& request) {
  if (!request.wantLength) {
    return kSkippedMassCap;
  }
  // With `worst` at 1 (or NaN) the longest length of all decides, so no outcome may be skipped.
  if (!(request.worst < 1)) {
    return 0.0;
  }
  // Half the tail keeps the retained mass above `worst`: at 0.95 at most 0.025 is skipped, leaving
  // at least 0.975 to accumulate.
  return std::min(kSkippedMassCap, 0.5 * (1 - request.worst));
}

// The sum is not divided by the kept mass, so skipped outcomes count as 0; one NaN value makes the
// result NaN.
double expectedValue(const std::vector<double>& probability, const std::vector<double>& value) {
  double sum = 0.0;
  for (std::size_t i = 0; i < probability.size(); ++i) {
    sum += probability[i] * value[i];
  }
  return sum;
}

namespace {

// The first length, in increasing order, at which `start` plus the accumulated probability
// reaches `worst`; the longest length when rounding keeps the sum just short of it.
double firstLengthReaching(const std::vector<int>& order, const std::vector<double>& probability,
                           const std::vector<double>& length, double worst, double start) {
  double cumulative = start;
  for (int i : order) {
    cumulative += probability[i];
    if (cumulative >= worst) {
      return length[i];
    }
  }
  return length[order.back()];
}

}  // namespace

WorstOutcome worstOutcomeLength(const std::vector<double>& probability,
                                const std::vector<double>& length, double worst,
                                double skippedMass) {
  // Must precede the sort, since NaN breaks the ordering its comparator needs, and an empty list
  // has no last element to fall back on.
  if (length.empty() ||
      std::any_of(length.begin(), length.end(), [](double x) { return std::isnan(x); })) {
    return {host::kNoAnswer, host::kNoAnswer};
  }
  if (!(worst < 1)) {
    // The worst outcome of all: every outcome has positive probability in exact arithmetic,
    // also those whose probability underflows.
    const double longest = *std::max_element(length.begin(), length.end());
    return {longest, longest};
  }
  std::vector<int> order(length.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return length[i] < length[j]; });
  // Starting at 0 places the skipped mass beyond the longest kept length, starting at
  // `skippedMass` places it below the shortest. Lengths 0.1, 0.2, 0.3 with probabilities 0.5, 0.3,
  // 0.1, skipped 0.1 and `worst` 0.85 give 0.3 and 0.2.
  return {firstLengthReaching(order, probability, length, worst, 0.0),
          firstLengthReaching(order, probability, length, worst, skippedMass)};
}

CriteriaValues summariseOutcomes(const CriteriaRequest& request, const KeptOutcomes& kept,
                                 const std::vector<double>& length,
                                 const std::vector<double>& coverage) {
  CriteriaValues values{host::kNoAnswer,
                        host::kNoAnswer,
                        host::kNoAnswer,
                        host::kNoAnswer,
                        kept.skippedMass,
                        static_cast<int>(kept.positives.size()),
                        posterior::Status::converged};
  if (request.wantLength) {
    values.alc = expectedValue(kept.probability, length);
    const WorstOutcome worst =
        worstOutcomeLength(kept.probability, length, request.worst, kept.skippedMass);
    values.woc = worst.upper;
    values.wocLower = worst.lower;
  }
  if (request.wantCoverage) {
    values.acc = expectedValue(kept.probability, coverage);
  }
  // Probabilities that sum to 1 + an ulp can carry an average of values at most 1 past 1.
  values.alc = std::min(values.alc, 1.0);
  // The value stays the first argument because std::min then returns a NaN unchanged, which the
  // status test below relies on.
  values.acc = std::min(values.acc, 1.0);
  if ((request.wantLength && (std::isnan(values.alc) || std::isnan(values.woc))) ||
      (request.wantCoverage && std::isnan(values.acc))) {
    values.status = posterior::Status::unresolved;
  }
  return values;
}

// After n subjects neither shape can have grown by more than n, so this covers every possible
// count of positives.
bool withinAccurateShapes(double a, double b, int n) {
  return a + n < host::kAccurateShapeLimit && b + n < host::kAccurateShapeLimit;
}

CriteriaValues unresolvedCriteria() {
  return {host::kNoAnswer,
          host::kNoAnswer,
          host::kNoAnswer,
          host::kNoAnswer,
          host::kNoAnswer,
          0,
          posterior::Status::unresolved};
}

}  // namespace betaplan::planning
