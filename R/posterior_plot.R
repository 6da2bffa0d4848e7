# Figures of prevalence posteriors: each study's posterior density against its prior, with
# every piece of its highest-density set shaded, in base graphics and with ggplot2.

# The roles of a posterior figure and their default styles.
posterior_style <- list(col = list(posterior = "#08519C", set = "#9ECAE1", prior = "grey40"),
                        lwd = list(posterior = 2, prior = 1),
                        lty = list(posterior = "solid", prior = "dashed"))

check_studies <- function(object, study) {
  if (!is.numeric(study) || !length(study) || anyNA(study) ||
      !all(study %in% seq_len(nrow(object)))) {
    stop_arg("study", sprintf("row numbers of `x`, between 1 and %d", nrow(object)))
  }
  invisible(study)
}

# The title of a study's panel; the study's row number is added where two studies have the
# same counts, so that the panels stay told apart.
posterior_titles <- function(object, study) {
  counts <- sprintf("%s of %s positive", format(object$positives), format(object$n))
  counts <- trimws(counts)
  counts[is.na(object$positives) | is.na(object$n)] <- NA_character_
  titles <- counts[study]
  titles[is.na(titles)] <- sprintf("study %d", study[is.na(titles)])
  repeated <- duplicated(titles) | duplicated(titles, fromLast = TRUE)
  titles[repeated] <- sprintf("study %d: %s", study[repeated], titles[repeated])
  titles
}

# Points at which to draw one study's posterior and prior: the central 1 - 2e-4 of the
# posterior widened by a fifth, and every piece of the set, so that a narrow piece at 0 or 1
# is in the frame; the set's ends are added so that shading meets the curve.
plot_grid <- function(object, study, m = 401L) {
  # A study whose set search found no set is drawn without shading.
  pieces <- attr(object, "sets")[[study]] %||% matrix(numeric(), 0L, 2L)
  range <- qposterior(c(1e-4, 1 - 1e-4), object, study)
  span <- diff(range)
  range <- c(max(0, range[1L] - 0.2 * span), min(1, range[2L] + 0.2 * span))
  range <- range(range, pieces)
  regular <- seq(range[1L], range[2L], length.out = m)
  # Points approaching 0 and 1 geometrically, where a prior shape below 1 puts a spike.
  x <- regular
  if (range[1L] == 0) x <- c(x, regular[2L] * 2^-(1:40))
  if (range[2L] == 1) x <- c(x, 1 - (1 - regular[m - 1L]) * 2^-(1:40))
  x <- sort(unique(c(x, pieces)))
  x <- x[(x > 0 & x < 1) | (x == 0 & range[1L] == 0) | (x == 1 & range[2L] == 1)]
  shapes <- attr(object, "priors")$prevalence
  # The height shown: the posterior on the regular points away from 0 and 1, and the prior
  # on the inner nine tenths of the frame, so that a spike or an unbounded prior at either
  # end runs off the top instead of flattening the rest.
  away <- regular[regular > 0 & regular < 1]
  away <- away[-c(1L, length(away))]
  inner <- regular[abs(regular - mean(range)) <= 0.45 * diff(range)]
  top <- max(dposterior(away, object, study), stats::dbeta(inner, shapes[1L], shapes[2L]))
  list(x = x, posterior = dposterior(x, object, study),
       prior = stats::dbeta(x, shapes[1L], shapes[2L]), pieces = pieces, top = top)
}

# Pieces of a set too narrow to be seen as an area on a frame of width `span`: they are
# drawn as a bar at their place instead.
narrow_pieces <- function(pieces, span) {
  (pieces[, 2L] - pieces[, 1L]) < 0.005 * span
}

#' Plot prevalence posteriors
#'
#' Draws, one panel per study (row) of a [prevalence_posterior()] result, the posterior
#' density against the prior, with every piece of the highest-density set shaded. A piece
#' too narrow to be seen as an area (a spike at 0 or 1 beside the main mode) is drawn as a
#' bar at its place, labelled with its ends. Where the density runs off the top of the frame
#' (such a spike), an arrow marked "off scale" shows where.
#'
#' Every study is drawn, as [plot.betaplan_hpd()] draws its rows: up to `per_page` panels
#' on a page, further pages after it (on an interactive device R asks before each). A study
#' with missing counts is drawn as an empty panel that says so.
#'
#' `col`, `lwd` and `lty` restyle the figure's roles and leave the others as they are: a
#' single unnamed colour recolours the posterior curve; named elements the roles they name,
#' `col = c(posterior = , set = , prior = )` (the posterior curve, the shaded set and the
#' dashed prior curve), and three unnamed colours the roles in that order. `lwd` and `lty`
#' apply to the roles `posterior` and `prior` in the same way.
#'
#' @param x A `betaplan_posterior` object from [prevalence_posterior()].
#' @param study Which rows (studies) to draw, all by default.
#' @param col Colours of the roles: one colour for the posterior curve, or colours named
#'   `posterior`, `set` and `prior`.
#' @param per_page Largest number of panels on one page.
#' @param ask Whether to ask before a new page; by default on an interactive device when
#'   there is more than one page.
#' @param ... Further graphical parameters passed to [graphics::plot()] for each panel, such
#'   as `main` (one per panel gives each its own title), `xlab` (by default "prevalence"),
#'   `xlim` or `ylim`.
#' @return `x`, invisibly.
#' @export
#' @examples
#' post <- prevalence_posterior(8, 100, prior = c(0.5, 4), sensitivity = c(45, 5),
#'                              specificity = c(90, 10))
#' plot(post)
#' plot(post, col = c(set = "orange"))
#' plot(prevalence_posterior(c(2, 12, 30), c(80, 80, 80)))
plot.betaplan_posterior <- function(x, study = seq_len(nrow(x)), col = NULL, per_page = 12L,
                                    ask = NULL, ...) {
  check_studies(x, study)
  dots <- list(...)
  style <- figure_styles(col, dots, posterior_style)
  dots <- without_roles(dots)
  k <- length(study)
  titles <- posterior_titles(x, study)
  draw_pages(k, per_page, ask, function(j) {
    panel_dots <- dots
    if (length(dots$main) == k) panel_dots$main <- dots$main[[j]]
    plot_posterior_panel(x, study[[j]], titles[[j]], style, panel_dots)
  })
  invisible(x)
}

plot_posterior_panel <- function(x, study, title, style, dots) {
  if (is.null(attr(x, "weights")[[study]])) {
    graphics::plot.new()
    graphics::title(main = dots$main %||% title)
    graphics::text(0.5, 0.5, "no posterior:\nmissing counts")
    return(invisible())
  }
  g <- plot_grid(x, study)
  posterior <- pmin(g$posterior, 1e300)
  args <- utils::modifyList(list(xlab = "prevalence", ylab = "density", main = title,
                                 ylim = c(0, 1.15 * g$top)), dots)
  do.call(graphics::plot, c(list(g$x, posterior, type = "n"), args))
  usr <- graphics::par("usr")
  narrow <- narrow_pieces(g$pieces, diff(usr[1:2]))
  for (i in which(!narrow)) {
    inside <- g$x >= g$pieces[i, 1L] & g$x <= g$pieces[i, 2L]
    xs <- g$x[inside]
    graphics::polygon(c(xs, rev(xs)), c(posterior[inside], rep(0, length(xs))),
                      col = style$col$set, border = NA)
  }
  for (i in which(narrow)) {
    at <- mean(g$pieces[i, ])
    graphics::segments(at, 0, at, usr[3L] + 0.45 * diff(usr[3:4]), col = style$col$set,
                       lwd = 6, lend = 1)
    graphics::text(at, usr[3L] + 0.45 * diff(usr[3:4]),
                   describe_set(g$pieces[i, , drop = FALSE], 4),
                   pos = if (at > mean(usr[1:2])) 2L else 4L, cex = 0.75,
                   col = style$col$posterior)
  }
  graphics::lines(g$x, g$prior, col = style$col$prior, lty = style$lty$prior,
                  lwd = style$lwd$prior)
  graphics::lines(g$x, posterior, col = style$col$posterior, lty = style$lty$posterior,
                  lwd = style$lwd$posterior)
  mark_off_scale(g$x, posterior, col = style$col$posterior)
  right <- x$mean[study] > mean(usr[1:2])
  graphics::legend(if (right) "topleft" else "topright",
                   c("posterior", "prior",
                     sprintf("%s%% highest-density set", format(100 * attr(x, "level")))),
                   col = unlist(style$col[c("posterior", "prior", "set")]),
                   lty = c(style$lty$posterior, style$lty$prior, NA),
                   lwd = c(style$lwd$posterior, style$lwd$prior, NA),
                   pch = c(NA, NA, 15), pt.cex = 2, bty = "n", inset = c(0.02, 0.08))
  invisible()
}

#' @rdname plot.betaplan_posterior
#' @param object A `betaplan_posterior` object, for `autoplot()`, which draws one facet per
#'   study (studies with missing counts are left out, with a message).
#' @param xlab Label of the x axis.
#' @return `autoplot()`: a ggplot object.
#' @exportS3Method ggplot2::autoplot
autoplot.betaplan_posterior <- function(object, study = seq_len(nrow(object)), col = NULL,
                                        xlab = "prevalence", ...) {
  need_ggplot2()
  check_studies(object, study)
  sets <- attr(object, "sets")
  missing <- vapply(attr(object, "weights")[study], is.null, TRUE)
  if (all(missing)) {
    stop("no study of this result has a posterior to draw", call. = FALSE)
  }
  if (any(missing)) {
    message(sprintf("not drawn, missing counts: study %s",
                    paste(study[missing], collapse = ", ")))
  }
  titles <- posterior_titles(object, study)[!missing]
  study <- study[!missing]
  colours <- plot_roles(col, posterior_style$col)
  set_label <- sprintf("%s%% highest-density set", format(100 * attr(object, "level")))
  parts <- lapply(seq_along(study), function(j) {
    g <- plot_grid(object, study[[j]])
    top <- 1.15 * g$top
    posterior <- pmin(g$posterior, 1e300)
    narrow <- narrow_pieces(g$pieces, diff(range(g$x)))
    shade <- do.call(rbind, lapply(which(!narrow), function(i) {
      inside <- g$x >= g$pieces[i, 1L] & g$x <= g$pieces[i, 2L]
      data.frame(panel = titles[[j]], x = g$x[inside], ymin = 0,
                 ymax = pmin(posterior[inside], top), piece = paste(j, i))
    }))
    bars <- do.call(rbind, lapply(which(narrow), function(i) {
      data.frame(panel = titles[[j]], x = mean(g$pieces[i, ]), y = 0, yend = 0.45 * top,
                 label = describe_set(g$pieces[i, , drop = FALSE], 4),
                 hjust = if (mean(g$pieces[i, ]) > mean(range(g$x))) 1.05 else -0.05)
    }))
    curves <- data.frame(panel = titles[[j]], x = rep(g$x, 2L), y = c(posterior, g$prior),
                         drawn = c(cut_at_top(posterior, top), cut_at_top(g$prior, top)),
                         curve = rep(c("posterior", "prior"), each = length(g$x)))
    list(shade = shade, bars = bars, curves = curves, top = stats::setNames(top, titles[[j]]))
  })
  pick <- function(what) {
    out <- do.call(rbind, lapply(parts, `[[`, what))
    if (!is.null(out)) out$panel <- factor(out$panel, levels = titles)
    out
  }
  curves <- pick("curves")
  shade <- pick("shade")
  bars <- pick("bars")
  top <- unlist(lapply(parts, `[[`, "top"))
  figure <- ggplot2::ggplot()
  if (!is.null(shade)) {
    shade$set <- set_label
    figure <- figure +
      ggplot2::geom_ribbon(ggplot2::aes(x = x, ymin = ymin, ymax = ymax, group = piece,
                                        fill = set), data = shade)
  }
  if (!is.null(bars)) {
    bars$set <- set_label
    figure <- figure +
      ggplot2::geom_segment(ggplot2::aes(x = x, xend = x, y = y, yend = yend), data = bars,
                            colour = colours$set, linewidth = 2.5) +
      ggplot2::geom_text(ggplot2::aes(x = x, y = yend, label = label, hjust = hjust),
                         data = bars, colour = colours$posterior, size = 3)
  }
  figure +
    ggplot2::geom_line(ggplot2::aes(x = x, y = drawn, colour = curve, linetype = curve),
                       data = curves, na.rm = TRUE) +
    gg_off_scale(curves[curves$curve == "posterior", , drop = FALSE], top,
                 colours$posterior) +
    ggplot2::facet_wrap(~panel, scales = "free") +
    ggplot2::scale_colour_manual(values = c(posterior = colours$posterior,
                                            prior = colours$prior), name = "density") +
    ggplot2::scale_linetype_manual(values = c(posterior = "solid", prior = "dashed"),
                                   name = "density") +
    ggplot2::scale_fill_manual(values = stats::setNames(colours$set, set_label),
                               name = "shaded", drop = FALSE) +
    ggplot2::labs(x = xlab, y = "density", title = "Posterior of the prevalence") +
    betaplan_theme()
}

# Columns named in the ggplot2 aesthetics of autoplot().
utils::globalVariables(c("x", "y", "drawn", "yend", "ymin", "ymax", "piece", "curve", "panel",
                         "set", "label", "hjust"))
