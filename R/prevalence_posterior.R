#' Posterior of a prevalence after a study with a perfect or an imperfect test
#'
#' After `positives` positive results among `n` tested, gives the exact posterior of the
#' true prevalence, its mean and standard deviation, and its highest-density set of
#' probability `level`.
#'
#' The prevalence has a Beta prior `prevalence`. With a perfect test the posterior is
#' Beta(`prevalence[1] + positives`, `prevalence[2] + n - positives`). With an imperfect test,
#' `sensitivity` and `specificity` are Beta priors on the test's accuracy, and the three
#' priors are independent. The number of truly diseased subjects K then has a
#' Beta-binomial distribution, and the posterior is the mixture
#' \deqn{\sum_k w_k \, \mathrm{Beta}(a + k, b + n - k),}{sum_k w_k Beta(a + k, b + n - k),}
#' with weights \eqn{w_k = P(K = k \mid T = t)}{w_k = P(K = k | T = t)}, computed exactly
#' (no simulation): given K = k the true positives are Beta-binomial with the sensitivity's
#' shapes and the false positives Beta-binomial with the specificity's shapes swapped.
#'
#' The highest-density set holds the prevalences of highest posterior density, with
#' probability `level`. It is usually one interval; when the prior's first shape is below 1
#' and the test can explain the positives as false positives, the posterior has a spike at 0
#' beside its interior mode and the set has two pieces. `lower` and `upper` are then the
#' ends of the hull (the start of the first piece and the end of the last) and `pieces` is 2;
#' [posterior_set()] gives every piece.
#'
#' The work per study grows with the number of k kept times the smaller of `positives` and
#' `n - positives`: a few milliseconds at `n = 1000`, half a second at `n = 10000`. Up to
#' 10000 subjects every k is computed. Above, up to [max_posterior_size()] (100000), only
#' the k that carry all but 1e-16 of the weight are kept: the cut is found from bounds on
#' the weights' tails before any weight is computed, and attribute `dropped` gives, per
#' study, the bound on the weight left out.
#'
#' @param positives,n Counts of positive results and of subjects tested: whole numbers with
#'   `positives <= n`, recycled to a common length; `NA` in either gives a row of `NA`.
#' @param prevalence Beta prior of the prevalence: `c(shape1, shape2)`, both positive and
#'   finite, or a fitted prior from [beta_from_quantiles()] or [beta_from_counts()].
#'   `c(1, 1)` is uniform. The same name as in the planning functions.
#' @param prior The former name of `prevalence`, still accepted; give one of the two.
#' @param sensitivity,specificity Beta priors of the test's sensitivity and specificity, in
#'   the same forms, both given (an imperfect test) or both `NULL` (a perfect test).
#' @param level Probability content of the highest-density set, a single number strictly
#'   between 0 and 1.
#'
#' @return A data frame of class `betaplan_posterior`, one row per study, with columns
#'   `positives`, `n`, `mean`, `sd`, `lower`, `upper`, `pieces`, `length` (total length of
#'   the set) and `content` (its probability, `level` to within 1e-13), and, for a perfect
#'   test, `shape1` and `shape2` of the Beta posterior (`NA` for an imperfect test). The
#'   posterior of every study is kept in the object: see [dposterior()] for its density,
#'   distribution and quantile functions, [posterior_set()] for the sets, and `plot()`,
#'   `autoplot()` and `summary()`. Attribute `dropped` holds, per study, a bound on the
#'   mixture weight left out (0 up to 10000 subjects; `NA` for a row of `NA`).
#' @seealso [dposterior()], [posterior_set()], [plot.betaplan_posterior()].
#' @export
#' @examples
#' # 12 positives among 80 tested, uniform prior, perfect test: the Beta(13, 69) posterior
#' prevalence_posterior(12, 80)
#'
#' # The same study with a test of sensitivity about 0.9 and specificity about 0.95
#' post <- prevalence_posterior(12, 80, sensitivity = c(45, 5), specificity = c(95, 5))
#' post
#' qposterior(c(0.025, 0.5, 0.975), post)
#'
#' # Several studies at once, with a prior fitted to two statements
#' prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
#' prevalence_posterior(c(0, 5, 20), c(50, 50, 100), prevalence = prior,
#'                      sensitivity = c(45, 5), specificity = c(95, 5))
#'
#' # A prior with shape1 < 1 and a test whose false positives can explain the count:
#' # a spike at 0 beside an interior mode, and a set of two pieces
#' bimodal <- prevalence_posterior(25, 100, prevalence = c(0.5, 4), sensitivity = c(45, 5),
#'                                 specificity = c(90, 10))
#' bimodal$pieces
#' posterior_set(bimodal)
prevalence_posterior <- function(positives, n, prevalence = c(1, 1), sensitivity = NULL,
                                 specificity = NULL, level = 0.95, prior = NULL) {
  check_counts(positives, "positives")
  check_counts(n, "n")
  prior <- prevalence_prior_alias(prevalence, prior, missing(prevalence))
  perfect <- perfect_test(sensitivity, specificity)
  if (!perfect) {
    sensitivity <- prior_shapes(sensitivity, "sensitivity")
    specificity <- prior_shapes(specificity, "specificity")
  }
  if (!is.numeric(level) || length(level) != 1L || is.na(level) || level <= 0 || level >= 1) {
    stop_arg("level", "a probability content strictly between 0 and 1, a single number")
  }
  args <- vectorise(positives, n)
  positives <- args[[1L]]
  n <- args[[2L]]
  if (any(positives > n, na.rm = TRUE)) {
    stop_arg("positives", "at most `n`, the number tested")
  }
  if (any(n > max_posterior_size(), na.rm = TRUE)) {
    stop_arg("n", sprintf("at most %d, the largest study of the exact posterior",
                          max_posterior_size()))
  }

  rows <- length(n)
  missing <- rep_len(NA_real_, rows)
  out <- data.frame(positives = positives, n = n, mean = missing, sd = missing,
                    lower = missing, upper = missing, pieces = rep_len(NA_integer_, rows),
                    length = missing, content = missing,
                    shape1 = if (perfect) prior[1L] + positives else missing,
                    shape2 = if (perfect) prior[2L] + (n - positives) else missing)
  weights <- vector("list", rows)
  sets <- vector("list", rows)
  dropped <- rep_len(NA_real_, rows)
  for (i in seq_len(rows)) {
    if (is.na(positives[i]) || is.na(n[i])) next
    w <- native_posterior_weights(n[i], positives[i], prior, sensitivity, specificity)
    set <- native_posterior_set(prior, w, level)
    moments <- native_posterior_values(prior, w, 0, "moments", TRUE)
    dropped[[i]] <- attr(w, "dropped") %||% 0
    attr(w, "dropped") <- NULL
    weights[[i]] <- w
    out$mean[i] <- moments[["mean"]]
    out$sd[i] <- moments[["sd"]]
    if (is.null(set)) next
    sets[[i]] <- set$pieces
    out$pieces[i] <- nrow(set$pieces)
    if (nrow(set$pieces) > 0L) {
      out$lower[i] <- set$pieces[1L, 1L]
      out$upper[i] <- set$pieces[nrow(set$pieces), 2L]
    }
    out$length[i] <- set$length
    out$content[i] <- set$content
  }
  rownames(out) <- NULL
  structure(out, class = c("betaplan_posterior", "data.frame"),
            priors = list(prevalence = prior, sensitivity = sensitivity,
                          specificity = specificity),
            level = level, weights = weights, sets = sets, dropped = dropped)
}

#' Largest study for the exact posterior
#'
#' The largest `n` that [prevalence_posterior()] accepts. The work of one posterior grows
#' with `n` times the smaller of the positive and negative counts.
#'
#' @return A single integer.
#' @export
#' @examples
#' max_posterior_size()
max_posterior_size <- function() {
  .Call(C_posterior_max_n)
}

# The native gateways of the posterior: weights of one study, its set at a content or of a
# length, and values of the mixture (what: "density", "cdf", "quantile", or "moments", which
# gives c(mean, sd)).
native_posterior_weights <- function(n, positives, prior, sensitivity, specificity) {
  w <- .Call(C_posterior_weights, as.integer(n), as.integer(positives), prior, sensitivity,
             specificity)
  if (is.null(w)) {
    stop("the posterior could not be computed for this study", call. = FALSE)
  }
  w
}

# The set of one posterior: list(length, content, pieces), `pieces` a matrix of lower and
# upper ends with a row per piece; NULL, with a warning, when the search found no set.
native_posterior_set <- function(prior, weights, level, by_length = FALSE) {
  r <- .Call(C_posterior_set, prior, weights, as.double(level), by_length)
  status <- as.character(r$status)
  if (identical(status, "invalid")) {
    stop("no highest-density set could be computed for this posterior", call. = FALSE)
  }
  if (identical(status, "unresolved")) {
    warning("the highest-density set has an end closer to 0 or 1 than doubles can resolve, ",
            "with probability between the doubles there; NaN returned", call. = FALSE)
    return(list(length = NaN, content = NaN, pieces = r$pieces))
  }
  if (identical(status, "not a level set")) {
    warning("the highest-density set found fails the check that its inner ends have equal ",
            "density; NaN returned", call. = FALSE)
    return(list(length = NaN, content = NaN, pieces = r$pieces))
  }
  if (nrow(r$pieces) == 0L) {
    why <- switch(status,
      unresolved = paste("an end lies closer to 0 or 1 than doubles can resolve, with",
                         "probability between the doubles there"),
      `not a level set` = "the set found fails the check that its inner ends have equal density",
      sprintf("search status: %s", status))
    warning(sprintf("no highest-density set found for this posterior (%s)", why), call. = FALSE)
    return(NULL)
  }
  if (identical(status, "cap reached")) {
    warning("the highest-density set search reached its step cap; the best set found is ",
            "returned", call. = FALSE)
  } else if (!identical(status, "converged")) {
    warning(sprintf("the highest-density set search ended with status \"%s\"", status),
            call. = FALSE)
  }
  r[c("length", "content", "pieces")]
}

native_posterior_values <- function(prior, weights, x, what, lower_tail) {
  .Call(C_posterior_values, prior, weights, as.double(x), what, lower_tail)
}

# The weights and prior of one study of a posterior object, checked.
posterior_study <- function(object, study) {
  if (!inherits(object, "betaplan_posterior") || is.null(attr(object, "weights"))) {
    stop_arg("object", "a posterior from prevalence_posterior()")
  }
  if (!is.numeric(study) || length(study) != 1L || is.na(study) || study < 1 ||
      study > nrow(object) || study != round(study)) {
    stop_arg("study", sprintf("a single row number of `object`, between 1 and %d", nrow(object)))
  }
  w <- attr(object, "weights")[[study]]
  if (is.null(w)) {
    stop(sprintf("study %d has missing counts: it has no posterior", study), call. = FALSE)
  }
  list(prior = attr(object, "priors")$prevalence, weights = w)
}

#' Density, distribution function and quantiles of a prevalence posterior
#'
#' The posterior of one study of a [prevalence_posterior()] result, as R's `d`, `p` and `q`
#' functions: `dposterior()` gives the density, `pposterior()` the distribution function
#' and `qposterior()` the quantile function. With an imperfect test the posterior is a
#' mixture of Beta distributions, evaluated exactly; far tails keep their relative accuracy.
#'
#' @param x,q Vector of prevalences.
#' @param p Vector of probabilities.
#' @param object A `betaplan_posterior` object.
#' @param study Which row (study) of `object`.
#' @param lower.tail If `TRUE`, probabilities are P(prevalence <= q), otherwise
#'   P(prevalence > q).
#' @return A numeric vector as long as the first argument. Values outside \[0, 1\] give 0
#'   density, and distribution values of 0 or 1; probabilities outside \[0, 1\] give `NaN`
#'   with a warning. `NA` gives `NA`.
#' @export
#' @examples
#' post <- prevalence_posterior(12, 80, sensitivity = c(45, 5), specificity = c(95, 5))
#' dposterior(c(0.05, 0.1, 0.2), post)
#' pposterior(0.25, post, lower.tail = FALSE)   # P(prevalence > 25%)
#' qposterior(c(0.025, 0.975), post)            # a central 95% interval
dposterior <- function(x, object, study = 1) {
  s <- posterior_study(object, study)
  check_numeric(x, "x", "a numeric vector")
  keep_names(native_posterior_values(s$prior, s$weights, x, "density", TRUE), x)
}

#' @rdname dposterior
#' @export
pposterior <- function(q, object, study = 1, lower.tail = TRUE) {
  s <- posterior_study(object, study)
  check_numeric(q, "q", "a numeric vector")
  check_flag(lower.tail, "lower.tail")
  keep_names(native_posterior_values(s$prior, s$weights, q, "cdf", lower.tail), q)
}

#' @rdname dposterior
#' @export
qposterior <- function(p, object, study = 1, lower.tail = TRUE) {
  s <- posterior_study(object, study)
  check_numeric(p, "p", "a numeric vector")
  check_flag(lower.tail, "lower.tail")
  bad <- !is.na(p) & (p < 0 | p > 1)
  warn_rows(which(bad), "a probability outside [0, 1]")
  out <- rep(NaN, length(p))
  out[!bad] <- native_posterior_values(s$prior, s$weights, p[!bad], "quantile", lower.tail)
  keep_names(out, p)
}

keep_names <- function(out, x) {
  names(out) <- names(x)
  out
}

#' Highest-density sets of a prevalence posterior
#'
#' Every piece of the highest-density set of one study's posterior: of probability
#' content `level`, or, with `by = "length"`, of total length `level` (the set of that length
#' holding the most probability).
#'
#' @param object A `betaplan_posterior` object from [prevalence_posterior()].
#' @param study Which row (study) of `object`.
#' @param level Content or length of the set, strictly between 0 and 1; by default the
#'   level the object was computed with.
#' @param by What `level` is: `"probability"` or `"length"`.
#' @return A data frame with one row per piece (`lower`, `upper`) and attributes `length`
#'   and `content` of the whole set.
#' @export
#' @examples
#' post <- prevalence_posterior(8, 100, prevalence = c(0.5, 4), sensitivity = c(45, 5),
#'                              specificity = c(90, 10))
#' posterior_set(post)
#' posterior_set(post, level = 0.1, by = "length")
posterior_set <- function(object, study = 1, level = attr(object, "level"),
                          by = c("probability", "length")) {
  s <- posterior_study(object, study)
  by <- check_choice(by, c("probability", "length"), "by")
  if (!is.numeric(level) || length(level) != 1L || is.na(level) || level <= 0 || level >= 1) {
    stop_arg("level", sprintf("a single %s strictly between 0 and 1",
                              if (by == "length") "length" else "probability content"))
  }
  set <- native_posterior_set(s$prior, s$weights, level, by == "length")
  if (is.null(set)) {
    set <- list(length = NA_real_, content = NA_real_,
                pieces = matrix(numeric(), 0L, 2L, dimnames = list(NULL, c("lower", "upper"))))
  }
  structure(as.data.frame(set$pieces), length = set$length, content = set$content)
}

describe_prior <- function(p) {
  sprintf("Beta(%s, %s)", format(signif(p[1L], 4)), format(signif(p[2L], 4)))
}

#' @export
print.betaplan_posterior <- function(x, digits = 4, ...) {
  priors <- attr(x, "priors")
  sets <- attr(x, "sets")
  if (is.null(priors) || is.null(sets)) {
    return(NextMethod())
  }
  width <- getOption("width", 80L)
  cat_wrapped(c("Posterior prevalence,", describe_posterior_priors(priors, parts = TRUE)),
              width, exdent = 2L)
  level <- format(100 * attr(x, "level"))
  for (i in seq_len(nrow(x))) {
    if (is.null(attr(x, "weights")[[i]])) {
      cat(sprintf("  %s positives of %s: NA\n", x$positives[i], x$n[i]))
      next
    }
    study <- c(sprintf("%d of %d positive:", as.integer(x$positives[i]), as.integer(x$n[i])),
               sprintf("mean %s,", plain_num(x$mean[i], digits)),
               sprintf("sd %s;", plain_num(x$sd[i], digits)))
    set <- if (is.null(sets[[i]])) {
      "no highest-density set found (NA)"
    } else {
      c(sprintf("%s%% highest-density set", level), describe_set(sets[[i]], digits),
        if (x$pieces[i] > 1L) sprintf("(%s)", count_pieces(x$pieces[i])))
    }
    cat_wrapped(c(study, set), width, indent = 2L, exdent = 4L)
  }
  invisible(x)
}

# Writes `segments` joined by spaces as lines of at most `width` characters, breaking only
# between segments (a set's ends or a prior stay on one line); the first line is indented
# by `indent` spaces, the rest by `exdent`. A segment longer than a line gets a line of its
# own.
cat_wrapped <- function(segments, width = getOption("width", 80L), indent = 0L, exdent = 0L) {
  lines <- character()
  line <- strrep(" ", indent)
  empty <- TRUE
  for (seg in segments) {
    candidate <- if (empty) paste0(line, seg) else paste(line, seg)
    if (!empty && nchar(candidate, type = "width") > width) {
      lines <- c(lines, line)
      line <- paste0(strrep(" ", exdent), seg)
    } else {
      line <- candidate
    }
    empty <- FALSE
  }
  cat(paste0(c(lines, line), "\n"), sep = "")
}

#' @export
as.data.frame.betaplan_posterior <- function(x, ...) {
  attributes(x)[c("priors", "level", "weights", "sets", "dropped")] <- NULL
  class(x) <- "data.frame"
  x
}

#' Summaries of prevalence posteriors
#'
#' For each study: the posterior mean, standard deviation, median and central 95%
#' interval, beside the highest-density set.
#'
#' @param object A `betaplan_posterior` object from [prevalence_posterior()].
#' @param ... Not used.
#' @return A data frame of class `summary.betaplan_posterior` with columns `positives`,
#'   `n`, `mean`, `sd`, `median`, `q2.5`, `q97.5`, `set` (the pieces, as text), `length`
#'   and `content`.
#' @export
#' @examples
#' summary(prevalence_posterior(c(3, 12), 80, sensitivity = c(45, 5),
#'                              specificity = c(95, 5)))
summary.betaplan_posterior <- function(object, ...) {
  sets <- attr(object, "sets")
  q <- t(vapply(seq_len(nrow(object)), function(i) {
    if (is.null(attr(object, "weights")[[i]])) return(rep(NA_real_, 3L))
    qposterior(c(0.5, 0.025, 0.975), object, i)
  }, numeric(3)))
  out <- data.frame(positives = object$positives, n = object$n, mean = object$mean,
                    sd = object$sd, median = q[, 1L], q2.5 = q[, 2L], q97.5 = q[, 3L],
                    set = vapply(sets, function(s) if (is.null(s)) NA_character_ else
                      describe_set(s, 4), ""),
                    length = object$length, content = object$content)
  structure(out, class = c("summary.betaplan_posterior", "data.frame"),
            level = attr(object, "level"), priors = attr(object, "priors"))
}

#' @export
print.summary.betaplan_posterior <- function(x, digits = 4, ...) {
  priors <- attr(x, "priors")
  level <- format(100 * attr(x, "level"))
  cat(sprintf("Posterior prevalence, %s%% highest-density sets\n", level))
  if (!is.null(priors)) {
    cat_wrapped(describe_posterior_priors(priors, parts = TRUE), getOption("width", 80L),
                indent = 2L, exdent = 4L)
  }
  num <- function(v) plain_num(v, digits)
  table <- data.frame(study = sprintf("%s of %s", format(x$positives), format(x$n)),
                      mean = num(x$mean), sd = num(x$sd), median = num(x$median),
                      q2.5 = num(x$q2.5), q97.5 = num(x$q97.5),
                      set = ifelse(is.na(x$set), "NA", x$set), length = num(x$length),
                      stringsAsFactors = FALSE)
  names(table) <- c("study", "mean", "sd", "median", "2.5%", "97.5%",
                    "highest-density set", "length")
  # The table is kept within the console's width: when the sets make it wider, they are
  # listed below it, one line per study.
  widths <- vapply(names(table), function(n) max(nchar(c(n, table[[n]]), type = "width")), 0)
  wide <- sum(widths) + length(widths) > getOption("width", 80L)
  shown <- if (wide) table[names(table) != "highest-density set"] else table
  print(shown, row.names = FALSE, right = TRUE)
  if (wide) {
    cat("Highest-density sets:\n")
    cat(sprintf("  %s: %s\n", formatC(table$study, width = max(nchar(table$study))),
                table[["highest-density set"]]), sep = "")
  }
  invisible(x)
}

# The priors as one phrase, or with `parts = TRUE` as the phrase's parts (for wrapping).
describe_posterior_priors <- function(priors, parts = FALSE) {
  test <- if (is.null(priors$sensitivity)) {
    "perfect test"
  } else {
    c(sprintf("sensitivity ~ %s,", describe_prior(priors$sensitivity)),
      sprintf("specificity ~ %s", describe_prior(priors$specificity)))
  }
  out <- c(sprintf("prior %s,", describe_prior(priors$prevalence)), test)
  if (parts) out else paste(out, collapse = " ")
}
