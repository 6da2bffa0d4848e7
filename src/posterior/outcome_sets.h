// The posterior set of every outcome t = 0..n of one planned study, from one joint table:
// what sample-size criteria average or take the worst of.
#ifndef BETAPLAN_POSTERIOR_OUTCOME_SETS_H
#define BETAPLAN_POSTERIOR_OUTCOME_SETS_H

#include <vector>

#include "posterior/density_set.h"
#include "posterior/joint_table.h"
#include "posterior/study_model.h"

namespace betaplan::posterior {

// What set to find after each outcome: of a given content, or of a given total length.
struct SetRequest {
  bool byLength;
  double level;  // the content, or the length, strictly between 0 and 1
};

struct OutcomeSet {
  int positives;       // t
  double probability;  // P(T = t)
  double length;       // of the set
  double content;      // of the set
  int pieces;
  Status status;
};

// The set after outcome t, from the table's column t (table built for model).
OutcomeSet outcomeSet(const StudyModel& model, const JointTable& table, int positives,
                      SetRequest request);

// The sets after every outcome t = 0..n whose P(T = t) is at least minProbability (others
// get length and content NaN, status converged, pieces 0), in order of t.
std::vector<OutcomeSet> outcomeSets(const StudyModel& model, const JointTable& table,
                                    SetRequest request, double minProbability = 0.0);

}  // namespace betaplan::posterior

#endif
