// Sample-size criteria for a study whose test is taken as perfect: the positives T of n
// subjects are BetaBinomial(n, a, b) under a Beta(a, b) prevalence prior, and the posterior
// after t positives is Beta(a + t, b + n - t).
#ifndef BETAPLAN_PLANNING_PERFECT_TEST_H
#define BETAPLAN_PLANNING_PERFECT_TEST_H

#include <cstddef>
#include <vector>

#include "planning/criteria.h"
#include "planning/outcomes.h"

namespace betaplan::planning {

// The work of one n, in blocks of outcomes that a caller may interleave with other work (an
// interrupt check): construct, evaluate every block of [0, outcomeCount()), then finish().
class PerfectTestEvaluation {
 public:
  PerfectTestEvaluation(int n, double a, double b, const CriteriaRequest& request);
  std::size_t outcomeCount() const { return kept_.positives.size(); }
  // Searches the posteriors of outcomes [begin, end) of the kept ones.
  void evaluate(std::size_t begin, std::size_t end);
  CriteriaValues finish() const;

 private:
  CriteriaRequest request_;
  bool accurate_;  // withinAccurateShapes(a, b, n): otherwise nothing is searched
  KeptOutcomes kept_;
  std::vector<double> alpha_, beta_, length_, coverage_;
};

// The criteria at n (0 <= n <= kMaxPerfectSampleSize) under the prior Beta(a, b), in one go.
CriteriaValues perfectTestCriteria(int n, double a, double b, const CriteriaRequest& request);

}  // namespace betaplan::planning

#endif
