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
#' can be set; a `main` with one element per panel gives each panel its own title. The x
#' axis is labelled "proportion" unless `xlab` names it ("prevalence", say).
#'
#' `col`, `lwd` and `lty` restyle the figure's roles and leave the others as they are: a
#' single unnamed colour recolours the shaded set; named elements recolour the roles they
#' name, `col = c(set = , density = , cut = )` (the shaded set, the density curve and the
#' dashed line at the density the set is cut at); `lwd` and `lty` apply to the roles
#' `density` and `cut` in the same way. Where the density is unbounded (a shape below 1) the
#' curve runs off the top of the frame, and an arrow marked "off scale" shows where.
#'
#' @param x A `betaplan_hpd` object from [hpd_beta()].
#' @param which Rows to draw, all by default.
#' @param col Colours of the roles: one colour for the shaded set, or colours named `set`,
#'   `density` and `cut`.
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
#' plot(sets[1, ], main = "Posterior of the prevalence", xlab = "prevalence",
#'      xlim = c(0, 0.4))
#' plot(sets, col = c(set = "orange", cut = "red"))
plot.betaplan_hpd <- function(x, which = seq_len(nrow(x)), col = NULL, per_page = 12L,
                              ask = NULL, ...) {
  if (!is.numeric(which) || !all(which %in% seq_len(nrow(x)))) {
    stop_arg("which", sprintf("row numbers between 1 and %d", nrow(x)))
  }
  dots <- list(...)
  style <- figure_styles(col, dots, hpd_style)
  dots <- without_roles(dots)
  k <- length(which)
  draw_pages(k, per_page, ask, function(j) {
    panel_dots <- dots
    if (length(dots$main) == k) panel_dots$main <- dots$main[[j]]
    plot_hpd_panel(x[which[[j]], , drop = FALSE], style, panel_dots)
  })
  invisible(x)
}

# The roles of a highest-density figure and their default styles.
hpd_style <- list(col = list(set = "#6BAED6", density = "black", cut = "grey35"),
                  lwd = list(density = 2, cut = 1),
                  lty = list(density = "solid", cut = "dashed"))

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
  num <- function(v) plain_num(v, 3)
  union <- set_union(figure = TRUE)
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
  beta_xlim(row$shape1, row$shape2, c(row$lower, row$upper))
}

# The horizontal range of a figure of Beta densities, shared by every figure of them: the
# whole unit interval unless they are concentrated, then the central 99.9% of each and the
# `marks` (a set's ends, stated quantiles), with a margin of 8% on each side.
beta_xlim <- function(shape1, shape2, marks = numeric()) {
  ends <- unlist(Map(function(a, b) stats::qbeta(c(5e-4, 1 - 5e-4), a, b), shape1, shape2))
  xlim <- range(ends, marks, na.rm = TRUE)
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

plot_hpd_panel <- function(row, style, dots) {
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
    graphics::polygon(c(p[1L], xs, p[2L]), c(0, ys, 0), col = style$col$set, border = NA)
  }
  graphics::lines(grid, pmin(density, cap), lwd = style$lwd$density, lty = style$lty$density,
                  col = style$col$density)
  graphics::abline(h = threshold, lty = style$lty$cut, lwd = style$lwd$cut,
                   col = style$col$cut)
  mark_off_scale(grid, density, col = style$col$density)
  graphics::mtext(panel_label(row), side = 3, line = 0.25, cex = 0.8)
  invisible()
}
