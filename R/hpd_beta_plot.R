#' Plot Beta densities with their highest-density sets
#'
#' Draws, one panel per row of a [hpd_beta()] result, the Beta density with its
#' highest-density set shaded (both pieces of a U-shaped density) and a dashed line at the
#' density at which the set is cut: the set is every value whose density is at least that
#' line. Base graphics.
#'
#' Every selected row is drawn. The panels are laid out in a grid of up to `per_page` panels
#' (by [grDevices::n2mfrow()]); more rows continue on further pages, and on an interactive
#' device R asks before each new page, as [plot.lm()][stats::plot.lm()] does. Rows without an
#' answer are drawn as empty panels that say so.
#'
#' Graphical arguments in `...` are passed to [graphics::plot()] for each panel and take
#' precedence over the method's own choices, so that `main`, `xlab`, `ylab`, `xlim` and `ylim`
#' can be set; a `main` with one element per panel gives each panel its own title.
#'
#' @param x A `betaplan_hpd` object from [hpd_beta()].
#' @param which Rows to draw, all by default.
#' @param col Fill colour of the shaded set.
#' @param per_page Largest number of panels on one page.
#' @param ask Whether to ask before a new page; by default on an interactive device when
#'   there is more than one page.
#' @param ... Further graphical parameters passed to [graphics::plot()] for each panel.
#' @return `x`, invisibly.
#' @seealso [autoplot.betaplan_hpd()] for one ggplot2 figure of all rows.
#' @export
#' @examples
#' sets <- hpd_beta(c(13, 0.5), c(69, 0.7), level = 0.9)
#' plot(sets)
#' plot(sets[1, ], main = "Posterior of the prevalence", xlim = c(0, 0.4))
plot.betaplan_hpd <- function(x, which = seq_len(nrow(x)), col = "#6BAED6", per_page = 12L,
                              ask = NULL, ...) {
  if (!is.numeric(which) || !all(which %in% seq_len(nrow(x)))) {
    stop_arg("which", sprintf("row numbers between 1 and %d", nrow(x)))
  }
  if (!is.numeric(per_page) || length(per_page) != 1L || is.na(per_page) || per_page < 1) {
    stop_arg("per_page", "a single number of panels, at least 1")
  }
  k <- length(which)
  if (k == 0L) {
    return(invisible(x))
  }
  per_page <- min(as.integer(per_page), k)
  pages <- ceiling(k / per_page)
  ask <- ask %||% (pages > 1L && grDevices::dev.interactive())
  layout <- if (per_page <= 3L) c(1L, per_page) else rev(grDevices::n2mfrow(per_page))
  old <- graphics::par(mfrow = layout, mar = c(4.1, 4.1, 4.1, 1.1))
  on.exit(graphics::par(old), add = TRUE)
  if (ask) {
    old_ask <- grDevices::devAskNewPage(TRUE)
    on.exit(grDevices::devAskNewPage(old_ask), add = TRUE)
  }
  dots <- list(...)
  for (j in seq_along(which)) {
    panel_dots <- dots
    if (length(dots$main) == k) panel_dots$main <- dots$main[[j]]
    plot_hpd_panel(x[which[[j]], , drop = FALSE], col = col, dots = panel_dots)
  }
  invisible(x)
}

# The density at which a set is cut. The ends of a computed set have equal density, up to
# the tolerance; but an end can sit at the nearest double to an end that lies closer to 0 or
# 1 than any double (the lower end of Beta(1.0001, 5) at 6e-12, where the density is still
# about 5, while the set is cut at 0.46), and such an end lies inside the set, where the
# density is at least the cut. So the cut is the smaller density at the ends, leaving out an
# end at exactly 0 or 1 where the density is 0 (a limit, not a value on the curve).
cut_density <- function(row) {
  if (row$class == "flat") {
    return(1)
  }
  ends <- c(row$lower, row$upper)
  d <- stats::dbeta(ends, row$shape1, row$shape2)
  keep <- !(ends %in% c(0, 1) & d == 0)
  if (any(keep)) min(d[keep]) else max(d)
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

# The horizontal range of a panel: the whole unit interval unless the density is
# concentrated, then the central 99.9% of the distribution and the set, with a margin.
default_xlim <- function(row) {
  a <- row$shape1
  b <- row$shape2
  xlim <- range(stats::qbeta(c(5e-4, 1 - 5e-4), a, b), row$lower, row$upper, na.rm = TRUE)
  xlim <- xlim + c(-1, 1) * 0.08 * diff(xlim)
  if (diff(xlim) > 0.7) c(0, 1) else c(max(0, xlim[1L]), min(1, xlim[2L]))
}

# The pieces of a set as a list of c(from, to).
set_pieces <- function(row) {
  if (row$class == "U-shaped") {
    list(c(0, row$lower), c(row$upper, 1))
  } else {
    list(c(row$lower, row$upper))
  }
}

plot_hpd_panel <- function(row, col, dots) {
  a <- row$shape1
  b <- row$shape2
  title <- beta_label(a, b)
  if (is.na(row$lower) || is.na(a) || is.na(b)) {
    graphics::plot.new()
    graphics::title(main = dots$main %||% title)
    reason <- if (!is.na(row$class)) {
      "the search did not converge"
    } else if (is.nan(row$lower)) {
      "invalid shape or level"
    } else {
      "missing shape or level"
    }
    graphics::text(0.5, 0.5, paste0("no highest-density set:\n", reason))
    return(invisible())
  }
  xlim <- dots$xlim %||% default_xlim(row)
  grid <- seq(max(0, xlim[1L]), min(1, xlim[2L]), length.out = 1001L)
  density <- stats::dbeta(grid, a, b)
  threshold <- cut_density(row)
  # Densities with a shape below 1 are unbounded at an end: the vertical range is cut where
  # the threshold and the middle of the curve stay readable.
  inner <- density[grid >= 0.02 & grid <= 0.98 & is.finite(density)]
  top <- max(density[is.finite(density)])
  if (a < 1 || b < 1) {
    top <- min(top, max(2.5 * threshold, 1.2 * max(inner, 0)))
  }
  ylim <- dots$ylim %||% c(0, 1.08 * top)
  cap <- 2 * max(ylim)
  args <- utils::modifyList(list(xlim = xlim, ylim = ylim, xaxs = "i", yaxs = "i",
                                 xlab = "proportion", ylab = "density", main = title), dots)
  do.call(graphics::plot, c(list(x = grid, y = pmin(density, cap), type = "n"), args))
  for (p in set_pieces(row)) {
    xs <- seq(p[1L], p[2L], length.out = 400L)
    ys <- pmin(stats::dbeta(xs, a, b), cap)
    graphics::polygon(c(p[1L], xs, p[2L]), c(0, ys, 0), col = col, border = NA)
  }
  graphics::lines(grid, pmin(density, cap), lwd = 2)
  graphics::abline(h = threshold, lty = 2, col = "grey35")
  graphics::mtext(panel_label(row), side = 3, line = 0.25, cex = 0.8)
  invisible()
}
