# beta_from_mode(), beta_from_mean() and beta_fit_quantiles() through the glue library.

# A few rows of the 40-digit references of tools/gen_elicitation_reference.py, so that the
# main paths are checked against independent values when the C++ tables are not at hand.
line_cases <- data.frame(
  method = c("mode", "mode", "mode", "mean", "mean", "mean"),
  centre = c(0.1, 0.9, 0.95, 0.1, 0.5, 0.3),
  x = c(0.3, 0.8, 0.99, 0.3, 0.9, 0.3),
  p = c(0.95, 0.05, 0.98, 0.95, 0.52, 0.6),
  shape1 = c(2.5593579881958987325, 42.573176606169311875, 17.994172653306190658,
             0.84617663071699459192, 0.018802368889074870966, 0.39842281464583148396),
  shape2 = c(15.034221893763087726, 5.619241845129922402, 1.8944301396476950814,
             7.6155896764529508575, 0.018802368889074870966, 0.92965323417360684506)
)

fit_line <- function(method, ...) {
  if (method == "mode") beta_from_mode(...) else beta_from_mean(...)
}

test_that("mode and mean fits match the high-precision solutions", {
  for (i in seq_len(nrow(line_cases))) {
    case <- line_cases[i, ]
    prior <- fit_line(case$method, case$centre, case$x, case$p)
    label <- sprintf("%s %g, P(X < %g) = %g", case$method, case$centre, case$x, case$p)
    expect_s3_class(prior, "betaplan_prior")
    expect_equal(prior$shape1, case$shape1, tolerance = 1e-11, label = label)
    expect_equal(prior$shape2, case$shape2, tolerance = 1e-11, label = label)
    expect_near(prior$fitted, case$p, 1e-14, label = paste(label, "fitted"))
    expect_identical(prior$fitted, stats::pbeta(case$x, prior$shape1, prior$shape2))
  }
})

test_that("the full reference tables are matched when the source tree is at hand", {
  for (method in c("mode", "mean")) {
    ref <- read_reference(sprintf("elicitation_%s.csv", method))
    skip_if(is.null(ref), "reference tables not in this tree")
    fits <- suppressWarnings(fit_line(method, ref[[method]], ref$x, ref$p))
    expect_s3_class(fits, "betaplan_priors")
    expect_equal(fits$shape1, ref$alpha, tolerance = 1e-11)
    expect_equal(fits$shape2, ref$beta, tolerance = 1e-11)
  }
  ref <- read_reference("elicitation_least_squares.csv")
  for (i in seq_len(nrow(ref))) {
    x <- as.numeric(strsplit(ref$x[i], ";")[[1]])
    p <- as.numeric(strsplit(ref$p[i], ";")[[1]])
    prior <- beta_fit_quantiles(x, p)
    expect_equal(c(prior$shape1, prior$shape2), c(ref$alpha[i], ref$beta[i]),
                 tolerance = 1e-10, label = ref$case[i])
    achieved <- as.numeric(strsplit(ref$achieved[i], ";")[[1]])
    expect_near(prior$fitted, achieved[order(x)], 1e-10, label = ref$case[i])
  }
})

test_that("the fitted prior has the stated mode or mean", {
  prior <- beta_from_mode(0.1, 0.3, 0.95)
  expect_gt(prior$shape1, 1)
  expect_equal((prior$shape1 - 1) / (prior$shape1 + prior$shape2 - 2), 0.1, tolerance = 1e-14)
  prior <- beta_from_mean(0.1, 0.3, 0.95)
  expect_equal(prior$shape1 / (prior$shape1 + prior$shape2), 0.1, tolerance = 1e-14)
})

test_that("two quantile statements give the two-quantile prior", {
  # The least-squares fit is the exact solution; beta_from_quantiles() reaches it to the
  # tolerance of its Newton iteration (steps below 0.001 in the shapes).
  for (case in list(list(x = c(0.05, 0.3), p = c(0.05, 0.95)),
                    list(x = c(0.4, 0.6), p = c(0.25, 0.75)),
                    list(x = c(0.9, 0.99), p = c(0.05, 0.95)))) {
    fit <- beta_fit_quantiles(case$x, case$p)
    two <- beta_from_quantiles(case$x, case$p)
    expect_near(fit$fitted, case$p, 1e-13)
    expect_equal(c(fit$shape1, fit$shape2), c(two$shape1, two$shape2), tolerance = 1e-3)
  }
})

test_that("least-squares fits report each statement's achieved probability", {
  prior <- beta_fit_quantiles(c(0.3, 0.05, 0.1), c(0.95, 0.05, 0.5))
  expect_s3_class(prior, "betaplan_prior")
  expect_identical(prior$kind, "least squares")
  # The statements are sorted by quantile, each with its own achieved probability.
  expect_identical(prior$x, c(0.05, 0.1, 0.3))
  expect_identical(prior$p, c(0.05, 0.5, 0.95))
  expect_equal(prior$fitted, stats::pbeta(prior$x, prior$shape1, prior$shape2),
               tolerance = 1e-15)
  expect_equal(prior$sum_of_squares, sum((prior$fitted - prior$p)^2), tolerance = 1e-12)
  out <- capture.output(print(prior))
  expect_match(out[1], "prior fitted to 3 quantile statements by least squares")
  expect_true(any(grepl("sum of squared differences 0.002495", out, fixed = TRUE)))
  expect_true(any(grepl("P(proportion < 0.05): asked 0.05, the prior gives 0.05024",
                        out, fixed = TRUE)))
})

test_that("many experts in one call give one row each, in the order they first appear", {
  statements <- data.frame(expert = c("Bo", "Ann", "Bo", "Ann", "Bo", "Ann"),
                           x = c(0.1, 0.05, 0.2, 0.1, 0.35, 0.3),
                           p = c(0.05, 0.05, 0.5, 0.5, 0.95, 0.95))
  fits <- beta_fit_quantiles(statements)
  expect_s3_class(fits, c("betaplan_priors", "data.frame"))
  expect_identical(fits$expert, c("Bo", "Ann"))
  for (who in c("Bo", "Ann")) {
    mine <- statements[statements$expert == who, ]
    alone <- beta_fit_quantiles(mine$x, mine$p)
    row <- prior_of(fits, who)
    expect_identical(c(row$shape1, row$shape2), c(alone$shape1, alone$shape2), label = who)
    expect_identical(row$x, sort(mine$x))
    expect_identical(row$fitted, alone$fitted)
  }
  # The same through vectors and an expert argument, and with factor labels.
  again <- beta_fit_quantiles(statements$x, statements$p, expert = factor(statements$expert))
  expect_identical(again$shape1, fits$shape1)

  modes <- data.frame(expert = c("Ann", "Bo"), mode = c(0.08, 0.1), x = c(0.25, 0.3),
                      p = c(0.95, 0.95))
  rows <- beta_from_mode(modes)
  expect_identical(rows$expert, c("Ann", "Bo"))
  expect_identical(rows$shape1[2], beta_from_mode(0.1, 0.3, 0.95)$shape1)
  expect_identical(prior_of(rows, 2)$shape1, rows$shape1[2])
})

test_that("vectorised mode and mean fits recycle, warn on lengths that are not multiples", {
  expect_no_warning(fits <- beta_from_mean(c(0.1, 0.2, 0.3, 0.4), x = 0.5, p = c(0.99, 0.95)))
  expect_identical(nrow(fits), 4L)
  expect_identical(unlist(fits$p), c(0.99, 0.95, 0.99, 0.95))
  expect_identical(fits$shape1[3], beta_from_mean(0.3, 0.5, 0.99)$shape1)
  expect_warning(beta_from_mean(c(0.1, 0.2, 0.3), x = 0.5, p = c(0.99, 0.95)),
                 "longer object length is not a multiple of shorter object length")
  expect_identical(nrow(beta_from_mode(numeric(0), 0.3, 0.9)), 0L)
})

test_that("NA rows give NA, invalid and unattainable rows NaN with one warning each", {
  cases <- list(
    list(args = list(c(0.1, NA, 0.1), 0.3, 0.95), shape = c(FALSE, NA, FALSE), warn = NA),
    list(args = list(c(0.1, 1.5, -1), 0.3, 0.95), shape = c(FALSE, TRUE, TRUE),
         warn = "^NaNs produced in rows 2, 3: `mode` must lie strictly between 0 and 1"),
    list(args = list(0.1, c(0.3, 0.3), c(0.95, 0.2)), shape = c(FALSE, TRUE),
         warn = "^NaNs produced in row 2: no Beta distribution with that mode honours"),
    list(args = list(0.1, c(0.3, Inf), 0.95), shape = c(FALSE, TRUE), warn = "row 2")
  )
  for (case in cases) {
    if (is.na(case$warn)) {
      expect_no_warning(fits <- do.call(beta_from_mode, case$args))
    } else {
      expect_warning(fits <- do.call(beta_from_mode, case$args), case$warn)
    }
    expected_nan <- ifelse(is.na(case$shape), FALSE, case$shape)
    expect_identical(is.nan(fits$shape1), expected_nan)
    expect_identical(is.na(fits$shape1) & !is.nan(fits$shape1), is.na(case$shape))
  }
  # Least squares: an expert with NA gets NA, one with a bad value or a single statement NaN.
  statements <- data.frame(expert = c("a", "a", "b", "b", "c", "c", "d"),
                           x = c(0.1, 0.3, 0.1, NA, 0.1, 1.2, 0.2),
                           p = c(0.2, 0.8, 0.2, 0.8, 0.2, 0.8, 0.5))
  expect_warning(expect_warning(fits <- beta_fit_quantiles(statements), "in row 3: `x` and `p`"),
                 "in row 4: an expert needs at least two statements")
  expect_identical(is.nan(fits$shape1), c(FALSE, FALSE, TRUE, TRUE))
  expect_identical(is.na(fits$shape1), c(FALSE, TRUE, TRUE, TRUE))
  expect_true(all(is.na(prior_of(fits, "b")$fitted)))
})

test_that("each fit's status and warning say what happened", {
  # Consistent statements with a probability near 1 are met to rounding: the fit has
  # converged, although steps on the rounding noise of the sum of squares never settle.
  # A statement below the smallest value the fits take is refused by the fit, and R words
  # the fit's own refusal, with the fit's bound.
  x <- c(0.92291754730977118, 0.93178895545192111, 0.077148271771147847)
  bound <- format(asNamespace("betaplan")$.native$min_statement, digits = 3)
  cases <- list(
    list(quote(beta_fit_quantiles(x, pbeta(x, 2, 5))), "fitted", NA),
    list(quote(beta_fit_quantiles(c(0.05, 0.3), c(0.05, 0.95))), "fitted", NA),
    list(quote(beta_fit_quantiles(c(1e-300, 2e-300), c(0.1, 0.9))), "unusable",
         paste("^NaNs produced in row 1: `x` and `p` must lie strictly between 0 and 1, and",
               "not below", bound)),
    list(quote(beta_from_mode(0.1, 1e-300, 0.9)), "unusable", "not below"),
    list(quote(beta_from_mean(0.1, 0.3, 1e-300)), "unusable", "not below"),
    list(quote(beta_fit_quantiles(c(0.1, 0.5, 0.9), c(0.8, 0.5, 0.2))), "outside range",
         "contradict each other")
  )
  for (case in cases) {
    label <- deparse1(case[[1]])
    got <- with_warnings(eval(case[[1]]))
    fit <- got$value
    warnings <- got$warnings
    expect_identical(fit$status, case[[2]], label = label)
    if (is.na(case[[3]])) {
      expect_identical(warnings, character(), label = label)
    } else {
      expect_length(warnings, 1L)
      expect_match(warnings, case[[3]], label = label)
    }
  }
  fit <- beta_fit_quantiles(x, pbeta(x, 2, 5))
  expect_equal(c(fit$shape1, fit$shape2), c(2, 5), tolerance = 1e-11)
  # The two-statement fit checks its statements against the same bound before any fit.
  expect_error_before_native(beta_from_quantiles(c(1e-300, 0.2), c(0.1, 0.9)),
                             paste("`x` must be two quantiles strictly between 0 and 1, and",
                                   "not below", bound))
})

test_that("contradictory statements give NaN with a warning", {
  expect_warning(prior <- beta_fit_quantiles(c(0.1, 0.5, 0.9), c(0.8, 0.5, 0.2)),
                 "contradict each other")
  expect_true(is.nan(prior$shape1))
  expect_identical(prior$status, "outside range")
})

test_that("argument errors name the argument, before any fit", {
  cases <- list(
    list(quote(beta_from_mode("a", 0.3, 0.9)), "`mode` must be numeric"),
    list(quote(beta_from_mean(0.1, "0.3", 0.9)), "`x` must be numeric"),
    list(quote(beta_from_mode(0.1, 0.3)), "`p` must be given"),
    list(quote(beta_from_mode(data.frame(mode = 0.1, x = 0.3))), "`mode` must be a data frame with column `p`"),
    list(quote(beta_from_mode(0.1, 0.3, 0.9, expert = c("a", "b"))), "`expert` must be NULL or 1 labels"),
    list(quote(beta_fit_quantiles(0.3, 0.9)), "`x` must be at least two quantile statements"),
    list(quote(beta_fit_quantiles(c(0.1, 0.3), c(0.1, 0.5, 0.9))), "`p` must be one probability per quantile"),
    list(quote(beta_fit_quantiles(c(0.1, 0.3), list(0.1, 0.9))), "`p` must be numeric"),
    list(quote(beta_fit_quantiles(data.frame(x = 0.1))), "`x` must be a data frame with column `p`"),
    list(quote(prior_of(list(), 1)), "`fits` must be"),
    list(quote(prior_of(beta_from_mode(c(0.1, 0.2), 0.3, 0.9), "z")), "`which` must be an expert label or a row number")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
  }
})

test_that("several fits print one line each with asked and achieved probabilities", {
  fits <- beta_from_mean(c(0.1, 0.2), 0.3, 0.95, expert = c("Ann", "Bo"))
  out <- capture.output(print(fits))
  expect_match(out[1], "^2 Beta priors fitted \\(mean\\)")
  expect_true(any(grepl("^ *Ann ", out)) && any(grepl("^ *Bo ", out)))
  # The statements follow, one row each with its expert's label.
  expect_true(any(grepl("^ *Ann +0.3 +0.95 +0.95$", out)))
})

test_that("names of the longest argument become the row names of several fits", {
  fits <- beta_from_mode(c(low = 0.05, high = 0.15), 0.3, 0.95)
  expect_identical(rownames(fits), c("low", "high"))
  expect_identical(fits$expert, c("low", "high"))
  expect_identical(prior_of(fits, "high")$mode, 0.15)
  expect_identical(rownames(beta_from_mean(c(0.1, 0.2), 0.3, 0.95)), c("1", "2"))
})

test_that("the glue routines refuse malformed arguments instead of reading past them", {
  ns <- asNamespace("betaplan")
  cases <- list(
    list(quote(.Call(ns$C_fit_mode_quantile, 0.1, c(0.3, 0.4), 0.9)),
         "`x` must be a double vector of the common length"),
    list(quote(.Call(ns$C_fit_mean_quantile, 1L, 0.3, 0.9)), "`centre` must be a double vector"),
    list(quote(.Call(ns$C_fit_quantile_statements, c(0.1, 0.3), 0.5, 2L)),
         "`p` must be a double vector of the common length"),
    list(quote(.Call(ns$C_fit_quantile_statements, c(0.1, 0.3), c(0.2, 0.8), 3L)),
         "`sizes` must add up to the number of statements"),
    list(quote(.Call(ns$C_fit_quantile_statements, c(0.1, 0.3), c(0.2, 0.8), NA_integer_)),
         "`sizes` must be counts of statements"),
    list(quote(.Call(ns$C_fit_quantile_statements, c(0.1, 0.3), c(0.2, 0.8), 2)),
         "`sizes` must be an integer vector")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
  }
  # Groups of zero or one statement are answered, not read past: NaN shapes.
  out <- .Call(ns$C_fit_quantile_statements, c(0.1, 0.3, 0.5), c(0.2, 0.8, 0.9),
               c(0L, 1L, 2L))
  expect_identical(is.nan(out$shape1), c(TRUE, TRUE, FALSE))
  expect_identical(as.character(out$status), c("unusable", "unusable", "fitted"))
})

test_that("long batches of fits stop at a user interrupt", {
  cases <- list(
    list(quote(beta_from_mode(rep(0.1, 600), 0.3, 0.95)), 300),
    list(quote(beta_from_mean(rep(0.1, 600), 0.3, 0.95)), 512),
    list(quote(beta_fit_quantiles(rep(c(0.05, 0.3), 300), rep(c(0.05, 0.95), 300),
                                  expert = rep(1:300, each = 2))), 256)
  )
  expect_interrupted_at(cases)
  expect_identical(nrow(beta_from_mode(rep(0.1, 600), 0.3, 0.95)), 600L)
})

test_that("several fits are drawn together, to files, with graphics arguments passed on", {
  fits <- suppressWarnings(beta_from_mode(c(0.05, 0.1, 0.1), x = 0.3, p = c(0.95, 0.9, 0.2),
                                          expert = c("Ann", "Bo", "Di")))
  file <- tempfile(fileext = ".png")
  on.exit(unlink(file))
  grDevices::png(file)
  expect_message(plot(fits, main = "Experts", xlim = c(0, 0.6), ylim = c(0, 8)),
                 "not drawn, no fitted shapes: Di")
  grDevices::dev.off()
  expect_gt(file.size(file), 0)
  # Each expert's curve peaks at the stated mode.
  curves <- suppressMessages(betaplan:::priors_curves(fits))
  peaks <- vapply(split(curves, curves$expert), function(d) d$x[which.max(d$y)], 0)
  expect_near(unname(peaks), c(0.05, 0.1), 2e-3)
  single <- prior_of(fits, "Ann")
  grDevices::png(file)
  expect_no_error(plot(single))
  grDevices::dev.off()
  skip_if_not_installed("ggplot2")
  figure <- suppressMessages(ggplot2::autoplot(fits))
  expect_s3_class(figure, "ggplot")
  expect_identical(levels(figure$data$expert), c("Ann", "Bo"))
  expect_s3_class(ggplot2::autoplot(single), "ggplot")
  none <- suppressWarnings(beta_from_mode(c(0.1, 0.1), 0.3, 0.2))
  expect_error(plot(none), "none of the fits has shapes to draw")
})
