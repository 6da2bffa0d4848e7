#' betaplan: Beta distributions for planning and analysing prevalence studies
#'
#' * [hpd_beta()]: highest-density intervals (or two-piece sets) of Beta distributions, for
#'   a probability content or a length, with print, plot and `autoplot` methods;
#' * [prevalence_posterior()]: the Beta posterior of a prevalence and its interval;
#' * [beta_from_quantiles()]: a Beta prior from two quantile statements, with print, plot and
#'   `autoplot` methods; [beta_quantile()];
#' * [positives_predictive()]: the predictive distribution of the number of positive results
#'   of an imperfect test, with summary and plot methods.
#'
#' The vectorised functions follow R's d/p/q conventions: recycling with base R's warning,
#' `NA` passed through, `NaN` with one warning for invalid values, names kept. The
#' `autoplot()` methods need the suggested package ggplot2.
#'
#' The numerical work is done by four shared libraries built with the package and loaded
#' when it is: `Quenor` and `Lirbanet` (the two engines of [hpd_beta()]), `vantrel` (the
#' predictive distribution) and `Dorvane` (the quantile fits).
#'
#' @keywords internal
#' @useDynLib betaplan, .registration = TRUE
"_PACKAGE"
