#' Plot a fitted prior against its statements
#'
#' The fitted Beta density with each quantile statement marked, in the style of an
#' elicitation feedback plot: a dashed vertical line at each stated quantile `x`, labelled
#' with the stated probability below it and the probability the fitted prior gives; the
#' regions between the quantiles are shaded alternately and carry the probability the prior
#' puts in each. A statement the fit keeps exactly shows the same two numbers. Base graphics;
#' [autoplot.betaplan_prior()] draws the same figure with ggplot2.
#'
#' `col`, `lwd` and `lty` restyle the figure's roles and leave the others as they are. The
#' roles are `region` and `alternate` (the fills of the regions, used in turn), `density`
#' (the curve) and `statement` (the lines and labels of the statements): a single unnamed
#' colour fills the regions in it and a lighter tint of it, two unnamed colours fill them in
#' turn, and named elements, `col = c(region = , alternate = , density = , statement = )`,
#' recolour the roles they name. `lwd` and `lty` apply to `density` and `statement`. Where the
#' density is unbounded (a shape below 1) the curve runs off the top, marked "off scale".
#'
#' @param x A `betaplan_prior` object from [beta_from_quantiles()] or another fit.
#' @param col Colours of the roles: one or two fills of the regions, or colours named
#'   `region`, `alternate`, `density` and `statement`.
#' @param ... Further graphical parameters passed to [graphics::plot()] (`main`, `xlim`,
#'   `ylim`, `xlab` (by default "proportion"), `ylab` and others take precedence over the
#'   method's own).
#' @return `x`, invisibly.
#' @export
#' @examples
#' prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
#' plot(prior)
#' plot(prior, main = "Expert's prior for the prevalence", xlab = "prevalence",
#'      xlim = c(0, 0.6))
#' plot(prior, col = "darkorange")
plot.betaplan_prior <- function(x, col = NULL, ...) {
  dots <- list(...)
  style <- prior_style(col, dots)
  dots <- without_roles(dots)
  fb <- prior_feedback(x, dots$xlim)
  args <- utils::modifyList(list(xlim = range(fb$curve$x), ylim = c(0, fb$top), xaxs = "i",
                                 yaxs = "i", xlab = "proportion", ylab = "density",
                                 main = fb$title), dots)
  do.call(graphics::plot, c(list(x = fb$curve$x, y = fb$curve$y, type = "n"), args))
  regions <- levels(fb$areas$region)
  fills <- unlist(style$col[c("region", "alternate")])
  for (k in seq_along(regions)) {
    r <- fb$areas[fb$areas$region == regions[[k]], ]
    graphics::polygon(c(r$x[1L], r$x, r$x[nrow(r)]), c(0, r$y, 0),
                      col = fills[[(k - 1L) %% 2L + 1L]], border = NA)
  }
  graphics::lines(fb$curve$x, fb$curve$y, lwd = style$lwd$density, lty = style$lty$density,
                  col = style$col$density)
  mark_off_scale(fb$curve$x, fb$curve$y, col = style$col$density)
  graphics::text(fb$masses$x, fb$masses$y, fb$masses$label, cex = 0.8)
  if (nrow(fb$statements)) {
    graphics::abline(v = fb$statements$x, lty = style$lty$statement,
                     col = style$col$statement, lwd = style$lwd$statement)
    graphics::text(fb$statements$x, fb$statements$y, fb$statements$label,
                   col = style$col$statement, cex = 0.75,
                   pos = ifelse(fb$statements$hjust > 0.5, 2L, 4L), offset = 0.3)
  }
  graphics::mtext("shaded: probability of each region under the fitted prior", side = 3,
                  line = 0.25, cex = 0.8)
  invisible(x)
}

# The styles of a prior's feedback figure: one colour given for the regions fills them in it
# and a lighter tint of it.
prior_style <- function(col, dots = list()) {
  style <- figure_styles(col, dots, list(
    col = list(region = "#C6DBEF", alternate = "#6BAED6", density = "black",
               statement = "#CB181D"),
    lwd = list(density = 2, statement = 1.5),
    lty = list(density = "solid", statement = "dashed")))
  given <- if (is.null(names(col))) names(style$col)[seq_along(col)] else names(col)
  if ("region" %in% given && !"alternate" %in% given) {
    style$col$alternate <- style$col$region
    style$col$region <- tint(style$col$region)
  }
  style
}

# What a feedback figure of a fitted prior shows, for the base and the ggplot2 methods: the
# density curve, the regions between the stated quantiles with their probabilities, and the
# statements with their stated and achieved probabilities.
prior_feedback <- function(prior, xlim = NULL) {
  a <- prior$shape1
  b <- prior$shape2
  if (!is_shape(a) || !is_shape(b)) {
    stop("the prior has no fitted shapes to draw", call. = FALSE)
  }
  stated <- as.double(prior$x %||% numeric())
  xlim <- xlim %||% beta_xlim(a, b, stated)
  xs <- seq(xlim[1L], xlim[2L], length.out = 801L)
  ys <- stats::dbeta(xs, a, b)
  finite <- ys[is.finite(ys)]
  top <- max(finite)
  if (a < 1 || b < 1) {
    top <- min(top, 3 * stats::median(finite))
  }
  # Head room for one line of label per statement.
  top <- (1.15 + 0.09 * max(1L, length(stated))) * top
  ys <- pmin(ys, 2 * top)
  breaks <- c(xlim[1L], sort(stated[stated > xlim[1L] & stated < xlim[2L]]), xlim[2L])
  region <- findInterval(xs, breaks, rightmost.closed = TRUE, left.open = TRUE)
  region[region == 0L] <- 1L
  areas <- do.call(rbind, lapply(seq_len(length(breaks) - 1L), function(k) {
    inside <- xs >= breaks[k] & xs <= breaks[k + 1L]
    data.frame(x = xs[inside], y = ys[inside], region = k)
  }))
  areas$region <- factor(areas$region)
  # The probability of each region of the whole unit interval between the statements.
  cuts <- c(0, sort(stated), 1)
  mass <- diff(stats::pbeta(cuts, a, b))
  centre <- pmin(pmax((cuts[-1L] + cuts[-length(cuts)]) / 2, xlim[1L]), xlim[2L])
  mid <- vapply(seq_along(mass), function(k) {
    lo <- max(cuts[k], xlim[1L])
    hi <- min(cuts[k + 1L], xlim[2L])
    if (hi > lo) stats::qbeta(mean(stats::pbeta(c(lo, hi), a, b)), a, b) else centre[k]
  }, 0)
  height <- pmin(stats::dbeta(mid, a, b), top) * 0.45
  num <- function(v) vapply(v, function(u) format(signif(u, 4)), "")
  masses <- data.frame(x = mid, y = pmax(height, 0.06 * top), label = num(mass))
  masses <- masses[mid >= xlim[1L] & mid <= xlim[2L], , drop = FALSE]
  statements <- data.frame(
    x = stated,
    y = top * (0.97 - 0.075 * (seq_along(stated) - 1L)),
    # Labels run away from the nearer edge of the figure.
    hjust = ifelse(stated > mean(xlim), 1.02, -0.02),
    label = if (length(stated)) {
      sprintf("P(< %s): asked %s, gives %s", num(stated), num(prior$p), num(prior$fitted))
    } else character()
  )
  list(curve = data.frame(x = xs, y = ys), areas = areas, masses = masses,
       statements = statements, top = top,
       title = sprintf("%s prior", beta_label(a, b)))
}
