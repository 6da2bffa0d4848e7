# Plots drawn to files: every row drawn, graphics arguments passed through, the threshold
# line at the density the set is cut at, and the ggplot2 methods.

# Draws `expr` into PNG files, one per page, and returns the number of pages written.
pages_drawn <- function(expr) {
  dir <- tempfile("plots")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  grDevices::png(file.path(dir, "page%03d.png"), width = 800, height = 600)
  device <- grDevices::dev.cur()
  tryCatch(force(expr), finally = grDevices::dev.off(device))
  length(list.files(dir, pattern = "[.]png$"))
}

test_that("every row is drawn, on as many pages as it takes", {
  sets <- hpd_beta(c(13, 0.5, 1, 2, 1, 1.0001, 3), c(69, 0.7, 3, 1, 1, 5, 5), level = 0.9)
  cases <- list(
    list(quote(plot(sets)), 1L),
    list(quote(plot(sets, per_page = 4)), 2L),
    list(quote(plot(sets, per_page = 1)), 7L),
    list(quote(plot(sets, which = c(2, 5))), 1L),
    list(quote(plot(rbind(sets, sets, sets))), 2L),
    list(quote(plot(suppressWarnings(hpd_beta(c(0.5, NA, -1), c(0.5, 1, 2), 0.2, by = "length")))), 1L)
  )
  for (case in cases) {
    expect_identical(pages_drawn(eval(case[[1]])), case[[2]], label = deparse1(case[[1]]))
  }
  expect_error(plot(sets, which = 9), "`which`")
  expect_error(plot(sets, per_page = 0), "`per_page`")
})

test_that("graphics arguments reach plot() and win over the method's own", {
  sets <- hpd_beta(c(13, 0.5), c(69, 0.7), level = 0.9)
  prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
  pred <- positives_predictive(40, c(2, 18), c(45, 5), c(95, 5))
  # With xaxs = "i", the user coordinates of the last panel are the requested limits.
  cases <- list(
    list(quote(plot(sets[1, ], main = "posterior", xlim = c(0, 0.5), ylim = c(0, 20))), c(0, 0.5, 0, 20)),
    list(quote(plot(sets, main = c("first", "second"), xlab = "prevalence", xlim = c(0.2, 0.8))), c(0.2, 0.8)),
    list(quote(plot(prior, main = "expert", xlim = c(0, 0.6), ylim = c(0, 8))), c(0, 0.6, 0, 8)),
    list(quote(plot(pred, main = "planned study", xlim = c(0, 30), ylim = c(0, 0.2))), NULL)
  )
  for (case in cases) {
    usr <- NULL
    pages <- pages_drawn({
      eval(case[[1]])
      usr <- graphics::par("usr")
    })
    expect_identical(pages, 1L, label = deparse1(case[[1]]))
    if (!is.null(case[[2]])) {
      expect_equal(usr[seq_along(case[[2]])], case[[2]], label = deparse1(case[[1]]))
    }
  }
})

test_that("the threshold line is the density at which the set is cut", {
  cut_density <- get("cut_density", envir = asNamespace("betaplan"))
  cases <- list(
    # The lower end of Beta(1.0001, 5) is the double nearest an end below every double,
    # where the density is still about 5; the set is cut at the upper end's density.
    list(1.0001, 5, function(s) stats::dbeta(s$upper, 1.0001, 5)),
    list(5, 1.0001, function(s) stats::dbeta(s$lower, 5, 1.0001)),
    list(13, 69, function(s) stats::dbeta(s$lower, 13, 69)),
    list(0.5, 0.7, function(s) stats::dbeta(s$upper, 0.5, 0.7)),
    list(1, 3, function(s) stats::dbeta(s$upper, 1, 3)),
    list(3, 1, function(s) stats::dbeta(s$lower, 3, 1)),
    list(1, 1, function(s) 1)
  )
  for (case in cases) {
    s <- hpd_beta(case[[1]], case[[2]], 0.95)
    expect_equal(cut_density(s), case[[3]](s), tolerance = 1e-6,
                 label = sprintf("Beta(%g, %g)", case[[1]], case[[2]]))
  }
  expect_lt(cut_density(hpd_beta(1.0001, 5)), 0.5)
})

test_that("the ggplot2 methods draw intervals, predictive distributions and priors", {
  skip_if_not_installed("ggplot2")
  sets <- hpd_beta(c(13, 13, 13, 0.5), c(69, 69, 69, 0.7), level = c(0.5, 0.8, 0.95, 0.9))
  pred <- positives_predictive(40, c(2, 18), c(45, 5), c(95, 5))
  prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
  cases <- list(
    list(quote(ggplot2::autoplot(sets)), 2L),
    list(quote(ggplot2::autoplot(hpd_beta(13, 69), prior = c(1, 1))), 1L),
    list(quote(ggplot2::autoplot(hpd_beta(13, 69), prior = prior)), 1L),
    list(quote(ggplot2::autoplot(pred, observed = 9)), 1L),
    list(quote(ggplot2::autoplot(pred, level = 0.8)), 1L),
    list(quote(ggplot2::autoplot(prior)), 1L)
  )
  for (case in cases) {
    figure <- eval(case[[1]])
    expect_s3_class(figure, "ggplot")
    built <- ggplot2::ggplot_build(figure)
    expect_identical(nrow(built$layout$layout), case[[2]], label = deparse1(case[[1]]))
    expect_identical(pages_drawn(print(figure)), 1L, label = deparse1(case[[1]]))
  }
  # Nested sets of one distribution share its facet; a prior adds its own curve.
  built <- ggplot2::ggplot_build(ggplot2::autoplot(hpd_beta(13, 69), prior = c(2, 8)))
  expect_true(any(vapply(built$data, function(d) "linetype" %in% names(d) &&
                           length(unique(d$linetype)) == 2L, TRUE)))
  expect_error(ggplot2::autoplot(pred, observed = 41), "`observed`")
  expect_error(ggplot2::autoplot(suppressWarnings(hpd_beta(-1, 2))), "no row")
})

test_that("the fitted prior's figure marks each statement with its achieved probability", {
  prior_feedback <- get("prior_feedback", envir = asNamespace("betaplan"))
  cases <- list(
    list(c(0.05, 0.30), c(0.05, 0.95)),
    list(c(0.34, 0.88), c(0.05, 0.5)),
    list(c(0.4, 0.6), c(0.25, 0.75))
  )
  for (case in cases) {
    prior <- beta_from_quantiles(case[[1]], case[[2]])
    fb <- prior_feedback(prior)
    expect_identical(fb$statements$x, case[[1]])
    expect_true(all(mapply(grepl, sprintf("asked %s,", case[[2]]),
                           fb$statements$label, fixed = TRUE)))
    # The probabilities of the regions between the statements add up to 1.
    expect_equal(sum(as.numeric(fb$masses$label)), 1, tolerance = 0.01)
    expect_identical(pages_drawn(plot(prior)), 1L)
  }
})
