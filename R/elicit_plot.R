# Figures of several fitted priors: the densities of all fits side by side.

utils::globalVariables(c("expert", "drawn"))

# The density curves of the rows that have shapes, on a common grid, as a long data frame
# (expert, x, y); rows without shapes are left out with a message naming them.
priors_curves <- function(fits, xlim = NULL) {
  ok <- is.finite(fits$shape1) & is.finite(fits$shape2)
  if (!any(ok)) {
    stop("none of the fits has shapes to draw", call. = FALSE)
  }
  if (!all(ok)) {
    message(sprintf("not drawn, no fitted shapes: %s",
                    paste(fits$expert[!ok], collapse = ", ")))
  }
  xlim <- xlim %||% beta_xlim(fits$shape1[ok], fits$shape2[ok], unlist(fits$x[ok]))
  xs <- seq(xlim[1L], xlim[2L], length.out = 801L)
  rows <- which(ok)
  curves <- do.call(rbind, lapply(rows, function(i) {
    data.frame(expert = as.character(fits$expert[[i]]), x = xs,
               y = stats::dbeta(xs, fits$shape1[[i]], fits$shape2[[i]]),
               stringsAsFactors = FALSE)
  }))
  curves$expert <- factor(curves$expert, levels = unique(as.character(fits$expert[rows])))
  # The height shown: the whole curves, unless a shape below 1 makes one unbounded at an
  # end; then the curves on the inner 96% of the range, so that one spike does not flatten
  # the others (its cut is marked).
  unbounded <- any(fits$shape1[ok] < 1 | fits$shape2[ok] < 1)
  inner <- abs(curves$x - mean(xlim)) <= 0.48 * diff(xlim)
  attr(curves, "top") <- if (unbounded) 1.15 * max(curves$y[inner], na.rm = TRUE) else
    1.05 * max(curves$y, na.rm = TRUE)
  curves
}

# The statements of the rows that are drawn, each as a point on its expert's curve at the
# stated quantile (expert, x, y, p).
priors_statements <- function(fits, curves) {
  experts <- levels(curves$expert)
  rows <- match(experts, as.character(fits$expert))
  out <- do.call(rbind, lapply(rows, function(i) {
    x <- as.double(fits$x[[i]])
    if (!length(x)) return(NULL)
    data.frame(expert = as.character(fits$expert[[i]]), x = x,
               y = stats::dbeta(x, fits$shape1[[i]], fits$shape2[[i]]),
               p = as.double(fits$p[[i]]), stringsAsFactors = FALSE)
  }))
  if (is.null(out)) {
    return(data.frame(expert = factor(character(), levels = experts), x = numeric(),
                      y = numeric(), p = numeric()))
  }
  out$expert <- factor(out$expert, levels = experts)
  out[out$x >= min(curves$x) & out$x <= max(curves$x), , drop = FALSE]
}

# Colours and line types of the experts: the Okabe-Ito palette, whose hues stay apart for
# readers with a colour-vision deficiency, and line types that tell the curves apart in
# grey print too. A colour given by the caller replaces the default of the expert it names
# (or of the experts in turn, when unnamed).
priors_style <- function(experts, col) {
  palette <- c("#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9", "#000000",
               "#F0E442")
  defaults <- stats::setNames(as.list(rep_len(palette, length(experts))), experts)
  list(col = unlist(plot_roles(col, defaults)),
       lty = rep_len(c("solid", "dashed", "dotdash", "longdash", "twodash", "dotted"),
                     length(experts)),
       pch = rep_len(c(21, 22, 24, 23, 25), length(experts)))
}

#' Plot several fitted priors together
#'
#' The fitted Beta densities of all rows of a `betaplan_priors` result (one per expert, for
#' instance) in one figure, one colour and line type each, with a legend titled "expert",
#' and each expert's stated quantiles marked by points on that expert's curve. Rows without
#' fitted shapes are left out, with a message. To see one fit against its statements, plot
#' [prior_of()]`(fits, which)`.
#'
#' @param x A `betaplan_priors` data frame from [beta_from_mode()], [beta_from_mean()] or
#'   [beta_fit_quantiles()].
#' @param col Colours of the experts' curves: unnamed, for the experts in turn, or named by
#'   expert label (`col = c(Bo = "black")`); experts not given keep their default colours.
#' @param legend Where the legend goes (see [graphics::legend()]), or `NULL` for none.
#' @param ... Further graphical parameters passed to [graphics::plot()] (`main`, `xlim`,
#'   `ylim`, `xlab` (by default "proportion"), `ylab` and others take precedence over the
#'   method's own).
#' @return `x`, invisibly.
#' @export
#' @examples
#' fits <- beta_from_mode(c(0.05, 0.1, 0.2), x = 0.3, p = c(0.95, 0.9, 0.6),
#'                        expert = c("Ann", "Bo", "Cy"))
#' plot(fits)
#' plot(fits, main = "Three experts' priors for the prevalence", xlab = "prevalence",
#'      xlim = c(0, 0.6))
plot.betaplan_priors <- function(x, col = NULL, legend = "topright", ...) {
  dots <- list(...)
  curves <- priors_curves(x, dots$xlim)
  experts <- levels(curves$expert)
  style <- priors_style(experts, col)
  statements <- priors_statements(x, curves)
  dots <- without_roles(dots)
  args <- utils::modifyList(list(xlim = range(curves$x),
                                 ylim = c(0, attr(curves, "top")),
                                 xlab = "proportion", ylab = "density",
                                 main = sprintf("%d fitted priors", length(experts))), dots)
  do.call(graphics::plot, c(list(x = range(curves$x), y = c(0, 0), type = "n"), args))
  labelled <- FALSE
  for (k in seq_along(experts)) {
    curve <- curves[curves$expert == experts[[k]], ]
    graphics::lines(curve$x, curve$y, col = style$col[[k]], lty = style$lty[[k]], lwd = 2)
    # Every cut curve gets its arrow, and the words "off scale" are written once.
    cut <- mark_off_scale(curve$x, curve$y, col = style$col[[k]], label = !labelled)
    labelled <- labelled || length(cut) > 0L
    mark <- statements[statements$expert == experts[[k]], , drop = FALSE]
    graphics::points(mark$x, mark$y, pch = style$pch[[k]], col = style$col[[k]], bg = "white",
                     cex = 1.3, lwd = 1.5)
  }
  if (nrow(statements)) {
    graphics::mtext("points: each expert's stated quantiles", side = 3, line = 0.25,
                    cex = 0.8)
  }
  if (!is.null(legend)) {
    graphics::legend(legend, legend = experts, col = style$col, lty = style$lty, lwd = 2,
                     pch = if (nrow(statements)) style$pch else NA, pt.bg = "white",
                     title = "expert", bty = "n")
  }
  invisible(x)
}

#' ggplot2 figure of several fitted priors
#'
#' The fitted densities of all rows of a `betaplan_priors` result in one figure, coloured by
#' expert, with each expert's stated quantiles marked on that expert's curve.
#'
#' @param object A `betaplan_priors` data frame.
#' @param col Colours of the experts' curves, as in [plot.betaplan_priors()].
#' @param xlab Label of the x axis.
#' @param ... Not used.
#' @return A ggplot object.
#' @exportS3Method ggplot2::autoplot
#' @examples
#' if (requireNamespace("ggplot2", quietly = TRUE)) {
#'   fits <- beta_from_mean(c(0.05, 0.1, 0.2), x = 0.3, p = c(0.95, 0.9, 0.75),
#'                          expert = c("Ann", "Bo", "Cy"))
#'   ggplot2::autoplot(fits)
#' }
autoplot.betaplan_priors <- function(object, col = NULL, xlab = "proportion", ...) {
  need_ggplot2()
  curves <- priors_curves(object)
  experts <- levels(curves$expert)
  style <- priors_style(experts, col)
  statements <- priors_statements(object, curves)
  top <- attr(curves, "top")
  curves$drawn <- stats::ave(curves$y, curves$expert, FUN = function(y) cut_at_top(y, top))
  cut <- vapply(experts, function(e) {
    length(off_scale_edges(curves$x[curves$expert == e], curves$y[curves$expert == e], top)) > 0L
  }, TRUE)
  marks <- lapply(seq_along(experts), function(k) {
    gg_off_scale(curves[curves$expert == experts[[k]], c("x", "y")], top, style$col[[k]],
                 label = isTRUE(k == which(cut)[1L]))
  })
  ggplot2::ggplot(curves, ggplot2::aes(x = x, y = drawn, colour = expert, linetype = expert)) +
    ggplot2::geom_line(linewidth = 0.8, na.rm = TRUE) +
    unlist(marks, recursive = FALSE) +
    ggplot2::geom_point(ggplot2::aes(y = y, shape = expert), data = statements, fill = "white",
                        size = 2.6, stroke = 1.1) +
    ggplot2::scale_colour_manual(values = stats::setNames(style$col, experts)) +
    ggplot2::scale_linetype_manual(values = stats::setNames(style$lty, experts)) +
    ggplot2::scale_shape_manual(values = stats::setNames(style$pch, experts)) +
    ggplot2::labs(x = xlab, y = "density", colour = "expert", linetype = "expert",
                  shape = "expert", title = sprintf("%d fitted priors", length(experts)),
                  subtitle = if (nrow(statements)) "points: each expert's stated quantiles") +
    betaplan_theme()
}
