# The planner's pictures, in base graphics, each with the sentence that stands in for it
# where the picture cannot be seen (the plot's alt text).

planner_palette <- list(line = "#08519C", fill = "#9ECAE1", mark = "#D94801", grey = "#737373")

# A fitted prior is drawn by its own plot method (statements marked, the probability of each
# region shaded), as the R code draws it; a prior given by its shapes by a plain density.
planner_plot_prior <- function(fit, main = "Prior of the prevalence") {
  if (inherits(fit$object, "betaplan_prior")) {
    return(graphics::plot(fit$object, xlab = "prevalence"))
  }
  a <- fit$shape1
  b <- fit$shape2
  upper <- max(stats::qbeta(0.9995, a, b), fit$x, 0.05)
  grid <- seq(0, min(1, upper * 1.05), length.out = 401L)
  density <- stats::dbeta(grid, a, b)
  top <- stats::quantile(density[is.finite(density)], 0.995, names = FALSE)
  top <- max(top, stats::dbeta(fit$x, a, b), 1e-8)
  graphics::plot(grid, pmin(density, 1.5 * top), type = "l", lwd = 2,
                 col = planner_palette$line, ylim = c(0, 1.1 * top), yaxs = "i",
                 xlab = "prevalence", ylab = "density", main = main)
  if (length(fit$x) > 0L) {
    graphics::abline(v = fit$x, col = planner_palette$mark, lty = 2, lwd = 1.5)
    graphics::text(fit$x, 1.05 * top,
                   sprintf("P(below %s) = %s", planner_num(fit$x, 3),
                           planner_num(fit$fitted, 3)),
                   pos = 4, cex = 0.8, col = planner_palette$mark, xpd = TRUE)
  }
  graphics::mtext(sprintf("Beta(%s, %s)", planner_num(a, 4), planner_num(b, 4)),
                  side = 3, line = 0.2, cex = 0.85)
}

planner_alt_prior <- function(fit) {
  a <- fit$shape1
  b <- fit$shape2
  text <- sprintf(paste("Density of the Beta(%s, %s) prior of the prevalence: mean %s,",
                        "95%% of its weight between %s and %s."),
                  planner_num(a, 4), planner_num(b, 4), planner_num(a / (a + b), 3),
                  planner_num(stats::qbeta(0.025, a, b), 3),
                  planner_num(stats::qbeta(0.975, a, b), 3))
  if (length(fit$x) > 0L) {
    text <- paste(text, paste(sprintf("Dashed line at %s, below which the prior puts %s.",
                                      planner_num(fit$x, 3),
                                      planner_num(fit$fitted, 3)), collapse = " "))
  }
  text
}

planner_plot_tests <- function(sensitivity, specificity) {
  shapes <- list(sensitivity = sensitivity, specificity = specificity)
  # From a little below the lower of the two 0.05% quantiles: good tests sit near 1.
  from <- min(vapply(shapes, function(s) stats::qbeta(5e-4, s[[1L]], s[[2L]]), 0))
  grid <- seq(max(0, from - 0.05), 1, length.out = 401L)
  density <- lapply(shapes, function(s) stats::dbeta(grid, s[[1L]], s[[2L]]))
  top <- max(vapply(density, function(d) max(d[is.finite(d)]), 0), 1e-8)
  graphics::plot(grid, pmin(density[[1L]], 1.5 * top), type = "l", lwd = 2,
                 col = planner_palette$line, ylim = c(0, 1.1 * top), yaxs = "i",
                 xlab = "probability", ylab = "density", main = "Priors of the test")
  graphics::lines(grid, pmin(density[[2L]], 1.5 * top), lwd = 2, lty = 2,
                  col = planner_palette$mark)
  graphics::legend("topleft", c("sensitivity", "specificity"), lty = c(1, 2), lwd = 2,
                   col = c(planner_palette$line, planner_palette$mark), bty = "n")
}

planner_alt_tests <- function(sensitivity, specificity) {
  describe <- function(name, s) {
    sprintf("%s Beta(%s, %s), mean %s", name, planner_num(s[[1L]], 4),
            planner_num(s[[2L]], 4), planner_num(s[[1L]] / sum(s), 3))
  }
  paste0("Densities of the test's priors: ", describe("sensitivity", sensitivity), "; ",
         describe("specificity", specificity), ".")
}

planner_criterion_label <- function(criterion, target) {
  switch(criterion,
    alc = sprintf("average length of the %s set", planner_percent(target$level)),
    acc = sprintf("average content of the best interval of width %s",
                  planner_num(target$width, 6)),
    woc = sprintf("length of the %s set at the %s worst outcome",
                  planner_percent(target$level), planner_percent(target$worst))
  )
}

planner_goal <- function(target) {
  if (target$criterion == "acc") target$level else target$width
}

# The curve is drawn by the sample-size result's own plot method, as the R code does.
planner_plot_curve <- function(answer) {
  graphics::plot(answer$plan)
}

planner_alt_curve <- function(answer, target) {
  curve <- answer$curve
  # With a design effect the evaluated totals are effective sizes times the design effect,
  # not whole numbers: they are named rounded.
  text <- sprintf(paste("Line chart of the %s against the number tested, from n = %s to %s,",
                        "falling from %s to %s; dashed line at the target %s."),
                  planner_criterion_label(target$criterion, target),
                  format(round(min(curve$n))), format(round(max(curve$n))),
                  planner_num(curve$value[1L], 3),
                  planner_num(curve$value[nrow(curve)], 3), format(planner_goal(target)))
  if (!is.na(answer$limit)) {
    text <- paste(text, sprintf("Its exact limit as more people are tested is %s.",
                                planner_num(answer$limit, 3)))
  }
  if (target$criterion == "acc") text <- sub("falling", "rising", text)
  if (answer$met) {
    paste(text, sprintf("The chosen n = %d is marked, where the value is %s.", answer$n,
                        planner_num(answer$value, 3)))
  } else {
    paste(text, "No n reaches the target.")
  }
}

planner_plot_predictive <- function(pred, n) {
  keep <- pred$probability >= 1e-4 * max(pred$probability)
  xlim <- range(pred$positives[keep]) + c(-0.6, 0.6)
  graphics::plot(pred$positives, pred$probability, type = "n", xlim = xlim,
                 ylim = c(0, 1.08 * max(pred$probability)), yaxs = "i",
                 xlab = "number of positive results", ylab = "probability",
                 main = sprintf("Predictive distribution of the positives among %d tested", n),
                 cex.main = 0.95)
  graphics::rect(pred$positives - 0.5, 0, pred$positives + 0.5, pred$probability,
                 col = planner_palette$fill, border = if (diff(xlim) <= 80) "white" else NA)
}

planner_alt_predictive <- function(pred, n) {
  mean <- sum(pred$positives * pred$probability)
  cumulative <- cumsum(pred$probability)
  lower <- pred$positives[which(cumulative >= 0.025)[1L]]
  upper <- pred$positives[which(cumulative >= 0.975)[1L]]
  if (is.na(upper)) upper <- n
  sprintf(paste("Bar chart of the probability of each number of positive results among %d",
                "tested: mean %s, most probable %d, 95%% of the probability from %d to %d."),
          n, planner_num(mean, 3), pred$positives[which.max(pred$probability)], lower,
          upper)
}

# The posterior is drawn by its own plot method (prior dashed, the set shaded), as the R code
# draws it.
planner_plot_posterior <- function(post) {
  graphics::plot(post$object)
}

planner_alt_posterior <- function(post) {
  sprintf(paste("Density of the posterior of the prevalence, with the prior dashed; the",
                "shaded %s highest-density set runs from %s."),
          planner_percent(post$level), planner_set_text(post$set))
}
