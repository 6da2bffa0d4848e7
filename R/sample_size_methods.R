criterion_label <- function(criterion) {
  switch(criterion, alc = "ALC (average length)", acc = "ACC (average coverage)",
         woc = "WOC (worst-outcome length)")
}

#' @export
print.betaplan_sample_size <- function(x, digits = 4, ...) {
  name <- toupper(x$criterion)
  relation <- if (x$criterion == "acc") ">=" else "<="
  cat(sprintf("Sample size by %s %s %s\n", criterion_label(x$criterion), relation,
              format(x$target, digits = digits)))
  cat(describe_planning_priors(x$priors), "\n", sep = "")
  t <- x$targets
  cat(sprintf("level %s, width %s%s\n", format(t[["level"]]), format(t[["width"]]),
              if (x$criterion == "woc") paste0(", worst ", format(t[["worst"]])) else ""))
  if (x$met) {
    before <- x$curve$value[x$curve$n == x$n - 1]
    if (length(before) == 1L) {
      # Enough digits to show the two values on either side of the target.
      shown <- signif(c(x$value, before, x$target), max(digits, 6L))
      cat(sprintf("n = %d: %s = %s (n = %d gives %s)\n", as.integer(x$n), name,
                  format(shown[[1L]]), as.integer(x$n - 1), format(shown[[2L]])))
    } else {
      cat(sprintf("n = %d: %s = %s (the prior alone meets the target)\n", as.integer(x$n),
                  name, format(x$value, digits = digits)))
    }
  } else {
    at <- x$curve$n[which(x$curve$value == x$value)[1L]]
    cat(sprintf("No n up to %d meets the target; the best %s reached is %s, at n = %d.\n",
                as.integer(x$max_n), name, format(x$value, digits = digits), as.integer(at)))
    if (x$perfect) {
      cat(sprintf("With a perfect test the %s keeps %s with n: the target may be reached",
                  name, if (x$criterion == "acc") "rising" else "falling"),
          "beyond max_n.\n")
    } else if (!is.na(x$limit)) {
      if (limit_misses_target(x$criterion, x$limit, x$target)) {
        cat(sprintf("For large n the %s levels off at %s, its exact limit, so the target",
                    name, format(x$limit, digits = digits)),
            "cannot be reached:\nthe data inform only the probability of a positive result,",
            "not the sensitivity and\nspecificity apart. Only a better-known test helps.\n")
      } else {
        cat(sprintf("Not reached up to max_n; the limit is %s, so a larger max_n will reach",
                    format(x$limit, digits = digits)), "it.\n")
      }
    }
  }
  cat(sprintf("(%d values of n evaluated)\n", nrow(x$curve)))
  invisible(x)
}

#' Plot the curve of a sample-size search
#'
#' `plot()` draws the criterion at the evaluated `n` with base graphics, the target as a
#' horizontal line and the chosen `n` as a vertical one (and the criterion's exact large-n
#' limit, dotted, when no `n` met the target); `autoplot()` draws the same with ggplot2.
#'
#' @param x,object A `betaplan_sample_size` object from [sample_size()].
#' @param ... Further arguments to [plot()] (such as `main`, `xlab`, `log`), or ignored by
#'   `autoplot()`.
#' @return `plot()` returns `x` invisibly; `autoplot()` a ggplot object.
#' @name plot.betaplan_sample_size
#' @examples
#' ss <- sample_size(c(2, 8), criterion = "acc", width = 0.2, level = 0.9)
#' plot(ss)
#' if (requireNamespace("ggplot2", quietly = TRUE)) ggplot2::autoplot(ss)
NULL

#' @rdname plot.betaplan_sample_size
#' @export
plot.betaplan_sample_size <- function(x, ...) {
  curve <- x$curve[x$curve$n > 0, , drop = FALSE]
  if (nrow(curve) == 0L) curve <- x$curve
  args <- list(...)
  defaults <- list(x = curve$n, y = curve$value, type = "b", pch = 19,
                   col = ifelse(curve$met, "darkgreen", "grey40"),
                   xlab = "n (subjects tested)", ylab = criterion_label(x$criterion),
                   main = sprintf("Sample size by %s", toupper(x$criterion)),
                   ylim = range(c(curve$value, x$target, x$limit), na.rm = TRUE))
  if (all(curve$n > 0) && is.null(args$log)) defaults$log <- "x"
  do.call(graphics::plot, utils::modifyList(defaults, args))
  graphics::abline(h = x$target, col = "firebrick", lty = 2)
  if (x$met) {
    graphics::abline(v = x$n, col = "steelblue")
    graphics::mtext(sprintf("n = %d", as.integer(x$n)), side = 3, at = x$n, col = "steelblue",
                    cex = 0.8)
  } else if (!is.na(x$limit)) {
    graphics::abline(h = x$limit, col = "grey40", lty = 3)
  }
  invisible(x)
}

#' @rdname plot.betaplan_sample_size
#' @exportS3Method ggplot2::autoplot
autoplot.betaplan_sample_size <- function(object, ...) {
  if (!requireNamespace("ggplot2", quietly = TRUE)) {
    stop("autoplot() needs the ggplot2 package: install.packages(\"ggplot2\")", call. = FALSE)
  }
  .data <- ggplot2::.data
  curve <- object$curve[object$curve$n > 0, , drop = FALSE]
  curve$target <- ifelse(curve$met, "met", "not met")
  p <- ggplot2::ggplot(curve, ggplot2::aes(x = .data$n, y = .data$value)) +
    ggplot2::geom_line(colour = "grey60") +
    ggplot2::geom_point(ggplot2::aes(colour = .data$target)) +
    ggplot2::geom_hline(yintercept = object$target, colour = "firebrick", linetype = 2) +
    ggplot2::scale_x_log10() +
    ggplot2::scale_colour_manual(values = c(met = "darkgreen", `not met` = "grey40")) +
    ggplot2::labs(x = "n (subjects tested)", y = criterion_label(object$criterion),
                  colour = NULL, title = sprintf("Sample size by %s", toupper(object$criterion)))
  if (object$met) {
    p <- p + ggplot2::geom_vline(xintercept = object$n, colour = "steelblue") +
      ggplot2::annotate("text", x = object$n, y = Inf, vjust = 1.5, hjust = -0.1,
                        label = sprintf("n = %d", as.integer(object$n)), colour = "steelblue")
  } else if (!is.na(object$limit)) {
    p <- p + ggplot2::geom_hline(yintercept = object$limit, colour = "grey40", linetype = 3)
  }
  p
}

#' Sample sizes for many scenarios
#'
#' Runs [sample_size()] once per row of a table of scenarios (priors, tests and targets).
#' When the package future.apply is installed the rows are spread with
#' [future.apply::future_lapply()], so any [future::plan()] (several cores, a cluster)
#' applies; otherwise they run one after another.
#'
#' @param scenarios A data frame, one row per scenario, with columns `prevalence_shape1` and
#'   `prevalence_shape2`, and for an imperfect test `sensitivity_shape1`,
#'   `sensitivity_shape2`, `specificity_shape1` and `specificity_shape2` (all `NA`, or
#'   absent, for a perfect test). Optional columns `criterion`, `level`, `width`, `worst` and
#'   `max_n` override the arguments of the same names row by row.
#' @inheritParams sample_size
#' @return The scenario table with the columns `n`, `value`, `met` and `limit` of each
#'   search added.
#' @export
#' @examples
#' scenarios <- expand.grid(prevalence_shape1 = 2, prevalence_shape2 = c(8, 18),
#'                          width = c(0.1, 0.2))
#' sample_size_scenarios(scenarios, criterion = "alc")
sample_size_scenarios <- function(scenarios, criterion = c("alc", "acc", "woc"), level = 0.95,
                                  width = 0.1, worst = 0.95, max_n = NULL) {
  if (!is.data.frame(scenarios)) {
    stop_arg("scenarios", "a data frame with one row per scenario")
  }
  needed <- c("prevalence_shape1", "prevalence_shape2")
  if (!all(needed %in% names(scenarios))) {
    stop_arg("scenarios", "a data frame with columns `prevalence_shape1` and `prevalence_shape2`")
  }
  criterion <- check_choice(criterion, c("alc", "acc", "woc"), "criterion")
  column <- function(name, i, default) {
    if (name %in% names(scenarios)) scenarios[[name]][[i]] else default
  }
  test_prior <- function(name, i) {
    shapes <- c(column(paste0(name, "_shape1"), i, NA), column(paste0(name, "_shape2"), i, NA))
    if (all(is.na(shapes))) NULL else shapes
  }
  one <- function(i) {
    result <- sample_size(
      prevalence = c(scenarios$prevalence_shape1[[i]], scenarios$prevalence_shape2[[i]]),
      sensitivity = test_prior("sensitivity", i), specificity = test_prior("specificity", i),
      criterion = as.character(column("criterion", i, criterion)),
      level = column("level", i, level), width = column("width", i, width),
      worst = column("worst", i, worst), max_n = column("max_n", i, max_n))
    c(n = result$n, value = result$value, met = result$met, limit = result$limit)
  }
  rows <- seq_len(nrow(scenarios))
  results <- if (requireNamespace("future.apply", quietly = TRUE)) {
    future.apply::future_lapply(rows, one, future.seed = NULL, future.packages = "betaplan")
  } else {
    lapply(rows, one)
  }
  values <- do.call(rbind, c(list(matrix(numeric(), 0L, 4L)), results))
  scenarios$n <- values[, 1L]
  scenarios$value <- values[, 2L]
  scenarios$met <- as.logical(values[, 3L])
  scenarios$limit <- values[, 4L]
  scenarios
}
