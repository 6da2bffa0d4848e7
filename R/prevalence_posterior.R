#' Posterior of a prevalence from test counts, with its highest-density interval
#'
#' For a test taken as perfect, `positives` positive results among `n` tested update a
#' Beta(`prior[1]`, `prior[2]`) prior on the prevalence to the Beta(`prior[1] + positives`,
#' `prior[2] + n - positives`) posterior. Returns that posterior's highest-density interval,
#' with its shapes, through [hpd_beta()].
#'
#' @param positives,n Counts of positive results and of subjects tested: whole numbers with
#'   `positives <= n`, recycled to a common length; `NA` gives a row of `NA`.
#' @param prior The two shapes `c(shape1, shape2)` of the Beta prior; `c(1, 1)` is uniform.
#' @param level Probability content of the interval.
#' @param ... Further arguments to [hpd_beta()], such as `engine` or `tol`.
#' @return A `betaplan_hpd` data frame, one row per count: `shape1` and `shape2` are the
#'   posterior's shapes.
#' @export
#' @examples
#' # 12 positives among 80 tested, uniform prior: the Beta(13, 69) posterior
#' prevalence_posterior(12, 80)
#'
#' # Several studies at once, with a prior fitted to two statements
#' prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
#' prevalence_posterior(c(0, 5, 20), c(50, 50, 100), prior = c(prior$shape1, prior$shape2))
prevalence_posterior <- function(positives, n, prior = c(1, 1), level = 0.95, ...) {
  check_counts(positives, "positives")
  check_counts(n, "n")
  check_prior(prior, "prior")
  args <- recycle(as.double(positives), as.double(n))
  positives <- args[[1L]]
  n <- args[[2L]]
  if (any(positives > n, na.rm = TRUE)) {
    stop_arg("positives", "at most `n`, the number tested")
  }
  hpd_beta(prior[[1L]] + positives, prior[[2L]] + (n - positives), level = level, ...)
}
