# The planner for every reader: axe-core on every step, before and after a search, at a
# desktop and a phone width; nothing scrolls sideways on the phone; a field in error tells a
# screen reader why; long searches show their progress and can be cancelled.

planner_steps <- c("prior", "test", "target", "answer", "after", "code")
planner_widths <- list(desktop = c(1280, 900), phone = c(390, 844))

# Every step at both widths: no axe-core violation, and at the phone width no sideways
# scrolling. Returns the problems found, one line each, named by width and step.
planner_check_screens <- function(app) {
  problems <- character()
  for (size in names(planner_widths)) {
    app$set_window_size(planner_widths[[size]][[1L]], planner_widths[[size]][[2L]])
    app$wait_for_idle(duration = 400)
    for (step in planner_steps) {
      planner_show(app, step)
      where <- sprintf("%s, %s: ", size, step)
      found <- planner_axe(app)
      if (length(found) > 0L) problems <- c(problems, paste0(where, found))
      overflow <- planner_overflow(app)
      if (size == "phone" && overflow > 0) {
        problems <- c(problems, sprintf("%sscrolls %d px sideways", where, overflow))
      }
    }
  }
  app$set_window_size(1300, 1000)
  problems
}

test_that("every step passes axe-core and fits a phone, before and after a search", {
  app <- planner_driver("access-screens")
  skip_if(!nzchar(planner_axe_file()), "axe-core is not installed (tools/install-dependencies.sh)")
  # The imperfect test shows the most: the test priors' table and plot.
  planner_imperfect_test(app)
  expect_identical(planner_check_screens(app), character())

  planner_show(app, "target")
  # The design's fields are checked too, with a cluster design shown.
  planner_set(app, `target-width` = 0.3, `target-max_n` = 60, `target-design` = "cluster")
  planner_compute(app)
  expect_match(planner_text(app, "#answer_text"), "^Testing [0-9]+ people")
  # The answer now also holds the methods paragraph and a validation plan's table and plot.
  app$wait_for_js("document.querySelector('#answer-report_text') !== null", timeout = 60000)
  planner_set(app, `validation-diseased_to` = 10, `validation-healthy_to` = 10)
  app$click("validation-compute")
  app$wait_for_js("document.querySelector('#validation-sentence .answer') !== null",
                  timeout = 60000)
  app$wait_for_idle()
  expect_identical(planner_check_screens(app), character())
})

test_that("the checker finds what the screens are checked for", {
  # A page with a known fault of each kind, so that a clean result above means something.
  app <- planner_driver("access-faults")
  skip_if(!nzchar(planner_axe_file()), "axe-core is not installed (tools/install-dependencies.sh)")
  app$run_js("
    var i = document.createElement('img'); i.src = 'none.png';
    document.querySelector('main').appendChild(i);
    var d = document.createElement('div'); d.textContent = 'outside every region';
    d.style.width = '900px';
    document.body.appendChild(d);")
  app$set_window_size(390, 844)
  app$wait_for_idle(duration = 300)
  found <- planner_axe(app)
  expect_true(any(startsWith(found, "image-alt:")), label = paste(found, collapse = "; "))
  expect_true(any(startsWith(found, "region:")), label = paste(found, collapse = "; "))
  expect_gt(planner_overflow(app), 0)
})

test_that("a field in error points a screen reader at its message, and mending clears it", {
  app <- planner_driver("access-fields")
  field_state <- function(id) {
    app$get_js(sprintf("(function() { var f = document.getElementById('%s');
      var d = f.getAttribute('aria-describedby');
      var m = d ? document.getElementById(d) : null;
      return [String(f.getAttribute('aria-invalid')), m ? m.innerText : '']; })()", id))
  }
  planner_set(app, `prior-x1` = 1.5)
  expect_identical(field_state("prior-x1"),
                   list("true", "Enter a number strictly between 0 and 1."))
  expect_identical(field_state("prior-x2"), list("null", ""))
  if (nzchar(planner_axe_file())) expect_identical(planner_axe(app), character())
  planner_set(app, `prior-x1` = 0.4)
  expect_identical(field_state("prior-x1"), list("null", ""))
  expect_identical(field_state("prior-x2"), list("true", "Must be larger than the first value."))
  # The tabs say how the keyboard moves between them.
  expect_match(app$get_js("document.getElementById(
    document.getElementById('step').getAttribute('aria-describedby')).innerText"),
    "arrow keys", fixed = TRUE)
})

test_that("a long search shows its fraction and time left, and Cancel ends its process", {
  skip_if_not_installed("ps")
  app <- planner_driver("cancel", max_n = 2000L)
  r_children <- function() {
    kids <- ps::ps_children(ps::ps_handle(), recursive = TRUE)
    sum(vapply(kids, function(p) {
      tryCatch(ps::ps_name(p) %in% c("R", "Rscript"), error = function(e) FALSE)
    }, logical(1)))
  }
  before <- r_children()
  # An imperfect test, a narrow width and max_n = 20000: a search of a minute or more, whose
  # later evaluations (n in the thousands) take seconds each, so that its progress and time
  # left are on the page long enough to be read.
  planner_imperfect_test(app)
  planner_show(app, "target")
  planner_set(app, `target-width` = 0.02, `target-max_n` = 20000)
  app$click("target-compute")
  app$wait_for_js("(function() { var p = document.querySelector('#search_progress progress');
                     return p !== null && Number(p.value) > 0; })()", timeout = 30000)
  # The text and the bar, read at one moment.
  shown <- app$get_js("(function() { var d = document.getElementById('search_progress');
    return [d.innerText, Number(d.querySelector('progress').value)]; })()")
  bound <- asNamespace("betaplan")$planner_search_bound(20000)
  expect_match(shown[[1L]],
               sprintf("[0-9]+ of at most %d evaluations of the criterion done \\([0-9]+%%\\)", bound))
  done <- as.integer(regmatches(shown[[1L]], regexpr("[0-9]+(?= of at most)", shown[[1L]],
                                                     perl = TRUE)))
  expect_equal(shown[[2L]], done / bound)
  app$wait_for_js("/about [0-9]+ (s|min) left/.test(document.getElementById('search_progress').innerText)",
                  timeout = 30000)
  expect_identical(r_children(), before + 1L)

  app$click("answer-cancel")
  app$wait_for_js("document.querySelector('#answer-sentence .notice') !== null", timeout = 10000)
  expect_match(planner_text(app, "#answer-sentence"), "The search was cancelled", fixed = TRUE)
  expect_identical(planner_text(app, "#answer-progress"), "")
  deadline <- Sys.time() + 10
  while (r_children() > before && Sys.time() < deadline) Sys.sleep(0.2)
  expect_identical(r_children(), before)

  # The page is free for the next search.
  planner_show(app, "target")
  planner_set(app, `target-width` = 0.3, `target-max_n` = 60)
  # The cancelled search's notice is on the page until the new answer replaces it, so wait
  # for the answer itself.
  app$click("target-compute")
  app$wait_for_js("document.querySelector('#answer-sentence .answer') !== null", timeout = 60000)
  app$wait_for_idle()
  expect_match(planner_text(app, "#answer_text"), "^Testing [0-9]+ people")
})
