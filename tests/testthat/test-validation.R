# Criteria averaged over a validation study still to be run, and the plan of the validation
# study and the survey together.

# A small imperfect test whose validation studies of a few subjects change the criteria.
val_prior <- c(2, 8)
val_se <- c(4, 1)
val_sp <- c(8, 2)

# The average over (X1, X0) written out: beta-binomial probabilities from their definition,
# and the criteria at every updated pair of priors.
validation_sum <- function(n, m1, m0, width = 0.3, worst = 0.95) {
  pmf <- function(m, a, b) choose(m, 0:m) * beta(a + 0:m, b + m - 0:m) / beta(a, b)
  p1 <- pmf(m1, val_se[1], val_se[2])
  p0 <- pmf(m0, val_sp[1], val_sp[2])
  alc <- acc <- 0
  woc <- numeric()
  for (x1 in 0:m1) for (x0 in 0:m0) {
    at <- sample_size_criteria(n, val_prior, val_se + c(x1, m1 - x1), val_sp + c(x0, m0 - x0),
                               width = width, worst = worst)
    alc <- alc + p1[x1 + 1] * p0[x0 + 1] * at$alc
    acc <- acc + p1[x1 + 1] * p0[x0 + 1] * at$acc
    woc <- cbind(woc, at$woc)
  }
  list(alc = alc, acc = acc, woc = woc)
}

# The worst-outcome length over (X1, X0, T) written out: every outcome's probability from
# positives_predictive() and its set from prevalence_posterior(), pooled with the validation
# outcomes' probabilities; the `worst` quantile of the pooled lengths.
validation_woc <- function(n, m1, m0, worst) {
  pmf <- function(m, a, b) choose(m, 0:m) * beta(a + 0:m, b + m - 0:m) / beta(a, b)
  p1 <- pmf(m1, val_se[1], val_se[2])
  p0 <- pmf(m0, val_sp[1], val_sp[2])
  probability <- len <- numeric()
  withr::local_options(betaplan.shapes_as_given = TRUE)
  for (x1 in 0:m1) for (x0 in 0:m0) {
    se <- val_se + c(x1, m1 - x1)
    sp <- val_sp + c(x0, m0 - x0)
    probability <- c(probability,
                     p1[x1 + 1] * p0[x0 + 1] * positives_predictive(n, val_prior, se, sp)$probability)
    len <- c(len, prevalence_posterior(0:n, n, val_prior, sensitivity = se, specificity = sp)$length)
  }
  if (worst == 1) return(max(len))
  o <- order(len)
  len[o][which(cumsum(probability[o]) >= worst)[[1L]]]
}

test_that("the validation average equals the exact sum over the validation outcomes", {
  cases <- list(c(m1 = 2, m0 = 1), c(m1 = 0, m0 = 3), c(m1 = 3, m0 = 3))
  n <- c(0, 5, 12)
  for (case in cases) {
    label <- sprintf("m1 = %d, m0 = %d", case[["m1"]], case[["m0"]])
    want <- validation_sum(n, case[["m1"]], case[["m0"]])
    got <- sample_size_criteria(n, val_prior, val_se, val_sp, width = 0.3,
                                validation = c(diseased = case[["m1"]], healthy = case[["m0"]]),
                                validation_method = "exact")
    expect_equal(got$alc, want$alc, tolerance = 1e-12, label = paste("ALC,", label))
    expect_equal(got$acc, want$acc, tolerance = 1e-12, label = paste("ACC,", label))
    # The pooled WOC lies between the smallest and the largest WOC of the pairs.
    expect_true(all(got$woc >= apply(want$woc, 1, min) - 1e-12 &
                      got$woc <= apply(want$woc, 1, max) + 1e-12), label = label)
  }
})

test_that("the WOC over (X1, X0, T) equals the quantile of every outcome's length, for any worst", {
  # n up to 12: every outcome is searched; n = 300: the default route interpolates the
  # lengths between its sampled outcomes, and its bounds must hold the reference.
  cases <- data.frame(n = c(0, 5, 12, 12, 12, 5, 300, 300), m1 = c(2, 2, 2, 0, 3, 1, 2, 2),
                      m0 = c(1, 1, 1, 3, 3, 1, 1, 1),
                      worst = c(0.95, 0.5, 0.9, 0.95, 0.8, 1, 0.8, 0.95))
  for (i in seq_len(nrow(cases))) {
    case <- cases[i, ]
    label <- sprintf("n = %d, m1 = %d, m0 = %d, worst = %g", case$n, case$m1, case$m0,
                     case$worst)
    want <- validation_woc(case$n, case$m1, case$m0, case$worst)
    got <- sample_size_criteria(case$n, val_prior, val_se, val_sp, width = 0.3,
                                worst = case$worst, validation_method = "exact",
                                validation = c(diseased = case$m1, healthy = case$m0))
    # The sets of both routes are found to about 1e-12; the reference's to 1e-13.
    expect_equal(got$woc, want, tolerance = 1e-10, label = label)
    bounds <- attr(got, "woc_bounds")
    expect_true(bounds[, "woc_lower"] <= want + 1e-11 && want <= bounds[, "woc_upper"] + 1e-11,
                label = paste("bounds,", label))
  }
})

test_that("a sample size by the WOC over a validation study meets it at n and not at n - 1", {
  # A better-known test than val_se, val_sp, whose WOC falls below 0.3 within 100 subjects.
  v <- c(diseased = 3, healthy = 3)
  ss <- sample_size(val_prior, c(40, 4), c(60, 3), criterion = "woc", width = 0.3,
                    worst = 0.9, max_n = 100, validation = v, limit = FALSE)
  expect_true(ss$met)
  at <- sample_size_criteria(ss$n - c(1, 0), val_prior, c(40, 4), c(60, 3), width = 0.3,
                             worst = 0.9, validation = v)
  expect_identical(at$woc <= 0.3, c(FALSE, TRUE))
  expect_equal(at$woc[[2L]], ss$value)
})

test_that("the Gauss rule over the validation outcomes agrees with the exact sum", {
  # 4 nodes per margin in place of 9 x 9 outcomes: the criteria are smooth in X / m.
  n <- c(5, 20)
  exact <- sample_size_criteria(n, val_prior, val_se, val_sp, width = 0.3,
                                validation = c(diseased = 8, healthy = 8),
                                validation_method = "exact")
  nodes <- sample_size_criteria(n, val_prior, val_se, val_sp, width = 0.3,
                                validation = c(diseased = 8, healthy = 8))
  expect_identical(attr(nodes, "validation_method"), "nodes")
  expect_identical(attr(exact, "validation_method"), "exact")
  expect_equal(nodes$alc, exact$alc, tolerance = 1e-5)
  expect_equal(nodes$acc, exact$acc, tolerance = 1e-5)
})

test_that("no validation study, and one with a design effect, reduce to the plain criteria", {
  plain <- sample_size_criteria(c(6, 10), val_prior, val_se, val_sp, width = 0.3)
  none <- sample_size_criteria(c(6, 10), val_prior, val_se, val_sp, width = 0.3,
                               validation = c(diseased = 0, healthy = 0))
  expect_equal(none$alc, plain$alc, tolerance = 1e-14)
  expect_equal(none$acc, plain$acc, tolerance = 1e-14)
  v <- c(diseased = 2, healthy = 1)
  srs <- sample_size_criteria(c(6, 10), val_prior, val_se, val_sp, width = 0.3, validation = v)
  design <- sample_size_criteria(c(12, 20), val_prior, val_se, val_sp, width = 0.3,
                                 validation = v, deff = 2)
  expect_equal(design$alc, srs$alc, tolerance = 1e-14)
  expect_output(print(design), "averaged over a validation study of 2 diseased and 1 healthy")
})

test_that("the large-n limit flows through the validation average", {
  limit <- try(sample_size_criteria(Inf, val_prior, val_se, val_sp, width = 0.3),
               silent = TRUE)
  skip_if(inherits(limit, "try-error"), "the large-n limit is not available")
  # Each limit takes a fraction of a second: the smallest study with two outcomes.
  v <- c(diseased = 1, healthy = 0)
  got <- sample_size_criteria(c(Inf, 20), val_prior, val_se, val_sp, width = 0.3,
                              validation = v, validation_method = "exact", deff = 2)
  want <- validation_sum(c(Inf, 10), 1, 0)
  expect_equal(got$alc, want$alc, tolerance = 1e-12)
  expect_equal(got$acc, want$acc, tolerance = 1e-12)
  # WOC pools the pairs' distributions of L(pi): it lies between the pairs' own limits.
  expect_true(got$woc[[1L]] > min(want$woc[1L, ]) && got$woc[[1L]] < max(want$woc[1L, ]))
  # A validation study of no subjects is one pair: its pooled distribution gives back the
  # limit's own WOC, which the limit finds from its quadrature's interpolants of L and m, to
  # the bands' accuracy (2e-5 relative here: each band's mass is spread evenly over its L).
  none <- sample_size_criteria(Inf, val_prior, val_se, val_sp, width = 0.3,
                               validation = c(diseased = 0, healthy = 0))
  expect_equal(none$woc, limit$woc, tolerance = 1e-4)
  expect_equal(unname(attr(none, "woc_bounds")[1L, ]), rep(none$woc, 2L))
})

test_that("bad validation arguments stop before any native call, naming the argument", {
  cases <- list(
    list(c(diseased = -1, healthy = 2), "`validation` must be the sizes"),
    list(c(diseased = 1.5, healthy = 2), "`validation` must be the sizes"),
    list(c(diseased = 1, healthy = NA), "`validation` must be the sizes"),
    list(c(diseased = 1, sick = 2), "`validation` must be the sizes"),
    list(c(1, 2, 3), "`validation` must be the sizes"),
    list("10", "`validation` must be the sizes")
  )
  for (case in cases) {
    expect_error_before_native(
      sample_size_criteria(10, val_prior, val_se, val_sp, validation = case[[1L]]), case[[2L]])
  }
  expect_error_before_native(sample_size_criteria(10, val_prior, validation = c(1, 1)),
                             "needs the priors `sensitivity` and `specificity`")
  expect_error_before_native(
    sample_size_criteria(10, val_prior, val_se, val_sp, validation = c(1, 1),
                         validation_method = "gauss"), "`validation_method` must be one of")
})

# A grid whose cells need a handful of subjects: seconds in all.
small_plan <- function(...) {
  validation_plan(val_prior, val_se, val_sp, diseased = c(0, 8), healthy = c(0, 4, 12),
                  width = 0.38, max_n = 60, cost = c(subject = 2, diseased = 5, healthy = 1),
                  limit = FALSE, ...)
}

test_that("a larger validation study never needs more survey subjects", {
  plan <- small_plan()
  expect_s3_class(plan, "betaplan_validation_plan")
  expect_identical(nrow(plan), 6L)
  needed <- ifelse(plan$met, plan$n, Inf)
  grid <- matrix(needed, nrow = 2)  # rows: diseased 0, 8; columns: healthy 0, 4, 12
  expect_true(all(diff(grid) <= 0), label = "more diseased validated")
  expect_true(all(t(diff(t(grid))) <= 0), label = "more healthy validated")
  expect_true(any(plan$met))
  # Each cell's n is the search of sample_size() with that validation study.
  i <- which(plan$met)[[1L]]
  alone <- sample_size(val_prior, val_se, val_sp, width = 0.38, max_n = 60, limit = FALSE,
                       validation = c(diseased = plan$diseased[[i]], healthy = plan$healthy[[i]]))
  expect_identical(plan$n[[i]], alone$n)
  expect_equal(plan$cost, 2 * plan$n + 5 * plan$diseased + plan$healthy)
  expect_identical(which(plan$cheapest), which(plan$cost == min(plan$cost[plan$met], na.rm = TRUE)
                                               & plan$met))
  expect_output(print(plan), "Cheapest: ")
  # Cells without a number say why, in the print-out as in report().
  shown <- paste(utils::capture.output(print(plan)), collapse = "\n")
  expect_false(grepl("\\bNA\\b", shown))
  if (any(!plan$met)) {
    expect_match(shown, betaplan:::unmet_reason(plan$limit[!plan$met][[1L]],
                                                attr(plan, "criterion"), attr(plan, "target")),
                 fixed = TRUE)
  }
  expect_output(print(summary(plan)), "6 validation studies")
  expect_identical(class(as.data.frame(plan)), "data.frame")
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off(), add = TRUE)
  expect_silent(plot(plan))
  skip_if_not_installed("ggplot2")
  expect_s3_class(ggplot2::autoplot(plan), "ggplot")
})

test_that("the limits of a plan's unreachable cells equal those of each cell's own search", {
  # One pair of validation outcomes for the cell without a study, two for the other: a
  # fraction of a second per pair. The plan computes them apart from the searches, pair by pair.
  old <- if (requireNamespace("future", quietly = TRUE)) future::plan(future::sequential)
  on.exit(if (!is.null(old)) future::plan(old), add = TRUE)
  plan <- validation_plan(val_prior, val_se, val_sp, diseased = c(0, 1), healthy = 0,
                          width = 0.3, max_n = 20)
  expect_true(all(!plan$met))
  for (i in seq_len(nrow(plan))) {
    alone <- sample_size(val_prior, val_se, val_sp, width = 0.3, max_n = 20,
                         validation = c(diseased = plan$diseased[[i]], healthy = 0))
    expect_identical(plan$limit[[i]], alone$limit)
    expect_identical(plan$value[[i]], alone$value)
  }
  # The limits' pairs spread over two workers give the same plan.
  if (requireNamespace("future.apply", quietly = TRUE)) {
    future::plan(future::multisession, workers = 2)
    parallel <- validation_plan(val_prior, val_se, val_sp, diseased = c(0, 1), healthy = 0,
                                width = 0.3, max_n = 20)
    future::plan(future::sequential)
    expect_identical(as.data.frame(parallel), as.data.frame(plan))
  }
  # The WOC's limit pools the pairs' lengths; with no validation subjects it is the limit's own.
  woc <- validation_plan(val_prior, val_se, val_sp, diseased = 0, healthy = 0,
                         criterion = "woc", width = 0.3, max_n = 20)
  expect_false(woc$met)
  own <- sample_size_criteria(Inf, val_prior, val_se, val_sp, width = 0.3)
  expect_equal(woc$limit, own$woc, tolerance = 1e-4)
  # A pair's limit that fails leaves its cell's limit NA, with one warning naming the cell.
  local_mocked_bindings(large_n_limit = function(plan, want) stop("no limit here"))
  expect_warning(failed <- validation_plan(val_prior, val_se, val_sp, diseased = 0, healthy = 0,
                                           width = 0.3, max_n = 20),
                 "large-n limit could not be computed for diseased = 0, healthy = 0")
  expect_true(is.na(failed$limit))
  expect_identical(failed$n, plan$n[[1L]])
})

test_that("a validation plan on two local workers equals the serial one", {
  skip_if_not_installed("future.apply")
  skip_if_not_installed("future")
  serial <- withr::with_options(list(future.plan = NULL), {
    old <- future::plan(future::sequential)
    on.exit(future::plan(old), add = TRUE)
    small_plan()
  })
  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old), add = TRUE)
  parallel <- small_plan()
  expect_identical(as.data.frame(parallel), as.data.frame(serial))
})

test_that("the grid's map keeps the order of its elements whatever order it runs them in", {
  skip_if_not_installed("future.apply")
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  ran <- new.env()
  ran$order <- integer()
  square <- function(i) {
    ran$order <- c(ran$order, i)
    i^2
  }
  cases <- list(
    list(cost = c(1, 5, 2, 5, 3), even = FALSE, first = c(2L, 4L, 5L, 3L, 1L)),
    list(cost = NULL, even = TRUE, first = 1:5),
    list(cost = NULL, even = FALSE, first = 1:5)
  )
  for (case in cases) {
    ran$order <- integer()
    out <- betaplan:::plan_map(1:5, square, "squares", cost = case$cost, even = case$even)
    expect_identical(out, as.list((1:5)^2))
    # Sequentially, the dearest start first; evenly dealt over one worker, in order.
    expect_identical(ran$order, case$first)
  }
  expect_identical(betaplan:::plan_map(integer(), square, "none"), list())
})

test_that("a cell that cannot be computed is an NA row with one warning naming it", {
  real <- sample_size
  local_mocked_bindings(sample_size = function(...) {
    if (list(...)$validation[["healthy"]] == 4) stop("no answer here")
    real(...)
  })
  old <- if (requireNamespace("future", quietly = TRUE)) future::plan(future::sequential)
  on.exit(if (!is.null(old)) future::plan(old), add = TRUE)
  expect_warning(plan <- small_plan(), "could not be computed for diseased = 0, healthy = 4; diseased = 8, healthy = 4")
  expect_identical(is.na(plan$met), plan$healthy == 4)
  expect_true(all(!is.na(plan$met[plan$healthy != 4])))
})

test_that("bad validation-plan arguments stop with a message naming them", {
  cases <- list(
    list(list(diseased = -1), "`diseased` must be a vector of validation-study sizes"),
    list(list(healthy = c(2, 2.5)), "`healthy` must be a vector"),
    list(list(diseased = numeric()), "`diseased` must be"),
    list(list(cost = c(subject = -1)), "`cost` must be costs"),
    list(list(cost = c(1, 2, 3)), "`cost` must be costs"),
    list(list(cost = c(subject = 1, herd = 2)), "`cost` must be costs"),
    list(list(criterion = "best"), "`criterion` must be one of"),
    list(list(deff = 0.9), "`deff` must be"),
    list(list(max_n = -5), "`max_n` must be a single positive whole number"),
    list(list(width = 2), "`width` must be")
  )
  for (case in cases) {
    args <- utils::modifyList(list(prevalence = val_prior, sensitivity = val_se,
                                   specificity = val_sp, diseased = 0, healthy = 0),
                              case[[1L]])
    expect_error_before_native(do.call(validation_plan, args), case[[2L]])
  }
})
