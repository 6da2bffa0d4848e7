#' A Beta prior from two quantile statements
#'
#' Turns two statements about a proportion, "it is below `x[1]` with probability `p[1]`" and
#' "it is below `x[2]` with probability `p[2]`", into a Beta distribution. The first shape is
#' the one for which a Beta distribution honours both statements; the second shape is then
#' chosen, with that first shape, to honour the first statement. The result shows the
#' probabilities the fitted prior actually gives below `x`, so that one can see how well each
#' statement is kept.
#'
#' The statements may come in either order: they are sorted by quantile, as the fitting
#' library does, and the larger quantile must then have the larger probability.
#'
#' @section The prior object:
#' A `betaplan_prior` is a list with these fields, which every function of the package that
#' fits a prior fills in the same way, so that the same print and plot methods serve all:
#' * `shape1`, `shape2`: the fitted shapes (single numbers);
#' * `x`, `p`: the statements "P(proportion < `x[i]`) = `p[i]`", sorted by `x`;
#' * `fitted`: the probabilities `pbeta(x, shape1, shape2)` the fitted prior gives below
#'   each `x`, to compare with `p`;
#' * `method` (optional): a few words on how the prior was fitted, shown by `print()`.
#'
#' Pass the object itself wherever a prior is wanted (`prior = fit`), or its shapes as
#' `c(fit$shape1, fit$shape2)`.
#'
#' @param x Two quantiles, strictly between 0 and 1 and different, and not below about
#'   2.2e-290 (where the host's Beta distribution function underflows).
#' @param p Their probabilities, in the same range: the larger quantile has the larger
#'   probability below it.
#'
#' @return An object of class `betaplan_prior` (see the section above). An error when the
#'   fit finds no Beta distribution that honours both statements. `print()` shows the shapes
#'   and each statement beside what the prior gives; `plot()` and `ggplot2::autoplot()` draw
#'   the density with the statements marked.
#' @seealso [beta_quantile()] to read other quantiles of the fitted prior;
#'   [plot.betaplan_prior()].
#' @export
#' @examples
#' # "The prevalence is below 5% with probability 0.05, and below 30% with probability 0.95"
#' prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
#' prior
#' c(prior$shape1, prior$shape2)
#'
#' # The same statements in the other order give the same prior
#' beta_from_quantiles(c(0.30, 0.05), c(0.95, 0.05))$shape1 == prior$shape1
#'
#' # Symmetric statements about one half give a prior symmetric about one half (shapes
#' # equal to the accuracy at which the Newton iteration stops, here 8 digits)
#' beta_from_quantiles(c(0.4, 0.6), c(0.25, 0.75))
beta_from_quantiles <- function(x, p) {
  check_statement(x, "x", "quantiles")
  check_statement(p, "p", "probabilities")
  x <- as.double(x)
  p <- as.double(p)
  if (x[[2L]] == x[[1L]]) {
    stop_arg("x", "two different quantiles")
  }
  o <- order(x)
  x <- x[o]
  p <- p[o]
  if (p[[2L]] <= p[[1L]]) {
    stop_arg("p", paste("increasing with `x`: the larger quantile needs the larger",
                        "probability below it"))
  }
  shape1 <- native_first_shape(x[1L], x[2L], p[1L], p[2L])
  shape2 <- if (is_shape(shape1)) {
    native_second_shape(x[1L], x[2L], p[1L], p[2L], shape1)
  } else {
    NaN
  }
  if (!is_shape(shape1) || !is_shape(shape2)) {
    stop(sprintf(paste("no Beta distribution honouring both statements was found (below %s",
                       "with probability %s, below %s with probability %s)"),
                 format(x[1L]), format(p[1L]), format(x[2L]), format(p[2L])), call. = FALSE)
  }
  new_prior(shape1, shape2, x, p, method = "two quantile statements")
}

#' Build a fitted prior object
#'
#' The one constructor of `betaplan_prior` objects, for the package's fitting functions: see
#' [beta_from_quantiles()] for the fields.
#' @param shape1,shape2 The fitted shapes.
#' @param x,p The statements "P(proportion < x) = p".
#' @param method A few words on how the prior was fitted.
#' @param ... Further fields to keep in the object.
#' @return A `betaplan_prior` object.
#' @keywords internal
#' @noRd
new_prior <- function(shape1, shape2, x, p, method = NULL, ...) {
  structure(c(list(shape1 = shape1, shape2 = shape2, x = x, p = p,
                   fitted = stats::pbeta(x, shape1, shape2), method = method), list(...)),
            class = "betaplan_prior")
}

# Two values of statements, in the range the fitting code accepts (see statement_range()).
check_statement <- function(v, name, what) {
  if (!is.numeric(v) || length(v) != 2L || anyNA(v) ||
      !all(v >= .native$min_statement & v < 1)) {
    stop_arg(name, sprintf("two %s %s", what, statement_range()))
  }
}

is_shape <- function(v) {
  length(v) == 1L && is.finite(v) && v > 0
}

#' @export
print.betaplan_prior <- function(x, digits = 4, ...) {
  num <- function(v) vapply(v, function(u) format(signif(u, digits)), "")
  cat(sprintf("%s prior fitted to %s\n", beta_label(x$shape1, x$shape2, digits),
              x$method %||% "quantile statements"))
  cat(sprintf("  mean %s, median %s\n", num(x$shape1 / (x$shape1 + x$shape2)),
              num(stats::qbeta(0.5, x$shape1, x$shape2))))
  if (length(x$x)) {
    shown <- statement_numbers(x$x, x$p, x$fitted, digits)
    statement <- sprintf("P(proportion < %s):", shown$x)
    asked <- paste0(shown$asked, ",")
    flag <- ifelse(nzchar(shown$flag), paste0("  (", shown$flag, ")"), "")
    cat(sprintf("  %s asked %s the prior gives %s%s\n",
                formatC(statement, width = -max(nchar(statement))),
                formatC(asked, width = -max(nchar(asked))), shown$gives, flag), sep = "")
  }
  invisible(x)
}

#' Quantiles of Beta distributions
#'
#' The quantile function of Beta(`shape1`, `shape2`), computed by the quantile library built
#' with the package. With the defaults, the same values as [stats::qbeta()].
#'
#' The library computes lower-tail quantiles of probabilities. An upper-tail probability
#' (`lower.tail = FALSE`) or a log-probability (`log.p = TRUE`) is turned into one by the
#' package's glue without losing its accuracy: there, a lower-tail probability above one half
#' is answered through the
#' mirrored distribution, x = 1 - Q(1 - p; `shape2`, `shape1`), with 1 - p computed exactly
#' (from a log-probability by `-expm1()`), so that probabilities near 0 and near 1 in either
#' tail keep their digits; results are exact to about 1e-16 in absolute terms.
#'
#' Arguments are recycled to a common length (with base R's warning when lengths are not
#' multiples). `NA` in an element gives `NA`; an invalid value (a probability outside
#' \[0, 1\], a log-probability above 0, a shape that is not positive and finite) gives `NaN`
#' with one warning; names of `p` are kept.
#'
#' @param p Probabilities (log-probabilities when `log.p = TRUE`).
#' @param shape1,shape2 Shape parameters.
#' @param lower.tail If `TRUE`, `p` is P(X <= x); otherwise P(X > x).
#' @param log.p If `TRUE`, `p` is given as log(p).
#' @return A numeric vector of quantiles.
#' @export
#' @examples
#' beta_quantile(0.25, 2, 1)   # the distribution function of Beta(2, 1) is x^2
#'
#' # Upper tails and log-probabilities, as in qbeta()
#' beta_quantile(0.05, 3, 17, lower.tail = FALSE)
#' beta_quantile(log(1e-20), 3, 17, log.p = TRUE)
#'
#' # Quantiles of a fitted prior, against its statements
#' prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
#' beta_quantile(c(0.05, 0.5, 0.95), prior$shape1, prior$shape2)
beta_quantile <- function(p, shape1, shape2, lower.tail = TRUE, log.p = FALSE) {
  check_numeric(p, "p", "a numeric vector of probabilities")
  check_numeric(shape1, "shape1", "a numeric vector of Beta shapes")
  check_numeric(shape2, "shape2", "a numeric vector of Beta shapes")
  check_flag(lower.tail, "lower.tail")
  check_flag(log.p, "log.p")
  args <- vectorise(p, shape1, shape2)
  v <- args[[1L]]
  a <- args[[2L]]
  b <- args[[3L]]
  out <- v + a + b # NA and NaN where any argument is missing
  ok <- !is.na(out)
  valid_p <- if (log.p) v <= 0 else v >= 0 & v <= 1
  valid <- ok & valid_p & is.finite(a) & a > 0 & is.finite(b) & b > 0
  out[ok & !valid] <- NaN
  warn_rows(which(ok & !valid), if (log.p) {
    "a log-probability above 0 or a shape that is not positive and finite"
  } else {
    "a probability outside [0, 1] or a shape that is not positive and finite"
  })
  if (any(valid)) {
    out[valid] <- native_quantile(v[valid], a[valid], b[valid], lower.tail, log.p)
  }
  if (length(p) == length(out) && !is.null(names(p))) names(out) <- names(p)
  out
}
