# Shared parts of the elicitation functions: the input forms (vectors or a data frame with an
# `expert` column), recycling with base R's warning, the NA/NaN rules, the meaning of the
# status codes the native fits return, and the two result forms: one fit as a
# `betaplan_prior` list, several as a `betaplan_priors` data frame. The fits' statuses come
# from the glue by name ("fitted", "unusable", "no solution", "outside range", "not
# converged"); which values a fit can use is the fit's own rule, so R reads it from the
# status and only words the warning.

# Columns named in `names` taken from a data frame given as the first argument, with a
# message naming the argument when one is missing.
elicit_columns <- function(data, names, arg) {
  missing <- setdiff(names, base::names(data))
  if (length(missing) > 0L) {
    stop_arg(arg, sprintf("a data frame with column%s %s", if (length(missing) > 1L) "s" else "",
                          paste0("`", missing, "`", collapse = ", ")))
  }
  lapply(stats::setNames(names, names), function(n) data[[n]])
}

# Expert labels: NULL, or an atomic vector of length n (NA not allowed).
check_expert <- function(expert, n) {
  if (is.null(expert)) {
    return(NULL)
  }
  if (!is.atomic(expert) || length(expert) != n || anyNA(expert)) {
    stop_arg("expert", sprintf("NULL or %d labels without NA, one per statement", n))
  }
  if (is.factor(expert)) as.character(expert) else expert
}

# What a value of a statement must be, with the smallest value the fits accept (below it the
# host's Beta distribution function underflows), as the fitting code states it.
statement_range <- function() {
  sprintf("strictly between 0 and 1, and not below %s", format(.native$min_statement,
                                                                digits = 3))
}

# A single fit as a `betaplan_prior` (the object beta_from_quantiles() returns, built by the
# same constructor, so that its print and plot methods apply), with the statements sorted by
# quantile and the subclass `betaplan_elicited`, whose print method adds the sum of squares
# and the status. `kind` is "mode", "mean" or "least squares"; `method` the phrase print shows.
new_elicited_prior <- function(kind, shape1, shape2, x, p, centre = NA_real_,
                               sum_of_squares = NA_real_, status = "fitted") {
  if (anyNA(x) || is.unsorted(x)) {
    o <- order(x)
    x <- x[o]
    p <- p[o]
  }
  method <- switch(kind,
    mode = sprintf("the mode %.4g and %s", centre, statements_phrase(length(x))),
    mean = sprintf("the mean %.4g and %s", centre, statements_phrase(length(x))),
    sprintf("%s by least squares", statements_phrase(length(x))))
  prior <- new_prior(shape1, shape2, x, p, method = method, kind = kind,
                     mode = if (kind == "mode") centre else NA_real_,
                     mean = if (kind == "mean") centre else NA_real_,
                     sum_of_squares = sum_of_squares, status = status)
  class(prior) <- c("betaplan_elicited", class(prior))
  prior
}

# Several fits as a data frame, one row per fit; the statements of each row in list columns.
new_priors <- function(expert, method, shape1, shape2, centre, x, p, fitted, sum_of_squares,
                       status, row.names = NULL) {
  n <- length(shape1)
  out <- data.frame(expert = if (is.null(expert)) seq_len(n) else expert,
                    method = rep_len(method, n), shape1 = shape1, shape2 = shape2,
                    mode = if (method == "mode") centre else rep(NA_real_, n),
                    mean = if (method == "mean") centre else rep(NA_real_, n),
                    stringsAsFactors = FALSE)
  out$x <- x
  out$p <- p
  out$fitted <- fitted
  out$sum_of_squares <- sum_of_squares
  out$max_error <- vapply(seq_len(n), function(i) {
    if (length(x[[i]]) == 0L) NA_real_ else max(abs(fitted[[i]] - p[[i]]))
  }, 0)
  out$status <- status
  if (!is.null(row.names)) attr(out, "row.names") <- row.names
  class(out) <- c("betaplan_priors", "data.frame")
  out
}

#' One fit of several, as a prior
#'
#' Takes one row of the result of [beta_from_mode()], [beta_from_mean()] or
#' [beta_fit_quantiles()] with several fits and returns it as a single fitted prior of
#' class `betaplan_prior`, as the same functions return for one fit, so that it can be
#' printed, plotted and passed on as a prior.
#'
#' @param fits A `betaplan_priors` data frame.
#' @param which The expert label of the row, or its row number.
#' @return A `betaplan_prior` list (see [beta_from_quantiles()]) with `shape1`, `shape2`,
#'   the statements `x` and `p` sorted by `x`, the `fitted` probabilities and `method`, and
#'   the fit's `kind` (`"mode"`, `"mean"` or `"least squares"`), `mode`, `mean`,
#'   `sum_of_squares` and `status`.
#' @export
#' @examples
#' fits <- beta_from_mode(c(0.1, 0.15), x = 0.3, p = 0.95, expert = c("Ann", "Bo"))
#' prior_of(fits, "Bo")
prior_of <- function(fits, which) {
  if (!inherits(fits, "betaplan_priors")) {
    stop_arg("fits", "a `betaplan_priors` data frame of several fits")
  }
  if (length(which) != 1L || is.na(which)) {
    stop_arg("which", "one expert label or one row number")
  }
  i <- match(which, fits$expert)
  if (is.na(i) && is.numeric(which) && which >= 1 && which <= nrow(fits) &&
      which == round(which)) {
    i <- as.integer(which)
  }
  if (is.na(i)) {
    stop_arg("which", sprintf("an expert label or a row number of `fits` (1 to %d)",
                              nrow(fits)))
  }
  centre <- if (fits$method[[i]] == "mode") fits$mode[[i]] else fits$mean[[i]]
  new_elicited_prior(fits$method[[i]], fits$shape1[[i]], fits$shape2[[i]], fits$x[[i]],
                     fits$p[[i]], centre, fits$sum_of_squares[[i]], fits$status[[i]])
}

#' @export
print.betaplan_elicited <- function(x, digits = 4, ...) {
  NextMethod()
  if (identical(x$kind, "least squares") && is.finite(x$sum_of_squares)) {
    cat(sprintf("  sum of squared differences %s\n", format(signif(x$sum_of_squares, digits))))
  }
  if (!identical(x$status, "fitted")) {
    cat(sprintf("  status: %s\n", x$status %||% NA))
  }
  invisible(x)
}

statements_phrase <- function(n) {
  if (n == 1L) "one quantile statement" else sprintf("%d quantile statements", n)
}

#' @export
print.betaplan_priors <- function(x, digits = 4, ...) {
  n <- nrow(x)
  cat(sprintf("%d Beta prior%s fitted (%s)\n", n, if (n == 1L) "" else "s",
              paste(unique(x$method), collapse = ", ")))
  shown <- data.frame(expert = as.character(x$expert), shape1 = plain_num(x$shape1, digits),
                      shape2 = plain_num(x$shape2, digits), stringsAsFactors = FALSE)
  if (any(x$method == "mode")) shown$mode <- plain_num(x$mode, digits)
  if (any(x$method == "mean")) shown$mean <- plain_num(x$mean, digits)
  shown$max_error <- plain_num(x$max_error, digits)
  shown$status <- ifelse(is.na(x$status), "NA", x$status)
  left <- function(v) formatC(v, width = -max(nchar(c("expert", v), type = "width")))
  shown$expert <- left(shown$expert)
  print(shown, row.names = FALSE, right = TRUE)
  # The statements, one row each, with the expert's label on every row.
  rows <- lapply(seq_len(n), function(i) {
    if (!length(x$x[[i]])) return(NULL)
    numbers <- statement_numbers(x$x[[i]], x$p[[i]], x$fitted[[i]], digits)
    data.frame(expert = as.character(x$expert[[i]]), x = numbers$x, asked = numbers$asked,
               gives = numbers$gives, flag = numbers$flag, stringsAsFactors = FALSE)
  })
  statements <- do.call(rbind, rows)
  if (!is.null(statements)) {
    cat("Statements P(proportion < x): the probability asked and what the prior gives\n")
    statements$expert <- left(statements$expert)
    if (!any(nzchar(statements$flag))) statements$flag <- NULL
    print(statements, row.names = FALSE, right = TRUE)
  }
  invisible(x)
}

# A fit's statements in words: the quantiles, the probabilities asked and those the prior
# gives, all with `digits` significant digits, and more only where a probability the prior
# gives would otherwise read as 0 or 1 (0.99995 is not 1); and a flag on a statement the
# fit misses by far.
statement_numbers <- function(x, p, fitted, digits = 4) {
  gives <- vapply(fitted, function(u) {
    d <- digits
    while (d < 15L && !is.na(u) && u > 0 && u < 1 && signif(u, d) %in% c(0, 1)) d <- d + 1L
    plain_num(u, d)
  }, "")
  list(x = plain_num(x, digits), asked = plain_num(p, digits), gives = gives,
       flag = ifelse(missed_by_far(p, fitted), "missed by far", ""))
}

# A statement is missed by far when the probability the prior gives is more than 0.05 away
# from the one asked, or when the smaller of its two tails is more than twice or less than
# half the tail asked: "below 0.3 with probability 0.95" leaves 5% above 0.3, and a prior
# that leaves 0.005% there has not kept the statement, though 0.95 and 0.99995 differ by
# less than 0.05.
missed_by_far <- function(p, fitted) {
  tail <- function(q) pmin(q, 1 - q)
  ratio <- tail(fitted) / tail(p)
  out <- abs(fitted - p) > 0.05 | ratio > 2 | ratio < 0.5
  out %in% TRUE
}
