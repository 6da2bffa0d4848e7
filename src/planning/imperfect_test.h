// Sample-size criteria for a study with an imperfect test: the positives T of n subjects
// have the predictive distribution of a Beta prevalence, sensitivity and specificity, and
// the posterior after t positives is the mixture sum_k w_k(t) Beta(a + k, b + n - k).
//
// One joint table P(K = k, T = t) serves every outcome of the n: its column sums are the
// predictive, and each column gives an outcome's mixture weights.
#ifndef BETAPLAN_PLANNING_IMPERFECT_TEST_H
#define BETAPLAN_PLANNING_IMPERFECT_TEST_H

#include <cstddef>
#include <functional>
#include <vector>

#include "planning/criteria.h"
#include "planning/outcomes.h"
#include "posterior/joint_table.h"
#include "posterior/study_model.h"

namespace betaplan::planning {

// The work of one n in blocks of outcomes, as PerfectTestEvaluation. Building the joint
// table, in the constructor, is the one step that cannot be split.
class ImperfectTestEvaluation {
 public:
  // keepGoing, when given, is called during the build of the joint table (see JointTable);
  // false stops the build, and interrupted() is then true.
  ImperfectTestEvaluation(const posterior::StudyModel& model, const CriteriaRequest& request,
                          const std::function<bool()>& keepGoing = nullptr);
  bool interrupted() const { return table_.interrupted(); }
  // False for a bad model, n above the table's bound, or prevalence shapes beyond
  // withinAccurateShapes (then finish() reports unresolved and no table is built).
  bool valid() const { return accurate_ && table_.status() == posterior::Status::converged; }
  std::size_t outcomeCount() const { return kept_.positives.size(); }
  void evaluate(std::size_t begin, std::size_t end);
  CriteriaValues finish() const;
  // The outcomes the criteria sum over and their len(t) (empty unless the request asked for
  // the lengths), once every block is evaluated: read-only, for callers that pool the
  // outcomes of several evaluations.
  const KeptOutcomes& kept() const { return kept_; }
  const std::vector<double>& lengths() const { return length_; }

 private:
  posterior::StudyModel model_;
  CriteriaRequest request_;
  bool accurate_;
  posterior::JointTable table_;
  KeptOutcomes kept_;
  std::vector<double> length_, coverage_;
};

// The criteria at n = model.n (at most kMaxExactImperfectSampleSize), in one go. All NaN when the
// joint table cannot be built.
CriteriaValues imperfectTestCriteria(const posterior::StudyModel& model,
                                     const CriteriaRequest& request);

}  // namespace betaplan::planning

#endif
