# The planner's work outside the browser: reading fields, their checks, the priors, the
# sentences and the R code it writes.

ns <- asNamespace("betaplan")

test_that("fields are read as one finite number or one of the fixed choices, never as text", {
  numbers <- list(
    list(0.25, 0.25), list(3L, 3), list("0.25", NA_real_), list("1); quit()", NA_real_),
    list(c(0.1, 0.2), NA_real_), list(NULL, NA_real_), list(NA, NA_real_),
    list(Inf, NA_real_), list(NaN, NA_real_), list(TRUE, NA_real_), list(list(0.2), NA_real_)
  )
  for (case in numbers) {
    expect_identical(ns$planner_number(case[[1L]]), case[[2L]],
                     label = deparse(case[[1L]]))
  }
  choices <- list(
    list("acc", "acc"), list("ACC", NA_character_), list(c("alc", "acc"), NA_character_),
    list("alc; system('id')", NA_character_), list(1, NA_character_),
    list(NA_character_, NA_character_)
  )
  for (case in choices) {
    expect_identical(ns$planner_choice(case[[1L]], ns$planner_criteria), case[[2L]],
                     label = deparse(case[[1L]]))
  }
})

test_that("field checks pass good values and name what is wrong with bad ones", {
  open_unit <- "strictly between 0 and 1"
  count <- "whole number from 0 to 10"
  cases <- list(
    list(ns$planner_rule_open_unit, 0.5, NULL),
    list(ns$planner_rule_open_unit, 0, open_unit),
    list(ns$planner_rule_open_unit, 1, open_unit),
    list(ns$planner_rule_open_unit, NA, open_unit),
    list(ns$planner_rule_open_unit, "0.5", open_unit),
    list(ns$planner_rule_worst, 1, NULL),
    list(ns$planner_rule_worst, 0, "above 0 and at most 1"),
    list(ns$planner_rule_shape, 0.3, NULL),
    list(ns$planner_rule_shape, -1, "positive number"),
    list(ns$planner_rule_shape, 2e6, "positive number"),
    list(ns$planner_rule_count(0, 10), 10, NULL),
    list(ns$planner_rule_count(0, 10), 0, NULL),
    list(ns$planner_rule_count(0, 10), 2.5, count),
    list(ns$planner_rule_count(0, 10), 11, count),
    list(ns$planner_rule_count(0, 10), -1, count)
  )
  for (case in cases) {
    message <- case[[1L]](case[[2L]])
    if (is.null(case[[3L]])) {
      expect_null(message, label = deparse(case[[2L]]))
    } else {
      expect_match(message, case[[3L]], fixed = TRUE, label = deparse(case[[2L]]))
    }
  }
  # The largest sample size follows the test.
  for (imperfect in c(TRUE, FALSE)) {
    rule <- ns$planner_rule_sample_size(function() imperfect)
    expect_null(rule(2000))
    expect_null(rule(100000))  # an imperfect test's default route reaches it too
    expect_match(rule(100001), "whole number from 1 to")
  }
  # ... as sample_size() takes it: the largest accepted, and one more refused.
  prior <- c(2, 8)
  expect_error(sample_size(prior, c(46, 6), c(96, 6), max_n = ns$planner_search_limit(TRUE) + 1),
               "`max_n`")
  expect_error(sample_size(prior, max_n = ns$planner_search_limit(FALSE) + 1), "`max_n`")
  # A comparison with another field waits until that field holds a number.
  larger <- function(other) ns$planner_rule_against(function() other, `>`, "too small")
  expect_null(larger(0.2)(0.3))
  expect_identical(larger(0.2)(0.1), "too small")
  expect_null(larger(NA)(0.1))
  expect_null(larger(0.2)("x"))
  # ... and until the other field passes its own check: its message is enough.
  guarded <- ns$planner_rule_against(function() 1.5, `>`, "too small", ns$planner_rule_open_unit)
  expect_null(guarded(0.3))
})

test_that("priors come from statements, shapes or a validation study", {
  quantiles <- ns$planner_fit_prior(list(how = "quantiles", x1 = 0.05, p1 = 0.05, x2 = 0.3,
                                         p2 = 0.95))
  direct <- beta_from_quantiles(c(0.05, 0.3), c(0.05, 0.95))
  expect_identical(c(quantiles$shape1, quantiles$shape2), c(direct$shape1, direct$shape2))
  expect_equal(quantiles$fitted, c(0.05, 0.95), tolerance = 1e-6)

  # x of n in a validation study is the package's prior from counts, Beta(x + 1, n - x + 1).
  study <- ns$planner_fit_prior(list(how = "study", x = 45, n = 50))
  expect_identical(c(study$shape1, study$shape2), c(46, 6))
  expect_identical(study$object, beta_from_counts(45, 50))
  none <- ns$planner_fit_prior(list(how = "study", x = 0, n = 7))$object
  expect_identical(c(none$shape1, none$shape2), c(1, 8))

  shapes <- ns$planner_fit_prior(list(how = "shapes", shape1 = 2, shape2 = 10))
  expect_identical(shapes$object, c(2, 10))
  expect_length(shapes$x, 0L)

  mode <- ns$planner_fit_prior(list(how = "mode", mode = 0.1, x = 0.3, p = 0.95))
  expect_identical(mode$object, beta_from_mode(0.1, 0.3, 0.95))
  expect_identical(mode$x, 0.3)
  # A statement that no Beta distribution with that mode honours is a message, not NaN shapes.
  expect_error(ns$planner_fit_prior(list(how = "mode", mode = 0.1, x = 0.3, p = 0.2)),
               "no Beta distribution with the most likely value 0.1 honours the statement")

  expect_error(ns$planner_fit_prior(list(how = "text", x = 1)), "unknown way")
  expect_error(ns$planner_fit_prior(list(how = "quantiles", x1 = 0.5, p1 = 0.01, x2 = 0.5000001,
                                         p2 = 0.99)), "honouring")
})

test_that("numbers are written as literals that read back as the same doubles", {
  values <- c(0.1, 1 / 3, 2, 45, 1e-300, 123456789.123, 0.95, 5e-324, -2.5)
  written <- ns$planner_literal(values)
  expect_identical(as.double(written), values)
  expect_identical(written[c(1L, 3L, 4L, 7L)], c("0.1", "2", "45", "0.95"))
  for (bad in list("0.1", NA_real_, Inf, NULL, list(1))) {
    expect_error(ns$planner_literal(bad), label = deparse(bad))
  }
  expect_identical(ns$planner_vector(c(0.05, 0.3)), "c(0.05, 0.3)")
})

test_that("the sentence reads the sample size, the width and the level", {
  target <- list(criterion = "alc", width = 0.1, level = 0.95, worst = 0.95, max_n = 2000)
  found <- list(n = 412L, met = TRUE, value = 0.0998, limit = NA_real_)
  expect_identical(ns$planner_sentence(found, target),
                   paste("Testing 412 people gives an expected 95% interval no wider than 0.10",
                         "(total width in prevalence, \u00b10.05)."))
  acc <- ns$planner_sentence(found, modifyList(target, list(criterion = "acc", width = 0.125)))
  expect_match(acc, "an interval of 0.125 (total width in prevalence, \u00b10.0625) that holds the prevalence with probability 0.95",
               fixed = TRUE)
  woc <- ns$planner_sentence(found, modifyList(target, list(criterion = "woc", worst = 0.9)))
  expect_match(woc, "at least 90% of the possible outcomes", fixed = TRUE)

  plateau <- list(n = NA_integer_, met = FALSE, value = 0.142, limit = 0.131)
  text <- ns$planner_sentence(plateau, target)
  expect_match(text, "No sample size up to 2000 meets the target", fixed = TRUE)
  expect_match(text, "is at best 0.142, still wider than 0.10 (total width", fixed = TRUE)
  expect_no_match(text, "short of", fixed = TRUE)
  # A coverage falls short of its level; a width is wider than its target.
  acc_plateau <- ns$planner_sentence(modifyList(plateau, list(value = 0.91)),
                                     modifyList(target, list(criterion = "acc")))
  expect_match(acc_plateau, "is at best 0.91, short of 0.95.", fixed = TRUE)
  expect_match(text, "levels off at 0.131, its exact limit", fixed = TRUE)
  expect_match(text, "better-known test", fixed = TRUE)
  expect_no_match(ns$planner_sentence(modifyList(plateau, list(limit = NA_real_)), target),
                  "levels off")
  # A limit that meets the target: more subjects reach it, and the sentence says so.
  reachable <- ns$planner_sentence(modifyList(plateau, list(limit = 0.0186)), target)
  expect_no_match(reachable, "better-known test")
  expect_match(reachable, "exact limit as more people are tested is 0.0186, which meets the target",
               fixed = TRUE)
})

test_that("the detail line gives the criterion at n and at n - 1", {
  target <- list(criterion = "alc", width = 0.1, level = 0.95, worst = 0.95, max_n = 300)
  curve <- data.frame(n = c(0, 1, 2, 4, 161, 162, 256), value = c(0.3, 0.29, 0.28, 0.26,
                                                                  0.10024, 0.09997, 0.081))
  found <- list(n = 162L, met = TRUE, value = 0.09997, curve = curve, limit = NA_real_)
  expect_identical(ns$planner_detail(found, target),
                   paste("Average length at n = 162: 0.09997 (the target is at most 0.10);",
                         "at n = 161: 0.10024."))
  acc <- modifyList(target, list(criterion = "acc"))
  expect_match(ns$planner_detail(modifyList(found, list(n = 200L)), acc),
               "^Average coverage at n = 200: 0.09997 \\(the target is at least 0.95\\)\\.$")
  short <- list(n = NA_integer_, met = FALSE, value = 0.081, curve = curve, limit = 0.07)
  expect_identical(ns$planner_detail(short, target),
                   "Average length at n = 256: 0.081 (the target is at most 0.10).")
  for (text in c(ns$planner_detail(found, target), ns$planner_detail(found, acc))) {
    expect_no_match(text, "ALC|ACC|<=|>=")
  }
})

test_that("the posterior step reads the package's posterior and names every piece of its set", {
  post <- ns$planner_posterior(12, 80, beta_from_quantiles(c(0.05, 0.3), c(0.05, 0.95)),
                               c(46, 6), c(96, 6), 0.9)
  direct <- prevalence_posterior(12, 80, prior = beta_from_quantiles(c(0.05, 0.3), c(0.05, 0.95)),
                                 sensitivity = c(46, 6), specificity = c(96, 6), level = 0.9)
  expect_identical(post$set, cbind(direct$lower, direct$upper))
  expect_identical(post$row$mean, direct$mean)
  expect_match(ns$planner_posterior_sentence(post),
               sprintf("lies between %s and %s with posterior probability 0.9",
                       format(signif(direct$lower, 3)), format(signif(direct$upper, 3))),
               fixed = TRUE)

  two <- list(row = data.frame(positives = 3, n = 50, mean = 0.04, sd = 0.03, content = 0.95),
              set = rbind(c(0, 0.0123), c(0.031, 0.1)), level = 0.95)
  expect_identical(ns$planner_posterior_sentence(two),
                   paste("With 3 positives among 50 tested, the prevalence lies between 0 and",
                         "0.0123 or between 0.031 and 0.1 with posterior probability 0.95 (the",
                         "highest-density set); its posterior mean is 0.04."))
  table <- ns$planner_posterior_table(two)
  expect_identical(table$Value[table$Quantity == "Highest-density set"],
                   "0 to 0.0123 and 0.031 to 0.1")
  expect_identical(table$Value[table$Quantity == "Its total length"], "0.0813")
  expect_match(ns$planner_alt_posterior(two), "runs from 0 to 0.0123 and 0.031 to 0.1", fixed = TRUE)
})

planner_validation_settings <- function(...) {
  modifyList(list(diseased = c(0, 20), healthy = c(0, 40), criterion = "alc", level = 0.9,
                  width = 0.3, max_n = 60, design = NULL,
                  cost = c(subject = 1, diseased = 5, healthy = 2)), list(...))
}

planner_state <- function(...) {
  modifyList(list(
    prior = list(how = "quantiles", x1 = 0.05, p1 = 0.05, x2 = 0.3, p2 = 0.95),
    sensitivity = list(how = "study", x = 45, n = 50),
    specificity = list(how = "shapes", shape1 = 96, shape2 = 6),
    target = list(criterion = "woc", width = 0.2, level = 0.9, worst = 0.8, max_n = 60),
    n = 40L,
    study = list(positives = 7, n = 40, level = 0.9)
  ), list(...))
}

# The kinds of tokens R code may hold when every value in it is a literal: no string but the
# fixed ones the planner writes itself.
code_tokens <- function(code) {
  data <- utils::getParseData(parse(text = code, keep.source = TRUE))
  data[data$terminal, c("token", "text")]
}

test_that("the R code holds numeric literals and the planner's own strings only", {
  for (state in list(planner_state(), planner_state(sensitivity = NULL, specificity = NULL),
                     planner_state(prior = list(how = "mode", mode = 0.1, x = 0.3, p = 0.95)),
                     planner_state(n = NULL, study = NULL, target = NULL),
                     planner_state(validation = planner_validation_settings(),
                                   report = "A paragraph.\n\n| n |\n|---|\n| 4 |\n"))) {
    code <- ns$planner_code(state)
    tokens <- code_tokens(code)
    strings <- tokens$text[tokens$token == "STR_CONST"]
    expect_true(all(strings %in% c("\"alc\"", "\"acc\"", "\"woc\"")),
                label = paste(strings, collapse = " "))
    calls <- unique(tokens$text[tokens$token == "SYMBOL_FUNCTION_CALL"])
    # No numerical rule is written into the code: every value comes from a package call.
    expect_true(all(calls %in% c("library", "c", "beta_from_quantiles", "beta_from_counts",
                                 "beta_from_mode", "sample_size", "plot", "report",
                                 "positives_predictive", "summary", "prevalence_posterior",
                                 "validation_plan")),
                label = paste(calls, collapse = " "))
  }
  code <- ns$planner_code(planner_state())
  expect_match(code, "beta_from_quantiles(c(0.05, 0.3), c(0.05, 0.95))", fixed = TRUE)
  expect_match(code, "sensitivity <- beta_from_counts(45, 50)", fixed = TRUE)
  expect_match(code, "criterion = \"woc\", level = 0.9, width = 0.2, worst = 0.8, max_n = 60",
               fixed = TRUE)
  expect_lte(max(nchar(strsplit(code, "\n")[[1L]])), 100L)
  expect_match(code, "prevalence_posterior(7, 40, prior = prevalence", fixed = TRUE)
})

test_that("the R code of an imperfect test reproduces the planner's own results", {
  state <- planner_state(target = list(criterion = "alc", width = 0.3, level = 0.9,
                                       worst = 0.95, max_n = 60))
  prior <- ns$planner_fit_prior(state$prior)$object
  se <- ns$planner_fit_prior(state$sensitivity)$object
  sp <- ns$planner_fit_prior(state$specificity)$object
  found <- ns$planner_search(prior, se, sp, state$target)
  expect_true(found$met)
  state$n <- found$n
  post <- ns$planner_posterior(7, 40, prior, se, sp, 0.9)
  pred <- ns$planner_predictive(found$n, prior, se, sp)

  run <- new.env()
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off(), add = TRUE)
  utils::capture.output(eval(parse(text = ns$planner_code(state)), envir = run))
  expect_identical(run$plan$n, found$plan$n)
  expect_identical(run$predictive$probability, pred$probability)
  expect_identical(c(run$posterior$lower, run$posterior$upper), as.vector(post$set))
})

test_that("text in place of a number or a choice never reaches the R code", {
  attacks <- list(
    planner_state(prior = list(how = "shapes", shape1 = "2); system('id'); c(1", shape2 = 3)),
    planner_state(study = list(positives = "7", n = 40, level = 0.9)),
    planner_state(target = list(criterion = "alc\"); system(\"id", width = 0.2, level = 0.9,
                                worst = 0.8, max_n = 60)),
    planner_state(prior = list(how = "quantiles); system('id'); (", x1 = 0.1))
  )
  for (state in attacks) {
    expect_error(ns$planner_code(state))
  }
})

test_that("run_planner listens on this computer only unless asked, and checks its arguments", {
  skip_if_not_installed("shiny")
  for (p in c("shinyvalidate", "callr")) skip_if_not_installed(p)
  seen <- NULL
  local_mocked_bindings(runApp = function(appDir, host, port, launch.browser, ...) {
    seen <<- list(dir = appDir, host = host, port = port, max_n = getOption("betaplan.planner.max_n"))
  }, .package = "shiny")
  run_planner(launch.browser = FALSE)
  expect_identical(seen$host, "127.0.0.1")
  expect_true(file.exists(file.path(seen$dir, "app.R")))
  run_planner(host = "0.0.0.0", port = 8080, launch.browser = FALSE, max_n = 300)
  expect_identical(seen[c("host", "port", "max_n")], list(host = "0.0.0.0", port = 8080,
                                                         max_n = 300L))
  expect_null(getOption("betaplan.planner.max_n"))

  cases <- list(list(host = NA_character_, "`host`"), list(host = 1, "`host`"),
                list(port = 0, "`port`"), list(port = 1.5, "`port`"),
                list(max_n = 0, "`max_n`"), list(max_n = 1e5 + 1, "`max_n`"))
  for (case in cases) {
    expect_error(do.call(run_planner, case[-length(case)]), case[[length(case)]],
                 fixed = TRUE)
  }
})

test_that("without its packages the planner says which to install", {
  missing <- function(absent) function(p) !p %in% absent
  expect_true(ns$check_planner_packages(missing(character())))
  expect_error(ns$check_planner_packages(missing("shinyvalidate")),
               "needs the package shinyvalidate: install it with\n  install.packages(c(\"shinyvalidate\"))",
               fixed = TRUE)
  expect_error(ns$check_planner_packages(missing(c("shiny", "callr"))),
               "packages shiny, callr: install them", fixed = TRUE)
})

test_that("no search makes more evaluations than the bound its progress counts against", {
  # The bound is what the fraction is a fraction of: a search that passed it would show more
  # than 100%. Cases across the bracket's shapes: met at once, at the last doubling, between
  # doublings, at max_n, not at all, and max_n = 1.
  cases <- list(
    list(width = 0.9, max_n = 100), list(width = 0.1, max_n = 2000),
    list(width = 0.05, max_n = 1024), list(width = 0.2, max_n = 37),
    list(width = 0.01, max_n = 300), list(width = 0.3, max_n = 1)
  )
  for (case in cases) {
    plan <- sample_size(c(2, 8), criterion = "alc", width = case$width, max_n = case$max_n)
    expect_lte(nrow(plan$curve), ns$planner_search_bound(case$max_n))
  }
  plan <- sample_size(c(2, 8), c(46, 6), c(96, 6), criterion = "woc", width = 0.3, max_n = 500)
  expect_lte(nrow(plan$curve), ns$planner_search_bound(500))
  expect_identical(ns$planner_search_bound(2000), 33)
  expect_identical(ns$planner_search_bound(1), 2)
})

test_that("the progress of a background search is read from the lines it writes", {
  log <- c("stage search",
           "2026-01-01T00:00:00+00:00 cli-1-1 0/NA created",
           "2026-01-01T00:00:00+00:00 cli-1-1 1/NA added",
           "2026-01-01T00:00:04+00:00 cli-1-1 11/NA updated")
  p <- ns$planner_job_progress(log, 2000, elapsed = 4)
  expect_identical(p[c("stage", "evaluations", "bound")], list(stage = "search", evaluations = 11L,
                                                               bound = 33))
  expect_equal(p$fraction, 11 / 33)
  expect_equal(p$left, 4 / 11 * 22)
  expect_match(ns$planner_progress_text(p, 2000),
               "11 of at most 33 evaluations of the criterion done (33%); about 8 s left.",
               fixed = TRUE)
  # Nothing reported yet: no estimate; a count past the bound is held at it.
  start <- ns$planner_job_progress("stage search", 2000, elapsed = 1)
  expect_identical(c(start$evaluations, start$fraction), c(0, 0))
  expect_match(ns$planner_progress_text(start, 2000), "estimating the time left", fixed = TRUE)
  # The first evaluations carry the process's start-up: no estimate from them.
  early <- ns$planner_job_progress(log[1:3], 2000, elapsed = 2)
  expect_identical(c(early$evaluations, early$left), c(1, NA))
  over <- ns$planner_job_progress(c(log, "2026-01-01T00:00:09+00:00 cli-1-1 40/NA updated"),
                                  2000, elapsed = 9)
  expect_identical(over$fraction, 1)
  # The search's bar may carry its own estimate of the total: the count is read the same way.
  totalled <- ns$planner_job_progress(sub("/NA ", "/24 ", log), 2000, elapsed = 4)
  expect_identical(totalled$evaluations, 11L)
  # The predictive at the n found comes after the search.
  pred <- ns$planner_job_progress(c(log, "stage predictive 412"), 2000, elapsed = 9)
  expect_identical(pred[c("stage", "n", "fraction")], list(stage = "predictive", n = 412L,
                                                           fraction = 1))
  expect_match(ns$planner_progress_text(pred, 2000), "The sample size is 412", fixed = TRUE)
})

test_that("a background search reports its progress, returns the answer, and can be ended", {
  skip_on_cran()  # starts R processes
  skip_if_not_installed("callr")
  target <- list(criterion = "alc", width = 0.2, level = 0.95, worst = 0.95, max_n = 200L)
  log <- tempfile()
  job <- ns$planner_job_start(c(2, 8), NULL, NULL, target, log)
  job$wait(60000)
  found <- ns$planner_job_result(job)$found
  direct <- sample_size(c(2, 8), criterion = "alc", width = 0.2, max_n = 200)
  expect_identical(found$n, as.integer(direct$n))
  expect_identical(sum(found$predictive$probability) > 0.999, TRUE)
  lines <- readLines(log)
  expect_identical(lines[[1L]], "stage search")
  expect_true(any(grepl("^stage predictive [0-9]+$", lines)))
  expect_true("stage report" %in% lines)
  expect_identical(found$report$markdown,
                   as.character(report(direct, "markdown", criteria = "alc")))
  expect_identical(ns$planner_job_progress(lines, 200, 1)[c("stage", "fraction")],
                   list(stage = "report", fraction = 1))
  expect_match(ns$planner_progress_text(ns$planner_job_progress(lines, 200, 1), 200),
               "now the methods paragraph", fixed = TRUE)

  # A failure inside the process comes back as its own message.
  bad <- ns$planner_job_start(c(2, 8), NULL, NULL, modifyList(target, list(width = 2)),
                              tempfile())
  bad$wait(60000)
  expect_identical(ns$planner_job_result(bad), list(error = tryCatch(
    sample_size(c(2, 8), width = 2, max_n = 200), error = conditionMessage)))

  slow <- ns$planner_job_start(c(2, 8), c(46, 6), c(96, 6),
                               modifyList(target, list(width = 0.1, max_n = 2000L)), tempfile())
  Sys.sleep(1)
  expect_true(slow$is_alive())
  slow$kill()
  expect_false(slow$is_alive())
})

test_that("the test priors' table names every column and the likely positives peak", {
  se <- ns$planner_fit_prior(list(how = "study", x = 45, n = 50))
  sp <- ns$planner_fit_prior(list(how = "shapes", shape1 = 96, shape2 = 6))
  table <- ns$planner_test_table(se, sp)
  expect_identical(names(table), c("Prior of", "First shape", "Second shape", "Mean",
                                   "95% interval"))
  expect_identical(table$`First shape`, c("46", "96"))
  expect_identical(table$`95% interval`[[1L]],
                   sprintf("%s to %s", format(signif(stats::qbeta(0.025, 46, 6), 3)),
                           format(signif(stats::qbeta(0.975, 46, 6), 3))))
  expect_identical(ns$planner_likely_positives(data.frame(positives = 0:3,
                                                          probability = c(0.1, 0.2, 0.5, 0.2))),
                   2L)
})

test_that("the survey design is checked, passed on, written into the code and put in words", {
  rules <- list(
    list(ns$planner_rule_deff, c(1, 1.5, 100), c(0.99, 0, 101, NA, Inf), "design effect from 1"),
    list(ns$planner_rule_icc, c(0, 0.05, 1), c(-0.01, 1.01, NA), "correlation from 0 to 1"))
  for (r in rules) {
    for (good in r[[2L]]) expect_null(r[[1L]](good))
    for (bad in r[[3L]]) expect_match(r[[1L]](bad), r[[4L]], fixed = TRUE)
  }
  designs <- list(
    list(design = NULL, args = list(), code = ""),
    list(design = list(kind = "none"), args = list(), code = ""),
    list(design = list(kind = "deff", deff = 2), args = list(deff = 2), code = ", deff = 2"),
    list(design = list(kind = "cluster", cluster_size = 10, icc = 0.05),
         args = list(cluster_size = 10, icc = 0.05), code = ", cluster_size = 10, icc = 0.05"))
  for (d in designs) {
    expect_identical(ns$planner_design_args(d$design), d$args)
    expect_identical(ns$planner_design_code(d$design), d$code)
  }
  expect_error(ns$planner_design_args(list(kind = "x); system('ls')")), "unknown survey design")

  target <- list(criterion = "alc", width = 0.2, level = 0.95, worst = 0.95, max_n = 500L)
  simple <- ns$planner_search(c(2, 8), NULL, NULL, target)
  doubled <- ns$planner_search(c(2, 8), NULL, NULL,
                               c(target, list(design = list(kind = "deff", deff = 2))))
  direct <- sample_size(c(2, 8), width = 0.2, max_n = 500, deff = 2)
  expect_identical(doubled$n, as.integer(direct$n))
  expect_identical(doubled$effective_n, as.integer(direct$effective_n))
  expect_lte(abs(doubled$n - 2 * simple$n), 2)
  expect_identical(ns$planner_design_words(simple), "")
  # The totals evaluated under a design are not whole numbers; the curve's text still reads.
  expect_match(ns$planner_alt_curve(doubled, target),
               sprintf("from n = 0 to %s,", format(round(max(doubled$curve$n)))), fixed = TRUE)
  expect_match(ns$planner_sentence(doubled, target),
               sprintf("With the design effect 2 this total of %d people carries the information of a simple random sample of %d",
                       doubled$n, doubled$effective_n), fixed = TRUE)
  clusters <- ns$planner_search(c(2, 8), NULL, NULL, c(target, list(
    design = list(kind = "cluster", cluster_size = 5, icc = 0.1))))
  expect_identical(clusters$clusters, as.integer(ceiling(clusters$n / 5)))
  expect_match(ns$planner_sentence(clusters, target),
               sprintf("%d people, in %d clusters, carries", clusters$n, clusters$clusters),
               fixed = TRUE)
})

test_that("the methods paragraph is the package's report, and markdown goes into the code", {
  target <- list(criterion = "alc", width = 0.2, level = 0.95, worst = 0.95, max_n = 500L,
                 design = list(kind = "deff", deff = 1.5))
  found <- ns$planner_search(c(2, 8), NULL, NULL, target)
  r <- ns$planner_report(found$plan)
  direct <- report(found$plan, criteria = "alc")
  # The paragraph once, on one line, then the table as report() prints it.
  printed <- sub("(?s)^.*?\n\n", "", direct$text, perl = TRUE)
  expect_identical(strsplit(r$text, "\n")[[1L]],
                   c(direct$paragraph, "", strsplit(printed, "\n")[[1L]]))
  expect_identical(r$markdown, as.character(report(found$plan, "markdown", criteria = "alc")))
  state <- planner_state(sensitivity = NULL, specificity = NULL, target = target,
                         report = r$markdown)
  lines <- strsplit(ns$planner_code(state), "\n")[[1L]]
  expect_true("report(plan, criteria = \"alc\")" %in% lines)
  table <- grep("^#   \\| ALC \\| <= 0.2 \\|", lines, value = TRUE)
  expect_length(table, 1L)
  expect_lte(max(nchar(lines)), 100L)
  # A report that cannot be written leaves the page without one, not without an answer.
  expect_null(ns$planner_report(structure(list(), class = "betaplan_sample_size")))
})

test_that("the validation plan's table and sentence read the package's plan", {
  settings <- planner_validation_settings(width = 0.35, max_n = 200)
  plan <- ns$planner_validation(c(2, 8), beta_from_counts(9, 10), beta_from_counts(18, 20),
                                settings)
  direct <- validation_plan(c(2, 8), beta_from_counts(9, 10), beta_from_counts(18, 20),
                            diseased = c(0, 20), healthy = c(0, 40), level = 0.9,
                            width = 0.35, max_n = 200,
                            cost = c(subject = 1, diseased = 5, healthy = 2))
  expect_identical(as.data.frame(plan), as.data.frame(direct))
  table <- ns$planner_validation_table(plan)
  expect_identical(nrow(table), 4L)
  expect_identical(table$`Survey size`,
                   ifelse(plan$met, format(plan$n),
                          ns$unmet_reason(plan$limit, attr(plan, "criterion"),
                                          attr(plan, "target"))))
  best <- which(plan$cheapest)
  if (length(best)) {
    expect_identical(table$Cheapest[best], "yes")
    expect_match(ns$planner_validation_sentence(plan),
                 sprintf("validates the test on %s diseased and %s healthy subjects and then tests %d people",
                         plan$diseased[best], plan$healthy[best], plan$n[best]), fixed = TRUE)
  }
  none <- plan
  none$cheapest <- FALSE
  expect_match(ns$planner_validation_sentence(none), "No validation study of the grid lets a survey of at most 200 people")
})

test_that("the downloaded code, run in a fresh R process, gives the page's numbers", {
  skip_on_cran()  # starts an R process
  skip_if_not_installed("callr")
  target <- list(criterion = "alc", width = 0.3, level = 0.9, worst = 0.95, max_n = 300L,
                 design = list(kind = "cluster", cluster_size = 4, icc = 0.2))
  state <- planner_state(target = target, n = NULL, study = NULL,
                         specificity = list(how = "study", x = 95, n = 100))
  prior <- ns$planner_fit_prior(state$prior)$object
  se <- ns$planner_fit_prior(state$sensitivity)$object
  sp <- ns$planner_fit_prior(state$specificity)$object
  found <- ns$planner_search(prior, se, sp, target)
  settings <- planner_validation_settings(diseased = c(0, 10), healthy = c(0, 10),
                                          max_n = 300, design = target$design)
  validation <- ns$planner_validation(prior, se, sp, settings)
  state$n <- found$n
  state$validation <- settings
  state$report <- ns$planner_report(found$plan)$markdown
  file <- tempfile(fileext = ".R")
  writeLines(ns$planner_code(state), file)
  run <- callr::r(function(file) {
    grDevices::pdf(NULL)
    env <- new.env()
    utils::capture.output(sys.source(file, envir = env))
    list(n = env$plan$n, clusters = env$plan$clusters, effective = env$plan$effective_n,
         report = report(env$plan, "markdown", criteria = "alc")$text,
         validation = as.data.frame(env$validation))
  }, args = list(file))
  expect_identical(as.integer(run$n), found$n)
  expect_identical(as.integer(run$clusters), found$clusters)
  expect_identical(as.integer(run$effective), found$effective_n)
  expect_identical(run$report, state$report)
  expect_identical(run$validation, as.data.frame(validation))
})

test_that("the validation plan says why it does not run: bad fields, a perfect test, WOC", {
  for (p in c("shiny", "shinyvalidate")) skip_if_not_installed(p)
  env <- new.env()
  for (f in c("fields.R", "step_validation.R")) {
    sys.source(system.file("planner", "R", f, package = "betaplan"), envir = env)
  }
  fit <- ns$planner_fit_prior(list(how = "shapes", shape1 = 2, shape2 = 8))
  se <- ns$planner_fit_prior(list(how = "study", x = 45, n = 50))
  sp <- ns$planner_fit_prior(list(how = "study", x = 95, n = 100))
  goal <- shiny::reactiveVal(list(criterion = "woc", width = 0.3, level = 0.9, worst = 0.95,
                                  max_n = 60L, design = NULL))
  perfect <- shiny::reactiveVal(FALSE)
  test <- list(state = shiny::reactive(if (perfect()) list(perfect = TRUE) else
                 list(perfect = FALSE, se = se, sp = sp, se_given = list(), sp_given = list())),
               ready = shiny::reactive(TRUE))
  prior <- list(fit = shiny::reactive(fit), state = shiny::reactive(list(given = list())))
  shiny::testServer(env$validation_step_server, args = list(
    prior = prior, test = test, target = goal), {
    fields <- list(diseased_from = 0, diseased_to = 10, healthy_from = 0, healthy_to = 10,
                   steps = 2, cost_subject = 1, cost_diseased = 5, cost_healthy = 2)
    do.call(session$setInputs, fields)
    cases <- list(
      list(set = list(compute = 1), why = "average length or the average coverage"),
      list(set = list(healthy_from = 20, compute = 2), why = "marked fields of the validation plan"),
      list(set = list(healthy_from = 0, cost_healthy = -1, compute = 3),
           why = "marked fields of the validation plan"))
    for (case in cases) {
      do.call(session$setInputs, case$set)
      expect_match(output$sentence$html, case$why, fixed = TRUE)
    }
    session$setInputs(cost_healthy = 2)
    perfect(TRUE)
    session$setInputs(compute = 4)
    expect_match(output$sentence$html, "Mend the prior and the test first", fixed = TRUE)
  })
})

test_that("a background validation plan returns the package's plan and can be ended", {
  skip_on_cran()  # starts R processes
  skip_if_not_installed("callr")
  se <- beta_from_counts(9, 10)
  sp <- beta_from_counts(18, 20)
  settings <- planner_validation_settings(diseased = c(0, 10), healthy = c(0, 10), width = 0.35,
                                          max_n = 100)
  job <- ns$planner_validation_start(c(2, 8), se, sp, settings, tempfile())
  job$wait(120000)
  expect_identical(as.data.frame(ns$planner_job_result(job)$found),
                   as.data.frame(ns$planner_validation(c(2, 8), se, sp, settings)))
  slow <- ns$planner_validation_start(c(2, 8), beta_from_counts(45, 50),
                                      beta_from_counts(95, 100),
                                      planner_validation_settings(diseased = c(0, 100, 200),
                                                                  healthy = c(0, 200, 400),
                                                                  width = 0.1, max_n = 2000),
                                      tempfile())
  Sys.sleep(1)
  expect_true(slow$is_alive())
  slow$kill()
  expect_false(slow$is_alive())
})
