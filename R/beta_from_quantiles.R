#' A Beta prior from two quantile statements
#'
#' Turns two statements about a proportion, "it is below `x[1]` with probability `p[1]`" and
#' "it is below `x[2]` with probability `p[2]`", into a Beta distribution. The first shape is
#' the one for which a Beta distribution honours both statements; the second shape is then
#' chosen, with that first shape, to honour the first statement. The result shows the
#' probabilities the fitted prior actually gives below `x`, so that one can see how well each
#' statement is kept.
#'
#' @param x Two quantiles, strictly between 0 and 1 and increasing.
#' @param p Their probabilities, strictly between 0 and 1 and increasing: a larger quantile
#'   has a larger probability below it.
#'
#' @return An object of class `betaplan_prior`: a list with `shape1`, `shape2`, the
#'   statements `x` and `p`, and `fitted`, the probabilities `pbeta(x, shape1, shape2)`.
#'   An error when the fit finds no Beta distribution that honours both statements.
#' @seealso [beta_quantile()] to read other quantiles of the fitted prior.
#' @export
#' @examples
#' # "The prevalence is below 5% with probability 0.05, and below 30% with probability 0.95"
#' prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
#' prior
#' c(prior$shape1, prior$shape2)
#'
#' # Symmetric statements about one half give equal shapes
#' beta_from_quantiles(c(0.4, 0.6), c(0.25, 0.75))
beta_from_quantiles <- function(x, p) {
  check_statement(x, "x", "quantiles")
  check_statement(p, "p", "probabilities")
  if (x[[2L]] <= x[[1L]]) {
    stop_arg("x", "increasing: x[1] < x[2]")
  }
  if (p[[2L]] <= p[[1L]]) {
    stop_arg("p", paste("increasing with `x`: the larger quantile x[2] needs the larger",
                        "probability, p[1] < p[2]"))
  }
  x <- as.double(x)
  p <- as.double(p)
  shape1 <- call_by_value(.native$first_shape, x[1L], x[2L], p[1L], p[2L])
  shape2 <- if (is_shape(shape1)) {
    call_by_value(.native$second_shape, x[1L], x[2L], p[1L], p[2L], shape1)
  } else {
    NaN
  }
  if (!is_shape(shape1) || !is_shape(shape2)) {
    stop(sprintf(paste("no Beta distribution honouring both statements was found (below %s",
                       "with probability %s, below %s with probability %s)"),
                 format(x[1L]), format(p[1L]), format(x[2L]), format(p[2L])), call. = FALSE)
  }
  structure(list(shape1 = shape1, shape2 = shape2, x = x, p = p,
                 fitted = stats::pbeta(x, shape1, shape2)),
            class = "betaplan_prior")
}

check_statement <- function(v, name, what) {
  if (!is.numeric(v) || length(v) != 2L || anyNA(v) || !all(v > 0 & v < 1)) {
    stop_arg(name, sprintf("two %s strictly between 0 and 1", what))
  }
}

is_shape <- function(v) {
  length(v) == 1L && is.finite(v) && v > 0
}

#' @export
print.betaplan_prior <- function(x, digits = 4, ...) {
  num <- function(v) vapply(v, function(u) format(signif(u, digits)), "")
  cat(sprintf("Beta(%s, %s) prior fitted to two quantile statements\n", num(x$shape1),
              num(x$shape2)))
  cat(sprintf("  mean %s, median %s\n", num(x$shape1 / (x$shape1 + x$shape2)),
              num(stats::qbeta(0.5, x$shape1, x$shape2))))
  statement <- sprintf("P(proportion < %s):", num(x$x))
  cat(sprintf("  %s asked %s, the prior gives %s\n",
              formatC(statement, width = -max(nchar(statement))), num(x$p),
              vapply(x$fitted, function(u) format(signif(u, digits + 2L)), "")),
      sep = "")
  invisible(x)
}

#' Quantiles of Beta distributions
#'
#' The lower-tail quantile function of Beta(`shape1`, `shape2`), computed by the quantile
#' library built with the package; the same values as [stats::qbeta()].
#'
#' @param p Probabilities, between 0 and 1.
#' @param shape1,shape2 Positive, finite shape parameters.
#'   All three are recycled to a common length; `NA` in any gives `NA` for that element.
#' @return A numeric vector of quantiles.
#' @export
#' @examples
#' beta_quantile(0.25, 2, 1)   # the distribution function of Beta(2, 1) is x^2
#'
#' # Quantiles of a fitted prior, against its statements
#' prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
#' beta_quantile(c(0.05, 0.5, 0.95), prior$shape1, prior$shape2)
beta_quantile <- function(p, shape1, shape2) {
  if (!numeric_or_na(p) || !all(is.na(p) | (p >= 0 & p <= 1))) {
    stop_arg("p", "probabilities between 0 and 1 (NA allowed)")
  }
  check_shapes(shape1, "shape1")
  check_shapes(shape2, "shape2")
  args <- recycle(as.double(p), as.double(shape1), as.double(shape2))
  out <- rep(NA_real_, length(args[[1L]]))
  ok <- !is.na(args[[1L]]) & !is.na(args[[2L]]) & !is.na(args[[3L]])
  if (any(ok)) {
    out[ok] <- call_by_value(.native$quantile, args[[1L]][ok], args[[2L]][ok], args[[3L]][ok])
  }
  out
}
