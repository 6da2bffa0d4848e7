#' Posterior of a prevalence after a study with a perfect or an imperfect test
#'
#' After `positives` positive results among `n` tested, gives the exact posterior of the
#' true prevalence, its mean and standard deviation, and its highest-density set of
#' probability `level`.
#'
#' The prevalence has a Beta prior `prior`. With a perfect test the posterior is
#' Beta(`prior[1] + positives`, `prior[2] + n - positives`). With an imperfect test,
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
#' The work per study grows with `n` times the smaller of `positives` and `n - positives`:
#' a few milliseconds at `n = 1000`, half a second at the largest `n` accepted,
#' [max_posterior_size()] (10000).
#'
#' @param positives,n Counts of positive results and of subjects tested: whole numbers with
#'   `positives <= n`, recycled to a common length; `NA` in either gives a row of `NA`.
#' @param prior Beta prior of the prevalence: `c(shape1, shape2)`, both positive and finite,
#'   or a fitted prior from [beta_from_quantiles()]. `c(1, 1)` is uniform.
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
#'   `autoplot()` and `summary()`.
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
#' prevalence_posterior(c(0, 5, 20), c(50, 50, 100), prior = prior,
#'                      sensitivity = c(45, 5), specificity = c(95, 5))
#'
#' # A prior with shape1 < 1 and a test whose false positives can explain the count:
#' # a spike at 0 beside an interior mode, and a set of two pieces
#' bimodal <- prevalence_posterior(8, 100, prior = c(0.5, 4), sensitivity = c(45, 5),
#'                                 specificity = c(90, 10))
#' posterior_set(bimodal)
prevalence_posterior <- function(positives, n, prior = c(1, 1), sensitivity = NULL,
                                 specificity = NULL, level = 0.95) {
  check_counts(positives, "positives")
  check_counts(n, "n")
  prior <- prior_shapes(prior, "prior")
  if (is.null(sensitivity) != is.null(specificity)) {
    stop(paste("`sensitivity` and `specificity` must be given together (both for an",
               "imperfect test) or both left NULL (a perfect test)"), call. = FALSE)
  }
  perfect <- is.null(sensitivity)
  if (!perfect) {
    sensitivity <- prior_shapes(sensitivity, "sensitivity")
    specificity <- prior_shapes(specificity, "specificity")
  }
  if (!is.numeric(level) || length(level) != 1L || is.na(level) || level <= 0 || level >= 1) {
    stop_arg("level", "a probability content strictly between 0 and 1, a single number")
  }
  if (length(positives) && length(n) &&
      max(length(positives), length(n)) %% min(length(positives), length(n)) != 0) {
    warning("longer object length is not a multiple of shorter object length", call. = FALSE)
  }
  args <- recycle(as.double(positives), as.double(n))
  positives <- args[[1L]]
  n <- args[[2L]]
  if (any(positives > n, na.rm = TRUE)) {
    stop_arg("positives", "at most `n`, the number tested")
  }
  if (any(n > max_posterior_size(), na.rm = TRUE)) {
    stop_arg("n", sprintf(paste("at most %d: the exact posterior's work grows with n^2",
                                "(about 0.5 s per study at that size)"), max_posterior_size()))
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
  for (i in seq_len(rows)) {
    if (is.na(positives[i]) || is.na(n[i])) next
    w <- native_posterior_weights(n[i], positives[i], prior, sensitivity, specificity)
    set <- native_posterior_set(prior, w, level)
    moments <- native_posterior_values(prior, w, 0, 3L, TRUE)
    weights[[i]] <- w
    sets[[i]] <- set$pieces
    out$mean[i] <- moments[1L]
    out$sd[i] <- moments[2L]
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
            level = level, weights = weights, sets = sets)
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
# length, and values of the mixture (what: 0 density, 1 distribution, 2 quantile, 3 moments).
native_posterior_weights <- function(n, positives, prior, sensitivity, specificity) {
  w <- .Call(C_posterior_weights, as.integer(n), as.integer(positives), prior, sensitivity,
             specificity)
  if (is.null(w)) {
    stop("the posterior could not be computed for this study", call. = FALSE)
  }
  w
}

native_posterior_set <- function(prior, weights, level, by_length = FALSE) {
  r <- .Call(C_posterior_set, prior, weights, as.double(level), by_length)
  if (r[3L] == 2) {
    stop("no highest-density set could be computed for this posterior", call. = FALSE)
  }
  if (r[3L] == 1) {
    warning("the highest-density set search reached its step cap; the best set found is ",
            "returned", call. = FALSE)
  }
  if (r[3L] == 3) {
    warning("the highest-density set has an end closer to 0 or 1 than doubles can resolve, ",
            "with probability between the doubles there; NaN returned", call. = FALSE)
  }
  if (r[3L] == 4) {
    warning("the highest-density set found fails the check that its inner ends have equal ",
            "density; NaN returned", call. = FALSE)
  }
  list(length = r[1L], content = r[2L],
       pieces = matrix(r[-(1:3)], ncol = 2L, byrow = TRUE,
                       dimnames = list(NULL, c("lower", "upper"))))
}

native_posterior_values <- function(prior, weights, x, what, lower_tail) {
  .Call(C_posterior_values, prior, weights, as.double(x), as.integer(what), lower_tail)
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
  out <- rep(0, length(x))
  inside <- is.na(x) | (x >= 0 & x <= 1)
  out[inside] <- native_posterior_values(s$prior, s$weights, x[inside], 0L, TRUE)
  keep_names(out, x)
}

#' @rdname dposterior
#' @export
pposterior <- function(q, object, study = 1, lower.tail = TRUE) {
  s <- posterior_study(object, study)
  check_numeric(q, "q", "a numeric vector")
  check_flag(lower.tail, "lower.tail")
  clamped <- ifelse(is.na(q), q, pmin(pmax(q, 0), 1))
  keep_names(native_posterior_values(s$prior, s$weights, clamped, 1L, lower.tail), q)
}

#' @rdname dposterior
#' @export
qposterior <- function(p, object, study = 1, lower.tail = TRUE) {
  s <- posterior_study(object, study)
  check_numeric(p, "p", "a numeric vector")
  check_flag(lower.tail, "lower.tail")
  bad <- !is.na(p) & (p < 0 | p > 1)
  if (any(bad)) {
    warning("NaNs produced", call. = FALSE)
  }
  out <- rep(NaN, length(p))
  out[!bad] <- native_posterior_values(s$prior, s$weights, p[!bad], 2L, lower.tail)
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
#' post <- prevalence_posterior(8, 100, prior = c(0.5, 4), sensitivity = c(45, 5),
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
  structure(as.data.frame(set$pieces), length = set$length, content = set$content)
}

describe_set <- function(pieces, digits) {
  num <- function(v) vapply(v, function(u) format(signif(u, digits)), "")
  union <- if (isTRUE(l10n_info()$`UTF-8`)) " \u222a " else " and "
  paste(sprintf("[%s, %s]", num(pieces[, 1L]), num(pieces[, 2L])), collapse = union)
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
  test <- if (is.null(priors$sensitivity)) {
    "perfect test"
  } else {
    sprintf("sensitivity ~ %s, specificity ~ %s", describe_prior(priors$sensitivity),
            describe_prior(priors$specificity))
  }
  cat(sprintf("Posterior prevalence, prior %s, %s\n", describe_prior(priors$prevalence), test))
  level <- format(100 * attr(x, "level"))
  for (i in seq_len(nrow(x))) {
    if (is.null(sets[[i]])) {
      cat(sprintf("  %s positives of %s: NA\n", x$positives[i], x$n[i]))
      next
    }
    pieces <- if (x$pieces[i] > 1L) sprintf(" (%d pieces)", x$pieces[i]) else ""
    cat(sprintf("  %d of %d positive: mean %s, sd %s; %s%% highest-density set %s%s\n",
                as.integer(x$positives[i]), as.integer(x$n[i]), format(signif(x$mean[i], digits)),
                format(signif(x$sd[i], digits)), level, describe_set(sets[[i]], digits), pieces))
  }
  invisible(x)
}

#' @export
as.data.frame.betaplan_posterior <- function(x, ...) {
  attributes(x)[c("priors", "level", "weights", "sets")] <- NULL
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
    if (is.null(sets[[i]])) return(rep(NA_real_, 3L))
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
  cat(sprintf("Posterior prevalence; set: %s%% highest-density set\n",
              format(100 * attr(x, "level"))))
  y <- x
  class(y) <- "data.frame"
  num <- vapply(y, is.double, TRUE)
  y[num] <- lapply(y[num], signif, digits)
  print(y, row.names = FALSE)
  invisible(x)
}

# Points at which to draw one study's posterior and prior: the central 1 - 2e-4 of the
# posterior widened by a fifth, with the set's ends added so that shading meets the curve.
plot_grid <- function(object, study, m = 401L) {
  pieces <- attr(object, "sets")[[study]]
  range <- qposterior(c(1e-4, 1 - 1e-4), object, study)
  span <- diff(range)
  range <- c(max(0, range[1L] - 0.2 * span), min(1, range[2L] + 0.2 * span))
  regular <- seq(range[1L], range[2L], length.out = m)
  # Points approaching 0 geometrically, where a prior shape below 1 puts a spike.
  x <- if (range[1L] == 0) c(regular, regular[2L] * 2^-(1:40)) else regular
  x <- sort(unique(c(x, pieces)))
  x <- x[x > 0 & x < 1 | (x == 0 & range[1L] == 0)]
  shapes <- attr(object, "priors")$prevalence
  # The height shown: the curves on the regular points away from 0, so that a spike at 0
  # runs off the top instead of flattening the rest.
  away <- regular[regular > 0 & regular < 1][-1L]
  top <- max(dposterior(away, object, study), stats::dbeta(away, shapes[1L], shapes[2L]))
  list(x = x, posterior = dposterior(x, object, study),
       prior = stats::dbeta(x, shapes[1L], shapes[2L]), pieces = pieces, top = top)
}

#' Plot a prevalence posterior
#'
#' Draws the posterior density of one study against the prior, with the highest-density set
#' shaded (every piece of it).
#'
#' @param x A `betaplan_posterior` object from [prevalence_posterior()].
#' @param study Which row (study) to draw.
#' @param col Colours of the posterior curve, the shaded set and the prior curve.
#' @param ... Further graphical parameters passed to [graphics::plot()], such as `main`,
#'   `xlim` or `ylim`.
#' @return `x`, invisibly.
#' @export
#' @examples
#' post <- prevalence_posterior(8, 100, prior = c(0.5, 4), sensitivity = c(45, 5),
#'                              specificity = c(90, 10))
#' plot(post)
plot.betaplan_posterior <- function(x, study = 1, col = c("#08519C", "#9ECAE1", "grey40"),
                                    ...) {
  g <- plot_grid(x, study)
  defaults <- list(xlab = "prevalence", ylab = "density",
                   main = sprintf("%d of %d positive", as.integer(x$positives[study]),
                                  as.integer(x$n[study])),
                   ylim = c(0, 1.15 * g$top))
  args <- utils::modifyList(defaults, list(...))
  do.call(graphics::plot, c(list(g$x, pmin(g$posterior, 1e300), type = "n"), args))
  for (i in seq_len(nrow(g$pieces))) {
    inside <- g$x >= g$pieces[i, 1L] & g$x <= g$pieces[i, 2L]
    xs <- g$x[inside]
    ys <- pmin(g$posterior[inside], 1e300)
    graphics::polygon(c(xs, rev(xs)), c(ys, rep(0, length(xs))), col = col[2L], border = NA)
  }
  graphics::lines(g$x, g$prior, col = col[3L], lty = 2)
  graphics::lines(g$x, pmin(g$posterior, 1e300), col = col[1L], lwd = 2)
  graphics::legend("topright", c("posterior", "prior",
                                 sprintf("%s%% highest-density set",
                                         format(100 * attr(x, "level")))),
                   col = col[c(1L, 3L, 2L)], lty = c(1, 2, NA), lwd = c(2, 1, NA),
                   pch = c(NA, NA, 15), pt.cex = 2, bty = "n")
  invisible(x)
}

#' @rdname plot.betaplan_posterior
#' @param object A `betaplan_posterior` object, for `autoplot()`.
#' @return `autoplot()`: a ggplot object.
#' @exportS3Method ggplot2::autoplot
autoplot.betaplan_posterior <- function(object, study = 1, ...) {
  if (!requireNamespace("ggplot2", quietly = TRUE)) {
    stop("autoplot() needs the ggplot2 package: install.packages(\"ggplot2\")", call. = FALSE)
  }
  g <- plot_grid(object, study)
  curves <- data.frame(x = rep(g$x, 2L),
                       density = c(pmin(g$posterior, 1e300), g$prior),
                       curve = rep(c("posterior", "prior"), each = length(g$x)))
  curves <- curves[is.finite(curves$density), ]
  shade <- do.call(rbind, lapply(seq_len(nrow(g$pieces)), function(i) {
    inside <- g$x >= g$pieces[i, 1L] & g$x <= g$pieces[i, 2L]
    data.frame(x = g$x[inside], density = pmin(g$posterior[inside], 1e300), piece = i)
  }))
  top <- 1.15 * g$top
  ggplot2::ggplot(curves, ggplot2::aes(x = x, y = density)) +
    ggplot2::geom_area(data = shade, ggplot2::aes(group = piece), fill = "#9ECAE1") +
    ggplot2::geom_line(ggplot2::aes(colour = curve, linetype = curve)) +
    ggplot2::scale_colour_manual(values = c(posterior = "#08519C", prior = "grey40")) +
    ggplot2::coord_cartesian(ylim = c(0, top)) +
    ggplot2::labs(x = "prevalence", y = "density", colour = NULL, linetype = NULL,
                  title = sprintf("%d of %d positive; shaded: %s%% highest-density set",
                                  as.integer(object$positives[study]),
                                  as.integer(object$n[study]),
                                  format(100 * attr(object, "level"))))
}

# Columns named in the ggplot2 aesthetics of autoplot().
utils::globalVariables(c("x", "density", "piece", "curve"))
