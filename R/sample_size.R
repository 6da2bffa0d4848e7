#' Sample-size criteria for a prevalence study
#'
#' For a planned study of `n` subjects, the number of positives T is uncertain before the
#' study; its predictive distribution is beta-binomial for a perfect test and the
#' distribution of [positives_predictive()] for an imperfect one. For each outcome t the
#' posterior of the prevalence has a highest-density set of content `level`, of total length
#' len(t), and a best interval of length `width`, of posterior probability cov(t). Three
#' criteria summarise them over the outcomes:
#'
#' * **ALC**, the average length, \eqn{\sum_t P(T = t)\,len(t)}; met when ALC <= `width`;
#' * **ACC**, the average coverage, \eqn{\sum_t P(T = t)\,cov(t)}; met when ACC >= `level`;
#' * **WOC**, the worst outcome: the smallest L with \eqn{P(len(T) \le L) \ge} `worst`;
#'   met when WOC <= `width`. With `worst = 1` it is the longest set of all outcomes.
#'
#' For a perfect test the posterior after t positives is Beta(a + t, b + n - t) for a
#' Beta(a, b) prior, and every outcome's set is found by the logit-scale interval search
#' (see [hpd_beta()]). For an imperfect test it is the mixture
#' \eqn{\sum_k w_k(t)\,Beta(a + k, b + n - k)} over the number k of truly diseased, whose
#' weights come from one joint table of P(K = k, T = t) shared by all outcomes of the n; each
#' outcome's set is checked (equal density at its ends) before it is used. Where the
#' posterior has two peaks, cov(t) is the best single interval, not the best two-piece set.
#'
#' **Accuracy.** Each len(t) and cov(t) is found to about 1e-12 relative (search tolerance
#' 1e-10); the predictive probabilities come from ratio recurrences, a few ulps of relative
#' error per step. Outcomes of negligible predictive probability are skipped, at most 1e-12 of
#' predictive mass in all (none when `worst = 1`): ALC and ACC are then at most that much
#' below the full sums, and WOC counts the skipped outcomes as the longest, so it is exact
#' unless `worst` falls within 1e-12 of a step of the distribution of len(T). Against
#' 30-digit references (n up to 25) the criteria agree to 2e-15 relative for a perfect test
#' and 2e-13 for an imperfect one.
#'
#' **An imperfect test, for n up to 100,000.** By default the rows P(T = t | K = k) of the
#' joint table are built at about 1000 nodes in k (by fast convolution) and interpolated
#' between them on the scale of their logarithms, and the sets are searched at about 250
#' outcomes, with more where a set changes its number of pieces or starts to reach 0 or 1;
#' the per-outcome values are interpolated between them (see `docs/planning.md`). Each row's
#' attribute `bound` holds an error bound of ALC, ACC and WOC, from the outcomes and rows left
#' out and from the same answer with both spacings doubled; it is below 1e-8 on the
#' priors checked, and the default route agrees with `exact = TRUE` to 1e-10. `exact = TRUE`
#' searches every outcome of the full joint table (up to n = 5000); `worst = 1` always does,
#' since the longest set of all outcomes cannot be interpolated.
#'
#' **Time.** A perfect test costs about 18 microseconds per outcome (18 ms at n = 1000). An
#' imperfect test's default route takes well under a second at n = 1000 and a few seconds at
#' n = 10,000 on one thread (see `docs/planning.md` for measurements); `threads` shares its
#' work among threads, with the same results for any number. A long call shows a progress
#' bar and can be interrupted.
#'
#' @param n Planned numbers of subjects: whole numbers from 0 to the method's limit (see
#'   [sample_size()]), or `Inf` for the limit of the criteria as n grows (see below); `NA`
#'   gives a row of `NA`.
#' **The large-n limit (`n = Inf`).** With a perfect test the posterior concentrates: ALC
#' and WOC tend to 0 and ACC to 1. With an imperfect test the data fix only the probability
#' of a positive result, \eqn{\pi = p\,Se + (1 - p)(1 - Sp)}, and the posterior tends to the
#' prior of the prevalence conditioned on \eqn{\pi}. Its set lengths \eqn{L(\pi)} and best
#' window contents \eqn{C(\pi)}, averaged over the prior distribution of \eqn{\pi} (WOC:
#' its `worst` quantile), are the limits, computed by adaptive Gauss-Kronrod quadrature to
#' about 1e-9 relative and checked against independent 24-digit references to 1e-6. A row
#' takes a fraction of a second to a few seconds (0.3 to 6 s). `attr(, "skipped")` is 0
#' there. Where the quadrature cannot
#' vouch for a value (a prevalence prior with both shapes below 1 and one below 0.45, a test
#' prior with a shape below 0.45, test priors known to about 1e-4) the limit is `NaN` with a
#' warning.
#'
#' @param prevalence Prior of the prevalence: `c(shape1, shape2)` of a Beta distribution, or
#'   a fitted prior from [beta_from_quantiles()].
#' @param sensitivity,specificity Priors of the test's sensitivity and specificity, given in
#'   the same way; both `NULL` (the default) for a perfect test. Give both or neither.
#' @param level Content of the highest-density set, and the target of ACC: a number strictly
#'   between 0 and 1.
#' @param width Target length of ALC and WOC, and the length of the interval of ACC: a
#'   number strictly between 0 and 1. It is the total width of the set, twice the margin of
#'   error: a margin of plus or minus 0.05 is `width = 0.1`.
#' @param worst Probability of the worst-outcome criterion: a number in (0, 1].
#' @param deff The design effect of the survey, a number >= 1 (`NULL`, the default, for a
#'   simple random sample); or give `cluster_size` (the subjects tested per cluster, a whole
#'   number >= 1) with `icc` (the intra-cluster correlation, in \[0, 1\]) for
#'   deff = 1 + (`cluster_size` - 1) `icc`. By Kish's standard approximation, a survey of n
#'   subjects with design effect d carries the information of a simple random sample of
#'   n / d, its effective size: the criteria at n are those at n / d, linear between the two
#'   neighbouring whole effective sizes. The approximation treats the design's loss of
#'   information as a loss of subjects; it does not model the clusters themselves.
#' @param cluster_size,icc See `deff`.
#' @param validation The sizes `c(diseased = m1, healthy = m0)` of a validation study still
#'   to be run (whole numbers >= 0), or `NULL`. The criteria are then averaged over its
#'   outcomes: X1 of the m1 diseased test positive and X0 of the m0 healthy test negative,
#'   X1 ~ BetaBinomial(m1, c, d) and X0 ~ BetaBinomial(m0, e, f) under the priors
#'   Se ~ Beta(c, d) and Sp ~ Beta(e, f), independent of the survey; after the study the
#'   survey is analysed with Se ~ Beta(c + X1, d + m1 - X1) and Sp ~ Beta(e + X0,
#'   f + m0 - X0). ALC and ACC are averaged over (X1, X0, T); WOC is the `worst` quantile of
#'   the set lengths under the joint distribution of (X1, X0, T), pooled from every outcome's
#'   probability and length (on the default route, the interpolated lengths). Attribute
#'   `woc_bounds` bounds it (columns `woc_lower`, `woc_upper`): the same quantile of the
#'   lengths moved down and up by their own error bounds, the outcomes left out counted as
#'   the shortest and the longest; with the Gauss rule (`"nodes"`) the pooled distribution is
#'   the rule's, which these bounds do not cover (it agreed with the exact sum to 0.3%
#'   relative in the tested cases). At `n = Inf` WOC pools the distributions of the
#'   limiting set length L(pi) of the validation outcomes (each limit's quadrature bands,
#'   their mass spread evenly over each band, right to about 1e-4 relative); `woc_bounds`
#'   then counts the mass where L is unknown and the validation outcomes left out as the
#'   shortest and the longest.
#' @param validation_method How the average over the validation outcomes is taken:
#'   `"exact"`, the sum over every pair (X1, X0), leaving out the least likely outcomes of
#'   at most 1e-10 of each margin's probability; `"nodes"`, a Gauss rule of 4 nodes per
#'   margin for the beta-binomial distribution of X1 and of X0 (16 evaluations of the
#'   survey's criteria per n), which relies on the criteria being smooth in X1 / m1 and
#'   X0 / m0 and agrees with the exact sum to 1e-5 relative in the tested cases; `"auto"`
#'   (the default) takes the exact sum when it has at most 25 pairs.
#' @param exact For an imperfect test, `TRUE` to search every outcome of the full joint
#'   table (the reference route, up to n = 5000) instead of the default route.
#' @param threads Number of threads of an imperfect test's default route: a whole number
#'   from 1; the results do not depend on it.
#' @return A data frame of class `betaplan_criteria`, one row per `n`, with columns `n`,
#'   (`clusters`, with a cluster size), `alc`, `acc` and `woc`; attribute `skipped` holds
#'   the predictive mass left out for each row (with a validation study, the validation
#'   outcomes' mass left out), attribute `bound` a matrix of the error bounds of `alc`,
#'   `acc` and `woc`, one row per `n` (`NA` for the large-n limit and where a design effect
#'   or validation study is used), and `design`, `validation` and `validation_method` what
#'   was used. With a design effect or a validation study `n` may be `Inf` when the criteria
#'   function has a large-n limit.
#' @seealso [sample_size()] for the smallest `n` that meets a criterion.
#' @export
#' @examples
#' # A perfect test, prior Beta(2, 8): the criteria at a few sizes
#' sample_size_criteria(c(50, 100, 200), prevalence = c(2, 8))
sample_size_criteria <- function(n, prevalence, sensitivity = NULL, specificity = NULL,
                                 level = 0.95, width = 0.1, worst = 0.95, deff = NULL,
                                 cluster_size = NULL, icc = NULL, validation = NULL,
                                 validation_method = c("auto", "exact", "nodes"), exact = FALSE,
                                 threads = getOption("betaplan.threads", 1L)) {
  plan <- planning_setup(prevalence, sensitivity, specificity, level, width, worst, exact,
                         threads)
  plan <- planning_extend(plan, deff, cluster_size, icc, validation, validation_method)
  if (planning_extended(plan)) {
    out <- criteria_extended(n, plan)
    attr(out, "origins") <- prior_origins(prevalence, sensitivity, specificity)
    return(out)
  }
  limit <- planning_max_n(plan)
  if (!numeric_or_na(n)) {
    stop_arg("n", "a numeric vector of whole numbers")
  }
  ok <- is.na(n) | (is.finite(n) & n >= 0 & n == round(n) & n <= limit) | n == Inf
  if (!all(ok)) {
    stop_arg("n", sprintf("whole numbers from 0 to %d, or Inf for the large-n limit (NA allowed)",
                          limit))
  }
  n <- as.double(n)
  values <- matrix(NA_real_, nrow = length(n), ncol = 3L,
                   dimnames = list(NULL, c("alc", "acc", "woc")))
  bound <- values
  skipped <- rep(NA_real_, length(n))
  todo <- which(!is.na(n) & is.finite(n))
  progress <- planning_progress(length(todo), "Evaluating the criteria")
  inaccurate <- logical(length(n))
  for (i in todo) {
    v <- quiet_criteria(n[[i]], plan, want = c(TRUE, TRUE))
    values[i, ] <- v[c("alc", "acc", "woc")]
    bound[i, ] <- v[c("alc_bound", "acc_bound", "woc_bound")]
    skipped[[i]] <- v[["skipped"]]
    inaccurate[[i]] <- attr(v, "inaccurate")
    progress$update()
  }
  progress$done()
  warn_inaccurate_criteria(which(inaccurate))
  at_limit <- which(n == Inf)
  if (length(at_limit) > 0L) {
    row <- large_n_limit(plan, want = c(TRUE, TRUE))
    values[at_limit, ] <- rep(row[c("alc", "acc", "woc")], each = length(at_limit))
    skipped[at_limit] <- row[["skipped"]]
  }
  out <- data.frame(n = n, alc = values[, "alc"], acc = values[, "acc"],
                    woc = values[, "woc"])
  structure(out, class = c("betaplan_criteria", "data.frame"), skipped = skipped,
            bound = bound, priors = plan$priors, targets = plan$targets,
            origins = prior_origins(prevalence, sensitivity, specificity))
}

#' @export
print.betaplan_criteria <- function(x, digits = 4, ...) {
  targets <- attr(x, "targets")
  priors <- attr(x, "priors")
  if (!is.null(targets) && !is.null(priors)) {
    cat(sprintf("Sample-size criteria: level %s, width %s, worst %s\n",
                format(targets[["level"]]), format(targets[["width"]]),
                format(targets[["worst"]])))
    cat(describe_planning_priors(priors), "\n", sep = "")
  }
  cat(describe_plan_extras(attributes(x)), sep = "")
  columns <- intersect(c("n", "clusters", "alc", "acc", "woc"), names(x))
  print(as.data.frame(unclass(x)[columns]), digits = digits, ...)
  invisible(x)
}

#' Smallest sample size that meets a criterion
#'
#' Searches for the smallest planned number of subjects `n` whose criterion (see
#' [sample_size_criteria()]) meets its target: ALC <= `width`, ACC >= `level`, or WOC <=
#' `width`.
#'
#' **The search.** The criteria fall (ACC rises) with `n`, but not strictly: they are sums
#' over discrete outcomes and can step slightly against the trend from one `n` to the next,
#' WOC most of all. The search therefore never assumes more than it checks. It evaluates
#' n = 0, 1, 2, 4, 8, ... (and `max_n`) until the target is met, which brackets a crossing
#' between the last `n` that fails and the first that meets. It narrows that bracket by
#' interpolation on a scale on which the criterion is close to linear in `n` (1 / ALC^2,
#' 1 / WOC^2, and the squared normal quantile of (1 + ACC) / 2), with a bisection step
#' whenever an interpolation step fails to halve the bracket, until the two ends are
#' neighbours. The answer meets the target at `n` and fails it at `n - 1`, both evaluated.
#' What it assumes: that the criterion, apart from such small steps, crosses the target
#' once. Where it wiggles across the target over a range of `n`, a smaller `n` outside the
#' evaluated points may also meet it; `$curve` lists every evaluated point, and
#' [sample_size_criteria()] evaluates any others.
#'
#' **When no n up to `max_n` meets the target,** `$n` is `NA` and the print-out says so with
#' the best value reached and the criterion's exact limit as n grows (`$limit`, the value of
#' [sample_size_criteria()] at `n = Inf`): for a perfect test 0 (1 for ACC), since the
#' posterior concentrates. With an imperfect test the data inform only the probability of a
#' positive result, so ALC and WOC level off above zero and ACC below 1. When that limit
#' misses the target, no number of subjects reaches it and only a better-known test helps;
#' when it meets the target, a larger `max_n` will reach it.
#'
#' A search that runs longer than a couple of seconds shows a progress bar (package `cli`)
#' with the share of the expected evaluations done and an estimate of the time left, and it
#' can be interrupted.
#'
#' @inheritParams sample_size_criteria
#' @param criterion `"alc"`, `"acc"` or `"woc"`.
#' @param limit Whether to compute the criterion's large-n limit when no `n` up to `max_n`
#'   meets the target (`TRUE`, the default); it takes seconds for an imperfect test, and
#'   with a validation study once per pair of validation outcomes averaged. `FALSE` leaves
#'   `$limit` `NA`.
#' @param max_n Largest `n` to consider: a positive whole number up to the method's limit
#'   (100000 for a perfect test and for an imperfect one on the default route, 5000 on the
#'   exact route or with `worst = 1`). `NULL` (the default) means 10000 for a perfect test
#'   and the method's limit for an imperfect one. With a design effect it bounds the total
#'   `n`; the search runs on the effective size up to `max_n / deff`.
#' @return An object of class `betaplan_sample_size`: a list with `n` (the smallest `n`
#'   found that meets the target, `NA` if none up to `max_n`), `value` (the criterion at
#'   `n`, or the best value reached), `met`, `criterion`, `target`, `limit` (the exact
#'   limit of the criterion as `n` grows, `NA` when the target is met), `curve` (a data
#'   frame of the evaluated `n`, `value` and `met`), `max_n`, `priors` and `targets`. It has
#'   `print`, `plot`, `autoplot`, `summary`, `as.data.frame` and [report()] methods; the
#'   plots draw the curve with the target and the chosen `n` marked. With a design effect
#'   `n` is the smallest total whose interpolated criterion meets the target,
#'   `effective_n` the effective size the search found, `curve$effective_n` the effective
#'   sizes evaluated and `curve$n` their totals (effective size times design effect); with a cluster size `clusters` is
#'   `ceiling(n / cluster_size)`, the clusters to sample. `design` and `validation` hold
#'   what was used.
#' @seealso [sample_size_scenarios()] for many scenarios at once.
#' @export
#' @examples
#' # Perfect test, prior Beta(2, 8): the average length of the 95% set at most 0.1
#' ss <- sample_size(c(2, 8), criterion = "alc", width = 0.1)
#' ss
#' plot(ss)
sample_size <- function(prevalence, sensitivity = NULL, specificity = NULL,
                        criterion = c("alc", "acc", "woc"), level = 0.95, width = 0.1,
                        worst = 0.95, max_n = NULL, deff = NULL, cluster_size = NULL,
                        icc = NULL, validation = NULL,
                        validation_method = c("auto", "exact", "nodes"), limit = TRUE,
                        exact = FALSE, threads = getOption("betaplan.threads", 1L)) {
  criterion <- check_choice(criterion, c("alc", "acc", "woc"), "criterion")
  check_flag(limit, "limit")
  plan <- planning_setup(prevalence, sensitivity, specificity, level, width, worst, exact,
                         threads)
  plan <- planning_extend(plan, deff, cluster_size, icc, validation, validation_method,
                          criterion)
  plan$want_limit <- limit
  max_n <- planning_search_max_n(max_n, plan)
  result <- if (planning_extended(plan)) {
    sample_size_extended(plan, criterion, max_n)
  } else {
    search_sample_size(plan, criterion, max_n)
  }
  result$origins <- prior_origins(prevalence, sensitivity, specificity)
  result
}

# ---- the search --------------------------------------------------------------------------

# The value of one criterion at n, and whether it meets its target.
criterion_value <- function(plan, criterion, n) {
  want <- if (criterion == "acc") c(FALSE, TRUE) else c(TRUE, FALSE)
  if (!is.null(plan$validation)) {
    return(validation_criteria(n, plan$priors, plan$targets, plan$validation,
                               plan$averaging, exact = plan$exact, threads = plan$threads,
                               want = want)[[1L, criterion]])
  }
  values <- quiet_criteria(n, plan, want)
  structure(values[[criterion]], inaccurate = attr(values, "inaccurate"))
}

criterion_met <- function(criterion, value, targets) {
  if (criterion == "acc") value >= targets[["level"]] else value <= targets[["width"]]
}

# The scale on which the criterion is close to linear in n, shifted so that 0 is the
# target: negative where the target is not met.
criterion_scale <- function(criterion, value, targets) {
  if (criterion == "acc") {
    z <- function(p) stats::qnorm((1 + p) / 2)^2
    z(value) - z(targets[["level"]])
  } else {
    1 / value^2 - 1 / targets[["width"]]^2
  }
}

# The search in its three steps: bracket the crossing by doubling n, narrow the bracket
# until its ends are neighbours, and write the answer from the values seen.
search_sample_size <- function(plan, criterion, max_n) {
  # The bracketing doubles n up to max_n, and the bisection halves the last bracket: about
  # twice log2(max_n) evaluations at most.
  progress <- planning_progress(2 * ceiling(log2(max_n + 1)) + 2,
                                "Searching for the sample size")
  trace <- search_trace(plan, criterion, progress)
  bracket <- bracket_crossing(trace, max_n)
  if (!is.na(bracket$hi) && !is.na(bracket$lo)) {
    bracket <- narrow_bracket(trace, bracket)
  }
  progress$done()
  if (length(trace$seen$inaccurate) > 0L) {
    warning(sprintf(paste("the host's Beta functions lost accuracy at these extreme shapes:",
                          "the criterion may be off at n = %s"),
                    paste(sort(unique(trace$seen$inaccurate)), collapse = ", ")), call. = FALSE)
  }
  search_answer(plan, trace, bracket, max_n)
}

# The evaluations of one search: evaluate(n) gives the criterion at n and records it (and
# whether the host lost accuracy there) in `seen`; met(value) says whether it meets the
# target.
search_trace <- function(plan, criterion, progress) {
  targets <- plan$targets
  seen <- new.env(parent = emptyenv())
  seen$n <- numeric()
  seen$value <- numeric()
  seen$inaccurate <- numeric()
  evaluate <- function(n) {
    value <- criterion_value(plan, criterion, n)
    seen$n <- c(seen$n, n)
    seen$value <- c(seen$value, as.double(value))
    if (isTRUE(attr(value, "inaccurate"))) seen$inaccurate <- c(seen$inaccurate, n)
    progress$update()
    as.double(value)
  }
  list(criterion = criterion, targets = targets, seen = seen, evaluate = evaluate,
       met = function(value) isTRUE(criterion_met(criterion, value, targets)))
}

# Bracket: n = 0, 1, 2, 4, ... up to max_n, until the target is met. Gives the last n that
# fails (`lo`, NA when n = 0 meets) and the first that meets (`hi`, NA when none up to max_n
# does), with their values.
bracket_crossing <- function(trace, max_n) {
  out <- list(lo = NA_real_, lo_value = NA_real_, hi = NA_real_, hi_value = NA_real_)
  n <- 0
  repeat {
    value <- trace$evaluate(n)
    if (is.na(value)) {
      stop(sprintf("the %s could not be computed at n = %d", toupper(trace$criterion), n),
           call. = FALSE)
    }
    if (trace$met(value)) {
      out$hi <- n
      out$hi_value <- value
      break
    }
    out$lo <- n
    out$lo_value <- value
    if (n >= max_n) break
    n <- min(max_n, max(1, 2 * n))
  }
  out
}

# Narrows a bracket (lo fails, hi meets) until its ends are neighbours: interpolation on the
# criterion's near-linear scale, with a bisection step whenever a step fails to halve it.
narrow_bracket <- function(trace, bracket) {
  lo <- bracket$lo
  lo_value <- bracket$lo_value
  hi <- bracket$hi
  hi_value <- bracket$hi_value
  halve_next <- FALSE
  while (hi - lo > 1) {
    if (halve_next) {
      n <- floor((lo + hi) / 2)
    } else {
      y_lo <- criterion_scale(trace$criterion, lo_value, trace$targets)
      y_hi <- criterion_scale(trace$criterion, hi_value, trace$targets)
      n <- if (is.finite(y_lo) && is.finite(y_hi) && y_hi > y_lo) {
        round(lo + (hi - lo) * (-y_lo) / (y_hi - y_lo))
      } else {
        floor((lo + hi) / 2)
      }
      n <- min(hi - 1, max(lo + 1, n))
    }
    width_before <- hi - lo
    value <- trace$evaluate(n)
    if (trace$met(value)) {
      hi <- n
      hi_value <- value
    } else {
      lo <- n
      lo_value <- value
    }
    halve_next <- !halve_next && (hi - lo) > width_before / 2
  }
  list(lo = lo, lo_value = lo_value, hi = hi, hi_value = hi_value)
}

# The result of a search: the smallest n that meets (or the best value and the limit when
# none up to max_n does) and the curve of every n evaluated.
search_answer <- function(plan, trace, bracket, max_n) {
  criterion <- trace$criterion
  targets <- trace$targets
  curve <- data.frame(n = trace$seen$n, value = trace$seen$value)
  curve <- curve[order(curve$n), , drop = FALSE]
  curve <- curve[!duplicated(curve$n), , drop = FALSE]
  curve$met <- vapply(curve$value, trace$met, NA)
  rownames(curve) <- NULL
  found <- !is.na(bracket$hi)
  best <- if (criterion == "acc") max(curve$value) else min(curve$value)
  structure(list(
    n = if (found) bracket$hi else NA_real_,
    value = if (found) bracket$hi_value else best,
    met = found,
    criterion = criterion,
    target = if (criterion == "acc") targets[["level"]] else targets[["width"]],
    limit = if (found) NA_real_ else criterion_limit(plan, criterion),
    curve = curve,
    max_n = max_n,
    perfect = plan$perfect,
    priors = plan$priors,
    targets = targets
  ), class = "betaplan_sample_size")
}

# The criterion's exact limit as n grows: a perfect test's posterior concentrates (0, or 1
# for ACC); an imperfect test's is the large-n limit of the planning core.
criterion_limit <- function(plan, criterion) {
  if (isFALSE(plan$want_limit)) {
    return(NA_real_)
  }
  if (!is.null(plan$validation)) {
    # Seconds per pair of outcomes: the Gauss rule's at most 16 pairs (exact for margins of
    # up to 4 outcomes) unless the exact sum is asked for; only the criterion's own limit.
    # The WOC's limit is NA for worst < 1 (see validation_criteria()).
    method <- if (plan$averaging == "exact") "exact" else "nodes"
    want <- if (criterion == "acc") c(FALSE, TRUE) else c(TRUE, FALSE)
    return(validation_criteria(Inf, plan$priors, plan$targets, plan$validation,
                               method, want = want)[[1L, criterion]])
  }
  if (plan$perfect) {
    return(if (criterion == "acc") 1 else 0)
  }
  want <- if (criterion == "acc") c(FALSE, TRUE) else c(TRUE, FALSE)
  values <- large_n_limit(plan, want)
  switch(criterion, alc = values[[1L]], acc = values[[2L]], woc = values[[3L]])
}

# Whether a criterion's limit misses its target: then no n can meet it.
limit_misses_target <- function(criterion, limit, target) {
  if (criterion == "acc") limit < target else limit > target
}

# ---- set-up shared by the planning functions ---------------------------------------------

check_unit_number <- function(x, name, upper_closed = FALSE) {
  what <- if (upper_closed) "a number in (0, 1]" else "a number strictly between 0 and 1"
  if (!is.numeric(x) || length(x) != 1L || is.na(x) ||
      !(x > 0 && (x < 1 || (upper_closed && x == 1)))) {
    stop_arg(name, what)
  }
  invisible(x)
}

planning_setup <- function(prevalence, sensitivity, specificity, level, width, worst,
                           exact = FALSE, threads = 1L) {
  check_flag(exact, "exact")
  threads <- check_threads(threads)
  check_unit_number(level, "level")
  check_unit_number(width, "width")
  check_unit_number(worst, "worst", upper_closed = TRUE)
  perfect <- perfect_test(sensitivity, specificity)
  priors <- list(prevalence = prior_shapes(prevalence, "prevalence"))
  if (!perfect) {
    priors$sensitivity <- prior_shapes(sensitivity, "sensitivity")
    priors$specificity <- prior_shapes(specificity, "specificity")
  }
  list(priors = priors, perfect = perfect, exact = exact, threads = threads,
       targets = c(level = as.double(level), width = as.double(width),
                   worst = as.double(worst)))
}

# The largest n of a search: `max_n` checked, or its default.
planning_search_max_n <- function(max_n, plan) {
  limit <- planning_max_n(plan)
  if (is.null(max_n)) {
    max_n <- if (plan$perfect) 10000 else limit
  }
  if (!is.numeric(max_n) || length(max_n) != 1L || is.na(max_n) || !is.finite(max_n) ||
      max_n < 1 || max_n != round(max_n)) {
    stop_arg("max_n", "a single positive whole number")
  }
  if (max_n > limit) {
    stop_arg("max_n", sprintf("at most %d, the largest n the method handles", limit))
  }
  as.double(max_n)
}

# The largest n of the method: the exact route's for an imperfect test asked for it or for
# the worst outcome of all (`worst = 1`).
planning_max_n <- function(plan) {
  exact <- isTRUE(plan$exact) || isTRUE(plan$targets[["worst"]] >= 1)
  .Call(C_planning_max_n, plan$perfect, exact)
}

# The criteria's large-n limit, by name as native_criteria() gives them: 0, 1, 0 for a
# perfect test. NaN, with a warning, where the quadrature cannot vouch for a value.
large_n_limit <- function(plan, want) {
  if (plan$perfect) {
    return(structure(c(alc = 0, acc = 1, woc = 0, woc_lower = 0, skipped = 0, outcomes = 0,
                       alc_bound = NA, acc_bound = NA, woc_bound = NA),
                     status = factor("converged")))
  }
  values <- native_limit(plan, want)
  if (any(is.nan(values[c("alc", "acc", "woc")][c(want[[1L]], want[[2L]], want[[1L]])]))) {
    warning("the large-n limit could not be computed to its accuracy; NaN returned",
            call. = FALSE)
  }
  values
}

native_limit <- function(plan, want) {
  .Call(C_planning_limit, plan$priors$prevalence, plan$priors$sensitivity,
        plan$priors$specificity, unname(plan$targets), want)
}

# The criteria at one n, by name: c(alc, acc, woc, woc_lower, skipped, outcomes, alc_bound,
# acc_bound, woc_bound), with attribute `status`, a factor ("converged", "unresolved",
# "invalid", ...). A perfect test is NULL sensitivity and specificity, as everywhere.
native_criteria <- function(n, plan, want) {
  .Call(C_planning_criteria, as.integer(n), plan$priors$prevalence, plan$priors$sensitivity,
        plan$priors$specificity, unname(plan$targets), want, isTRUE(plan$exact),
        as.integer(plan$threads %||% 1L))
}

# The criteria at one n with the host's warnings held back (see host_quietly()): the values,
# with attribute `inaccurate` TRUE when the host reported a loss of accuracy. A criterion
# the computation cannot vouch for is NaN with status "unresolved", and warns here.
quiet_criteria <- function(n, plan, want) {
  call <- host_quietly(native_criteria(n, plan, want))
  warn_unresolved_criteria(call$value, n)
  structure(call$value, inaccurate = length(call$host) > 0L)
}

# The warning for criteria the computation could not vouch for (status "unresolved").
warn_unresolved_criteria <- function(values, n) {
  if (identical(as.character(attr(values, "status")), "unresolved")) {
    warning(sprintf(paste0("n = %d: the criteria are NaN: a posterior is beyond what the ",
                           "computation resolves (prevalence shapes plus n of %g or more, or a ",
                           "posterior set that could not be vouched for)"),
                    as.integer(n), .native$accurate_shape), call. = FALSE)
  }
}

warn_inaccurate_criteria <- function(rows, where = "row") {
  warn_rows(rows, paste("the host's Beta functions lost accuracy at these extreme shapes,",
                        "and the criteria may be off"), what = "Inaccurate results")
}

describe_planning_priors <- function(priors) {
  test <- if (is.null(priors$sensitivity)) "perfect test" else "imperfect test"
  paste0(describe_priors(priors), " (", test, ")")
}

# A cli progress bar that appears only once the work has run for a couple of seconds
# (cli's own delay), with the share done and an estimate of the time left. `total` may be an
# estimate; the bar then stops short of it or is finished by done().
planning_progress <- function(total, name) {
  env <- parent.frame()
  format <- if (is.na(total)) {
    NULL
  } else {
    "{cli::pb_name}{cli::pb_bar} {cli::pb_current}/{cli::pb_total} | ETA {cli::pb_eta}"
  }
  id <- cli::cli_progress_bar(name, total = total, format = format, .envir = env,
                              clear = TRUE)
  count <- 0
  list(update = function() {
    count <<- count + 1
    if (is.na(total)) {
      cli::cli_progress_update(id = id, .envir = env)
    } else {
      cli::cli_progress_update(id = id, set = min(total, count), .envir = env)
    }
  },
  done = function() cli::cli_progress_done(id = id, .envir = env))
}
