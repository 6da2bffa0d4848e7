# What the figures share: the roles that graphics arguments restyle, pages of panels, the
# mark of a curve cut at the top of the frame, and the one ggplot2 theme.

# The styles of a figure's roles. Every figure draws a few roles (a curve, a shaded set, a
# prior, a target line ...), each with a default colour or line style. A graphics argument
# given by the caller restyles only the roles it names: named elements the roles of those
# names, unnamed elements the roles in their documented order (the first role first), so
# that `col = "purple"` recolours the main role and leaves the others as they were. Extra
# unnamed elements are not used.
plot_roles <- function(given, defaults, arg = "col") {
  if (is.null(given)) {
    return(defaults)
  }
  if (!is.atomic(given) || !length(given) || anyNA(given)) {
    stop_arg(arg, "a vector of graphics values without NA")
  }
  given_names <- names(given)
  if (is.null(given_names)) {
    k <- min(length(given), length(defaults))
    defaults[seq_len(k)] <- as.list(given[seq_len(k)])
    return(defaults)
  }
  if (!all(given_names %in% names(defaults))) {
    stop_arg(arg, sprintf("unnamed, or named by the figure's roles: %s",
                          paste(sprintf("\"%s\"", names(defaults)), collapse = ", ")))
  }
  defaults[given_names] <- as.list(given)
  defaults
}

# The colours, line widths and line types of a figure's roles: `col` and the `lwd` and `lty`
# of the caller's graphics arguments, each over the method's defaults (lists named by role).
figure_styles <- function(col, dots, defaults) {
  list(col = plot_roles(col, defaults$col, "col"),
       lwd = plot_roles(dots$lwd, defaults$lwd, "lwd"),
       lty = plot_roles(dots$lty, defaults$lty, "lty"))
}

# The caller's graphics arguments without those a method gives to its roles, so that plot()
# does not also apply them to the frame and axes.
without_roles <- function(dots, styled = c("col", "lwd", "lty")) {
  dots[setdiff(names(dots), styled)]
}

# A lighter tint of a colour, for the alternate shade of a fill given as one colour.
tint <- function(colour, amount = 0.55) {
  rgb <- grDevices::col2rgb(colour) / 255
  mixed <- rgb + (1 - rgb) * amount
  grDevices::rgb(mixed[1L], mixed[2L], mixed[3L])
}

# Draws `k` panels, `per_page` at most to a page in a grid (by grDevices::n2mfrow(); a row
# of up to three), asking before a new page where `ask` says so; `draw(j)` draws panel j.
draw_pages <- function(k, per_page, ask, draw) {
  if (!is.numeric(per_page) || length(per_page) != 1L || is.na(per_page) || per_page < 1) {
    stop_arg("per_page", "a single number of panels, at least 1")
  }
  if (k == 0L) {
    return(invisible())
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
  for (j in seq_len(k)) draw(j)
  invisible()
}

# Where a curve leaves the top of the frame: the x at which each run of points above `top`
# starts and ends (an unbounded end of a density, a spike). A run that reaches the end of
# the grid has only its inner edge.
off_scale_edges <- function(x, y, top) {
  above <- !is.na(y) & y > top
  if (!any(above)) {
    return(numeric())
  }
  runs <- rle(above)
  ends <- cumsum(runs$lengths)
  starts <- ends - runs$lengths + 1L
  edges <- numeric()
  for (r in which(runs$values)) {
    if (starts[r] > 1L) edges <- c(edges, x[starts[r]])
    if (ends[r] < length(x)) edges <- c(edges, x[ends[r]])
    if (starts[r] == 1L && ends[r] == length(x)) edges <- c(edges, x[starts[r]])
  }
  unique(edges)
}

# Marks, in base graphics, where a curve runs off the top of the frame: an arrow up at each
# edge and the words "off scale", so that a cut curve is not read as a plateau.
mark_off_scale <- function(x, y, col = "black", label = TRUE) {
  top <- graphics::par("usr")[4L]
  edges <- off_scale_edges(x, y, top)
  if (!length(edges)) {
    return(invisible(edges))
  }
  span <- diff(graphics::par("usr")[3:4])
  graphics::arrows(edges, top - 0.09 * span, edges, top - 0.015 * span, length = 0.08,
                   col = col, lwd = 1.5)
  if (label) {
    left <- edges < mean(graphics::par("usr")[1:2])
    graphics::text(edges, top - 0.06 * span, "off scale", pos = ifelse(left, 4L, 2L),
                   cex = 0.75, col = col)
  }
  invisible(edges)
}

# The same mark for a ggplot2 figure: the rows of `curves` (x, y, and the facet column
# `panel` when there is one) are cut at `top` (one per panel, or one number), and the layers
# returned draw an arrow up at each cut edge, labelled "off scale".
gg_off_scale <- function(curves, top, colour = "black", label = TRUE) {
  top <- stats::setNames(as.vector(top), names(top))
  panels <- if (is.null(curves$panel)) list(curves) else split(curves, curves$panel)
  marks <- do.call(rbind, lapply(panels, function(d) {
    t <- if (is.null(names(top))) top[[1L]] else top[[as.character(d$panel[1L])]]
    d <- d[order(d$x), , drop = FALSE]
    edges <- off_scale_edges(d$x, d$y, t)
    if (!length(edges)) return(NULL)
    out <- data.frame(x = edges, y = 0.9 * t, yend = t, label = "off scale",
                      hjust = ifelse(edges < mean(range(d$x)), -0.15, 1.15))
    if (!is.null(d$panel)) out$panel <- d$panel[1L]
    out
  }))
  if (is.null(marks)) {
    return(list())
  }
  if (is.factor(curves$panel)) marks$panel <- factor(marks$panel, levels = levels(curves$panel))
  arrows <- ggplot2::geom_segment(ggplot2::aes(x = x, xend = x, y = y, yend = yend),
                                  data = marks, colour = colour, linewidth = 0.6,
                                  inherit.aes = FALSE,
                                  arrow = ggplot2::arrow(length = ggplot2::unit(0.15, "cm")))
  if (!label) {
    return(list(arrows))
  }
  list(arrows,
       ggplot2::geom_text(ggplot2::aes(x = x, y = y, label = label, hjust = hjust),
                          data = marks, colour = colour, size = 3, vjust = 0,
                          inherit.aes = FALSE))
}

# The one theme of the package's ggplot2 figures: black and white, the legend below the
# panels with its title, facet strips plain.
betaplan_theme <- function() {
  ggplot2::theme_bw() +
    ggplot2::theme(legend.position = "bottom",
                   strip.background = ggplot2::element_rect(fill = "grey95"),
                   plot.title = ggplot2::element_text(face = "bold"))
}

# A curve cut at the top of its frame for ggplot2, which draws every value it is given: a
# value above `top` is left out (NA), except that the points next to a value below it are
# put at `top`, so that the line rises to the top of the frame and ends there, as base
# graphics clips it, instead of running along the top as a false plateau.
cut_at_top <- function(y, top) {
  above <- !is.na(y) & y > top
  below <- !is.na(y) & !above
  edge <- above & (c(FALSE, below[-length(y)]) | c(below[-1L], FALSE))
  y[above] <- NA_real_
  y[edge] <- top
  y
}
