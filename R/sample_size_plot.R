# Figures of sample-size searches and of criteria tables: each criterion against n, with
# its target, the large-n limit the result carries, and the answer marked inside the frame.

# The roles of a sample-size figure and their default styles.
sample_size_style <- list(
  col = list(criterion = "#08519C", target = "#B2182B", limit = "grey35", answer = "#D94801"),
  lwd = list(criterion = 2, target = 1.5, limit = 1.5),
  lty = list(criterion = "solid", target = "dashed", limit = "dotted"))

# The roles of a criteria table's figure: one colour per criterion, and the target line.
criteria_style <- list(
  col = list(alc = "#08519C", acc = "#D94801", woc = "#009E73", target = "#B2182B"),
  lwd = list(criteria = 2, target = 1.5),
  lty = list(criteria = "solid", target = "dashed"))

# What a sample-size figure shows, for the base and the ggplot2 methods: the evaluated
# points, the reference lines (target and, when the result carries one, the large-n limit)
# with their labels, the answer, and a subtitle in words.
sample_size_figure <- function(x) {
  curve <- x$curve[order(x$curve$n), c("n", "value"), drop = FALSE]
  name <- toupper(x$criterion)
  # Each label on the side of its line where the curve is not: the curve ends beyond the
  # target (below a length's target, above a coverage's) and approaches its limit from the
  # other side.
  falling <- x$criterion != "acc"
  lines <- data.frame(what = "target", value = x$target,
                      label = sprintf("target %s", plain_num(x$target, 4)), above = falling)
  limit <- x$limit
  if (length(limit) == 1L && is.finite(limit)) {
    lines <- rbind(lines, data.frame(what = "limit", value = limit,
                                     label = sprintf("large-n limit %s", plain_num(limit, 4)),
                                     above = !falling))
  }
  # In words, which every graphics device can write (pdf() has no glyph for a "less than or
  # equal" sign).
  relation <- if (x$criterion == "acc") "at least" else "at most"
  subtitle <- if (isTRUE(x$met)) {
    sprintf("smallest n with %s %s %s: n = %d (%s = %s)", name, relation,
            plain_num(x$target, 4), as.integer(x$n), name, plain_num(x$value, 4))
  } else {
    sprintf("no n up to %d has %s %s %s; the best value reached is %s", as.integer(x$max_n),
            name, relation, plain_num(x$target, 4), plain_num(x$value, 4))
  }
  list(curve = curve, lines = lines, subtitle = subtitle,
       answer = if (isTRUE(x$met)) data.frame(n = x$n, value = x$value,
                                              label = sprintf("n = %d", as.integer(x$n))),
       falling = falling,
       ylab = criterion_label(x$criterion),
       title = sprintf("Sample size by %s", name))
}

# The range of `values` widened by `pad` of its span on each side (a span of at least a
# thousandth of the values, so that a flat curve still gets a frame).
padded_range <- function(values, pad) {
  r <- range(values, na.rm = TRUE)
  r + c(-pad, pad) * max(diff(r), 1e-3 * max(abs(r)), 1e-12)
}

# A horizontal reference line across the frame, with its label above or below it at the
# right end, inside the frame (on a log axis too).
reference_line <- function(value, label, col, lty, lwd, above = TRUE) {
  graphics::abline(h = value, col = col, lty = lty, lwd = lwd)
  right <- graphics::par("usr")[2L]
  if (graphics::par("xlog")) right <- 10^right
  graphics::text(right, value, label, adj = c(1.02, if (above) -0.5 else 1.5), col = col,
                 cex = 0.8)
}

#' Plot the curve of a sample-size search
#'
#' `plot()` draws the criterion against the number tested at every `n` the search
#' evaluated, over the whole searched range (from `n = 0`, on a linear axis, so that the
#' region around the answer is not squeezed into a corner), with the target as a labelled
#' dashed line, the large-n limit the result carries (when it has one) as a labelled dotted
#' line, and the answer marked and labelled inside the frame; `autoplot()` draws the same
#' with ggplot2. With `log = "x"` the axis is logarithmic, and `n = 0`, which a log axis
#' cannot show, is left out and the subtitle says so.
#'
#' `col`, `lwd` and `lty` restyle the figure's roles and leave the others as they are: a
#' single unnamed colour recolours the criterion's curve; named elements the roles they
#' name, `col = c(criterion = , target = , limit = , answer = )`.
#'
#' @param x,object A `betaplan_sample_size` object from [sample_size()].
#' @param col Colours of the roles: one colour for the curve, or colours named `criterion`,
#'   `target`, `limit` and `answer`.
#' @param ... Further arguments to [plot()] (such as `main`, `xlab`, `xlim`, `log`), or
#'   ignored by `autoplot()`.
#' @return `plot()` returns `x` invisibly; `autoplot()` a ggplot object.
#' @seealso [plot.betaplan_criteria()] for all three criteria of a table.
#' @name plot.betaplan_sample_size
#' @examples
#' ss <- sample_size(c(2, 8), criterion = "acc", width = 0.2, level = 0.9)
#' plot(ss)
#' plot(ss, col = c(target = "black"), log = "x")
#' if (requireNamespace("ggplot2", quietly = TRUE)) ggplot2::autoplot(ss)
NULL

#' @rdname plot.betaplan_sample_size
#' @export
plot.betaplan_sample_size <- function(x, col = NULL, ...) {
  dots <- list(...)
  style <- figure_styles(col, dots, sample_size_style)
  dots <- without_roles(dots)
  f <- sample_size_figure(x)
  curve <- f$curve
  log_x <- grepl("x", dots$log %||% "", fixed = TRUE)
  if (log_x && !any(curve$n > 0)) {
    # Only n = 0 was evaluated (the prior alone meets the target): no log axis can show it.
    log_x <- FALSE
    dots$log <- sub("x", "", dots$log, fixed = TRUE)
    f$subtitle <- paste0(f$subtitle, "; n = 0 drawn on a linear axis")
  }
  if (log_x) {
    curve <- curve[curve$n > 0, , drop = FALSE]
    if (any(f$curve$n == 0)) f$subtitle <- paste0(f$subtitle, "; n = 0 not shown on the log axis")
  }
  args <- utils::modifyList(list(xlab = "n (subjects tested)", ylab = f$ylab, main = f$title,
                                 xlim = if (log_x) range(curve$n) else c(0, max(1, curve$n)),
                                 ylim = padded_range(c(curve$value, f$lines$value), 0.06)),
                            dots)
  do.call(graphics::plot, c(list(x = curve$n, y = curve$value, type = "n"), args))
  usr <- graphics::par("usr")
  graphics::mtext(f$subtitle, side = 3, line = 0.25, cex = 0.8)
  for (i in seq_len(nrow(f$lines))) {
    role <- f$lines$what[[i]]
    reference_line(f$lines$value[[i]], f$lines$label[[i]], style$col[[role]],
                   style$lty[[role]], style$lwd[[role]], above = f$lines$above[[i]])
  }
  graphics::lines(curve$n, curve$value, col = style$col$criterion, lty = style$lty$criterion,
                  lwd = style$lwd$criterion)
  graphics::points(curve$n, curve$value, pch = 19, cex = 0.7, col = style$col$criterion)
  if (!is.null(f$answer)) {
    a <- f$answer
    graphics::segments(a$n, usr[3L], a$n, a$value, col = style$col$answer, lty = "dotted",
                       lwd = 1.5)
    graphics::points(a$n, a$value, pch = 21, bg = style$col$answer, col = "white", cex = 2,
                     lwd = 1.5)
    at <- if (log_x) log10(a$n) else a$n
    left <- (at - usr[1L]) / diff(usr[1:2]) > 0.8
    # Beside the point on the side where the curve is not: above it to the right of a
    # falling curve or to the left of a rising one, below it otherwise.
    above <- xor(f$falling, left)
    graphics::text(a$n, a$value, a$label, adj = c(if (left) 1.15 else -0.15,
                                                    if (above) -0.8 else 1.8),
                   col = style$col$answer, font = 2)
  }
  key <- list(legend = sprintf("%s at the evaluated n", toupper(x$criterion)),
              col = style$col$criterion, pch = 19, lty = style$lty$criterion,
              lwd = style$lwd$criterion)
  if (!is.null(f$answer)) {
    key <- Map(c, key, list("smallest n meeting the target", style$col$answer, 19, NA, NA))
  }
  graphics::legend(if (f$falling) "topright" else "bottomright", legend = key$legend,
                   col = key$col, pch = key$pch, lty = key$lty, lwd = key$lwd, bty = "n",
                   cex = 0.85, inset = c(0.02, 0.1))
  invisible(x)
}

#' @rdname plot.betaplan_sample_size
#' @exportS3Method ggplot2::autoplot
autoplot.betaplan_sample_size <- function(object, col = NULL, ...) {
  need_ggplot2()
  colours <- plot_roles(col, sample_size_style$col)
  f <- sample_size_figure(object)
  .data <- ggplot2::.data
  xmax <- max(1, f$curve$n)
  lines <- f$lines
  lines$colour <- unlist(colours[lines$what])
  p <- ggplot2::ggplot(f$curve, ggplot2::aes(x = .data$n, y = .data$value)) +
    ggplot2::geom_hline(ggplot2::aes(yintercept = .data$value, linetype = .data$what),
                        data = lines, colour = lines$colour, linewidth = 0.7) +
    ggplot2::geom_text(ggplot2::aes(x = xmax, y = .data$value, label = .data$label),
                       data = lines, colour = lines$colour, hjust = 1,
                       vjust = ifelse(lines$above, -0.5, 1.5), size = 3.3) +
    (if (nrow(f$curve) > 1L) ggplot2::geom_line(colour = colours$criterion, linewidth = 0.9)) +
    ggplot2::geom_point(colour = colours$criterion, size = 1.6) +
    ggplot2::scale_linetype_manual(values = c(target = "dashed", limit = "dotted"),
                                   guide = "none") +
    ggplot2::scale_x_continuous(limits = c(0, xmax), expand = ggplot2::expansion(c(0.02, 0.04))) +
    ggplot2::labs(x = "n (subjects tested)", y = f$ylab, title = f$title,
                  subtitle = paste0(f$subtitle, "\npoints: the n the search evaluated")) +
    betaplan_theme()
  if (!is.null(f$answer)) {
    a <- f$answer
    left <- a$n > 0.8 * xmax
    p <- p +
      ggplot2::annotate("segment", x = a$n, xend = a$n, y = -Inf, yend = a$value,
                        colour = colours$answer, linetype = "dotted", linewidth = 0.7) +
      ggplot2::annotate("point", x = a$n, y = a$value, colour = "white",
                        fill = colours$answer, shape = 21, size = 4, stroke = 1) +
      ggplot2::annotate("text", x = a$n, y = a$value, label = a$label,
                        colour = colours$answer, fontface = "bold",
                        hjust = if (left) 1.25 else -0.25,
                        vjust = if (xor(f$falling, left)) -0.6 else 1.6)
  }
  p
}

#' Plot sample-size criteria against n
#'
#' `plot()` draws, in one panel per criterion of a [sample_size_criteria()] table (ALC, ACC
#' and WOC when the table has them), the criterion against `n` with its target as a labelled
#' dashed line (`width` for ALC and WOC, `level` for ACC), and fills the points that meet it;
#' `autoplot()` draws the same as ggplot2 facets.
#'
#' `col` restyles the figure's roles and leaves the others as they are: unnamed colours
#' recolour the criteria in turn; named elements the roles they name,
#' `col = c(alc = , acc = , woc = , target = )`.
#'
#' @param x,object A `betaplan_criteria` table from [sample_size_criteria()].
#' @param col Colours of the roles: the criteria in turn, or colours named `alc`, `acc`,
#'   `woc` and `target`.
#' @param ... Further arguments to [plot()] for each panel (such as `xlab`, `xlim`), or
#'   ignored by `autoplot()`.
#' @return `plot()` returns `x` invisibly; `autoplot()` a ggplot object.
#' @name plot.betaplan_criteria
#' @examples
#' crit <- sample_size_criteria(c(0, 25, 50, 100, 200, 400), prevalence = c(2, 8))
#' plot(crit)
#' if (requireNamespace("ggplot2", quietly = TRUE)) ggplot2::autoplot(crit)
NULL

# The criteria a table has values of, their targets and the long form of the table.
criteria_figure <- function(x) {
  targets <- attr(x, "targets") %||% c(level = NA_real_, width = NA_real_, worst = NA_real_)
  present <- intersect(c("alc", "acc", "woc"), names(x))
  present <- present[vapply(present, function(k) any(!is.na(x[[k]])), TRUE)]
  if (!length(present)) {
    stop("the table has no criterion values to draw", call. = FALSE)
  }
  keep <- !is.na(x$n)
  long <- do.call(rbind, lapply(present, function(k) {
    target <- if (k == "acc") targets[["level"]] else targets[["width"]]
    d <- data.frame(criterion = k, n = x$n[keep], value = x[[k]][keep], target = target)
    d <- d[order(d$n), , drop = FALSE]
    d$met <- if (k == "acc") d$value >= target else d$value <= target
    d
  }))
  long$panel <- factor(vapply(long$criterion, criterion_label, ""),
                       levels = vapply(present, criterion_label, ""))
  list(long = long, present = present)
}

#' @rdname plot.betaplan_criteria
#' @export
plot.betaplan_criteria <- function(x, col = NULL, ...) {
  dots <- list(...)
  style <- figure_styles(col, dots, criteria_style)
  dots <- without_roles(dots)
  f <- criteria_figure(x)
  draw_pages(length(f$present), 3L, FALSE, function(j) {
    k <- f$present[[j]]
    d <- f$long[f$long$criterion == k, , drop = FALSE]
    colour <- style$col[[k]]
    args <- utils::modifyList(list(xlab = "n (subjects tested)", ylab = criterion_label(k),
                                   main = toupper(k), xlim = c(0, max(1, d$n, na.rm = TRUE)),
                                   ylim = padded_range(c(d$value, d$target), 0.06)), dots)
    do.call(graphics::plot, c(list(x = d$n, y = d$value, type = "n"), args))
    target <- d$target[[1L]]
    if (is.finite(target)) {
      reference_line(target, sprintf("target %s", plain_num(target, 4)), style$col$target,
                     style$lty$target, style$lwd$target, above = k != "acc")
    }
    graphics::lines(d$n, d$value, col = colour, lty = style$lty$criteria,
                    lwd = style$lwd$criteria)
    graphics::points(d$n, d$value, pch = ifelse(d$met %in% TRUE, 19, 21), col = colour,
                     bg = "white")
    graphics::mtext("filled: meets the target", side = 3, line = 0.25, cex = 0.75)
  })
  invisible(x)
}

#' @rdname plot.betaplan_criteria
#' @exportS3Method ggplot2::autoplot
autoplot.betaplan_criteria <- function(object, col = NULL, ...) {
  need_ggplot2()
  colours <- plot_roles(col, criteria_style$col)
  f <- criteria_figure(object)
  .data <- ggplot2::.data
  long <- f$long
  long$meets <- factor(ifelse(long$met %in% TRUE, "met", "not met"),
                       levels = c("met", "not met"))
  targets <- unique(long[is.finite(long$target), c("panel", "target")])
  targets$label <- sprintf("target %s", plain_num(targets$target, 4))
  targets$n <- max(long$n, 1)
  targets$vjust <- ifelse(grepl("^ACC", targets$panel), 1.5, -0.5)
  ggplot2::ggplot(long, ggplot2::aes(x = .data$n, y = .data$value)) +
    ggplot2::geom_hline(ggplot2::aes(yintercept = .data$target), data = targets,
                        colour = colours$target, linetype = "dashed") +
    ggplot2::geom_text(ggplot2::aes(x = .data$n, y = .data$target, label = .data$label),
                       data = targets, colour = colours$target, hjust = 1,
                       vjust = targets$vjust, size = 3.2) +
    # A line needs two points; a table of one n is drawn as points alone.
    (if (length(unique(long$n[!is.na(long$value)])) > 1L) {
      ggplot2::geom_line(ggplot2::aes(colour = .data$criterion), linewidth = 0.9,
                         na.rm = TRUE)
    }) +
    ggplot2::geom_point(ggplot2::aes(colour = .data$criterion, shape = .data$meets),
                        fill = "white", size = 2.2, na.rm = TRUE) +
    ggplot2::facet_wrap(~panel, scales = "free_y") +
    ggplot2::scale_colour_manual(values = unlist(colours[c("alc", "acc", "woc")]),
                                 guide = "none") +
    ggplot2::scale_shape_manual(values = c(met = 19, `not met` = 21), name = "target",
                                drop = FALSE) +
    ggplot2::labs(x = "n (subjects tested)", y = "criterion",
                  title = "Sample-size criteria") +
    betaplan_theme()
}
