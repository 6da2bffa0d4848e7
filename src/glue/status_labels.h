// The labels R reads for the status enumerations of the numerical code, one table per
// enumeration and one line per value, and the R factor that carries them. A status reaches
// R as a factor whose levels are the table's labels, so that R code compares statuses by
// name and never by a number or by the order of an enumeration. A new status value needs its
// line here and nothing else in the glue.
#ifndef BETAPLAN_GLUE_STATUS_LABELS_H
#define BETAPLAN_GLUE_STATUS_LABELS_H

#include <Rinternals.h>

#include <cstddef>

#include "elicitation/concentration_fit.h"
#include "posterior/study_model.h"

namespace betaplan::glue {

template <class Status>
struct StatusLabel {
  Status status;
  const char* label;
};

constexpr StatusLabel<ElicitationStatus> kElicitationStatusLabels[] = {
    {ElicitationStatus::fitted, "fitted"},
    {ElicitationStatus::unusable, "unusable"},
    {ElicitationStatus::noSolution, "no solution"},
    {ElicitationStatus::outsideRange, "outside range"},
    {ElicitationStatus::notConverged, "not converged"},
};

constexpr StatusLabel<posterior::Status> kPosteriorStatusLabels[] = {
    {posterior::Status::converged, "converged"},
    {posterior::Status::capReached, "cap reached"},
    {posterior::Status::invalid, "invalid"},
    {posterior::Status::unresolved, "unresolved"},
    {posterior::Status::notLevelSet, "not level set"},
};

// The factor code (1-based position in the table) of a status; NA for a value the table
// lacks, which R reads as a missing status.
template <class Status, std::size_t N>
int statusCode(const StatusLabel<Status> (&table)[N], Status status) {
  for (std::size_t k = 0; k < N; ++k) {
    if (table[k].status == status) {
      return static_cast<int>(k) + 1;
    }
  }
  return NA_INTEGER;
}

// Gives an integer vector of codes from statusCode() the table's labels as levels and the
// class "factor". Allocates (the caller protects `codes`; nothing of C++ may be alive).
template <class Status, std::size_t N>
SEXP asStatusFactor(SEXP codes, const StatusLabel<Status> (&table)[N]) {
  SEXP levels = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(N)));
  for (std::size_t k = 0; k < N; ++k) {
    SET_STRING_ELT(levels, static_cast<R_xlen_t>(k), Rf_mkChar(table[k].label));
  }
  Rf_setAttrib(codes, R_LevelsSymbol, levels);
  Rf_classgets(codes, Rf_mkString("factor"));
  UNPROTECT(1);
  return codes;
}

}  // namespace betaplan::glue

#endif
