#' A Beta prior from a most likely value or an average, and one quantile statement
#'
#' Experts often say what value they find most likely, or what they expect on average,
#' together with one statement of certainty: "most likely 10%, and 95% sure it is below
#' 30%". `beta_from_mode()` and `beta_from_mean()` turn such statements into the Beta
#' distribution that honours both exactly.
#'
#' `beta_from_mode()` looks for Beta(`shape1`, `shape2`) with both shapes above 1, so that the
#' density has an interior peak at
#' `mode = (shape1 - 1) / (shape1 + shape2 - 2)`: `shape1 = 1 + mode k`,
#' `shape2 = 1 + (1 - mode) k` for a concentration `k > 0`. `beta_from_mean()` looks for
#' `shape1 = mean k`, `shape2 = (1 - mean) k` (any positive shapes), whose mean is
#' `shape1 / (shape1 + shape2)`. In both cases the concentration is the root of
#' `pbeta(x, shape1, shape2) = p`, found by a bracketed search to the precision of `pbeta()`
#' (about 1e-11 relative in the shapes against a 40-digit reference).
#'
#' Not every pair of statements can be honoured: with the mode 0.1, "below 0.3 with
#' probability 0.2" asks for less mass below 0.3 than even the flat Beta(1, 1) has, and a
#' larger concentration only adds mass there. Such rows give `NaN` with a warning. Some
#' statements are honoured by two concentrations (for instance mode 0.95 and "below 0.99
#' with probability 0.98": the flat distribution already has 0.99 below 0.99, a little
#' concentration lowers that, more raises it again). The larger concentration is returned:
#' the smaller one is an almost flat distribution whose peak carries hardly any weight.
#'
#' @param mode,mean The most likely value, or the average, strictly between 0 and 1. Or a
#'   data frame with columns `mode` (or `mean`), `x` and `p`, and optionally `expert`.
#' @param x,p The quantile statement: the proportion is below `x` with probability `p`, both
#'   strictly between 0 and 1. The three arguments are recycled to a common length, one fit
#'   per element.
#' @param expert Optional labels of the fits (one per element), kept in the result.
#' @return For a single fit, an object of class `betaplan_prior`, the same kind of object
#'   as [beta_from_quantiles()] returns (a list with `shape1`, `shape2`, the statement `x`
#'   and `p`, `fitted = pbeta(x, shape1, shape2)` and `method`), with the fit's `kind`
#'   (`"mode"` or `"mean"`), `mode`, `mean` and `status`; `print()`, `plot()` and
#'   `ggplot2::autoplot()` show it against its statement. For several fits (any argument longer than one, `expert` given, or a data
#'   frame), a data frame of class `betaplan_priors` with one row per fit: `expert`,
#'   `method`, `shape1`, `shape2`, `mode`, `mean`, list columns `x`, `p` and `fitted`,
#'   `sum_of_squares` (NA for these exact fits), `max_error` (the largest
#'   `|fitted - p|`) and `status`, with the names of the longest argument as row names (and
#'   as `expert` labels when `expert` is not given);
#'   [prior_of()] takes one row out as a prior. Elements with
#'   `NA` give `NA` shapes; invalid values (outside the open unit interval, or a quantile or
#'   probability below about 2.2e-290, where the host's Beta distribution function
#'   underflows) and statements that no Beta distribution of the kind honours give `NaN`
#'   shapes, with one warning each that names the rows.
#' @seealso [beta_fit_quantiles()] for two or more quantile statements,
#'   [beta_from_quantiles()] for exactly two.
#' @export
#' @examples
#' # "Most likely 10%, and 95% sure it is below 30%"
#' prior <- beta_from_mode(0.1, x = 0.3, p = 0.95)
#' prior
#'
#' # The same statement with an average instead of a most likely value
#' beta_from_mean(0.1, x = 0.3, p = 0.95)
#'
#' # Three experts in one call, one row each
#' experts <- data.frame(expert = c("Ann", "Bo", "Cy"), mode = c(0.08, 0.1, 0.15),
#'                       x = c(0.25, 0.3, 0.3), p = c(0.95, 0.95, 0.9))
#' beta_from_mode(experts)
beta_from_mode <- function(mode, x, p, expert = NULL) {
  line_fits("mode", if (is.data.frame(mode)) mode else NULL, mode, x, p, expert)
}

#' @rdname beta_from_mode
#' @export
beta_from_mean <- function(mean, x, p, expert = NULL) {
  line_fits("mean", if (is.data.frame(mean)) mean else NULL, mean, x, p, expert)
}

# The mode and mean fits: checks, recycling, NA and NaN rows, one native call.
line_fits <- function(method, data, centre, x, p, expert) {
  several <- !is.null(data) || !is.null(expert)
  if (!is.null(data)) {
    cols <- elicit_columns(data, c(method, "x", "p"), method)
    centre <- cols[[1L]]
    x <- cols$x
    p <- cols$p
    if (is.null(expert) && "expert" %in% names(data)) expert <- data$expert
  } else if (missing(x) || missing(p)) {
    stop_arg(if (missing(x)) "x" else "p", "given: the statement is `p` below `x`")
  }
  check_numeric(centre, method, "numeric: values strictly between 0 and 1")
  check_numeric(x, "x", "numeric: quantiles strictly between 0 and 1")
  check_numeric(p, "p", "numeric: probabilities strictly between 0 and 1")
  args <- vectorise(centre, x, p)
  n <- length(args[[1L]])
  expert <- check_expert(expert, n)
  several <- several || n != 1L
  na <- is.na(args[[1L]]) | is.na(args[[2L]]) | is.na(args[[3L]])
  fit <- if (method == "mode") {
    .Call(C_fit_mode_quantile, args[[1L]], args[[2L]], args[[3L]])
  } else {
    .Call(C_fit_mean_quantile, args[[1L]], args[[2L]], args[[3L]])
  }
  status <- as.character(fit$status)
  shape1 <- fit$shape1
  shape2 <- fit$shape2
  shape1[na] <- NA_real_
  shape2[na] <- NA_real_
  status[na] <- NA_character_
  warn_rows(which(status == "unusable"),
            sprintf("`%s` must lie strictly between 0 and 1, `x` and `p` %s", method,
                    statement_range()))
  warn_rows(which(!(status %in% c("fitted", "unusable")) & !na),
            sprintf("no Beta distribution with that %s honours the statement", method))
  fitted <- stats::pbeta(args[[2L]], shape1, shape2)
  if (!several) {
    return(new_elicited_prior(method, shape1, shape2, args[[2L]], args[[3L]], args[[1L]],
                              status = status))
  }
  rows <- row_names(n, centre, x, p)
  # Names of the arguments label the fits when no expert labels are given.
  if (is.null(expert) && is.character(rows)) expert <- rows
  new_priors(expert, method, shape1, shape2, args[[1L]], as.list(args[[2L]]),
             as.list(args[[3L]]), as.list(fitted), rep(NA_real_, n), status, row.names = rows)
}
