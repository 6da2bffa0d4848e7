#' betaplan: Beta distributions for planning and analysing prevalence studies
#'
#' * [hpd_beta()]: highest-density intervals (or two-piece sets) of Beta distributions, for
#'   a probability content or a length, with print, plot and `autoplot` methods;
#' * [beta_from_quantiles()]: a Beta prior from two quantile statements, with print, plot and
#'   `autoplot` methods; [beta_from_mode()], [beta_from_mean()] and [beta_fit_quantiles()]
#'   for an expert's mode or mean with quantiles, or several quantiles, one row per expert;
#'   [beta_quantile()];
#' * [positives_predictive()]: the predictive distribution of the number of positive results
#'   of an imperfect test, with summary and plot methods;
#' * [prevalence_posterior()]: the exact posterior of a prevalence after a study with a
#'   perfect test (a Beta distribution) or an imperfect one (a mixture of Beta
#'   distributions), its mean, standard deviation and highest-density set;
#'   [dposterior()], [pposterior()] and [qposterior()] for its density, distribution and
#'   quantile functions, [posterior_set()] for every piece of the set;
#' * [sample_size()], [sample_size_criteria()] and [sample_size_scenarios()]: Bayesian sample
#'   sizes by the average length (ALC), average coverage (ACC) and worst-outcome (WOC)
#'   criteria, for a perfect or an imperfect test;
#' * [run_planner()]: a planner in the browser for the whole workflow, from the experts'
#'   statements to the sample size (needs the suggested packages shiny, shinyvalidate,
#'   promises and future).
#'
#' The vectorised functions follow R's d/p/q conventions: recycling with base R's warning,
#' `NA` passed through, `NaN` with one warning for invalid values, names kept. The
#' `autoplot()` methods need the suggested package ggplot2.
#'
#' The numerical work is done by four shared libraries built with the package and loaded
#' when it is: `Quenor` and `Lirbanet` (the two engines of [hpd_beta()]), `vantrel` (the
#' predictive distribution) and `Dorvane` (the quantile fits); the posterior, the sample
#' sizes and the expert fits are computed by the package's own compiled code.
#'
#' @keywords internal
#' @useDynLib betaplan, .registration = TRUE
"_PACKAGE"
