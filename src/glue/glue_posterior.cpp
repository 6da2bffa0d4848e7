/* .Call routines of the prevalence posterior: R vectors in, R vectors out. The numerical code
 * in posterior/ knows nothing of R; this file converts, and turns a failure to allocate into
 * an R error only after every C++ object of the call has been destroyed. The R functions
 * check every argument before calling; this file checks only what it needs not to crash. */
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "distribution/real_line.h"
#include "posterior/beta_mixture.h"
#include "posterior/density_set.h"
#include "posterior/mixture_weights.h"
#include "posterior/limits.h"
#include "posterior/study_model.h"
#include "status_labels.h"

namespace post = betaplan::posterior;

namespace {

post::BetaShapes shapes(SEXP x) {
  if (TYPEOF(x) != REALSXP || XLENGTH(x) != 2) {
    return {NA_REAL, NA_REAL};
  }
  return {REAL(x)[0], REAL(x)[1]};
}

post::BetaMixture mixtureOf(SEXP prior, SEXP weights) {
  if (TYPEOF(weights) != REALSXP || XLENGTH(weights) < 1) {
    return post::BetaMixture(shapes(prior), -1, {});
  }
  const double* w = REAL(weights);
  const int n = static_cast<int>(XLENGTH(weights)) - 1;
  return post::BetaMixture(shapes(prior), n, std::vector<double>(w, w + n + 1));
}

const char* kNoMemory = "not enough memory for the posterior of this study";

// A double vector of R holding `values`, made after the C++ objects of the call are gone:
// an R allocation that fails jumps out of the call and must not skip their destructors.
SEXP doubleVector(const std::vector<double>& values) {
  SEXP result = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(values.size())));
  std::copy(values.begin(), values.end(), REAL(result));
  UNPROTECT(1);
  return result;
}

// list(length, content, status, pieces) of a set; made after the C++ objects of the call are
// gone. `ends` holds lower_1, upper_1, lower_2, ... in order.
SEXP setResult(const double* measures, int status, const std::vector<double>& ends) {
  const int pieces = static_cast<int>(ends.size() / 2);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 4));
  SET_VECTOR_ELT(out, 0, Rf_ScalarReal(measures[0]));
  SET_VECTOR_ELT(out, 1, Rf_ScalarReal(measures[1]));
  SEXP code = PROTECT(Rf_ScalarInteger(status));
  SET_VECTOR_ELT(out, 2,
                 betaplan::glue::asStatusFactor(code, betaplan::glue::kPosteriorStatusLabels));
  SEXP matrix = PROTECT(Rf_allocMatrix(REALSXP, pieces, 2));
  for (int i = 0; i < pieces; ++i) {
    REAL(matrix)[i] = ends[2 * static_cast<std::size_t>(i)];
    REAL(matrix)[i + pieces] = ends[2 * static_cast<std::size_t>(i) + 1];
  }
  SEXP dimnames = PROTECT(Rf_allocVector(VECSXP, 2));
  SEXP columns = PROTECT(Rf_allocVector(STRSXP, 2));
  SET_STRING_ELT(columns, 0, Rf_mkChar("lower"));
  SET_STRING_ELT(columns, 1, Rf_mkChar("upper"));
  SET_VECTOR_ELT(dimnames, 1, columns);
  Rf_setAttrib(matrix, R_DimNamesSymbol, dimnames);
  SET_VECTOR_ELT(out, 3, matrix);
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 4));
  const char* labels[] = {"length", "content", "status", "pieces"};
  for (int k = 0; k < 4; ++k) {
    SET_STRING_ELT(names, k, Rf_mkChar(labels[k]));
  }
  Rf_setAttrib(out, R_NamesSymbol, names);
  UNPROTECT(6);
  return out;
}

// The position of `what` among the kinds of C_posterior_values (-1 when it is none of them).
int valueKind(SEXP what) {
  static const char* const kinds[] = {"density", "cdf", "quantile", "moments"};
  if (TYPEOF(what) != STRSXP || XLENGTH(what) != 1) {
    return -1;
  }
  const char* name = CHAR(STRING_ELT(what, 0));
  for (int k = 0; k < 4; ++k) {
    if (std::strcmp(name, kinds[k]) == 0) {
      return k;
    }
  }
  return -1;
}

}  // namespace

extern "C" {

/* The mixture weights w_0..w_n after `positives` of `n`; sensitivity and specificity NULL for
 * a perfect test. NULL when the model is outside the domain. Attribute "dropped": a bound on
 * the weight of the k left out (0 up to 10000 subjects, where every k is computed). */
SEXP C_posterior_weights(SEXP n, SEXP positives, SEXP prior, SEXP sensitivity, SEXP specificity) {
  bool noMemory = false;
  bool valid = false;
  double dropped = 0.0;
  std::vector<double> values;
  try {
    const post::StudyModel model{Rf_asInteger(n), shapes(prior), Rf_isNull(sensitivity) == TRUE,
                                 shapes(sensitivity), shapes(specificity)};
    post::MixtureWeights w = post::mixtureWeights(model, Rf_asInteger(positives));
    valid = w.status != post::Status::invalid;
    dropped = w.droppedBound;
    values.swap(w.weight);
  } catch (const std::bad_alloc&) {
    noMemory = true;
  }
  if (noMemory) {
    Rf_error("%s", kNoMemory);
  }
  if (!valid) {
    return R_NilValue;
  }
  SEXP out = PROTECT(doubleVector(values));
  Rf_setAttrib(out, Rf_install("dropped"), Rf_ScalarReal(dropped));
  UNPROTECT(1);
  return out;
}

/* The highest-density set of the mixture with the given weights at `level` (a content, or a
 * length when byLength is TRUE): list(length, content, status, pieces), status a factor
 * labelled from the posterior's status table, pieces a matrix of the lower and upper ends of
 * each piece (no rows when the search found none). */
SEXP C_posterior_set(SEXP prior, SEXP weights, SEXP level, SEXP byLength) {
  bool noMemory = false;
  double measures[2] = {NA_REAL, NA_REAL};
  int status = NA_INTEGER;
  std::vector<double> ends;
  try {
    const post::BetaMixture m = mixtureOf(prior, weights);
    const double target = Rf_asReal(level);
    const post::DensitySet set = Rf_asLogical(byLength) == TRUE
                                     ? post::bestSetOfLength(m, target)
                                     : post::highestDensitySet(m, target);
    measures[0] = set.length;
    measures[1] = set.content;
    status = betaplan::glue::statusCode(betaplan::glue::kPosteriorStatusLabels, set.status);
    for (const auto& piece : set.pieces) {
      ends.push_back(piece.lower);
      ends.push_back(piece.upper);
    }
  } catch (const std::bad_alloc&) {
    noMemory = true;
  }
  if (noMemory) {
    Rf_error("%s", kNoMemory);
  }
  return setResult(measures, status, ends);
}

/* Values of the mixture at each element of x, `what` naming them: "density" and "cdf"
 * (anywhere on the real line, by R's conventions outside [0, 1]), "quantile", or "moments"
 * (c(mean, sd), x ignored). NA in x gives NA. */
SEXP C_posterior_values(SEXP prior, SEXP weights, SEXP x, SEXP what, SEXP lowerTail) {
  bool noMemory = false;
  bool valid = false;
  std::vector<double> values;
  try {
    const post::BetaMixture m = mixtureOf(prior, weights);
    const int kind = valueKind(what);
    const bool lower = Rf_asLogical(lowerTail) != FALSE;
    if (kind == 3) {
      values = {m.mean(), m.sd()};
      valid = true;
    } else if (kind >= 0 && TYPEOF(x) == REALSXP) {
      const R_xlen_t count = XLENGTH(x);
      const double* in = REAL(x);
      values.resize(static_cast<std::size_t>(count));
      for (R_xlen_t i = 0; i < count; ++i) {
        double& out = values[static_cast<std::size_t>(i)];
        if (ISNA(in[i])) {
          out = NA_REAL;
        } else if (kind == 0) {
          out = betaplan::distribution::densityOnLine(m, in[i]);
        } else if (kind == 1) {
          out = betaplan::distribution::cdfOnLine(m, in[i], lower);
        } else {
          out = m.quantile(in[i], lower);
        }
      }
      valid = true;
    }
  } catch (const std::bad_alloc&) {
    noMemory = true;
  }
  if (noMemory) {
    Rf_error("%s", kNoMemory);
  }
  if (!valid) {
    return R_NilValue;
  }
  SEXP result = PROTECT(doubleVector(values));
  if (valueKind(what) == 3) {
    SEXP names = PROTECT(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(names, 0, Rf_mkChar("mean"));
    SET_STRING_ELT(names, 1, Rf_mkChar("sd"));
    Rf_setAttrib(result, R_NamesSymbol, names);
    UNPROTECT(1);
  }
  UNPROTECT(1);
  return result;
}

/* The largest study the posterior accepts. */
SEXP C_posterior_max_n(void) {
  return Rf_ScalarInteger(post::kMaxStudySize);
}

}  // extern "C"
