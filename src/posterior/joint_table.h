// The joint distribution P(K = k, T = t) of the diseased and the positives, for every k and t
// of one study size: what a planner needs to go through every outcome of a planned study.
//
// Method. For each k the probability vectors of Y and Z (ratio recurrences, each scaled to a
// largest entry in [1, 2), tails below kFlushBelow set to 0) are convolved in linear space over
// their retained ranges, and the result is scaled by P(K = k) / (S_Y S_Z), the sums of the
// scaled vectors. No exponential per term: the cost is the multiply-adds of the convolutions,
// at most (n + 1)(n + 2)(n + 3) / 6 and far fewer when the test priors are concentrated.
// An entry's absolute error from the flushed tails is at most 4 * kFlushBelow * P(K = k), so a
// column's P(T = t) is exact to within 4 * kFlushBelow + (n + 1) * DBL_MIN absolutely
// (the second term for the P(K = k) that underflow to 0).
#ifndef BETAPLAN_POSTERIOR_JOINT_TABLE_H
#define BETAPLAN_POSTERIOR_JOINT_TABLE_H

#include <cstddef>
#include <functional>
#include <vector>

#include "posterior/mixture_weights.h"
#include "posterior/study_model.h"

namespace betaplan::posterior {

class JointTable {
 public:
  // Builds the table; status() is invalid for a bad model, n > kMaxTableSize, or shapes so
  // extreme that a beta-binomial factor has no representable term (the table is then empty).
  explicit JointTable(const StudyModel& model);
  // The same, with keepGoing() called before every kRowsPerCheck rows: when it says false
  // the build stops, the table is empty and interrupted() is true (status() invalid).
  JointTable(const StudyModel& model, const std::function<bool()>& keepGoing);
  static constexpr int kRowsPerCheck = 32;

  int n() const { return n_; }
  Status status() const { return status_; }
  bool interrupted() const { return interrupted_; }
  // P(K = k, T = t), 0 <= k, t <= n. Entries are stored column by column: the n + 1 values
  // of one t are contiguous, starting at column(t).
  double joint(int k, int t) const { return joint_[index(k, t)]; }
  const double* column(int t) const { return joint_.data() + index(0, t); }
  // P(T = t): the column sums, the predictive distribution of the positives.
  double outcome(int t) const { return outcome_[static_cast<std::size_t>(t)]; }
  const std::vector<double>& outcomes() const { return outcome_; }

  // The posterior weights after t positives from column t. When the column's P(T = t) is too
  // small for the table's absolute error bound to give relative accuracy 2^-60 (below about
  // 1e-282), they are recomputed by mixtureWeights(model, t) instead.
  MixtureWeights weights(const StudyModel& model, int positives) const;

 private:
  void refuse();
  // The steps of the constructor: P(K = k) (false when no term survives), the rows
  // P(K = k, T = t) (false when a test prior's terms do not), and the column sums.
  bool prevalenceProbabilities(const StudyModel& model, std::vector<double>& probability,
                               int& first, int& last);
  bool fillRows(const StudyModel& model, const std::vector<double>& probabilityK, int firstK,
                int lastK, const std::function<bool()>& keepGoing);
  void sumColumns();
  std::size_t index(int k, int t) const {
    return static_cast<std::size_t>(t) * static_cast<std::size_t>(n_ + 1) +
           static_cast<std::size_t>(k);
  }
  int n_;
  Status status_;
  bool interrupted_ = false;
  std::vector<double> joint_;
  std::vector<double> outcome_;
};

}  // namespace betaplan::posterior

#endif
