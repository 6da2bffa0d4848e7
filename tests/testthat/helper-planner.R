# Browser sessions of the planner for its tests: shinytest2 drives a headless Chromium.
# Skips where shinytest2 or a browser is missing, and on CRAN.

planner_chrome_flags <- c(
  "--disable-gpu", "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--no-first-run", "--disable-quic"
)

# Chromium refuses to start as root inside its sandbox; the sandbox is left on otherwise.
planner_chrome_args <- function(defaults, root) {
  args <- c(setdiff(defaults, "--no-sandbox"), if (root) "--no-sandbox", planner_chrome_flags)
  unique(args)
}

planner_browser_ready <- function() {
  if (!nzchar(Sys.getenv("CHROMOTE_CHROME")) && file.exists("/usr/bin/chromium")) {
    Sys.setenv(CHROMOTE_CHROME = "/usr/bin/chromium")
  }
  chrome <- tryCatch(suppressMessages(chromote::find_chrome()), error = function(e) NULL)
  !is.null(chrome) && nzchar(chrome) && file.exists(chrome)
}

planner_driver <- function(name, max_n = 200L) {
  skip_on_cran()
  for (p in c("shinytest2", "chromote", "shiny", "shinyvalidate", "callr")) {
    skip_if_not_installed(p)
  }
  skip_if_not(planner_browser_ready(), "no Chromium or Chrome browser is installed")
  root <- identical(unname(Sys.info()[["effective_user"]]), "root") ||
    (.Platform$OS.type == "unix" && identical(system2("id", "-u", stdout = TRUE), "0"))
  chromote::set_chrome_args(planner_chrome_args(chromote::default_chrome_args(), root))
  app <- shinytest2::AppDriver$new(
    system.file("planner", package = "betaplan"), name = name, width = 1300, height = 1000,
    load_timeout = 60000, timeout = 30000, seed = 1,
    options = list(betaplan.planner.max_n = as.integer(max_n))
  )
  withr::defer(app$stop(), envir = parent.frame())
  # The page is ready once its first step has drawn the default prior.
  app$wait_for_js("document.querySelector('#prior-plot img') !== null", timeout = 30000)
  app$wait_for_idle(duration = 300)
  app
}

# The text of an element, or "" when it is not on the page.
planner_text <- function(app, selector) {
  app$get_js(sprintf("(function() { var e = document.querySelector(%s);
                       return e ? e.innerText : ''; })()", encodeString(selector, quote = "'")))
}

# The message next to a field: the text of the field's form group without its label.
planner_field_message <- function(app, id) {
  app$get_js(sprintf("(function() { var g = document.getElementById('%s').closest('.form-group');
                       var m = g.querySelector('.shiny-validation-message');
                       return m ? m.innerText : ''; })()", id))
}

planner_alt <- function(app, id) {
  app$get_js(sprintf("(function() { var i = document.querySelector('#%s img');
                       return i ? i.getAttribute('alt') : ''; })()", id))
}

# Presses the button, then waits for the answer (a sentence or a notice) to replace the
# progress display.
planner_compute <- function(app, timeout = 60000) {
  app$click("target-compute")
  app$wait_for_js("document.querySelector('#answer-sentence .answer, #answer-sentence .notice') !== null",
                  timeout = timeout)
  app$wait_for_idle()
}

# Sets inputs without waiting for outputs to change (a value equal to the one shown changes
# none), then waits for the page to settle.
planner_set <- function(app, ...) {
  app$set_inputs(..., wait_ = FALSE)
  app$wait_for_idle(duration = 300)
}

planner_imperfect_test <- function(app, se = c(45, 50), sp = c(95, 100)) {
  planner_set(app, step = "test")
  planner_set(app, `test-how` = "imperfect")
  planner_set(app, `test-se-how` = "study", `test-sp-how` = "study")
  planner_set(app, `test-se-x` = se[[1L]], `test-se-n` = se[[2L]], `test-sp-x` = sp[[1L]], `test-sp-n` = sp[[2L]])
}

# ---- Accessibility and phone width ---------------------------------------------------------

# axe-core's script, installed from npm by tools/install-dependencies.sh into tools/axe/ (or
# named by BETAPLAN_AXE); "" when it is not there.
planner_axe_file <- function() {
  file <- Sys.getenv("BETAPLAN_AXE")
  if (!nzchar(file)) {
    file <- testthat::test_path("..", "..", "tools", "axe", "node_modules", "axe-core",
                                "axe.min.js")
  }
  if (file.exists(file)) normalizePath(file) else ""
}

# The page's axe-core violations, one line each ("rule: selector, selector ..."), with every
# rule of axe-core 4 that is not experimental. The script is injected once per page.
planner_axe <- function(app) {
  if (!isTRUE(app$get_js("typeof window.axe !== 'undefined'"))) {
    file <- planner_axe_file()
    app$run_js(paste(readLines(file, warn = FALSE), collapse = "\n"))
  }
  found <- app$get_js("axe.run(document).then(function(r) {
      return r.violations.map(function(v) {
        return v.id + ': ' + v.nodes.map(function(n) { return n.target.join(' '); }).join(', ');
      });
    })")
  as.character(unlist(found))
}

# How far the page reaches beyond the window to the right, in pixels (0 when nothing scrolls
# sideways).
planner_overflow <- function(app) {
  app$get_js("document.documentElement.scrollWidth - document.documentElement.clientWidth")
}

planner_show <- function(app, step) {
  planner_set(app, step = step)
  app$wait_for_js(sprintf("document.querySelector('.tab-pane.active[data-value=\"%s\"]') !== null",
                          step))
  app$wait_for_idle(duration = 400)
}
