# Figures of several fitted priors: the densities of all fits side by side.

utils::globalVariables("expert")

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
  if (is.null(xlim)) {
    ends <- mapply(function(a, b) stats::qbeta(c(5e-4, 1 - 5e-4), a, b), fits$shape1[ok],
                   fits$shape2[ok])
    xlim <- range(ends, unlist(fits$x[ok]))
    xlim <- xlim + c(-1, 1) * 0.08 * diff(xlim)
    xlim <- if (diff(xlim) > 0.7) c(0, 1) else c(max(0, xlim[1L]), min(1, xlim[2L]))
  }
  xs <- seq(xlim[1L], xlim[2L], length.out = 801L)
  rows <- which(ok)
  curves <- do.call(rbind, lapply(rows, function(i) {
    data.frame(expert = as.character(fits$expert[[i]]), x = xs,
               y = stats::dbeta(xs, fits$shape1[[i]], fits$shape2[[i]]),
               stringsAsFactors = FALSE)
  }))
  curves$expert <- factor(curves$expert, levels = unique(as.character(fits$expert[rows])))
  curves$y[!is.finite(curves$y)] <- NA_real_
  curves
}

#' Plot several fitted priors together
#'
#' The fitted Beta densities of all rows of a `betaplan_priors` result (one per expert, for
#' instance) in one figure, one colour each, with a legend. Rows without fitted shapes are
#' left out, with a message. To see one fit against its statements, plot
#' [prior_of()]`(fits, which)`.
#'
#' @param x A `betaplan_priors` data frame from [beta_from_mode()], [beta_from_mean()] or
#'   [beta_fit_quantiles()].
#' @param col Colours of the curves, used in turn.
#' @param legend Where the legend goes (see [graphics::legend()]), or `NULL` for none.
#' @param ... Further graphical parameters passed to [graphics::plot()] (`main`, `xlim`,
#'   `ylim`, `xlab`, `ylab` and others take precedence over the method's own).
#' @return `x`, invisibly.
#' @export
#' @examples
#' fits <- beta_from_mode(c(0.05, 0.1, 0.2), x = 0.3, p = c(0.95, 0.9, 0.6),
#'                        expert = c("Ann", "Bo", "Cy"))
#' plot(fits)
#' plot(fits, main = "Three experts' priors for the prevalence", xlim = c(0, 0.6))
plot.betaplan_priors <- function(x, col = grDevices::hcl.colors(8, "Dark 3"),
                                 legend = "topright", ...) {
  dots <- list(...)
  curves <- priors_curves(x, dots$xlim)
  experts <- levels(curves$expert)
  colours <- rep_len(col, length(experts))
  args <- utils::modifyList(list(xlim = range(curves$x), ylim = c(0, max(curves$y, na.rm = TRUE)),
                                 xlab = "proportion", ylab = "density",
                                 main = sprintf("%d fitted priors", length(experts))), dots)
  do.call(graphics::plot, c(list(x = range(curves$x), y = c(0, 0), type = "n"), args))
  for (k in seq_along(experts)) {
    curve <- curves[curves$expert == experts[[k]], ]
    graphics::lines(curve$x, curve$y, col = colours[[k]], lwd = 2)
  }
  if (!is.null(legend)) {
    graphics::legend(legend, legend = experts, col = colours, lwd = 2, bty = "n")
  }
  invisible(x)
}

#' ggplot2 figure of several fitted priors
#'
#' The fitted densities of all rows of a `betaplan_priors` result in one figure, coloured by
#' expert.
#'
#' @param object A `betaplan_priors` data frame.
#' @param ... Not used.
#' @return A ggplot object.
#' @exportS3Method ggplot2::autoplot
#' @examples
#' if (requireNamespace("ggplot2", quietly = TRUE)) {
#'   fits <- beta_from_mean(c(0.05, 0.1, 0.2), x = 0.3, p = c(0.95, 0.9, 0.6),
#'                          expert = c("Ann", "Bo", "Cy"))
#'   ggplot2::autoplot(fits)
#' }
autoplot.betaplan_priors <- function(object, ...) {
  need_ggplot2()
  curves <- priors_curves(object)
  ggplot2::ggplot(curves, ggplot2::aes(x = x, y = y, colour = expert)) +
    ggplot2::geom_line(linewidth = 0.8, na.rm = TRUE) +
    ggplot2::labs(x = "proportion", y = "density", colour = "expert",
                  title = sprintf("%d fitted priors", nlevels(curves$expert))) +
    ggplot2::theme_bw()
}
