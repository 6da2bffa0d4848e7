#' Highest-density sets of Beta distributions
#'
#' For each Beta(`shape1`, `shape2`) distribution, finds the highest-density set: the values
#' whose density is at least some threshold, with the threshold chosen so that the set has the
#' probability content `level` (`by = "probability"`) or the total length `level`
#' (`by = "length"`). It is the shortest set with its content, and the set of largest content
#' among those with its length.
#'
#' The set depends on the shape of the density:
#' * **unimodal** (both shapes above 1): an interval `[lower, upper]` whose ends have equal
#'   density;
#' * **decreasing** or **increasing** (one shape at most 1, the other at least 1): an interval
#'   starting at 0 or ending at 1, in closed form;
#' * **flat** (Beta(1, 1)): every interval of the right length is a highest-density set; the
#'   centred one is returned;
#' * **U-shaped** (both shapes below 1): the density is highest at both ends and the set has
#'   two pieces, `[0, lower]` and `[upper, 1]`; `lower` and `upper` are then the ends of the
#'   excluded middle interval.
#'
#' The work is done by one of two numerical libraries built with the package, chosen by
#' `engine`: `"logdensity"` (`Quenor.so`) iterates on the lower end with signed logarithms of
#' densities and slopes; `"logit"` (`Lirbanet.so`) iterates on the gap between the logits of
#' the two ends. Both answer flat and monotone densities by the same closed forms, and agree
#' to within the tolerance elsewhere.
#'
#' @param shape1,shape2 Positive, finite shape parameters, as in [stats::dbeta()]. Recycled
#'   to a common length, together with `level`.
#' @param level Probability contents (`by = "probability"`) or lengths (`by = "length"`),
#'   each strictly between 0 and 1. A vector is recycled along the shapes: each distinct value
#'   makes one call of the library for all the pairs that share it.
#' @param by What `level` is: `"probability"` (the content of the set) or `"length"` (its
#'   total length).
#' @param engine Which library searches the unimodal and U-shaped cases: `"logdensity"` or
#'   `"logit"`.
#' @param tol Convergence tolerance of the search, a single positive number.
#'
#' @return A data frame of class `betaplan_hpd`, one row per pair, with columns
#'   * `shape1`, `shape2`: the pair;
#'   * `class`: `"flat"`, `"decreasing"`, `"increasing"`, `"unimodal"` or `"U-shaped"`;
#'   * `level`, `by`: what was asked;
#'   * `lower`, `upper`: the ends of the interval or, for `"U-shaped"`, of the excluded middle
#'     interval;
#'   * `pieces`: 1, or 2 for `"U-shaped"` (the set `[0, lower]` and `[upper, 1]`);
#'   * `length`, `content`: the total length and the probability content of the set, whatever
#'     `by` is; the one that `level` does not fix is computed from the ends with
#'     [stats::pbeta()], and the one it fixes shows how closely the search met it.
#'
#'   A pair with a missing (`NA` or `NaN`) shape or level gives a row of `NA` results; so
#'   does a search that did not converge, with a warning. Print the object for a sentence
#'   per row, or `plot()` it to see each density with its set shaded.
#'
#' @seealso [plot.betaplan_hpd()], [prevalence_posterior()].
#' @export
#' @examples
#' # 95% highest-density interval of a Beta(13, 69) posterior
#' hpd_beta(13, 69)
#'
#' # The best interval of length 0.1, and its probability content
#' hpd_beta(13, 69, level = 0.1, by = "length")
#'
#' # A batch: unimodal, decreasing and U-shaped densities
#' sets <- hpd_beta(c(3, 1, 0.5), c(5, 3, 0.7), level = 0.9)
#' sets
#' as.data.frame(sets)
#'
#' # Both engines give the same set to within the tolerance
#' hpd_beta(3, 5, 0.9, engine = "logit")$lower - hpd_beta(3, 5, 0.9)$lower
hpd_beta <- function(shape1, shape2, level = 0.95, by = c("probability", "length"),
                     engine = c("logdensity", "logit"), tol = 1e-10) {
  check_shapes(shape1, "shape1")
  check_shapes(shape2, "shape2")
  by <- check_choice(by, c("probability", "length"), "by")
  check_open_unit(level, "level", if (by == "probability") {
    "a probability content strictly between 0 and 1 (NA allowed)"
  } else {
    "a length strictly between 0 and 1 (NA allowed)"
  })
  engine <- check_choice(engine, c("logdensity", "logit"), "engine")
  check_positive_number(tol, "tol")

  args <- recycle(as.double(shape1), as.double(shape2), as.double(level))
  a <- args[[1L]]
  b <- args[[2L]]
  level <- args[[3L]]
  class <- beta_density_class(a, b)
  ends <- matrix(NA_real_, nrow = 2L, ncol = length(a))

  complete <- which(!is.na(a) & !is.na(b) & !is.na(level))
  for (lv in unique(level[complete])) {
    rows <- complete[level[complete] == lv]
    # U-shaped pairs go last: the library complements the level storage while it searches
    # them and leaves 1 - (1 - level) behind, which can differ from level in the last place
    # (0.3 comes back as 0.30000000000000004). After one such pair the stored value no longer
    # changes, so with this order every pair is answered as it would be on its own.
    rows <- rows[order(class[rows] == "U-shaped")]
    ends[, rows] <- native_interval(engine, by == "length", lv, a[rows], b[rows], tol)
  }
  failed <- intersect(complete, which(is.na(ends[1L, ]) | is.na(ends[2L, ])))
  if (length(failed)) {
    warning(sprintf("no highest-density set found for %d pair(s): the search did not converge",
                    length(failed)), call. = FALSE)
  }
  ends[, failed] <- NA_real_
  class[setdiff(seq_along(a), complete)] <- NA_character_

  out <- data.frame(shape1 = a, shape2 = b, class = class, level = level,
                    by = rep_len(by, length(a)), lower = ends[1L, ], upper = ends[2L, ],
                    pieces = ifelse(class == "U-shaped", 2L, 1L),
                    stringsAsFactors = FALSE)
  out$length <- set_length(out$lower, out$upper, class)
  out$content <- set_content(out$lower, out$upper, a, b, class)
  structure(out, class = c("betaplan_hpd", "data.frame"), engine = engine, tol = tol)
}

# The class of each Beta(a, b) density, by the same comparisons, in the same order, as the
# interval libraries use to choose between their closed forms and their searches.
beta_density_class <- function(a, b) {
  monotone <- (a <= 1 & b >= 1) | (a >= 1 & b <= 1)
  ifelse(monotone,
         ifelse(a == 1 & b == 1, "flat", ifelse(b > a, "decreasing", "increasing")),
         ifelse(a < 1, "U-shaped", "unimodal"))
}

# Total length of the set: U-shaped sets are the two pieces outside (lower, upper).
set_length <- function(lower, upper, class) {
  ifelse(class %in% "U-shaped", (lower + 1) - upper, upper - lower)
}

# Probability content of the set. The tail of an increasing density's interval [lower, 1] is
# taken as an upper tail, which keeps its accuracy when the content is small.
set_content <- function(lower, upper, a, b, class) {
  content <- stats::pbeta(upper, a, b) - stats::pbeta(lower, a, b)
  u <- class %in% "U-shaped"
  content[u] <- stats::pbeta(upper[u], a[u], b[u], lower.tail = FALSE) +
    stats::pbeta(lower[u], a[u], b[u])
  inc <- class %in% "increasing"
  content[inc] <- stats::pbeta(lower[inc], a[inc], b[inc], lower.tail = FALSE)
  content
}

#' @export
format.betaplan_hpd <- function(x, digits = 4, ...) {
  num <- function(v) vapply(v, function(u) format(signif(u, digits)), "")
  union <- if (isTRUE(l10n_info()$`UTF-8`)) " \u222a " else " and "
  # Ends are shown with as many more digits as it takes to tell them apart.
  ends <- mapply(function(l, u) {
    d <- digits
    while (d < 15L && !is.na(l) && format(signif(l, d)) == format(signif(u, d))) d <- d + 1L
    c(format(signif(l, d)), format(signif(u, d)))
  }, x$lower, x$upper)
  ends <- matrix(as.character(unlist(ends)), nrow = 2L)
  lower <- ends[1L, ]
  upper <- ends[2L, ]
  level <- num(x$level)
  set <- ifelse(x$class %in% "U-shaped",
                sprintf("[0, %s]%s[%s, 1] (two pieces)", lower, union, upper),
                sprintf("[%s, %s]", lower, upper))
  what <- ifelse(x$class %in% "U-shaped", "set", "interval")
  text <- ifelse(
    x$by == "probability",
    sprintf("%s%% highest-density %s %s, length %s", num(100 * x$level), what, set,
            num(x$length)),
    sprintf("highest-density %s of %slength %s: %s, content %s", what,
            ifelse(x$class %in% "U-shaped", "total ", ""), level, set, num(x$content)))
  text[is.na(x$class)] <- "not computed (missing shape or level)"
  text[!is.na(x$class) & is.na(x$lower)] <- "no answer (the search did not converge)"
  label <- sprintf("Beta(%s, %s)%s:", num(x$shape1), num(x$shape2),
                   ifelse(is.na(x$class), "", paste0(" ", x$class)))
  paste(formatC(label, width = -max(0L, nchar(label))), text)
}

#' @export
print.betaplan_hpd <- function(x, digits = 4, ...) {
  needed <- c("shape1", "shape2", "class", "level", "by", "lower", "upper", "length",
              "content")
  if (!all(needed %in% names(x))) {
    return(NextMethod())
  }
  cat(sprintf("Highest-density sets of %d Beta distribution%s (engine \"%s\")\n", nrow(x),
              if (nrow(x) == 1L) "" else "s", attr(x, "engine") %||% "logdensity"))
  lines <- format(x, digits = digits)
  if (length(lines)) {
    cat(paste0("  ", lines), sep = "\n")
  }
  invisible(x)
}

`%||%` <- function(x, y) if (is.null(x)) y else x

#' Plot Beta densities with their highest-density sets
#'
#' Draws, one panel per row of a [hpd_beta()] result, the Beta density with its
#' highest-density set shaded (both pieces of a U-shaped density) and a dashed line at the
#' density threshold that defines the set. Base graphics.
#'
#' @param x A `betaplan_hpd` object from [hpd_beta()].
#' @param which Rows to draw, at most the first four by default.
#' @param col Fill colour of the shaded set.
#' @param ... Further graphical parameters passed to [graphics::plot()] for each panel.
#' @return `x`, invisibly.
#' @export
#' @examples
#' sets <- hpd_beta(c(13, 0.5), c(69, 0.7), level = 0.9)
#' plot(sets)
plot.betaplan_hpd <- function(x, which = seq_len(min(nrow(x), 4L)), col = "#6BAED6", ...) {
  if (!is.numeric(which) || !all(which %in% seq_len(nrow(x)))) {
    stop_arg("which", sprintf("row numbers between 1 and %d", nrow(x)))
  }
  k <- length(which)
  old <- graphics::par(mfrow = if (k <= 3L) c(1L, k) else rev(grDevices::n2mfrow(k)),
                       mar = c(4.1, 4.1, 4.1, 1.1))
  on.exit(graphics::par(old), add = TRUE)
  for (i in which) {
    plot_hpd_panel(x[i, , drop = FALSE], col = col, ...)
  }
  invisible(x)
}

# The set in a few words, short enough for a panel's subtitle.
panel_label <- function(row) {
  num <- function(v) format(signif(v, 3))
  union <- if (isTRUE(l10n_info()$`UTF-8`)) " \u222a " else " and "
  set <- if (row$class == "U-shaped") {
    sprintf("[0, %s]%s[%s, 1]", num(row$lower), union, num(row$upper))
  } else {
    sprintf("[%s, %s]", num(row$lower), num(row$upper))
  }
  what <- if (row$class == "U-shaped") "set" else "interval"
  if (row$by == "probability") {
    sprintf("%s%% highest-density %s %s", num(100 * row$level), what, set)
  } else {
    sprintf("best %s of length %s: %s, content %s", what, num(row$level), set,
            num(row$content))
  }
}

plot_hpd_panel <- function(row, col, ...) {
  a <- row$shape1
  b <- row$shape2
  title <- sprintf("Beta(%s, %s)", format(signif(a, 4)), format(signif(b, 4)))
  if (is.na(row$lower)) {
    graphics::plot.new()
    graphics::title(main = title)
    graphics::text(0.5, 0.5, "no highest-density set")
    return(invisible())
  }
  # The whole unit interval unless the density is concentrated: then the central 99.9% of
  # the distribution and the set, with a margin.
  xlim <- range(stats::qbeta(c(5e-4, 1 - 5e-4), a, b), row$lower, row$upper)
  xlim <- xlim + c(-1, 1) * 0.08 * diff(xlim)
  xlim <- if (diff(xlim) > 0.7) c(0, 1) else c(max(0, xlim[1L]), min(1, xlim[2L]))
  grid <- seq(xlim[1L], xlim[2L], length.out = 1001L)
  density <- stats::dbeta(grid, a, b)
  threshold <- switch(row$class,
                      flat = 1,
                      decreasing = stats::dbeta(row$upper, a, b),
                      stats::dbeta(row$lower, a, b))
  # Densities with a shape below 1 are unbounded at an end: the vertical range is cut where
  # the threshold and the middle of the curve stay readable.
  inner <- density[grid >= 0.02 & grid <= 0.98 & is.finite(density)]
  top <- max(density[is.finite(density)])
  if (a < 1 || b < 1) {
    top <- min(top, max(2.5 * threshold, 1.2 * max(inner)))
  }
  top <- 1.08 * top

  graphics::plot(grid, pmin(density, 2 * top), type = "n", xlim = xlim, ylim = c(0, top),
                 xaxs = "i", yaxs = "i", xlab = "proportion", ylab = "density", main = title,
                 ...)
  pieces <- if (row$class == "U-shaped") {
    list(c(0, row$lower), c(row$upper, 1))
  } else {
    list(c(row$lower, row$upper))
  }
  for (p in pieces) {
    xs <- seq(p[1L], p[2L], length.out = 400L)
    ys <- pmin(stats::dbeta(xs, a, b), 2 * top)
    graphics::polygon(c(p[1L], xs, p[2L]), c(0, ys, 0), col = col, border = NA)
  }
  graphics::lines(grid, pmin(density, 2 * top), lwd = 2)
  graphics::abline(h = threshold, lty = 2, col = "grey35")
  graphics::mtext(panel_label(row), side = 3, line = 0.25, cex = 0.8)
  invisible()
}
