# Sample-size criteria and the search for the smallest n.

reference_test_prior <- function(row, name) {
  shapes <- c(row[[paste0(name, "_shape1")]], row[[paste0(name, "_shape2")]])
  if (shapes[[1L]] == 0) NULL else shapes
}

imperfect_test_available <- function() {
  !inherits(try(sample_size_criteria(2, c(2, 8), c(9, 1), c(9, 1)), silent = TRUE),
            "try-error")
}

test_that("the criteria agree with the high-precision references to 1e-8", {
  ref <- read_reference("sample_size_criteria.csv")
  skip_if(is.null(ref), "reference table not at hand")
  names(ref) <- sub("^se_", "sensitivity_", sub("^sp_", "specificity_",
                                                 sub("^prev_", "prevalence_", names(ref))))
  imperfect_available <- imperfect_test_available()
  checked <- 0L
  for (i in seq_len(nrow(ref))) {
    r <- ref[i, ]
    se <- reference_test_prior(r, "sensitivity")
    if (!is.null(se) && !imperfect_available) next
    got <- sample_size_criteria(r$n, c(r$prevalence_shape1, r$prevalence_shape2), se,
                                reference_test_prior(r, "specificity"), level = r$level,
                                width = r$width, worst = r$worst)
    where <- sprintf("%s n = %d level %g width %g worst %g", r$scenario, r$n, r$level,
                     r$width, r$worst)
    expect_lte(abs(got$alc - r$alc), 1e-8 * r$alc, label = paste("ALC,", where))
    expect_lte(abs(got$acc - r$acc), 1e-8 * r$acc, label = paste("ACC,", where))
    if (!is.na(r$woc)) {
      expect_lte(abs(got$woc - r$woc), 1e-8 * r$woc, label = paste("WOC,", where))
    }
    checked <- checked + 1L
  }
  expect_gt(checked, 0L)
})

test_that("criteria are vectorised over n, keep NA rows and take fitted priors", {
  prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
  by_shapes <- sample_size_criteria(c(20, NA, 0), c(prior$shape1, prior$shape2))
  by_object <- sample_size_criteria(c(20, NA, 0), prior)
  expect_s3_class(by_shapes, "betaplan_criteria")
  expect_named(by_shapes, c("n", "alc", "acc", "woc"))
  expect_equal(by_object$alc, by_shapes$alc)
  expect_true(all(is.na(unlist(by_shapes[2L, c("alc", "acc", "woc")]))))
  # n = 0: the prior itself, a single outcome, so ALC and WOC are its set's length.
  expect_equal(by_shapes$alc[[3L]],
               hpd_beta(prior$shape1, prior$shape2, level = 0.95, engine = "logit")$length,
               tolerance = 1e-10)
  expect_equal(by_shapes$woc[[3L]], by_shapes$alc[[3L]])
  expect_output(print(by_shapes), "Sample-size criteria: level 0.95")
})

test_that("worst = 1 takes the longest set over all outcomes", {
  got <- sample_size_criteria(6, c(1, 1), worst = 1)
  lengths <- hpd_beta(1 + 0:6, 1 + 6:0, level = 0.95, engine = "logit")$length
  expect_equal(got$woc, max(lengths), tolerance = 1e-12)
  expect_equal(got$alc, mean(lengths), tolerance = 1e-12)  # Beta(1, 1): T uniform on 0..6
})

# The answers of a search are met at n and not met at n - 1, both recomputed independently
# of the search through sample_size_criteria().
search_cases <- list(
  list(prevalence = c(2, 8), criterion = "alc", level = 0.95, width = 0.1, worst = 0.95),
  list(prevalence = c(1, 1), criterion = "alc", level = 0.9, width = 0.05, worst = 0.95),
  list(prevalence = c(2, 8), criterion = "acc", level = 0.95, width = 0.1, worst = 0.95),
  list(prevalence = c(0.5, 0.75), criterion = "acc", level = 0.8, width = 0.2, worst = 0.95),
  list(prevalence = c(2, 8), criterion = "woc", level = 0.95, width = 0.1, worst = 0.95),
  list(prevalence = c(3.5, 17.25), criterion = "woc", level = 0.9, width = 0.15, worst = 1),
  list(prevalence = c(30, 70), criterion = "alc", level = 0.95, width = 0.15, worst = 0.95)
)

test_that("sample_size() answers meet the target at n and not at n - 1", {
  for (case in search_cases) {
    ss <- do.call(sample_size, case)
    label <- paste(case$criterion, paste(case$prevalence, collapse = ","), case$width)
    expect_true(ss$met, label = label)
    crit <- do.call(sample_size_criteria, c(list(n = c(ss$n - 1, ss$n)),
                                            case[names(case) != "criterion"]))
    values <- crit[[case$criterion]]
    expect_equal(ss$value, values[[2L]], tolerance = 1e-14, label = label)
    if (case$criterion == "acc") {
      expect_true(values[[2L]] >= case$level && values[[1L]] < case$level, label = label)
    } else {
      expect_true(values[[2L]] <= case$width && values[[1L]] > case$width, label = label)
    }
    # Every evaluated point below n fails, every evaluated point from n on that the search
    # relied on meets: the curve is consistent with the answer.
    expect_false(any(ss$curve$met[ss$curve$n < ss$n]), label = label)
  }
})

test_that("a prior that already meets the target gives n = 0", {
  ss <- sample_size(c(300, 700), criterion = "alc", width = 0.2)
  expect_identical(ss$n, 0)
  expect_identical(nrow(ss$curve), 1L)
})

test_that("an unmet target is reported with the best value reached", {
  ss <- sample_size(c(1, 1), criterion = "alc", width = 0.01, max_n = 300)
  expect_false(ss$met)
  expect_true(is.na(ss$n))
  expect_equal(ss$value, min(ss$curve$value))
  expect_identical(max(ss$curve$n), 300)
  expect_identical(ss$limit, 0)  # a perfect test: the length shrinks to 0
  expect_output(print(ss), "No n up to 300 meets the target; the best ALC reached is")
  expect_output(print(ss), "may be reached beyond max_n")
})

test_that("plots of the curve draw with base graphics and ggplot2", {
  met <- sample_size(c(2, 8), criterion = "acc", level = 0.9, width = 0.2)
  unmet <- sample_size(c(1, 1), width = 0.01, max_n = 200)
  file <- tempfile(fileext = ".png")
  grDevices::png(file)
  on.exit({
    grDevices::dev.off()
    unlink(file)
  })
  expect_silent(plot(met))
  expect_silent(plot(unmet, main = "mine", xlab = "subjects", log = ""))
  skip_if_not_installed("ggplot2")
  p <- ggplot2::autoplot(met)
  expect_s3_class(p, "ggplot")
  expect_silent(print(p))
  expect_silent(print(ggplot2::autoplot(unmet)))
})

test_that("bad input is an error naming the argument, before any native work", {
  cases <- list(
    list(quote(sample_size_criteria(10, c(1, -1))), "`prevalence`"),
    list(quote(sample_size_criteria(10, c(1, Inf))), "`prevalence`"),
    list(quote(sample_size_criteria(10, "flat")), "`prevalence`"),
    list(quote(sample_size_criteria(10, c(1, 1), c(9, 1))), "both `sensitivity`"),
    list(quote(sample_size_criteria(10, c(1, 1), c(9, 1), c(0, 1))), "`specificity`"),
    list(quote(sample_size_criteria(10, c(1, 1), level = 1)), "`level`"),
    list(quote(sample_size_criteria(10, c(1, 1), width = 0)), "`width`"),
    list(quote(sample_size_criteria(10, c(1, 1), width = c(0.1, 0.2))), "`width`"),
    list(quote(sample_size_criteria(10, c(1, 1), worst = 1.5)), "`worst`"),
    list(quote(sample_size_criteria(10, c(1, 1), worst = 0)), "`worst`"),
    list(quote(sample_size_criteria(2.5, c(1, 1))), "`n`"),
    list(quote(sample_size_criteria(-1, c(1, 1))), "`n`"),
    list(quote(sample_size_criteria(1e6, c(1, 1))), "`n` must be whole numbers from 0 to"),
    list(quote(sample_size_criteria("10", c(1, 1))), "`n`"),
    list(quote(sample_size(c(1, 1), max_n = 0)), "`max_n`"),
    list(quote(sample_size(c(1, 1), max_n = 10.5)), "`max_n`"),
    list(quote(sample_size(c(1, 1), max_n = NA)), "`max_n`"),
    list(quote(sample_size(c(1, 1), max_n = 1e7)), "`max_n` must be at most"),
    list(quote(sample_size(c(1, 1), criterion = "length")), "`criterion`"),
    list(quote(sample_size(c(1, 1), worst = -0.1)), "`worst`")
  )
  for (case in cases) {
    expect_error_before_native(eval(case[[1L]]), case[[2L]])
  }
})

test_that("many scenarios give the answers of one search each, also on 2 workers", {
  # Three perfect tests and one imperfect one (NA test shapes mean a perfect test).
  scenarios <- data.frame(prevalence_shape1 = c(2, 1, 2, 2), prevalence_shape2 = c(8, 1, 8, 8),
                          sensitivity_shape1 = c(NA, NA, NA, 90),
                          sensitivity_shape2 = c(NA, NA, NA, 10),
                          specificity_shape1 = c(NA, NA, NA, 95),
                          specificity_shape2 = c(NA, NA, NA, 5),
                          criterion = c("alc", "acc", "woc", "alc"),
                          width = c(0.1, 0.2, 0.15, 0.2))
  if (!imperfect_test_available()) scenarios <- scenarios[1:3, ]
  one_by_one <- vapply(seq_len(nrow(scenarios)), function(i) {
    test <- function(name) {
      shapes <- unlist(scenarios[i, paste0(name, c("_shape1", "_shape2"))])
      if (anyNA(shapes)) NULL else unname(shapes)
    }
    sample_size(c(scenarios$prevalence_shape1[i], scenarios$prevalence_shape2[i]),
                test("sensitivity"), test("specificity"),
                criterion = scenarios$criterion[i], width = scenarios$width[i])$n
  }, 0)
  sequential <- sample_size_scenarios(scenarios)
  expect_identical(sequential$n, one_by_one)
  expect_true(all(sequential$met))

  skip_if_not_installed("future")
  skip_if_not_installed("future.apply")
  # Workers load the package from the library this session loaded it from.
  lib <- dirname(system.file(package = "betaplan"))
  old_libs <- Sys.getenv("R_LIBS")
  Sys.setenv(R_LIBS = paste(c(lib, .libPaths()), collapse = .Platform$path.sep))
  old_plan <- future::plan(future::multisession, workers = 2)
  on.exit({
    future::plan(old_plan)
    Sys.setenv(R_LIBS = old_libs)
  })
  spread <- tryCatch(sample_size_scenarios(scenarios), error = function(e) e)
  if (inherits(spread, "error")) {
    skip(paste("workers could not run the package:", conditionMessage(spread)))
  }
  expect_identical(spread$n, one_by_one)
})

test_that("sample_size_scenarios() passes exact and threads to every row", {
  skip_if_not(imperfect_test_available(), "imperfect test not built")
  scenarios <- data.frame(prevalence_shape1 = 2, prevalence_shape2 = 8,
                          sensitivity_shape1 = 90, sensitivity_shape2 = 10,
                          specificity_shape1 = 95, specificity_shape2 = 5, width = 0.2)
  for (exact in c(FALSE, TRUE)) {
    direct <- sample_size(c(2, 8), c(90, 10), c(95, 5), width = 0.2, exact = exact)
    got <- sample_size_scenarios(scenarios, exact = exact, threads = 2)
    expect_identical(got$n, direct$n, label = paste("exact =", exact))
    expect_identical(got$value, direct$value, label = paste("exact =", exact))
  }
  # Bad table-wide arguments are the caller's error, not an NA in every row.
  expect_error(sample_size_scenarios(scenarios, threads = 0), "`threads` must be")
  expect_error(sample_size_scenarios(scenarios, exact = NA), "`exact` must be")
})

test_that("sample_size() finds the smallest n of the high-precision references", {
  ref <- read_reference("sample_size_boundaries.csv")
  skip_if(is.null(ref), "reference table not at hand")
  for (i in seq_len(nrow(ref))) {
    r <- ref[i, ]
    ss <- sample_size(c(r$prev_shape1, r$prev_shape2), criterion = r$criterion,
                      level = r$level, width = r$width, worst = r$worst)
    expect_identical(ss$n, as.double(r$n),
                     label = sprintf("%s %s width %g", r$scenario, r$criterion, r$width))
  }
})

test_that("an imperfect test's ALC levels off and the search says only a better test helps", {
  skip_if_not(imperfect_test_available(), "imperfect test not built")
  poor <- sample_size(c(2, 8), c(12, 8), c(14, 6), criterion = "alc", width = 0.15,
                      max_n = 256)
  expect_false(poor$met)
  expect_gt(poor$limit, 0.15)
  expect_equal(poor$limit, sample_size_criteria(Inf, c(2, 8), c(12, 8), c(14, 6),
                                                width = 0.15)$alc)
  expect_output(print(poor), "levels off at 0.388\\d*, its exact limit")
  expect_output(print(poor), "Only a\\s+better-known test helps")
  # A well-known test reaches the same target.
  good <- sample_size(c(2, 8), c(90, 10), c(95, 5), criterion = "alc", width = 0.15,
                      max_n = 256)
  expect_true(good$met)
  crit <- sample_size_criteria(c(good$n - 1, good$n), c(2, 8), c(90, 10), c(95, 5),
                               width = 0.15)
  expect_true(crit$alc[[2L]] <= 0.15 && crit$alc[[1L]] > 0.15)
  expect_error_before_native(sample_size(c(2, 8), c(9, 1), c(9, 1), max_n = 2e5),
                             "`max_n` must be at most 100000")
  expect_error_before_native(sample_size(c(2, 8), c(9, 1), c(9, 1), max_n = 6000,
                                         exact = TRUE),
                             "`max_n` must be at most 5000")
  expect_error_before_native(sample_size(c(2, 8), c(9, 1), c(9, 1), max_n = 6000, worst = 1,
                                         criterion = "woc"),
                             "`max_n` must be at most 5000")
})

test_that("an imperfect test's default route agrees with the exact route within its bound", {
  skip_if_not(imperfect_test_available(), "imperfect test not built")
  cases <- list(
    list(name = "good", n = 500, prior = c(3.5, 17.25), se = c(90, 10), sp = c(95, 5),
         level = 0.95, width = 0.1, worst = 0.95),
    list(name = "poor test", n = 400, prior = c(2, 2), se = c(12, 8), sp = c(14, 6),
         level = 0.95, width = 0.2, worst = 0.9),
    list(name = "spike prior", n = 700, prior = c(0.5, 4), se = c(90, 10), sp = c(95, 5),
         level = 0.95, width = 0.1, worst = 0.95),
    list(name = "two pieces", n = 300, prior = c(0.6, 0.6), se = c(30, 30), sp = c(30, 30),
         level = 0.5, width = 0.1, worst = 0.8)
  )
  for (c in cases) {
    args <- list(c$n, c$prior, c$se, c$sp, level = c$level, width = c$width, worst = c$worst)
    fast <- do.call(sample_size_criteria, args)
    exact <- do.call(sample_size_criteria, c(args, exact = TRUE))
    bound <- attr(fast, "bound")
    for (what in c("alc", "acc", "woc")) {
      expect_lt(abs(fast[[what]] - exact[[what]]), 1e-10, label = paste(c$name, what))
      expect_lt(bound[, what], 1e-8, label = paste(c$name, what, "bound"))
    }
  }
})

test_that("the default route gives the same bits for any number of threads", {
  skip_if_not(imperfect_test_available(), "imperfect test not built")
  one <- sample_size_criteria(c(800, 1200), c(0.5, 4), c(90, 10), c(95, 5), threads = 1)
  four <- sample_size_criteria(c(800, 1200), c(0.5, 4), c(90, 10), c(95, 5), threads = 4)
  expect_identical(four, one)
  withr::local_options(betaplan.threads = 3L)
  expect_identical(sample_size_criteria(c(800, 1200), c(0.5, 4), c(90, 10), c(95, 5)), one)
})

test_that("exact and threads are checked before any native call", {
  cases <- list(
    list(quote(sample_size_criteria(10, c(1, 1), exact = NA)), "`exact` must be TRUE or FALSE"),
    list(quote(sample_size_criteria(10, c(1, 1), threads = 0)), "`threads` must be"),
    list(quote(sample_size_criteria(10, c(1, 1), threads = 1.5)), "`threads` must be"),
    list(quote(sample_size(c(1, 1), threads = "2")), "`threads` must be")
  )
  for (case in cases) {
    expect_error_before_native(eval(case[[1L]]), case[[2L]])
  }
})

test_that("the large-n limits agree with the high-precision references to 1e-6", {
  skip_if_not(imperfect_test_available(), "imperfect test not built")
  ref <- read_reference("large_n_limit.csv")
  skip_if(is.null(ref), "reference table not at hand")
  for (i in seq_len(nrow(ref))) {
    r <- ref[i, ]
    got <- sample_size_criteria(Inf, c(r$prev_shape1, r$prev_shape2),
                                c(r$se_shape1, r$se_shape2), c(r$sp_shape1, r$sp_shape2),
                                level = r$level, width = r$width, worst = r$worst)
    # The generator's own rules differ by 7.5e-5 on the very well-known test: 1e-5 there.
    tolerance <- if (r$scenario == "well-known-test") 1e-5 else 1e-6
    for (criterion in c("alc", "acc", "woc")) {
      expect_lte(abs(got[[criterion]] - r[[criterion]]), tolerance * r[[criterion]],
                 label = paste(r$scenario, criterion))
    }
  }
})

test_that("n = Inf gives the limit row beside finite rows, with the checks of finite n", {
  perfect <- sample_size_criteria(c(10, Inf, NA), c(2, 8))
  expect_identical(unlist(perfect[2L, c("n", "alc", "acc", "woc")], use.names = FALSE),
                   c(Inf, 0, 1, 0))
  expect_true(is.na(perfect$alc[[3L]]))
  expect_equal(perfect$alc[[1L]], sample_size_criteria(10, c(2, 8))$alc)
  expect_identical(attr(perfect, "skipped")[[2L]], 0)
  cases <- list(
    list(quote(sample_size_criteria(Inf, c(1, -1))), "`prevalence`"),
    list(quote(sample_size_criteria(Inf, c(1, 1), c(9, 1))), "both `sensitivity`"),
    list(quote(sample_size_criteria(Inf, c(1, 1), c(9, 1), c(0, 1))), "`specificity`"),
    list(quote(sample_size_criteria(Inf, c(1, 1), c(9, 1), c(9, 1), level = 1)), "`level`"),
    list(quote(sample_size_criteria(Inf, c(1, 1), c(9, 1), c(9, 1), width = 0)), "`width`"),
    list(quote(sample_size_criteria(Inf, c(1, 1), c(9, 1), c(9, 1), worst = 0)), "`worst`"),
    list(quote(sample_size_criteria(-Inf, c(1, 1))), "`n` must be whole numbers from 0 to"),
    list(quote(sample_size_criteria(c(Inf, 2.5), c(1, 1))), "`n`")
  )
  for (case in cases) {
    expect_error_before_native(eval(case[[1L]]), case[[2L]])
  }
})

test_that("a plan whose exact limit meets the target says a larger max_n reaches it", {
  skip_if_not(imperfect_test_available(), "imperfect test not built")
  # The rare-infection survey: the limit of ALC is about 0.0186, below the target 0.02.
  prior <- beta_from_quantiles(c(0.01, 0.05), c(0.05, 0.95))
  short <- sample_size(prior, c(91, 11), c(496, 6), criterion = "alc", width = 0.02,
                       max_n = 64)
  expect_false(short$met)
  expect_equal(short$limit, 0.018576, tolerance = 1e-4)
  expect_output(print(short), "Not reached up to max_n; the limit is 0.01858, so a larger max_n")
  expect_output(print(short), "will reach it", fixed = TRUE)
})

test_that("native work stops between blocks of outcomes when R asks it to", {
  # A time limit is seen by the same check as a user interrupt, and reaches the user as R's
  # own error. Without the checks between blocks the call would run to its end first.
  stopped <- function(expr) {
    setTimeLimit(elapsed = 0.2, transient = TRUE)
    on.exit(setTimeLimit())
    tryCatch({
      expr
      "finished"
    }, error = function(e) conditionMessage(e))
  }
  expect_match(stopped(sample_size_criteria(50000, c(1, 1))), "time limit")
  skip_if_not(imperfect_test_available(), "imperfect test not built")
  # The default route: n large enough that its work takes seconds on any machine.
  expect_match(stopped(sample_size_criteria(20000, c(2, 8), c(90, 10), c(95, 5))),
               "time limit")
  expect_match(stopped(sample_size_criteria(3000, c(2, 8), c(90, 10), c(95, 5),
                                            exact = TRUE)),
               "time limit")
  # The package works normally afterwards.
  expect_equal(nrow(sample_size_criteria(10, c(1, 1))), 1L)
})

test_that("a bad row of a scenario table gives an NA row and one warning naming row and column", {
  good <- sample_size(c(2, 8), width = 0.2)$n
  cases <- list(
    list(data.frame(prevalence_shape1 = c(2, -1, 2), prevalence_shape2 = 8, width = 0.2),
         2L, "row 2, columns `prevalence_shape1`, `prevalence_shape2`: must be the two shapes"),
    list(data.frame(prevalence_shape1 = 2, prevalence_shape2 = 8, width = c(0.2, 1.5, 0.2)),
         2L, "row 2, column `width`: must be a number strictly between 0 and 1"),
    list(data.frame(prevalence_shape1 = 2, prevalence_shape2 = 8, width = 0.2,
                    criterion = c("alc", "alc", "wide")),
         3L, "row 3, column `criterion`: must be one of"),
    list(data.frame(prevalence_shape1 = 2, prevalence_shape2 = 8, width = 0.2,
                    sensitivity_shape1 = c(NA, 9, NA), sensitivity_shape2 = c(NA, 1, NA)),
         2L, "row 2, columns `sensitivity_shape1`, `sensitivity_shape2`: give both"),
    list(data.frame(prevalence_shape1 = 2, prevalence_shape2 = 8, width = 0.2,
                    max_n = c(1e9, 1e4, -3)),
         c(1L, 3L), "row 1, column `max_n`: must be at most .*; row 3, column `max_n`")
  )
  for (case in cases) {
    got <- with_warnings(sample_size_scenarios(case[[1]], criterion = "alc"))
    out <- got$value
    warnings <- got$warnings
    label <- paste(case[[3]])
    expect_identical(which(is.na(out$n)), case[[2]], label = label)
    expect_true(all(out$n[-case[[2]]] == good), label = label)
    expect_length(warnings, 1L)
    expect_match(warnings, paste0("^NAs in rows? .*", case[[3]]), label = label)
  }
})

test_that("a user interrupt of the planning functions is R's interrupt, not an error", {
  # The interrupt probe fires at the check before the given outcome. An interrupt that came
  # back as an error would let `try()` in a loop carry on with the next call.
  cases <- list(
    list(quote(sample_size_criteria(2000, c(2, 8))), 512),
    list(quote(for (i in 1:3) try(sample_size_criteria(2000, c(2, 8)), silent = TRUE)), 256),
    list(quote(sample_size(c(2, 8), width = 0.01)), 0),
    list(quote(try(sample_size(c(2, 8), width = 0.01), silent = TRUE)), 0)
  )
  if (imperfect_test_available()) {
    cases <- c(cases, list(
      list(quote(sample_size_criteria(200, c(2, 8), c(90, 10), c(95, 5))), 16),
      list(quote(for (i in 1:3) try(sample_size(c(2, 8), c(90, 10), c(95, 5), max_n = 300),
                                    silent = TRUE)), 8)
    ))
  }
  expect_interrupted_at(cases)
  expect_equal(nrow(sample_size_criteria(10, c(1, 1))), 1L)
})

test_that("the native criteria and limit carry their status as a labelled factor", {
  ns <- asNamespace("betaplan")
  setup <- function(prevalence, sensitivity = NULL, specificity = NULL) {
    ns$planning_setup(prevalence, sensitivity, specificity, 0.95, 0.1, 0.95, FALSE, 1L)
  }
  cases <- list(
    list(quote(ns$native_criteria(10, setup(c(2, 8)), c(TRUE, TRUE))), "converged"),
    list(quote(ns$native_criteria(10, setup(c(2, 8), c(45, 5), c(95, 5)), c(TRUE, TRUE))),
         "converged"),
    list(quote(ns$native_criteria(10, setup(c(1e300, 1e300)), c(TRUE, TRUE))), "unresolved"),
    list(quote(ns$native_limit(setup(c(2, 8), c(45, 5), c(95, 5)), c(TRUE, FALSE))),
         "converged"),
    list(quote(ns$large_n_limit(setup(c(2, 8)), c(TRUE, TRUE))), "converged")
  )
  for (case in cases) {
    got <- eval(case[[1L]])
    status <- attr(got, "status")
    expect_s3_class(status, "factor")
    expect_identical(as.character(status), case[[2L]], label = deparse(case[[1L]]))
    expect_false("status" %in% names(got))
    expect_true(all(c("alc", "acc", "woc", "woc_lower", "skipped", "outcomes") %in% names(got)))
  }
})

test_that("concentrated priors give the right criteria or NaN with a warning, never a wrong value", {
  # Beyond shapes of 1e13 the host's Beta functions lose accuracy: NaN, and a warning.
  beyond <- list(list(prevalence = c(1e300, 1e300)), list(prevalence = c(1e100, 1e100)),
                 list(prevalence = c(1e20, 1e20)), list(prevalence = c(2, 1e13)),
                 list(prevalence = c(1e20, 1e20), sensitivity = c(45, 5),
                      specificity = c(95, 5)))
  for (case in beyond) {
    expect_warning(got <- sample_size_criteria(10, case$prevalence, case$sensitivity,
                                               case$specificity),
                   "beyond what the computation resolves")
    expect_true(all(is.nan(c(got$alc, got$acc, got$woc))))
  }
  expect_warning(expect_error(sample_size(c(1e300, 1e300)), "could not be computed"),
                 "beyond what the computation resolves")
  # Below the limit the criteria are the normal limit's: the set of Beta(s + t, s + 10 - t)
  # has length 2 qnorm(0.975) sd to within 1e-6 relative at these shapes.
  for (s in c(1e10, 1e12)) {
    got <- expect_no_warning(sample_size_criteria(10, c(s, s)))
    expect_near(got$alc / (2 * stats::qnorm(0.975) * sqrt(0.25 / (2 * s + 11))), 1, 1e-5)
    expect_near(got$acc, 1, 1e-12)
  }
})
