#' Highest-density sets of Beta distributions
#'
#' For each Beta(`shape1`, `shape2`) distribution, finds the highest-density set: the values
#' whose density is at least some threshold, with the threshold chosen so that the set has the
#' probability content `level` (`by = "probability"`) or the total length `level`
#' (`by = "length"`). It is the shortest set with its content, and the set of largest content
#' among those with its length.
#'
#' The set depends on the shape of the density:
#' * **unimodal** (both shapes above 1): an interval `[lower, upper]` whose ends have equal
#'   density;
#' * **decreasing** or **increasing** (one shape at most 1, the other at least 1): an interval
#'   starting at 0 or ending at 1, in closed form;
#' * **flat** (Beta(1, 1)): every interval of the right length is a highest-density set; the
#'   centred one is returned;
#' * **U-shaped** (both shapes below 1): the density is highest at both ends and the set has
#'   two pieces, `[0, lower]` and `[upper, 1]`; `lower` and `upper` are then the ends of the
#'   excluded middle interval.
#'
#' The work is done by one of two numerical libraries built with the package, chosen by
#' `engine`: `"logit"` (`Lirbanet.so`, the default) iterates on the gap between the logits of
#' the two ends; `"logdensity"` (`Quenor.so`) iterates on the lower end with signed logarithms
#' of densities and slopes. Both answer flat and monotone densities by the same closed forms
#' and agree to within the tolerance elsewhere. The logit engine is the default because it is
#' at least as accurate and more than twice as fast; the measured figures, against sets solved
#' to 50 digits, are in `docs/accuracy-and-speed.md` of the package's source repository.
#'
#' @section Vectorised arguments:
#' `shape1`, `shape2` and `level` are recycled to a common length, with base R's warning when
#' the longer length is not a multiple of a shorter one. As in [stats::qbeta()], `NA` in an
#' element gives `NA` in that row, and an invalid value (a shape that is not positive and
#' finite, a level not strictly between 0 and 1) gives `NaN` in that row with one warning
#' for the whole call; the other rows are computed. Arguments of the wrong type (a character
#' shape, an unknown `by`) are errors. Names of the longest of the three arguments become the
#' row names of the result (made unique where needed).
#'
#' Every pair is answered exactly as it would be on its own: the package calls the library
#' once per pair with a fresh copy of the level (the library rewrites its level storage while
#' it searches a U-shaped pair, and a batch call would pass the drifted value on). A long
#' batch can be interrupted; the check is made every 256 pairs.
#'
#' @section Accuracy:
#' The ends are within about one tolerance `tol` of the true ends wherever the host's Beta
#' functions are exact to double precision. For shapes of 1e13 and more they are not (the
#' relative half-width of the 95% set of Beta(s, 2s) is 8e-8 off at s = 1e13, 1e-6 at 1e14
#' and 7e-4 at 1e17), and `hpd_beta()` says so with a warning.
#'
#' @param shape1,shape2 Shape parameters, as in [stats::dbeta()].
#' @param level Probability contents (`by = "probability"`) or lengths (`by = "length"`).
#' @param by What `level` is: `"probability"` (the content of the set) or `"length"` (its
#'   total length).
#' @param engine Which library searches the unimodal and U-shaped cases: `"logit"` (the
#'   default) or `"logdensity"`.
#' @param tol Convergence tolerance of the search, a single positive number.
#'
#' @return A data frame of class `betaplan_hpd`, one row per pair, with columns
#'   * `shape1`, `shape2`: the pair;
#'   * `class`: `"flat"`, `"decreasing"`, `"increasing"`, `"unimodal"` or `"U-shaped"`;
#'   * `level`, `by`: what was asked;
#'   * `lower`, `upper`: the ends of the interval or, for `"U-shaped"`, of the excluded middle
#'     interval;
#'   * `pieces`: 1, or 2 for `"U-shaped"` (the set `[0, lower]` and `[upper, 1]`);
#'   * `length`, `content`: the total length and the probability content of the set, whatever
#'     `by` is; the one that `level` does not fix is computed from the ends with the host's
#'     Beta distribution function, and the one it fixes shows how closely the search met it.
#'
#'   A search that did not converge gives a row of `NA` results, with a warning. Print the
#'   object for a sentence per row, `plot()` it to see each density with its set shaded, or
#'   `ggplot2::autoplot()` it for one figure of all rows.
#'
#' @seealso [plot.betaplan_hpd()], [autoplot.betaplan_hpd()], [prevalence_posterior()].
#' @export
#' @examples
#' # 95% highest-density interval of a Beta(13, 69) posterior
#' hpd_beta(13, 69)
#'
#' # The best interval of length 0.1, and its probability content
#' hpd_beta(13, 69, level = 0.1, by = "length")
#'
#' # A batch: unimodal, decreasing and U-shaped densities, with names
#' sets <- hpd_beta(c(a = 3, b = 1, c = 0.5), c(5, 3, 0.7), level = 0.9)
#' sets
#' as.data.frame(sets)
#'
#' # An invalid shape gives NaN in its row and one warning
#' hpd_beta(c(2, -1), 3)
#'
#' # Both engines give the same set to within the tolerance
#' hpd_beta(3, 5, 0.9, engine = "logdensity")$lower - hpd_beta(3, 5, 0.9)$lower
hpd_beta <- function(shape1, shape2, level = 0.95, by = c("probability", "length"),
                     engine = c("logit", "logdensity"), tol = 1e-10) {
  check_numeric(shape1, "shape1", "a numeric vector of Beta shapes")
  check_numeric(shape2, "shape2", "a numeric vector of Beta shapes")
  by <- check_choice(by, c("probability", "length"), "by")
  check_numeric(level, "level", if (by == "length") "a numeric vector of lengths" else
    "a numeric vector of probability contents")
  engine <- check_choice(engine, c("logit", "logdensity"), "engine")
  check_positive_number(tol, "tol")

  args <- vectorise(shape1, shape2, level)
  call <- host_quietly(native_hpd(engine, by, args[[1L]], args[[2L]], args[[3L]],
                                  as.double(tol)))
  out <- call$value
  problem <- attr(out, "problem")
  attr(out, "problem") <- NULL
  warn_hpd_problems(problem, call$host)
  if (!is.null(names(shape1)) || !is.null(names(shape2)) || !is.null(names(level))) {
    attr(out, "row.names") <- row_names(nrow(out), shape1, shape2, level)
  }
  out
}

# The warnings of hpd_beta(), one per kind of problem, each naming its rows. The host's own
# warnings (`host`) come with shapes beyond its accuracy, which the "inaccurate" warning
# reports; any that come without such a row are passed on as they are.
warn_hpd_problems <- function(problem, host) {
  if (all(is.na(problem)) && length(host) == 0L) {
    return(invisible())
  }
  warn_rows(which(problem == "invalid"),
            "a shape that is not positive and finite or a level not strictly between 0 and 1")
  warn_rows(which(problem == "no convergence"),
            "the search did not converge", what = "No highest-density set found")
  inaccurate <- which(problem == "inaccurate")
  warn_huge_shapes(inaccurate)
  if (length(inaccurate) == 0L) {
    pass_on(host)
  }
}

# The warning for results beyond what the host's Beta functions give accurately.
warn_huge_shapes <- function(rows) {
  warn_rows(rows, sprintf(paste("a shape of %s or more, where the host's Beta functions lose",
                                "accuracy: the ends may be off by more than `tol`"),
                          format(.native$accurate_shape)), what = "Inaccurate results")
}

# Warnings held back by host_quietly() that no warning of the package covers, passed on once
# each.
pass_on <- function(host) {
  for (message in unique(host)) {
    warning(message, call. = FALSE)
  }
}
