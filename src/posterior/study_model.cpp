// Validity of a study model; see study_model.h.
#include "posterior/study_model.h"

#include <cmath>

#include "posterior/limits.h"

namespace betaplan::posterior {

namespace {

// Accepts a model only when its size and the shapes it will use are in range, and words each
// status for messages.
bool validShapes(BetaShapes shapes) {
  // An infinite shape would pass the sign tests, so finiteness is checked separately.
  return std::isfinite(shapes.shape1) && std::isfinite(shapes.shape2) && shapes.shape1 > 0.0 &&
         shapes.shape2 > 0.0;
}

}  // namespace

bool validModel(const StudyModel& model) {
  if (model.n < 0 || model.n > kMaxStudySize || !validShapes(model.prevalence)) {
    return false;
  }
  // With a perfect test, even NaN sensitivity or specificity shapes are accepted.
  return model.perfectTest || (validShapes(model.sensitivity) && validShapes(model.specificity));
}

const char* statusLabel(Status status) {
  switch (status) {
    case Status::converged:
      return "converged";
    case Status::capReached:
      return "the step cap was reached; the best value found is returned";
    case Status::invalid:
      return "the input is outside the domain";
    case Status::unresolved:
      return "doubles cannot resolve the answer";
    case Status::notLevelSet:
      return "the set found fails the equal-density check";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "unknown status";
}

}  // namespace betaplan::posterior
