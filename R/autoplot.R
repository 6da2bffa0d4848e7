# ggplot2 figures of the package's results. ggplot2 is suggested, not imported: the methods
# are registered for ggplot2's autoplot() generic when ggplot2 is loaded, and each stops with
# a message when it is not installed.

utils::globalVariables(c("x", "y", "drawn", "ymin", "ymax", "set", "panel", "piece", "hjust",
                         "positives", "probability", "inside", "what", "label", "region",
                         "cut"))

need_ggplot2 <- function() {
  if (!requireNamespace("ggplot2", quietly = TRUE)) {
    stop("this plot needs the ggplot2 package: install.packages(\"ggplot2\")", call. = FALSE)
  }
}

# Prior shapes c(shape1, shape2) for a figure: given, from a fitted prior object, or NULL.
figure_prior <- function(prior) {
  if (is.null(prior)) NULL else prior_shapes(prior, "prior")
}

#' ggplot2 figures of highest-density sets
#'
#' One figure of all rows of a [hpd_beta()] result: a facet per distribution, in the order
#' the distributions first appear, with the sets of all its rows (several levels, say)
#' shaded as nested sets, each with a dashed line at the density at which it is cut. An
#' unbounded density (a shape below 1) is cut at the top of its facet, marked "off scale". With a prior, known from the `prior` argument or from
#' an attribute `prior` of the object, the prior density is drawn beside each posterior as a
#' dotted curve.
#'
#' @param object A `betaplan_hpd` object from [hpd_beta()].
#' @param prior Optional prior, `c(shape1, shape2)` or a fitted prior object, drawn with each
#'   distribution.
#' @param col Colours of the roles, as in [plot.betaplan_hpd()]: `density` and `cut` (the
#'   fills of the nested sets run from light to dark blue).
#' @param xlab Label of the x axis.
#' @param ... Not used.
#' @return A ggplot object.
#' @exportS3Method ggplot2::autoplot
#' @examples
#' if (requireNamespace("ggplot2", quietly = TRUE)) {
#'   sets <- hpd_beta(c(13, 13, 13, 0.5), c(69, 69, 69, 0.7), level = c(0.5, 0.8, 0.95, 0.9))
#'   ggplot2::autoplot(sets)
#'   ggplot2::autoplot(hpd_beta(13, 69), prior = c(1, 1))
#' }
autoplot.betaplan_hpd <- function(object, prior = NULL, col = NULL, xlab = "proportion", ...) {
  need_ggplot2()
  prior <- figure_prior(prior %||% attr(object, "prior"))
  rows <- object[!is.na(object$lower), , drop = FALSE]
  if (!nrow(rows)) {
    stop("no row of this result has a highest-density set to draw", call. = FALSE)
  }
  colours <- plot_roles(col, hpd_style$col)
  rows$panel <- beta_label(rows$shape1, rows$shape2)
  rows$set <- ifelse(rows$by == "probability",
                     sprintf("%s%%", format(100 * rows$level)),
                     sprintf("length %s", format(rows$level)))
  panels <- unique(rows$panel)
  curves <- do.call(rbind, lapply(panels, function(p) {
    r <- rows[rows$panel == p, , drop = FALSE][1L, ]
    xlim <- default_xlim(r)
    xs <- seq(xlim[1L], xlim[2L], length.out = 801L)
    out <- data.frame(panel = p, x = xs, y = stats::dbeta(xs, r$shape1, r$shape2),
                      what = if (is.null(prior)) "density" else "posterior")
    if (!is.null(prior)) {
      out <- rbind(out, data.frame(panel = p, x = xs, y = stats::dbeta(xs, prior[1L], prior[2L]),
                                   what = "prior"))
    }
    out
  }))
  cap <- tapply(seq_len(nrow(rows)), rows$panel, function(i) {
    r <- rows[i, , drop = FALSE]
    d <- curves$y[curves$panel == r$panel[1L] & curves$what != "prior" &
                    is.finite(curves$y)]
    thresholds <- vapply(seq_len(nrow(r)), function(j) cut_density(r[j, ]), 0)
    if (r$shape1[1L] < 1 || r$shape2[1L] < 1) 1.2 * max(2.5 * max(thresholds), stats::median(d))
    else 1.08 * max(d)
  })
  curves$drawn <- unsplit(lapply(split(curves, list(curves$panel, curves$what), drop = TRUE),
                                 function(d) cut_at_top(d$y, cap[[d$panel[1L]]])),
                          list(curves$panel, curves$what), drop = TRUE)
  # Shaded pieces, the widest set first so that narrower ones are drawn on top.
  rows <- rows[order(rows$panel, -rows$length), , drop = FALSE]
  areas <- do.call(rbind, lapply(seq_len(nrow(rows)), function(i) {
    r <- rows[i, ]
    do.call(rbind, lapply(seq_along(set_pieces(r)), function(k) {
      piece <- set_pieces(r)[[k]]
      xs <- seq(piece[1L], piece[2L], length.out = 300L)
      data.frame(panel = r$panel, set = r$set, piece = paste(i, k), x = xs, ymin = 0,
                 ymax = pmin(stats::dbeta(xs, r$shape1, r$shape2), cap[[r$panel]]))
    }))
  }))
  cuts <- data.frame(panel = rows$panel, set = rows$set,
                     cut = vapply(seq_len(nrow(rows)), function(i) cut_density(rows[i, ]), 0))
  # Sets ordered by level: the largest lightest, so that nested sets read from the outside in.
  sets <- unique(rows$set[order(rows$by, -rows$level)])
  # Facets in the order the distributions first appear, not in the order of their labels.
  areas$panel <- factor(areas$panel, levels = panels)
  cuts$panel <- factor(cuts$panel, levels = panels)
  curves$panel <- factor(curves$panel, levels = panels)
  areas$set <- factor(areas$set, levels = sets)
  fills <- if (length(sets) == 1L) "#6BAED6" else
    grDevices::colorRampPalette(c("#C6DBEF", "#08519C"))(length(sets))
  figure <- ggplot2::ggplot() +
    ggplot2::geom_ribbon(ggplot2::aes(x = x, ymin = ymin, ymax = ymax, fill = set,
                                      group = piece), data = areas) +
    ggplot2::geom_hline(ggplot2::aes(yintercept = cut), data = cuts, linetype = "dashed",
                        colour = colours$cut) +
    ggplot2::geom_line(ggplot2::aes(x = x, y = drawn, linetype = what), data = curves,
                       linewidth = 0.7, colour = colours$density, na.rm = TRUE) +
    gg_off_scale(curves[curves$what != "prior", , drop = FALSE], cap, colours$density) +
    ggplot2::facet_wrap(~panel, scales = "free") +
    ggplot2::scale_linetype_manual(values = c(density = "solid", posterior = "solid",
                                              prior = "dotted"), name = "curve") +
    ggplot2::scale_fill_manual(values = stats::setNames(fills, sets),
                               name = "highest-density set") +
    ggplot2::labs(x = xlab, y = "density") +
    betaplan_theme()
  if (is.null(prior)) {
    figure <- figure + ggplot2::guides(linetype = "none")
  }
  figure
}

#' ggplot2 figure of a predictive distribution of positives
#'
#' Bars of the probability of each number of positives, those of the central interval of
#' [summary.betaplan_predictive()] filled darker, and, when a study has been done, its
#' observed count marked with its predictive probability P(T = t).
#'
#' @param object A `betaplan_predictive` object from [positives_predictive()].
#' @param level Probability of the central interval that is highlighted.
#' @param observed Optional observed number of positives, marked on the figure.
#' @param col Colours of the roles, as in [plot.betaplan_predictive()]: one colour for the
#'   bars of the interval, or colours named `interval`, `outside` and `observed`.
#' @param ... Not used.
#' @return A ggplot object.
#' @exportS3Method ggplot2::autoplot
#' @examples
#' if (requireNamespace("ggplot2", quietly = TRUE)) {
#'   pred <- positives_predictive(40, c(2, 18), c(45, 5), c(95, 5))
#'   ggplot2::autoplot(pred, observed = 9)
#' }
autoplot.betaplan_predictive <- function(object, level = 0.95, observed = NULL, col = NULL,
                                         ...) {
  need_ggplot2()
  s <- summary(object, level = level)
  check_observed(observed, s$n)
  colours <- plot_roles(col, predictive_style$col)
  keys <- predictive_keys(s)
  data <- data.frame(positives = object$positives, probability = object$probability,
                     inside = factor(ifelse(object$positives >= s$lower &
                                              object$positives <= s$upper, keys[1L], keys[2L]),
                                     levels = keys))
  xlim <- predictive_xlim(object, observed, s$n)
  figure <- ggplot2::ggplot(data, ggplot2::aes(x = positives, y = probability, fill = inside)) +
    ggplot2::geom_col(width = if (diff(xlim) <= 80) 0.9 else 1) +
    ggplot2::scale_fill_manual(values = stats::setNames(c(colours$interval, colours$outside),
                                                        keys), name = "bars", drop = FALSE) +
    ggplot2::coord_cartesian(xlim = xlim) +
    ggplot2::labs(x = "number of positive tests", y = "probability",
                  title = sprintf("Positives among %d tested", s$n),
                  subtitle = sprintf("mean %s", plain_num(s$mean, 3))) +
    betaplan_theme()
  if (!is.null(observed)) {
    right <- observed > mean(xlim)
    figure <- figure +
      ggplot2::geom_vline(xintercept = observed, colour = colours$observed, linewidth = 0.8) +
      ggplot2::annotate("label", x = observed, y = 1.05 * max(data$probability),
                        label = observed_label(object, observed), colour = colours$observed,
                        size = 3.2, hjust = if (right) 1.05 else -0.05)
  }
  figure
}

check_observed <- function(observed, n) {
  if (!is.null(observed) && (!is.numeric(observed) || length(observed) != 1L ||
                             is.na(observed) || observed < 0 || observed > n ||
                             observed != round(observed))) {
    stop_arg("observed", sprintf("a single whole number of positives between 0 and %d", n))
  }
}

#' ggplot2 figure of a fitted prior
#'
#' The fitted density with each quantile statement marked, in the style of an elicitation
#' feedback plot: a vertical line at each stated quantile, the regions between them shaded
#' with the probability the fitted prior gives each, and each statement's stated and
#' achieved probability below it.
#'
#' @param object A `betaplan_prior` object from [beta_from_quantiles()] or another fit.
#' @param col Colours of the roles, as in [plot.betaplan_prior()].
#' @param xlab Label of the x axis.
#' @param ... Not used.
#' @return A ggplot object.
#' @exportS3Method ggplot2::autoplot
#' @examples
#' if (requireNamespace("ggplot2", quietly = TRUE)) {
#'   ggplot2::autoplot(beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95)),
#'                     xlab = "prevalence")
#' }
autoplot.betaplan_prior <- function(object, col = NULL, xlab = "proportion", ...) {
  need_ggplot2()
  style <- prior_style(col)
  fb <- prior_feedback(object)
  areas <- fb$areas
  areas$y <- pmin(areas$y, fb$top)
  curve <- fb$curve
  curve$drawn <- cut_at_top(curve$y, fb$top)
  figure <- ggplot2::ggplot() +
    ggplot2::geom_area(ggplot2::aes(x = x, y = y, fill = region), data = areas,
                       position = "identity") +
    ggplot2::geom_line(ggplot2::aes(x = x, y = drawn), data = curve, linewidth = 0.8,
                       colour = style$col$density, na.rm = TRUE) +
    gg_off_scale(curve, fb$top, style$col$density) +
    ggplot2::scale_fill_manual(values = rep_len(unlist(style$col[c("region", "alternate")]),
                                                nlevels(areas$region)), guide = "none") +
    ggplot2::geom_text(ggplot2::aes(x = x, y = y, label = label), data = fb$masses,
                       size = 3.3) +
    ggplot2::coord_cartesian(ylim = c(0, fb$top), expand = FALSE) +
    ggplot2::labs(x = xlab, y = "density", title = fb$title,
                  subtitle = "shaded: probability of each region under the fitted prior") +
    betaplan_theme()
  if (nrow(fb$statements)) {
    figure <- figure +
      ggplot2::geom_vline(xintercept = fb$statements$x, colour = style$col$statement,
                          linetype = "dashed") +
      ggplot2::geom_label(ggplot2::aes(x = x, y = y, label = label, hjust = hjust),
                          data = fb$statements, colour = style$col$statement, size = 3,
                          vjust = 1, label.size = 0.2)
  }
  figure
}
