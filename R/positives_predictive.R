#' Predictive distribution of the number of positive tests
#'
#' Before a study tests `n` subjects with an imperfect diagnostic test, gives the
#' probability of each possible number of positive results, when the prevalence, the
#' sensitivity and the specificity of the test are independent and each has a Beta prior.
#' Each subject is diseased with probability equal to the prevalence; a diseased subject
#' tests positive with probability equal to the sensitivity, and a subject free of disease
#' tests negative with probability equal to the specificity. The three priors are
#' integrated out exactly, by a sum over all 2x2 tables of true and false positives and
#' negatives.
#'
#' The work grows with the cube of `n`: about a second for `n = 1000`, and a minute or two at
#' the largest `n` the library accepts, [max_sample_size()] (5000).
#'
#' Above that, up to n = 100,000, the distribution comes from the rows of the joint table of
#' diseased and positives that [sample_size()] uses: the rows P(T = t | K = k) at about 1000
#' nodes in k by fast convolution, log-interpolated between them, and P(T = t) from their
#' columns on a grid of t, log-interpolated between the grid points wherever a check at each
#' gap's middle shows the interpolant within 1e-13, and from the column itself elsewhere.
#' Where both answer (n up to 5000) the two agree to 1e-10. It takes a fraction of a second at
#' n = 10,000, can be interrupted, and shares its work among `threads` with the same results.
#'
#' @section Interrupts:
#' The library computes the whole distribution in one native call, which cannot be split
#' without changing its results and which cannot itself look for an interrupt. On Unix-alikes,
#' a call expected to take more than about a second (`n` of 1000 or more) therefore runs in a
#' forked copy of the R session ([parallel::mcparallel()]) while the session waits for it in
#' short steps: an interrupt (Ctrl-C, Esc) or a time limit stops the wait at once and ends
#' the copy. The result is the same doubles as a direct call. Elsewhere, and for smaller `n`,
#' the call is made directly; a direct call expected to take more than ten seconds says so in
#' a message first.
#'
#' @section Accuracy:
#' Each probability is a sum of terms whose exponents are sums of log-gamma values that
#' largely cancel, so very concentrated priors (shapes of 1e9 and more) lose accuracy. When
#' the probabilities do not add up to 1 within 1e-9, a warning says so and gives the sum.
#'
#' With a perfect test (`sensitivity` and `specificity` both `NULL`, as in the other
#' functions) the positives are the diseased, and the distribution is the beta-binomial of the
#' prevalence prior, computed by a ratio recurrence (no log-gamma cancellation) in time
#' linear in `n`.
#'
#' @param n Number of subjects to be tested: a single whole number between 0 and 100000.
#' @param threads Number of threads above [max_sample_size()] (an imperfect test): a whole
#'   number from 1.
#' @param prevalence,sensitivity,specificity Beta priors, each given by its two shapes
#'   `c(shape1, shape2)`, both positive and finite, or as a fitted prior from
#'   [beta_from_quantiles()]. A prior on the sensitivity of `c(45, 5)`, for instance, has
#'   mean 0.9. `sensitivity` and `specificity` both `NULL` (the default) for a perfect
#'   test.
#'
#' @return A data frame of class `betaplan_predictive` with columns `positives` (0 to `n`)
#'   and `probability`, and the priors as attribute `priors`. `summary()` gives the mean and a
#'   central interval of the count; `plot()` draws the distribution.
#' @export
#' @examples
#' # Uniform priors on all three, two subjects
#' positives_predictive(2, c(1, 1), c(1, 1), c(1, 1))
#'
#' # A perfect test: the beta-binomial distribution of the prevalence prior
#' positives_predictive(10, c(2, 8))
#'
#' # A planned study of 100 subjects with a fairly good test
#' pred <- positives_predictive(100, prevalence = c(3.3, 17.8), sensitivity = c(45, 5),
#'                              specificity = c(95, 5))
#' summary(pred)
#' plot(pred)
positives_predictive <- function(n, prevalence, sensitivity = NULL, specificity = NULL,
                                 threads = getOption("betaplan.threads", 1L)) {
  perfect <- perfect_test(sensitivity, specificity)
  limit <- if (perfect) .Call(C_planning_max_n, TRUE, FALSE) else predictive_max_n()
  if (!is.numeric(n) || length(n) != 1L || is.na(n) || !is.finite(n) || n < 0 ||
      n != round(n) || n > limit) {
    stop_arg("n", sprintf("a single whole number between 0 and %d", limit))
  }
  threads <- check_threads(threads)
  priors <- list(prevalence = prior_shapes(prevalence, "prevalence"))
  if (perfect) {
    probability <- native_beta_binomial(n, priors$prevalence)
  } else {
    priors$sensitivity <- prior_shapes(sensitivity, "sensitivity")
    priors$specificity <- prior_shapes(specificity, "specificity")
    probability <- if (n <= max_sample_size()) {
      predictive_interruptible(n, priors)
    } else {
      table_predictive(n, priors, threads)
    }
  }
  if (anyNA(probability)) {
    stop("the predictive distribution could not be computed for these priors and n = ", n,
         call. = FALSE)
  }
  total <- sum(probability)
  if (!(abs(total - 1) <= 1e-9)) {
    warning(sprintf(paste("the predictive probabilities add up to %s, not to 1 within 1e-9:",
                          "the priors are too concentrated for the library's accuracy"),
                    format(total, digits = 10)), call. = FALSE)
  }
  structure(data.frame(positives = 0:n, probability = probability),
            class = c("betaplan_predictive", "data.frame"), priors = priors)
}

#' Largest number of subjects for the predictive distribution
#'
#' The largest `n` that [positives_predictive()] accepts, as the predictive library states it
#' in its public header. Its work grows with the cube of `n`.
#'
#' @return A single integer.
#' @export
#' @examples
#' max_sample_size()
max_sample_size <- function() {
  .native$max_sample_size
}

# The largest n of the table route, the planning core's limit for an imperfect test.
predictive_max_n <- function() {
  .Call(C_planning_max_n, FALSE, FALSE)
}

table_predictive <- function(n, priors, threads) {
  .Call(C_planning_predictive, as.integer(n), as.double(priors[[1L]]),
        as.double(priors[[2L]]), as.double(priors[[3L]]), as.integer(threads))
}

# The library's call, made so that a long one can be interrupted: in a forked copy of the
# session, waited for in steps of a tenth of a second, where forking is available; directly
# otherwise. A wait that ends early (interrupt, time limit, error) ends the copy.
predictive_interruptible <- function(n, priors, fork_above = 1) {
  seconds <- predictive_seconds(n)
  if (seconds < fork_above || .Platform$OS.type != "unix") {
    if (seconds > 10) {
      message(sprintf("positives_predictive(): about %s s for n = %d; it cannot be interrupted",
                      format(signif(seconds, 2)), as.integer(n)))
    }
    return(native_predictive(n, priors))
  }
  job <- parallel::mcparallel(native_predictive(n, priors), silent = TRUE)
  finished <- FALSE
  on.exit(if (!finished) {
    tools::pskill(job$pid, tools::SIGKILL)
    suppressWarnings(parallel::mccollect(job, wait = TRUE))
  }, add = TRUE)
  repeat {
    result <- parallel::mccollect(job, wait = FALSE, timeout = 0.1)
    if (!is.null(result)) break
  }
  finished <- TRUE
  probability <- result[[1L]]
  if (!is.double(probability) || length(probability) != n + 1L) {
    stop("the predictive distribution could not be computed: the worker process failed",
         call. = FALSE)
  }
  probability
}

# Rough time of the library's call, from its measured cost of about 1.1 s at n = 1000 and
# the cube law of its work.
predictive_seconds <- function(n) {
  1.1 * (n / 1000)^3
}

describe_priors <- function(priors) {
  shapes <- vapply(priors, function(p) sprintf("Beta(%s, %s)", format(signif(p[1L], 4)),
                                               format(signif(p[2L], 4))), "")
  paste(names(priors), "~", shapes, collapse = ", ")
}

#' @export
print.betaplan_predictive <- function(x, digits = 4, max_rows = 20L, ...) {
  priors <- attr(x, "priors")
  if (is.null(priors) || !all(c("positives", "probability") %in% names(x))) {
    return(NextMethod())
  }
  cat(sprintf("Predictive distribution of the positives among %d tested\n", nrow(x) - 1L))
  cat("  ", describe_priors(priors), "\n", sep = "")
  table <- data.frame(positives = x$positives, probability = signif(x$probability, digits))
  if (nrow(table) <= max_rows) {
    print(table, row.names = FALSE)
  } else {
    print(table[seq_len(max_rows), ], row.names = FALSE)
    cat(sprintf("  ... %d more rows; see summary() and plot()\n", nrow(table) - max_rows))
  }
  invisible(x)
}

#' Summaries of a predictive distribution of positives
#'
#' The mean, standard deviation and most probable value of the number of positives, and a
#' central interval of the count: the smallest `lower` with P(T <= lower) at least
#' (1 - `level`) / 2 and the smallest `upper` with P(T <= upper) at least (1 + `level`) / 2,
#' with the probability it actually holds (at least `level`, the count being discrete).
#'
#' @param object A `betaplan_predictive` object from [positives_predictive()].
#' @param level Probability of the central interval, strictly between 0 and 1.
#' @param ... Not used.
#' @return An object of class `summary.betaplan_predictive`: a list with `n`, `mean`, `sd`,
#'   `mode`, `level`, `lower`, `upper` and `coverage`.
#' @export
#' @examples
#' pred <- positives_predictive(50, c(2, 18), c(45, 5), c(95, 5))
#' summary(pred)
#' summary(pred, level = 0.8)$upper
summary.betaplan_predictive <- function(object, level = 0.95, ...) {
  if (!is.numeric(level) || length(level) != 1L || is.na(level) || level <= 0 ||
      level >= 1) {
    stop_arg("level", "a single probability strictly between 0 and 1")
  }
  j <- object$positives
  p <- object$probability
  mean <- sum(j * p)
  cumulative <- cumsum(p)
  lower <- j[which(cumulative >= (1 - level) / 2)[1L]]
  upper <- j[which(cumulative >= (1 + level) / 2)[1L]]
  # Rounding can leave the total a few ulps below 1: the upper end is then the largest count.
  if (is.na(upper)) upper <- max(j)
  structure(list(n = max(j), mean = mean, sd = sqrt(sum((j - mean)^2 * p)),
                 mode = j[which.max(p)], level = level, lower = lower, upper = upper,
                 coverage = sum(p[j >= lower & j <= upper]), priors = attr(object, "priors")),
            class = "summary.betaplan_predictive")
}

#' @export
print.summary.betaplan_predictive <- function(x, digits = 4, ...) {
  cat(sprintf("Positives among %d tested\n", x$n))
  if (!is.null(x$priors)) cat("  ", describe_priors(x$priors), "\n", sep = "")
  cat(sprintf("  mean %s, sd %s, most probable %d\n", format(signif(x$mean, digits)),
              format(signif(x$sd, digits)), x$mode))
  cat(sprintf("  %s%% central interval: %d to %d positives (probability %s)\n",
              format(100 * x$level), x$lower, x$upper, format(signif(x$coverage, digits))))
  invisible(x)
}

#' Plot a predictive distribution of positives
#'
#' A bar chart of the probability of each number of positives, with the bars of the central
#' interval of [summary.betaplan_predictive()] filled in one colour and the others in a
#' lighter one (a legend says which is which), and the observed count marked when a study
#' has been done, with its predictive probability P(T = t).
#'
#' `col` and `lwd` restyle the figure's roles and leave the others as they are: a single
#' unnamed colour recolours the bars of the central interval; named elements the roles they
#' name, `col = c(interval = , outside = , observed = )` (the bars inside the interval, the
#' bars outside it and the observed count's line), and unnamed colours the roles in that
#' order. `lwd` applies to the role `observed`.
#'
#' @param x A `betaplan_predictive` object from [positives_predictive()].
#' @param level Probability of the central interval that is highlighted.
#' @param col Colours of the roles: one colour for the bars of the interval, or colours
#'   named `interval`, `outside` and `observed`.
#' @param observed Optional observed number of positives, marked by a vertical line.
#' @param ... Further graphical parameters passed to [graphics::plot()]; `main`, `xlim`,
#'   `ylim`, `xlab` and `ylab` take precedence over the method's own.
#' @return `x`, invisibly.
#' @seealso [autoplot.betaplan_predictive()] for the ggplot2 figure.
#' @export
#' @examples
#' pred <- positives_predictive(40, c(2, 18), c(45, 5), c(95, 5))
#' plot(pred)
#' plot(pred, observed = 9, main = "A survey of 40", xlim = c(0, 25))
#' plot(pred, col = c(interval = "darkorange", observed = "black"))
plot.betaplan_predictive <- function(x, level = 0.95, col = NULL, observed = NULL, ...) {
  s <- summary(x, level = level)
  n <- s$n
  check_observed(observed, n)
  dots <- list(...)
  style <- figure_styles(col, dots, predictive_style)
  dots <- without_roles(dots)
  inside <- x$positives >= s$lower & x$positives <= s$upper
  args <- utils::modifyList(list(xlab = "number of positive tests", ylab = "probability",
                                 xlim = predictive_xlim(x, observed, n),
                                 ylim = c(0, 1.12 * max(x$probability)), yaxs = "i",
                                 main = sprintf("Positives among %d tested", n)), dots)
  do.call(graphics::plot, c(list(x = x$positives, y = x$probability, type = "n"), args))
  # Bars are told apart by thin gaps while there are few enough to show them.
  few <- diff(args$xlim) <= 80
  graphics::rect(x$positives - 0.5, 0, x$positives + 0.5, x$probability,
                 col = ifelse(inside, style$col$interval, style$col$outside),
                 border = if (few) "white" else NA, lwd = 0.6)
  graphics::mtext(sprintf("mean %s", plain_num(s$mean, 3)), side = 3, line = 0.25,
                  cex = 0.8)
  graphics::legend("topright", predictive_keys(s),
                   fill = unlist(style$col[c("interval", "outside")]), border = NA, bty = "n",
                   cex = 0.85)
  if (!is.null(observed)) {
    graphics::abline(v = observed, col = style$col$observed, lwd = style$lwd$observed)
    right <- observed > mean(args$xlim)
    graphics::text(observed, 1.06 * max(x$probability), observed_label(x, observed),
                   pos = if (right) 2L else 4L, col = style$col$observed, cex = 0.8)
  }
  invisible(x)
}

# The roles of a predictive figure and their default styles.
predictive_style <- list(col = list(interval = "#3182BD", outside = "#BDD7E7",
                                    observed = "#CB181D"),
                         lwd = list(observed = 2))

# The horizontal range of a predictive figure: the visible bars (those of at least a
# thousandth of the largest) and the observed count, with a margin.
predictive_xlim <- function(x, observed, n) {
  visible <- x$positives[x$probability >= 1e-3 * max(x$probability)]
  c(max(0, min(visible, observed) - 2), min(n, max(visible, observed) + 2)) + c(-0.6, 0.6)
}

# The legend's words for the two kinds of bar.
predictive_keys <- function(s) {
  c(sprintf("%s%% central interval, %d to %d", format(100 * s$level), s$lower, s$upper),
    "outside it")
}

# "observed 12: P(T = 12) = 0.0511", the count's predictive probability, which is no p-value.
observed_label <- function(x, observed) {
  sprintf("observed %d: P(T = %d) = %s", as.integer(observed), as.integer(observed),
          plain_num(x$probability[x$positives == observed], 3))
}
