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
#include <new>
#include <vector>

#include "posterior/beta_mixture.h"
#include "posterior/density_set.h"
#include "posterior/mixture_weights.h"
#include "posterior/limits.h"
#include "posterior/study_model.h"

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

int statusCode(post::Status status) {
  switch (status) {
    case post::Status::converged:
      return 0;
    case post::Status::capReached:
      return 1;
    case post::Status::unresolved:
      return 3;
    case post::Status::notLevelSet:
      return 4;
    default:
      return 2;
  }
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

}  // namespace

extern "C" {

/* The mixture weights w_0..w_n after `positives` of `n`; sensitivity and specificity NULL for
 * a perfect test. NULL when the model is outside the domain. */
SEXP C_posterior_weights(SEXP n, SEXP positives, SEXP prior, SEXP sensitivity, SEXP specificity) {
  bool noMemory = false;
  bool valid = false;
  std::vector<double> values;
  try {
    const post::StudyModel model{Rf_asInteger(n), shapes(prior), Rf_isNull(sensitivity) == TRUE,
                                 shapes(sensitivity), shapes(specificity)};
    post::MixtureWeights w = post::mixtureWeights(model, Rf_asInteger(positives));
    valid = w.status != post::Status::invalid;
    values.swap(w.weight);
  } catch (const std::bad_alloc&) {
    noMemory = true;
  }
  if (noMemory) {
    Rf_error("%s", kNoMemory);
  }
  return valid ? doubleVector(values) : R_NilValue;
}

/* The highest-density set of the mixture with the given weights at `level` (a content, or a
 * length when byLength is TRUE): c(length, content, status, lower_1, upper_1, ...), status
 * 0 converged, 1 cap reached, 2 invalid, 3 unresolved in doubles, 4 failed the equal-density
 * check (3 and 4 with NaN length and content and no pieces). */
SEXP C_posterior_set(SEXP prior, SEXP weights, SEXP level, SEXP byLength) {
  bool noMemory = false;
  std::vector<double> values;
  try {
    const post::BetaMixture m = mixtureOf(prior, weights);
    const double target = Rf_asReal(level);
    const post::DensitySet set = Rf_asLogical(byLength) == TRUE
                                     ? post::bestSetOfLength(m, target)
                                     : post::highestDensitySet(m, target);
    values = {set.length, set.content, static_cast<double>(statusCode(set.status))};
    for (const auto& piece : set.pieces) {
      values.push_back(piece.lower);
      values.push_back(piece.upper);
    }
  } catch (const std::bad_alloc&) {
    noMemory = true;
  }
  if (noMemory) {
    Rf_error("%s", kNoMemory);
  }
  return doubleVector(values);
}

/* Values of the mixture at each element of x: what = 0 density, 1 distribution function,
 * 2 quantile, 3 c(mean, sd) (x ignored). NA in x gives NA. */
SEXP C_posterior_values(SEXP prior, SEXP weights, SEXP x, SEXP what, SEXP lowerTail) {
  bool noMemory = false;
  bool valid = false;
  std::vector<double> values;
  try {
    const post::BetaMixture m = mixtureOf(prior, weights);
    const int kind = Rf_asInteger(what);
    const bool lower = Rf_asLogical(lowerTail) != FALSE;
    if (kind == 3) {
      values = {m.mean(), m.sd()};
      valid = true;
    } else if (TYPEOF(x) == REALSXP) {
      const R_xlen_t count = XLENGTH(x);
      const double* in = REAL(x);
      values.resize(static_cast<std::size_t>(count));
      for (R_xlen_t i = 0; i < count; ++i) {
        double& out = values[static_cast<std::size_t>(i)];
        if (ISNA(in[i])) {
          out = NA_REAL;
        } else if (kind == 0) {
          out = m.density(in[i]);
        } else if (kind == 1) {
          out = m.cdf(in[i], lower);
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
  return valid ? doubleVector(values) : R_NilValue;
}

/* The largest study the posterior accepts. */
SEXP C_posterior_max_n(void) {
  return Rf_ScalarInteger(post::kMaxStudySize);
}

}  // extern "C"
