// The criteria of one planned n as R gets them; see criteria_result.h.
#include "criteria_result.h"

#include <algorithm>

#include "planning/limits.h"
#include "status_labels.h"

namespace betaplan::glue {

namespace {

// The names of the doubles, in the order fillResult() writes them.
constexpr const char* kResultNames[kCriteriaResultLength] = {
    "alc", "acc", "woc", "woc_lower", "skipped", "outcomes", "alc_bound", "acc_bound", "woc_bound"};

}  // namespace

// Slots are paired with kResultNames purely by index in resultToR, so reordering one side alone
// would mislabel values without any error.
bool fillResult(const planning::CriteriaValues& values, CriteriaResult& out) {
  out.values[0] = values.alc;
  out.values[1] = values.acc;
  out.values[2] = values.woc;
  out.values[3] = values.wocLower;
  out.values[4] = values.skippedMass;
  out.values[5] = values.outcomes;
  // The first two bounds are the same sum, while the third starts from the gap between woc and its
  // lower value: 0.30 and 0.28 give 0.02 plus the search accuracy.
  out.values[6] = values.skippedMass + planning::kSetSearchAccuracy;
  out.values[7] = values.skippedMass + planning::kSetSearchAccuracy;
  out.values[8] = values.woc - values.wocLower + planning::kSetSearchAccuracy;
  // The planning core reports converged, unresolved or (outside the domain) anything else.
  out.status = values.status == posterior::Status::converged ||
                       values.status == posterior::Status::unresolved
                   ? values.status
                   : posterior::Status::invalid;
  return true;
}

bool fillBounded(const planning::BoundedCriteria& r, CriteriaResult& out) {
  // This call has to come first: it also writes slots 6 to 8, which the bounds carried by r then
  // replace.
  fillResult(r.values, out);
  out.values[6] = r.alcBound;
  out.values[7] = r.accBound;
  out.values[8] = r.wocBound;
  return true;
}

SEXP resultToR(const CriteriaResult& result) {
  // Each new R object stays protected because the later allocations can trigger garbage
  // collection.
  SEXP out = PROTECT(Rf_allocVector(REALSXP, kCriteriaResultLength));
  std::copy(result.values, result.values + kCriteriaResultLength, REAL(out));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, kCriteriaResultLength));
  for (int k = 0; k < kCriteriaResultLength; ++k)
    SET_STRING_ELT(names, k, Rf_mkChar(kResultNames[k]));
  Rf_setAttrib(out, R_NamesSymbol, names);
  // The status travels as an attribute, leaving the vector itself purely numeric.
  SEXP status = PROTECT(Rf_ScalarInteger(statusCode(kPosteriorStatusLabels, result.status)));
  Rf_setAttrib(out, Rf_install("status"), asStatusFactor(status, kPosteriorStatusLabels));
  // Balances out, names and status; the caller must protect the returned vector before allocating
  // again.
  UNPROTECT(3);
  return out;
}

}  // namespace betaplan::glue
