# summary() and as.data.frame() of a sample size: the result in one row, for tables of many
# plans and for reports.

#' Sample sizes as data frames and summaries
#'
#' `as.data.frame()` of a [sample_size()] result is one row: the criterion, its target, the
#' size found (`n`, with `effective_n`, the design effect and the number of clusters under a
#' survey design), the value reached, whether the target is met, the estimated large-n limit,
#' the targets and the priors' shapes. `summary()` returns the same row with the priors, and
#' prints it briefly. `as.data.frame()` of a [validation_plan()] drops its attributes.
#'
#' @param x,object A `betaplan_sample_size` object.
#' @param row.names,optional Unused, for the generic.
#' @param ... Unused.
#' @return A data frame with one row; `summary()` an object of class
#'   `summary.betaplan_sample_size` holding it as `table`, with `priors`.
#' @export
#' @examples
#' ss <- sample_size(c(2, 8), criterion = "alc", width = 0.15)
#' as.data.frame(ss)
#' summary(ss)
as.data.frame.betaplan_sample_size <- function(x, row.names = NULL, optional = FALSE, ...) {
  shapes <- function(name) {
    p <- x$priors[[name]]
    if (is.null(p)) c(NA_real_, NA_real_) else p
  }
  prevalence <- shapes("prevalence")
  sensitivity <- shapes("sensitivity")
  specificity <- shapes("specificity")
  data.frame(
    criterion = x$criterion, target = x$target, n = x$n,
    effective_n = x$effective_n %||% x$n, deff = x$design$deff %||% 1,
    clusters = x$clusters %||% NA_real_, value = x$value, met = x$met, limit = x$limit,
    level = x$targets[["level"]], width = x$targets[["width"]], worst = x$targets[["worst"]],
    max_n = x$max_n,
    validation_diseased = x$validation[["diseased"]] %||% NA_real_,
    validation_healthy = x$validation[["healthy"]] %||% NA_real_,
    prevalence_shape1 = prevalence[[1L]], prevalence_shape2 = prevalence[[2L]],
    sensitivity_shape1 = sensitivity[[1L]], sensitivity_shape2 = sensitivity[[2L]],
    specificity_shape1 = specificity[[1L]], specificity_shape2 = specificity[[2L]],
    stringsAsFactors = FALSE)
}

#' @rdname as.data.frame.betaplan_sample_size
#' @export
summary.betaplan_sample_size <- function(object, ...) {
  structure(list(table = as.data.frame(object), priors = object$priors,
                 evaluated = nrow(object$curve)),
            class = "summary.betaplan_sample_size")
}

#' @export
print.summary.betaplan_sample_size <- function(x, ...) {
  t <- x$table
  cat(describe_planning_priors(x$priors), "\n", sep = "")
  cat(sprintf("%s %s %s: %s%s (value %s, %d sizes evaluated)\n", toupper(t$criterion),
              if (t$criterion == "acc") ">=" else "<=", format(t$target),
              if (t$met) sprintf("n = %d", as.integer(t$n)) else
                sprintf("not met up to n = %d", as.integer(t$max_n)),
              if (t$deff != 1) sprintf(" with design effect %s", format(signif(t$deff, 4))) else "",
              format(signif(t$value, 4)), as.integer(x$evaluated)))
  invisible(x)
}
