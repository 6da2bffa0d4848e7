# The planner in a real browser: the main path, bad input, the plateau and the download.
# The searches are kept small (max_n of a few hundred) so that each test takes seconds.

prior_statements <- beta_from_quantiles(c(0.05, 0.3), c(0.05, 0.95))

test_that("a prior from two statements, an imperfect test and ALC give the sample size", {
  app <- planner_driver("main")
  expect_match(planner_text(app, "#prior-status"), "Beta(3.287, 17.76)", fixed = TRUE)
  expect_match(planner_alt(app, "prior-plot"), "Dashed line at 0.05, below which the prior puts 0.05.",
               fixed = TRUE)
  expect_match(planner_text(app, "#prior-table"), "0.95")

  planner_imperfect_test(app)
  expect_match(planner_text(app, "#test-table"), "Sensitivity\t46\t6")
  planner_set(app, step = "target")
  planner_set(app, `target-criterion` = "alc", `target-width` = 0.2, `target-level` = 0.95, `target-max_n` = 200)
  planner_compute(app)

  expected <- sample_size(prior_statements, sensitivity = c(46, 6), specificity = c(96, 6),
                          criterion = "alc", level = 0.95, width = 0.2, max_n = 200)
  n <- expected$n
  expect_identical(app$get_value(input = "step"), "answer")
  expect_identical(planner_text(app, "#answer_text"),
                   sprintf(paste("Testing %d people gives an expected 95%% interval no wider",
                                 "than 0.20 (total width in prevalence, \u00b10.1)."), n))
  expect_match(planner_text(app, "#answer_detail"),
               sprintf("Average length at n = %d: %s (the target is at most 0.20)", n,
                       format(signif(expected$value, 6))),
               fixed = TRUE)
  expect_identical(planner_text(app, "#answer-stale"), "")
  expect_match(planner_alt(app, "answer-curve"), sprintf("The chosen n = %d is marked", n),
               fixed = TRUE)
  expect_match(planner_alt(app, "answer-predictive"), sprintf("among %d tested", n), fixed = TRUE)
  # The next step starts at the sample size found and the most probable number of positives.
  expect_equal(app$get_value(input = "after-n"), n)
  pred <- positives_predictive(n, prior_statements, c(46, 6), c(96, 6))
  expect_equal(app$get_value(input = "after-positives"),
               pred$positives[[which.max(pred$probability)]])

  planner_set(app, step = "after")
  planner_set(app, `after-positives` = 12)
  post <- prevalence_posterior(12, n, prior = prior_statements, sensitivity = c(46, 6),
                               specificity = c(96, 6), level = 0.95)
  expect_match(planner_text(app, "#posterior_text"),
               sprintf("With 12 positives among %d tested, the prevalence lies between %s", n,
                       format(signif(post$lower[[1L]], 3))), fixed = TRUE)
  expect_match(planner_alt(app, "after-plot"), "shaded 95% highest-density set", fixed = TRUE)

  # An answer whose fields have since changed says so.
  planner_set(app, step = "target")
  planner_set(app, `target-width` = 0.25)
  planner_set(app, step = "answer")
  expect_match(planner_text(app, "#answer-stale"), "The fields have changed since this answer",
               fixed = TRUE)
  # ... and so does the code, which still holds the last search's target.
  planner_set(app, step = "code")
  expect_match(planner_text(app, "#code-stale"), "differ from the Target tab now", fixed = TRUE)
  expect_match(app$get_value(output = "code-text"), "width = 0.2,", fixed = TRUE)
  planner_set(app, step = "prior")
  planner_set(app, `prior-x2` = 0.35)
  planner_set(app, step = "code")
  expect_match(planner_text(app, "#code-stale"), "has no sample size", fixed = TRUE)
  expect_match(app$get_value(output = "code-text"), "width = 0.25,", fixed = TRUE)
})

test_that("a bad field says what is wrong next to it and nothing is computed", {
  app <- planner_driver("bad-input")
  # Numbers that are each fine but that no Beta distribution honours together: the fit says so.
  planner_set(app, `prior-how` = "mode")
  planner_set(app, `prior-mode` = 0.1, `prior-mx` = 0.3, `prior-mp` = 0.2)
  expect_match(planner_text(app, "#prior-status"),
               "No Beta prior fits these statements: no Beta distribution with the most likely value 0.1",
               fixed = TRUE)
  expect_identical(planner_alt(app, "prior-plot"), "")
  planner_set(app, `prior-how` = "quantiles")

  planner_set(app, `prior-x1` = 1.5)
  expect_identical(planner_field_message(app, "prior-x1"),
                   "Enter a number strictly between 0 and 1.")
  expect_match(planner_text(app, "#prior-status"), "Mend the marked fields", fixed = TRUE)
  expect_identical(planner_alt(app, "prior-plot"), "")

  # A second quantile below the first is caught at the second field.
  planner_set(app, `prior-x1` = 0.4)
  expect_identical(planner_field_message(app, "prior-x1"), "")
  expect_identical(planner_field_message(app, "prior-x2"), "Must be larger than the first value.")

  planner_imperfect_test(app, se = c(55, 50))
  expect_identical(planner_field_message(app, "test-se-x"), "Cannot be more than the number tested.")
  planner_set(app, step = "target")
  planner_set(app, `target-width` = 0)
  expect_identical(planner_field_message(app, "target-width"), "Enter a number strictly between 0 and 1.")
  planner_compute(app)
  expect_identical(planner_text(app, "#answer-sentence"),
                   paste("Nothing was computed: mend the marked fields of the prior and the test",
                         "and the target first."))
  expect_identical(planner_alt(app, "answer-curve"), "")

  # Mended fields clear their messages, and the search then runs.
  planner_set(app, step = "prior")
  planner_set(app, `prior-x1` = 0.05)
  planner_set(app, step = "test")
  planner_set(app, `test-how` = "perfect")
  planner_set(app, step = "target")
  planner_set(app, `target-width` = 0.2, `target-max_n` = 100)
  expect_identical(planner_field_message(app, "target-width"), "")
  planner_compute(app)
  expect_match(planner_text(app, "#answer_text"), "^Testing [0-9]+ people")
})

test_that("a target that no sample size reaches gets the plateau message", {
  app <- planner_driver("plateau")
  # A test known from ten subjects each way: its uncertainty outweighs any number tested.
  planner_imperfect_test(app, se = c(7, 10), sp = c(9, 10))
  planner_set(app, step = "target")
  planner_set(app, `target-criterion` = "alc", `target-width` = 0.05, `target-max_n` = 100)
  planner_compute(app)
  plan <- sample_size(prior_statements, sensitivity = c(8, 4), specificity = c(10, 2),
                      criterion = "alc", width = 0.05, max_n = 100)
  text <- planner_text(app, "#answer_text")
  expect_match(text, "^No sample size up to 100 meets the target: the expected width of the 95% interval is at best")
  expect_match(text, "better-known test", fixed = TRUE)
  expect_match(app$get_js("document.getElementById('answer_text').className"), "plateau")
  expect_match(planner_alt(app, "answer-curve"), "No n reaches the target.", fixed = TRUE)
  expect_identical(planner_alt(app, "answer-predictive"), "")
})

test_that("the downloaded R code reproduces the page with numeric literals only", {
  app <- planner_driver("download")
  planner_set(app, `prior-how` = "shapes")
  planner_set(app, `prior-shape1` = 2, `prior-shape2` = 18)
  planner_set(app, step = "target")
  planner_set(app, `target-criterion` = "alc", `target-width` = 0.15, `target-level` = 0.9, `target-max_n` = 150)
  planner_compute(app)
  n <- as.integer(sub("^Testing ([0-9]+) people.*", "\\1", planner_text(app, "#answer_text")))
  planner_set(app, step = "after")
  planner_set(app, `after-positives` = 9, `after-level` = 0.9)
  planner_set(app, step = "code")

  file <- app$get_download("code-download")
  code <- readLines(file)
  expect_identical(code, strsplit(app$get_value(output = "code-text"), "\n")[[1L]])
  tokens <- utils::getParseData(parse(text = code, keep.source = TRUE))
  strings <- tokens$text[tokens$token == "STR_CONST"]
  expect_true(all(strings %in% c("\"alc\"")), label = paste(strings, collapse = " "))
  expect_true(any(grepl("prevalence <- c(2, 18)", code, fixed = TRUE)))

  run <- new.env()
  grDevices::pdf(NULL)
  withr::defer(grDevices::dev.off())
  utils::capture.output(eval(parse(text = code), envir = run))
  expect_identical(as.integer(run$plan$n), n)
  expect_equal(sum(run$predictive$probability), 1, tolerance = 1e-12)
  expect_identical(run$predictive$probability, positives_predictive(n, c(2, 18))$probability)
  shown <- planner_text(app, "#posterior_text")
  expect_match(shown, sprintf("With 9 positives among %d tested", n), fixed = TRUE)
  expect_match(shown, format(signif(run$posterior$lower[[1L]], 3)), fixed = TRUE)
})

test_that("every field has a label, every plot a text alternative, and keys work the page", {
  app <- planner_driver("access")
  planner_imperfect_test(app)
  unlabelled <- app$get_js("
    Array.from(document.querySelectorAll('input, select, textarea'))
      .filter(function(e) { return e.type !== 'hidden' && e.type !== 'radio'; })
      .filter(function(e) { return !document.querySelector('label[for=\"' + e.id + '\"]'); })
      .map(function(e) { return e.id; })")
  expect_length(unlabelled, 0L)
  groups <- app$get_js("
    Array.from(document.querySelectorAll('.shiny-input-radiogroup'))
      .filter(function(g) { return !g.querySelector('label.control-label'); }).length")
  expect_identical(groups, 0L)
  expect_match(planner_alt(app, "test-plot"), "sensitivity Beta(46, 6), mean 0.885", fixed = TRUE)

  # The search starts from the keyboard: focus on the button and Enter.
  planner_set(app, `test-how` = "perfect")
  planner_set(app, step = "target")
  planner_set(app, `target-width` = 0.2, `target-max_n` = 100)
  app$run_js("document.getElementById('target-compute').focus();")
  keys <- app$get_chromote_session()$Input
  keys$dispatchKeyEvent(type = "keyDown", key = "Enter", code = "Enter",
                        windowsVirtualKeyCode = 13, text = "\r")
  keys$dispatchKeyEvent(type = "keyUp", key = "Enter", code = "Enter", windowsVirtualKeyCode = 13)
  app$wait_for_js("document.querySelector('#answer_text') !== null", timeout = 60000)
  expect_match(planner_text(app, "#answer_text"), "^Testing [0-9]+ people")
})

test_that("a cluster design, the methods paragraph and a validation plan reach the page and its code", {
  app <- planner_driver("survey-plans")
  planner_imperfect_test(app)
  planner_set(app, step = "target")
  # A bad design field is marked next to itself and nothing is computed.
  planner_set(app, `target-design` = "cluster")
  planner_set(app, `target-cluster_size` = 2.5, `target-icc` = 1.5)
  expect_match(planner_field_message(app, "target-cluster_size"), "whole number")
  expect_match(planner_field_message(app, "target-icc"), "correlation from 0 to 1")
  expect_identical(app$get_js("document.getElementById('target-icc').getAttribute('aria-invalid')"),
                   "true")
  planner_set(app, `target-width` = 0.2, `target-max_n` = 100, `target-cluster_size` = 4,
              `target-icc` = 0.2)
  planner_compute(app, timeout = 120000)
  app$wait_for_js("document.querySelector('#answer-report_text') !== null", timeout = 120000)
  sentence <- planner_text(app, "#answer_text")
  n <- as.integer(sub("^Testing ([0-9]+) people.*", "\\1", sentence))
  clusters <- as.integer(sub(".*, in ([0-9]+) clusters,.*", "\\1", sentence))
  effective <- as.integer(sub(".*simple random sample of ([0-9]+) \\(the effective.*", "\\1",
                              sentence))
  expect_identical(clusters, as.integer(ceiling(n / 4)))
  paragraph <- app$get_js("document.getElementById('answer-report_text').value")
  expect_match(gsub("\\s+", " ", paragraph), sprintf("ALC needs n = %d (%d clusters)", n, clusters),
               fixed = TRUE)

  # Copy: where the browser refuses the clipboard, the text is selected in its box, which
  # has focus, and the page says so.
  app$click(selector = ".copy-report")
  app$wait_for_js("document.getElementById('answer-report_text-status').innerText !== ''")
  status <- planner_text(app, "#answer-report_text-status")
  expect_true(status == "Copied to the clipboard." ||
                (grepl("press Ctrl+C", status, fixed = TRUE) &&
                   app$get_js("document.activeElement.id") == "answer-report_text"),
              label = status)

  # A 2 x 2 validation grid with small sizes, run in the background.
  planner_set(app, `validation-diseased_to` = 10, `validation-healthy_to` = 10,
              `validation-cost_diseased` = 3)
  app$click("validation-compute")
  app$wait_for_js("document.querySelector('#validation-sentence .answer, #validation-sentence .notice') !== null",
                  timeout = 120000)
  app$wait_for_idle()
  expect_match(planner_text(app, "#validation_text"), "^The cheapest design validates the test")
  expect_match(planner_alt(app, "validation-plot"), "survey size needed against the validation")
  table <- app$get_value(output = "validation-table")
  expect_match(table, "Survey size and cost for each validation study", fixed = TRUE)

  planner_set(app, step = "code")
  code <- readLines(app$get_download("code-download"))
  expect_true(any(grepl("cluster_size = 4, icc = 0.2", code, fixed = TRUE)))
  expect_true(any(grepl("^#   \\| ALC \\|", code)))
  file <- tempfile(fileext = ".R")
  writeLines(code, file)
  run <- callr::r(function(file) {
    grDevices::pdf(NULL)
    env <- new.env()
    utils::capture.output(sys.source(file, envir = env))
    list(n = env$plan$n, clusters = env$plan$clusters, effective = env$plan$effective_n,
         report = report(env$plan, criteria = "alc")$text,
         cheapest = as.data.frame(env$validation)[env$validation$cheapest, ])
  }, args = list(file))
  expect_identical(as.integer(c(run$n, run$clusters, run$effective)),
                   c(n, clusters, effective))
  expect_identical(gsub("\\s+", " ", run$report), gsub("\\s+", " ", paragraph))
  expect_match(planner_text(app, "#validation_text"),
               sprintf("on %s diseased and %s healthy subjects and then tests %d people",
                       run$cheapest$diseased, run$cheapest$healthy,
                       as.integer(run$cheapest$n)), fixed = TRUE)
})
