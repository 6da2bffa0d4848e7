#' A Beta prior from the counts of a validation study
#'
#' After a validation study in which `successes` of `trials` subjects gave the right result
#' (say 90 of 100 truly diseased animals tested positive), the accuracy has the Beta
#' posterior Beta(`prior[1] + successes`, `prior[2] + trials - successes`): Beta(91, 11) for
#' 90 of 100 with the uniform prior. That posterior is the prior a survey's analysis or plan
#' should use for the test's sensitivity (from the diseased) or specificity (from the
#' healthy).
#'
#' @param successes,trials Counts of right results and of subjects in the validation study:
#'   whole numbers with `successes <= trials`, recycled to a common length. `NA` in either
#'   gives `NA` shapes.
#' @param prior The Beta prior of the proportion before the validation study: `c(shape1,
#'   shape2)` or a fitted prior; `c(1, 1)`, the default, is uniform.
#' @param expert Optional labels, one per element, kept in the result.
#' @return For one study, an object of class `betaplan_prior`, the kind of object
#'   [beta_from_quantiles()] returns, with `shape1` and `shape2`, no quantile statements, and
#'   the fields `kind = "counts"`, `successes`, `trials` and `prior`; `print()`, `plot()` and
#'   `ggplot2::autoplot()` show it, and every `prevalence =`, `sensitivity =` and
#'   `specificity =` argument accepts it. For several studies (an argument longer than one,
#'   or `expert` given), a data frame of class `betaplan_priors`, one row per study, as the
#'   fits return; [prior_of()] takes one row out as a prior.
#' @seealso [beta_from_quantiles()], [beta_from_mode()] for priors from statements.
#' @export
#' @examples
#' # 90 of 100 diseased tested positive: sensitivity ~ Beta(91, 11)
#' se <- beta_from_counts(90, 100)
#' se
#' plot(se)
#' # 190 of 200 healthy tested negative, a Jeffreys prior before the study
#' sp <- beta_from_counts(190, 200, prior = c(0.5, 0.5))
#' prevalence_posterior(12, 80, sensitivity = se, specificity = sp)
#' # Several studies at once
#' beta_from_counts(c(18, 45, 90), c(20, 50, 100))
beta_from_counts <- function(successes, trials, prior = c(1, 1), expert = NULL) {
  check_counts(successes, "successes")
  check_counts(trials, "trials")
  prior <- prior_shapes(prior, "prior")
  args <- vectorise(successes, trials)
  labels <- row_names(length(args[[1L]]), successes, trials)
  successes <- args[[1L]]
  trials <- args[[2L]]
  if (any(successes > trials, na.rm = TRUE)) {
    stop_arg("successes", "at most `trials`, the number of subjects in the study")
  }
  shape1 <- prior[[1L]] + successes
  shape2 <- prior[[2L]] + (trials - successes)
  method <- sprintf("the counts %s of %s from %s", format(successes), format(trials),
                    beta_label(prior[[1L]], prior[[2L]]))
  if (length(shape1) == 1L && is.null(expert)) {
    return(new_prior(shape1, shape2, numeric(), numeric(), method = method, kind = "counts",
                     successes = successes, trials = trials, prior = prior))
  }
  n <- length(shape1)
  expert <- check_expert(expert, n)
  if (is.null(expert) && is.character(labels)) expert <- labels
  empty <- replicate(n, numeric(), simplify = FALSE)
  fits <- new_priors(expert, "counts", shape1, shape2, rep(NA_real_, n), empty, empty, empty,
                     rep(NA_real_, n), ifelse(is.na(shape1), NA_character_, "counts"),
                     row.names = labels)
  fits$successes <- successes
  fits$trials <- trials
  fits
}

# ---- probabilities given where shapes are expected ---------------------------------------

# Shapes that look like a probability and a spread given in place of the two Beta shapes:
# c(0.9, 0.05) is Beta(0.9, 0.05), a U-shaped density with most of its mass at 1, not "about
# 0.9". Both shapes below 1, or a first shape below 1 with a sum below 2, are taken as such.
looks_like_probabilities <- function(shapes) {
  shapes[[1L]] < 1 && (shapes[[2L]] < 1 || shapes[[1L]] + shapes[[2L]] < 2)
}

# One warning for a test-accuracy prior given as two numbers that look like probabilities.
# A prior object (from beta_from_counts() or a fit) is taken as meant, and so is every prior
# when the option betaplan.shapes_as_given is TRUE.
warn_probabilities_as_shapes <- function(x, name) {
  if (inherits(x, "betaplan_prior") || isTRUE(getOption("betaplan.shapes_as_given")) ||
      !is.numeric(x) || length(x) != 2L || anyNA(x) || !looks_like_probabilities(x)) {
    return(invisible(FALSE))
  }
  warning(sprintf(paste0(
    "`%s` = c(%s, %s) is read as the shapes of Beta(%s, %s), whose mean is %s; it looks ",
    "like a probability and a spread. For a validation study use beta_from_counts() (e.g. ",
    "beta_from_counts(90, 100) for 90 of 100), for statements beta_from_mode() or ",
    "beta_from_quantiles(). If Beta(%s, %s) is meant, pass it as the prior object ",
    "beta_from_counts(0, 0, prior = c(%s, %s)) or set options(betaplan.shapes_as_given = ",
    "TRUE)."),
    name, format(x[[1L]]), format(x[[2L]]), format(x[[1L]]), format(x[[2L]]),
    format(signif(x[[1L]] / (x[[1L]] + x[[2L]]), 3)), format(x[[1L]]), format(x[[2L]]),
    format(x[[1L]]), format(x[[2L]])),
    call. = FALSE)
  invisible(TRUE)
}

# ---- the name of the prevalence prior ----------------------------------------------------

# The prevalence prior of a function whose argument was once called `prior`: `prevalence =`
# is the name every function shares, `prior =` stays accepted as its alias.
prevalence_prior_alias <- function(prevalence, prior, prevalence_missing) {
  if (!is.null(prior)) {
    if (!prevalence_missing) {
      stop("give the prevalence prior once, as `prevalence` (`prior` is its former name)",
           call. = FALSE)
    }
    return(prior_shapes(prior, "prior"))
  }
  prior_shapes(prevalence, "prevalence")
}
