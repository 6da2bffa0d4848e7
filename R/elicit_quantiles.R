#' A Beta prior fitted to two or more quantile statements
#'
#' Experts rarely give exactly two quantiles. `beta_fit_quantiles()` takes any number of
#' statements "the proportion is below `x[i]` with probability `p[i]`" (at least two) and
#' finds the Beta distribution that comes closest to all of them on the probability scale:
#' the shapes that minimise `sum((pbeta(x, shape1, shape2) - p)^2)`. The result reports the
#' probability each statement actually gets, so that one can see which statements the prior
#' keeps and which it bends.
#'
#' The fit starts from the exact two-quantile solution of a pair of the statements and
#' refines both shapes by a Levenberg-Marquardt iteration on their logarithms. With two
#' statements, or with consistent ones, the minimum is 0 and the result is the exact
#' solution (the one [beta_from_quantiles()] approximates to its Newton tolerance); against
#' 40-digit references the shapes agree to about 1e-11 relative. Statements that contradict
#' each other (probabilities that fall as the quantiles rise) are fitted best by a
#' distribution with all its mass at 0 and 1, which is no Beta distribution: such fits give
#' `NaN` with a warning.
#'
#' @param x Quantiles strictly between 0 and 1, any order; or a data frame with columns `x`
#'   and `p`, and optionally `expert`.
#' @param p Their probabilities, strictly between 0 and 1, one per quantile.
#' @param expert Optional labels, one per statement: the statements of each expert (in the
#'   order the labels first appear) are fitted on their own, one row per expert.
#' @return For a single fit, an object of class `betaplan_prior`, as
#'   [beta_from_quantiles()] returns (a list with `shape1`, `shape2`, the statements `x` and
#'   `p` sorted by `x`, the achieved probabilities `fitted` and `method`), with the fit's
#'   `kind` (`"least squares"`), `sum_of_squares` and `status`; `print()`, `plot()` and
#'   `ggplot2::autoplot()` show each statement against what the prior gives. With `expert`, a data frame of
#'   class `betaplan_priors` with one row per expert, as described in [beta_from_mode()].
#'   An expert whose statements include `NA` gets `NA` shapes; one with an invalid value (as
#'   for [beta_from_mode()]) or fewer than two statements gets `NaN`, with one warning that
#'   names the rows. A fit that reaches its step cap keeps its last shapes, with status
#'   `"not converged"` and a warning.
#' @seealso [beta_from_quantiles()], [beta_from_mode()], [prior_of()].
#' @export
#' @examples
#' # A median and two outer quantiles that no Beta distribution meets exactly
#' prior <- beta_fit_quantiles(c(0.05, 0.1, 0.3), c(0.05, 0.5, 0.95))
#' prior
#'
#' # Two experts in one call, one row each
#' statements <- data.frame(expert = rep(c("Ann", "Bo"), each = 3),
#'                          x = c(0.05, 0.1, 0.3, 0.1, 0.2, 0.35),
#'                          p = c(0.05, 0.5, 0.95, 0.05, 0.5, 0.95))
#' beta_fit_quantiles(statements)
beta_fit_quantiles <- function(x, p, expert = NULL) {
  if (is.data.frame(x)) {
    data <- x
    cols <- elicit_columns(data, c("x", "p"), "x")
    x <- cols$x
    p <- cols$p
    if (is.null(expert) && "expert" %in% names(data)) expert <- data$expert
  } else if (missing(p)) {
    stop_arg("p", "given: one probability per quantile in `x`")
  }
  check_numeric(x, "x", "numeric: quantiles strictly between 0 and 1")
  check_numeric(p, "p", "numeric: probabilities strictly between 0 and 1")
  if (length(p) != length(x)) {
    stop_arg("p", sprintf("one probability per quantile in `x` (%d, not %d)", length(x),
                          length(p)))
  }
  x <- as.double(x)
  p <- as.double(p)
  expert <- check_expert(expert, length(x))
  if (is.null(expert) && length(x) < 2L) {
    stop_arg("x", "at least two quantile statements")
  }
  if (is.null(expert)) {
    labels <- NULL
    sizes <- length(x)
    groups <- rep(1L, sizes)
    na <- anyNA(x) || anyNA(p)
  } else {
    # The statements of each expert together, sorted by quantile, experts in the order they
    # first appear.
    labels <- unique(expert)
    group <- match(expert, labels)
    order <- order(group, x)
    x <- x[order]
    p <- p[order]
    sizes <- tabulate(group, nbins = length(labels))
    groups <- group[order]
    na <- as.logical(rowsum(as.integer(is.na(x) | is.na(p)), groups, reorder = FALSE)[, 1L])
  }
  fit <- .Call(C_fit_quantile_statements, x, p, as.integer(sizes))
  status <- as.character(fit$status)
  shape1 <- fit$shape1
  shape2 <- fit$shape2
  achieved <- fit$achieved
  shape1[na] <- NA_real_
  shape2[na] <- NA_real_
  status[na] <- NA_character_
  achieved[na[groups]] <- NA_real_
  what <- if (is.null(expert)) "statement set" else "expert"
  # The fit calls a group unusable for fewer than two statements or a value it cannot use.
  too_few <- status == "unusable" & sizes < 2L
  warn_rows(which(status == "unusable" & !too_few),
            sprintf("`x` and `p` must lie %s", statement_range()))
  warn_rows(which(too_few), sprintf("an %s needs at least two statements", what))
  warn_rows(which(status %in% c("outside range", "no solution")),
            "the statements contradict each other: no Beta distribution fits them")
  warn_rows(which(status == "not converged"),
            "the least-squares fit did not converge; the shapes are its last iterate",
            what = "Fits not converged")
  split_by <- function(v) unname(split(v, factor(groups, levels = seq_along(sizes))))
  if (is.null(expert)) {
    return(new_elicited_prior("least squares", shape1, shape2, x, p,
                              sum_of_squares = fit$sum_of_squares, status = status))
  }
  new_priors(labels, "least squares", shape1, shape2, rep(NA_real_, length(sizes)),
             split_by(x), split_by(p), split_by(achieved), fit$sum_of_squares, status)
}
