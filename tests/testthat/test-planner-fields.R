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
    expect_identical(is.null(rule(2001)), !imperfect)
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

  # x of n in a validation study is the posterior of a uniform prior, Beta(x + 1, n - x + 1).
  study <- ns$planner_fit_prior(list(how = "study", x = 45, n = 50))
  expect_identical(c(study$shape1, study$shape2), c(46, 6))
  expect_identical(ns$planner_fit_prior(list(how = "study", x = 0, n = 0 + 7))$object, c(1, 8))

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
                   "Testing 412 people gives an expected 95% interval no wider than 0.10.")
  acc <- ns$planner_sentence(found, modifyList(target, list(criterion = "acc", width = 0.125)))
  expect_match(acc, "width 0.125 that holds the prevalence with probability 0.95", fixed = TRUE)
  woc <- ns$planner_sentence(found, modifyList(target, list(criterion = "woc", worst = 0.9)))
  expect_match(woc, "at least 90% of the possible outcomes", fixed = TRUE)

  plateau <- list(n = NA_integer_, met = FALSE, value = 0.142, limit = 0.131)
  text <- ns$planner_sentence(plateau, target)
  expect_match(text, "No sample size up to 2000 meets the target", fixed = TRUE)
  expect_match(text, "at best 0.142", fixed = TRUE)
  expect_match(text, "levels off near 0.131", fixed = TRUE)
  expect_match(text, "better-known test", fixed = TRUE)
  expect_no_match(ns$planner_sentence(modifyList(plateau, list(limit = NA_real_)), target),
                  "levels off")
  # A limit that meets the target: more subjects reach it, and the sentence says so.
  reachable <- ns$planner_sentence(modifyList(plateau, list(limit = 0.0186)), target)
  expect_no_match(reachable, "better-known test")
  expect_match(reachable, "limit as more people are tested is 0.0186, so a larger maximum",
               fixed = TRUE)
})

test_that("the detail line gives the criterion at n and at n - 1", {
  target <- list(criterion = "alc", width = 0.1, level = 0.95, worst = 0.95, max_n = 300)
  curve <- data.frame(n = c(0, 1, 2, 4, 161, 162, 256), value = c(0.3, 0.29, 0.28, 0.26,
                                                                  0.10024, 0.09997, 0.081))
  found <- list(n = 162L, met = TRUE, value = 0.09997, curve = curve, limit = NA_real_)
  expect_identical(ns$planner_detail(found, target),
                   "ALC at n = 162: 0.09997 (target <= 0.10); at n = 161: 0.10024.")
  acc <- modifyList(target, list(criterion = "acc"))
  expect_match(ns$planner_detail(modifyList(found, list(n = 200L)), acc),
               "^ACC at n = 200: 0.09997 \\(target >= 0.95\\)\\.$")
  short <- list(n = NA_integer_, met = FALSE, value = 0.081, curve = curve, limit = 0.07)
  expect_identical(ns$planner_detail(short, target), "ALC at n = 256: 0.081 (target <= 0.10).")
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
  expect_identical(ns$planner_posterior_table(two)$`Highest-density set`,
                   "0 to 0.0123 and 0.031 to 0.1")
  expect_match(ns$planner_alt_posterior(two), "runs from 0 to 0.0123 and 0.031 to 0.1", fixed = TRUE)
})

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
                     planner_state(n = NULL, study = NULL, target = NULL))) {
    code <- ns$planner_code(state)
    tokens <- code_tokens(code)
    strings <- tokens$text[tokens$token == "STR_CONST"]
    expect_true(all(strings %in% c("\"alc\"", "\"acc\"", "\"woc\"", "\"h\"")),
                label = paste(strings, collapse = " "))
    calls <- unique(tokens$text[tokens$token == "SYMBOL_FUNCTION_CALL"])
    expect_true(all(calls %in% c("library", "is.numeric", "c", "beta_from_quantiles",
                                 "beta_from_mode", "sample_size", "plot",
                                 "positives_predictive", "summary", "exp", "lchoose",
                                 "lbeta", "prevalence_posterior")),
                label = paste(calls, collapse = " "))
  }
  code <- ns$planner_code(planner_state())
  expect_match(code, "beta_from_quantiles(c(0.05, 0.3), c(0.05, 0.95))", fixed = TRUE)
  expect_match(code, "sensitivity <- c(45 + 1, 50 - 45 + 1)", fixed = TRUE)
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
  for (p in c("shinyvalidate", "promises", "future")) skip_if_not_installed(p)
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
  expect_error(ns$check_planner_packages(missing(c("shiny", "future"))),
               "packages shiny, future: install them", fixed = TRUE)
})
