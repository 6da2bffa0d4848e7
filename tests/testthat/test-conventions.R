# The conventions the vectorised functions share with base R's d/p/q functions: NaN rows with
# one warning for invalid values, NA passed through, recycling, names, accuracy warnings and
# interrupts.

test_that("an invalid value gives NaN in its row with one warning, the other rows are computed", {
  cases <- list(
    list(quote(hpd_beta(c(2, -1), 3)), "lower", c(FALSE, TRUE)),
    list(quote(hpd_beta(c(2, 0, Inf, 5), c(3, 3, 3, -Inf))), "lower", c(FALSE, TRUE, TRUE, TRUE)),
    list(quote(hpd_beta(3, 5, level = c(0.5, 1, 0, -0.2, 1.5))), "upper",
         c(FALSE, TRUE, TRUE, TRUE, TRUE)),
    list(quote(hpd_beta(3, 5, level = c(0.3, 1.5), by = "length")), "content", c(FALSE, TRUE)),
    list(quote(hpd_beta(c(0.5, 0.5, 1), c(0.7, -2, 1), 0.9, engine = "logdensity")), "length",
         c(FALSE, TRUE, FALSE)),
    list(quote(beta_quantile(c(0.5, 1.2, -0.1), 2, 1)), NULL, c(FALSE, TRUE, TRUE)),
    list(quote(beta_quantile(0.5, c(2, -2, 0), 1)), NULL, c(FALSE, TRUE, TRUE)),
    list(quote(beta_quantile(c(-1, 0.1), 2, 1, log.p = TRUE)), NULL, c(FALSE, TRUE)),
    list(quote(beta_quantile(c(0.2, 2), 2, 1, lower.tail = FALSE)), NULL, c(FALSE, TRUE)),
    list(quote(qposterior(c(0.5, 1.5, -1), prevalence_posterior(3, 10))), NULL,
         c(FALSE, TRUE, TRUE)),
    list(quote(beta_from_mean(c(0.1, 2), 0.3, 0.9)), "shape1", c(FALSE, TRUE))
  )
  for (case in cases) {
    label <- deparse1(case[[1]])
    got <- with_warnings(eval(case[[1]]))
    values <- if (is.null(case[[2]])) got$value else got$value[[case[[2]]]]
    expect_identical(is.nan(values), case[[3]], label = label)
    expect_true(all(is.finite(values[!case[[3]]])), label = label)
    expect_length(got$warnings, 1L)
    # One wording everywhere: which rows, and why.
    rows <- paste(which(case[[3]]), collapse = ", ")
    expect_match(got$warnings, sprintf("^NaNs produced in rows? %s: [a-z`]", rows),
                 label = label)
  }
  # Invalid rows of hpd_beta() carry no class, and say why when printed.
  got <- suppressWarnings(hpd_beta(c(2, -1), 3))
  expect_identical(got$class, c("unimodal", NA))
  expect_match(format(got)[2], "invalid shape or level")
})

test_that("NA gives NA and NaN gives NaN, without a warning", {
  cases <- list(
    list(quote(hpd_beta(c(3, NA), 5)$lower), c(FALSE, TRUE), c(FALSE, FALSE)),
    list(quote(hpd_beta(c(3, NaN), 5)$lower), c(FALSE, TRUE), c(FALSE, TRUE)),
    list(quote(hpd_beta(3, 5, c(NA, 0.5))$content), c(TRUE, FALSE), c(FALSE, FALSE)),
    list(quote(beta_quantile(c(NA, 0.5), 2, 1)), c(TRUE, FALSE), c(FALSE, FALSE)),
    list(quote(beta_quantile(0.5, c(2, NaN), 1)), c(FALSE, TRUE), c(FALSE, TRUE))
  )
  for (case in cases) {
    label <- deparse1(case[[1]])
    got <- with_warnings(eval(case[[1]]))
    expect_identical(is.na(got$value), case[[2]], label = label)
    expect_identical(is.nan(got$value), case[[3]], label = label)
    expect_identical(got$warnings, character(), label = label)
  }
})

test_that("lengths that are not multiples warn as base R does, and are recycled", {
  cases <- list(
    list(quote(hpd_beta(c(2, 3, 4), c(5, 6))), 3L, TRUE),
    list(quote(hpd_beta(c(2, 3), 5, level = c(0.5, 0.9, 0.8))), 3L, TRUE),
    list(quote(hpd_beta(c(2, 3, 4, 5), c(5, 6))), 4L, FALSE),
    list(quote(hpd_beta(numeric(0), c(5, 6))), 0L, FALSE),
    list(quote(beta_quantile(c(0.1, 0.2, 0.3), c(2, 3), 1)), 3L, TRUE),
    list(quote(beta_quantile(c(0.1, 0.2), c(2, 3), 1)), 2L, FALSE)
  )
  for (case in cases) {
    label <- deparse1(case[[1]])
    got <- with_warnings(eval(case[[1]]))
    n <- if (is.data.frame(got$value)) nrow(got$value) else length(got$value)
    expect_identical(n, case[[2]], label = label)
    expect_identical(any(grepl("not a multiple", got$warnings)), case[[3]], label = label)
  }
  got <- suppressWarnings(hpd_beta(c(2, 3, 4), c(5, 6)))
  expect_identical(got$shape2, c(5, 6, 5))
  expect_identical(got$lower[3], hpd_beta(4, 5)$lower)
})

test_that("names are kept", {
  cases <- list(
    list(quote(hpd_beta(c(a = 2, b = 3), 4)), c("a", "b")),
    list(quote(hpd_beta(2, c(x = 3, y = 4))), c("x", "y")),
    list(quote(hpd_beta(2, 3, level = c(half = 0.5, most = 0.95))), c("half", "most")),
    list(quote(hpd_beta(c(a = 2, a = 3), 4)), c("a", "a.1")),
    list(quote(hpd_beta(c(a = 2, 3), 4)), c("a", "2"))
  )
  for (case in cases) {
    expect_identical(row.names(eval(case[[1]])), case[[2]], label = deparse1(case[[1]]))
  }
  expect_identical(row.names(hpd_beta(c(2, 3), 4)), c("1", "2"))
  expect_identical(names(beta_quantile(c(low = 0.05, high = 0.95), 2, 3)), c("low", "high"))
  expect_output(print(hpd_beta(c(first = 2, second = 3), 4)), "second Beta\\(3, 4\\)")
})

test_that("wrong types stay errors before any native call", {
  cases <- list(
    list(quote(hpd_beta("2", 3)), "`shape1` must be a numeric vector of Beta shapes"),
    list(quote(hpd_beta(2, TRUE)), "`shape2` must be a numeric vector"),
    list(quote(hpd_beta(2, 3, by = "width")), "`by` must be one of"),
    list(quote(hpd_beta(2, 3, engine = 1)), "`engine` must be one of"),
    list(quote(beta_quantile(0.5, list(2), 1)), "`shape1` must be a numeric vector")
  )
  for (case in cases) {
    expect_error_before_native(eval(case[[1]]), case[[2]])
  }
})

test_that("every pair of a batch is answered as it would be alone", {
  # The library leaves 1 - (1 - level) in its level storage after each U-shaped pair; a batch
  # call would hand that value to every later pair.
  a <- c(0.5, 3, 0.3, 1, 0.2, 13, 0.9, 1, 0.05, 2)
  b <- c(0.7, 5, 0.6, 3, 0.2, 69, 0.1, 1, 0.5, 1)
  for (engine in c("logit", "logdensity")) {
    for (mode in c("probability", "length")) {
      for (level in c(0.3, 0.7, 0.95)) {
        batch <- hpd_beta(a, b, level, by = mode, engine = engine)
        for (i in seq_along(a)) {
          alone <- hpd_beta(a[i], b[i], level, by = mode, engine = engine)
          label <- sprintf("%s, %s %g, Beta(%g, %g)", engine, mode, level, a[i], b[i])
          for (column in c("lower", "upper", "length", "content")) {
            expect_identical(batch[[column]][i], alone[[column]], label = paste(label, column))
          }
        }
      }
    }
  }
  # The pair after a U-shaped one, in a batch of two.
  expect_identical(hpd_beta(c(0.5, 0.3), c(0.7, 0.6), 0.3)$lower[2],
                   hpd_beta(0.3, 0.6, 0.3)$lower)
})

test_that("results beyond the host's accuracy come with a warning", {
  cases <- list(
    list(quote(hpd_beta(1e13, 2e13)), TRUE),
    list(quote(hpd_beta(c(3, 2e15), c(5, 1))), TRUE),
    list(quote(hpd_beta(1e12, 2e12)), FALSE),
    list(quote(hpd_beta(13, 69)), FALSE)
  )
  for (case in cases) {
    got <- with_warnings(eval(case[[1]]))
    expect_identical(any(grepl("^Inaccurate results in rows? [0-9]+: a shape of 1e\\+13 or more",
                               got$warnings)), case[[2]],
                     label = deparse1(case[[1]]))
  }
  # The predictive library now keeps its accuracy at concentrated priors such as Beta(1e12,
  # 1e12) (it summed to 1.013 before), so none of these warns ...
  flat <- c(1, 1)
  cases <- list(
    quote(positives_predictive(10, flat, c(1e12, 1e12), flat)),
    quote(positives_predictive(10, flat, c(45, 5), c(95, 5))),
    quote(positives_predictive(100, c(3.3, 17.8), c(45, 5), c(95, 5)))
  )
  for (case in cases) {
    got <- with_warnings(eval(case))
    expect_false(any(grepl("not to 1 within 1e-9", got$warnings)), label = deparse1(case))
    expect_equal(sum(got$value$probability), 1, tolerance = 1e-9, label = deparse1(case))
  }
  # ... and the check stays for any library answer that drifts: one that sums to 1.013 warns.
  local_mocked_bindings(native_predictive = function(n, priors) rep(1.013 / (n + 1), n + 1))
  got <- with_warnings(positives_predictive(10, flat, flat, flat))
  expect_true(any(grepl("add up to 1.013.*not to 1 within 1e-9", got$warnings)))
})

test_that("the host's own warnings give way to the package's one warning", {
  # At extreme shapes R's qbeta and pbeta warn in words meant for R's developers ("NOTIFY
  # R-core!"); the package says once which rows are inaccurate instead.
  cases <- list(
    list(quote(hpd_beta(1e300, 1e-300)), "^Inaccurate results in row 1: a shape of 1e\\+13"),
    list(quote(hpd_beta(c(2, 1e300), c(3, 1e-300))), "^Inaccurate results in row 2:"),
    list(quote(sample_size_criteria(10, c(1e-300, 1e-300))),
         "^Inaccurate results in row 1: the host's Beta functions lost accuracy")
  )
  for (case in cases) {
    got <- with_warnings(eval(case[[1]]))
    label <- deparse1(case[[1]])
    expect_false(any(grepl("R-core|not accurate|convergence", got$warnings)), label = label)
    expect_length(got$warnings, 1L)
    expect_match(got$warnings, case[[2]], label = label)
  }
})

test_that("long loops in the glue stop at a user interrupt", {
  # The glue's test hook raises SIGINT at its interrupt check before the given element; the
  # interrupt must reach R as an interrupt condition and leave the package usable.
  cases <- list(
    list(quote(hpd_beta(rep(3, 2000), 5)), 600),
    list(quote(hpd_beta(rep(0.5, 2000), 0.7, engine = "logdensity")), 300),
    list(quote(beta_quantile(rep(0.3, 5000), 2, 3)), 2048)
  )
  expect_interrupted_at(cases)
  expect_identical(nrow(hpd_beta(rep(3, 2000), 5)), 2000L)
})

test_that("a long predictive computation can be interrupted", {
  skip_on_os("windows")
  ns <- asNamespace("betaplan")
  priors <- list(prevalence = c(2, 18), sensitivity = c(45, 5), specificity = c(95, 5))
  # The forked route gives the same doubles as the direct call.
  expect_identical(ns$predictive_interruptible(150, priors, fork_above = 0),
                   ns$native_predictive(150, priors))
  # n = 2000 takes several seconds. A time limit of half a second, which R checks where it
  # checks for interrupts, must stop the call while it is still waiting for the library, not
  # after the library has returned.
  waiting <- NA
  outcome <- tryCatch(withCallingHandlers({
    setTimeLimit(elapsed = 0.5, transient = TRUE)
    positives_predictive(2000, priors$prevalence, priors$sensitivity, priors$specificity)
    "finished"
  }, error = function(e) {
    waiting <<- any(vapply(sys.calls(), function(call) {
      identical(call[[1L]], quote(parallel::mccollect))
    }, TRUE))
  }), error = function(e) conditionMessage(e))
  setTimeLimit()
  expect_match(outcome, "time limit")
  expect_true(waiting)
})

test_that("the typed glue routines refuse what would crash them", {
  ns <- asNamespace("betaplan")
  address <- get(".native", envir = ns)$quantile
  first <- get(".native", envir = ns)$first_shape
  cases <- list(
    list(quote(.Call(ns$C_beta_quantile, NULL, 0.5, 2, 3, TRUE, FALSE)), "`address` must be the address"),
    list(quote(.Call(ns$C_beta_quantile, address, 0.5, 2L, 3, TRUE, FALSE)), "argument 2 must be a double vector"),
    list(quote(.Call(ns$C_beta_quantile, address, c(0.5, 0.6), 2, 3, TRUE, FALSE)), "argument 2 must be a double vector of the length"),
    list(quote(.Call(ns$C_beta_quantile, address, 0.5, 2, 3, NA, FALSE)), "`lowerTail` must be TRUE or FALSE"),
    list(quote(.Call(ns$C_beta_quantile, address, 0.5, 2, 3, TRUE, 1)), "`logP` must be TRUE or FALSE"),
    list(quote(.Call(ns$C_first_shape, first, 0.05, 0.3, 0.05, "0.95")), "argument 4 must be a double vector"),
    list(quote(.Call(ns$C_second_shape, "x", 0.05, 0.3, 0.05, 0.95, 3)), "`address` must be the address"),
    list(quote(.Call(ns$C_hpd_beta, 1, 2, 3, 0.5, FALSE, 1e-10, "probability", "logit")), "`entry` must be the address"),
    list(quote(.Call(ns$C_hpd_beta, address, 2L, 3, 0.5, FALSE, 1e-10, "probability", "logit")), "must be double vectors"),
    list(quote(.Call(ns$C_hpd_beta, address, 2, 3, 0.5, NA, 1e-10, "probability", "logit")), "`lengthMode` must be TRUE or FALSE"),
    list(quote(.Call(ns$C_hpd_beta, address, 2, 3, 0.5, FALSE, c(1e-10, 1), "probability", "logit")), "`tolerance` must be a single double"),
    list(quote(.Call(ns$C_hpd_beta, address, 2, 3, 0.5, FALSE, 1e-10, 1, "logit")), "`by` must be a single string"),
    list(quote(.Call(ns$C_interrupt_probe, "now")), "`at` must be a single number")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], label = deparse1(case[[1]]))
  }
  expect_identical(.Call(ns$C_beta_quantile, address, 0.25, 2, 1, TRUE, FALSE), 0.5)
})

test_that("beta_quantile() takes upper tails and log-probabilities as qbeta() does", {
  # qbeta() answers upper tails and logs by its own route; agreement to a few ulps of the
  # larger of x and 1 - x shows that no digits are lost in turning them into lower tails.
  cases <- expand.grid(p = c(1e-300, 1e-20, 1e-6, 0.05, 0.3, 0.5, 0.7, 0.95, 1 - 1e-9),
                       shapes = c("2,3", "0.5,0.5", "13,69", "0.05,4", "40,0.3"),
                       lower = c(TRUE, FALSE), log = c(TRUE, FALSE), stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    k <- cases[i, ]
    s <- as.numeric(strsplit(k$shapes, ",")[[1]])
    p <- if (k$log) log(k$p) else k$p
    got <- beta_quantile(p, s[1], s[2], lower.tail = k$lower, log.p = k$log)
    want <- stats::qbeta(p, s[1], s[2], lower.tail = k$lower, log.p = k$log)
    expect_lte(abs(got - want), 4e-16 + 1e-13 * min(want, 1 - want),
               label = sprintf("p %g, Beta(%s), lower %s, log %s", k$p, k$shapes, k$lower, k$log))
  }
  # The default is the library's own lower-tail quantile, unchanged.
  expect_identical(beta_quantile(c(0.3, 0.9), 13, 69), stats::qbeta(c(0.3, 0.9), 13, 69))
})

test_that("beta_from_quantiles() takes its statements in either order", {
  cases <- list(
    list(c(0.05, 0.30), c(0.05, 0.95)),
    list(c(0.2, 0.6), c(0.5, 0.9)),
    list(c(0.34, 0.88), c(0.05, 0.5))
  )
  for (case in cases) {
    ordered <- beta_from_quantiles(case[[1]], case[[2]])
    swapped <- beta_from_quantiles(rev(case[[1]]), rev(case[[2]]))
    expect_identical(swapped$shape1, ordered$shape1)
    expect_identical(swapped$shape2, ordered$shape2)
    expect_identical(swapped$x, case[[1]])
    expect_identical(swapped$p, case[[2]])
  }
})

test_that("printed shapes tell a shape near 1 from the boundary classes", {
  cases <- list(
    list(quote(hpd_beta(1.0001, 5)), "Beta(1.0001, 5) unimodal"),
    list(quote(hpd_beta(5, 0.99999)), "Beta(5, 0.99999) increasing"),
    list(quote(hpd_beta(2.00001, 2)), "Beta(2.00001, 2)"),
    list(quote(hpd_beta(13.123456, 69)), "Beta(13.12, 69)"),
    list(quote(hpd_beta(1, 1)), "Beta(1, 1) flat")
  )
  for (case in cases) {
    expect_output(print(eval(case[[1]])), case[[2]], fixed = TRUE)
  }
})
