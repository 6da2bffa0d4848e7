# Takes a screenshot of each step of the planner in headless Chromium, for looking at the
# pages and for the README's picture. Needs the installed package and shinytest2.
#
#   Rscript tools/planner-screenshots.R [output-dir] [readme-picture]
#   Rscript tools/planner-screenshots.R output/planner man/figures/planner.png
#
# The steps: a prior from two statements, a test known from validation studies, the ALC
# target, the answer, the posterior after the study, the R code, a marked bad field and a
# plateau. Writes <output-dir>/planner-<n>-<step>.png; the answer's picture, cut to its
# content, becomes the README picture when one is named (needs the png package).

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1L) args[[1L]] else file.path("output", "planner")
readme <- if (length(args) >= 2L) args[[2L]] else NULL
dir.create(out, recursive = TRUE, showWarnings = FALSE)

if (!nzchar(Sys.getenv("CHROMOTE_CHROME")) && file.exists("/usr/bin/chromium")) {
  Sys.setenv(CHROMOTE_CHROME = "/usr/bin/chromium")
}
Sys.setenv(NOT_CRAN = "true")
root <- identical(system2("id", "-u", stdout = TRUE), "0")
chromote::set_chrome_args(unique(c(
  setdiff(chromote::default_chrome_args(), "--no-sandbox"), if (root) "--no-sandbox",
  "--disable-gpu", "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--no-first-run", "--disable-quic"
)))

app <- shinytest2::AppDriver$new(system.file("planner", package = "betaplan"),
                                 name = "screenshots", width = 1280, height = 900,
                                 load_timeout = 60000, timeout = 120000,
                                 options = list(betaplan.planner.max_n = 1000L))
on.exit(app$stop(), add = TRUE)

set <- function(...) {
  app$set_inputs(..., wait_ = FALSE)
  app$wait_for_idle(duration = 500)
}
shot <- function(i, step) {
  file <- file.path(out, sprintf("planner-%d-%s.png", i, step))
  app$get_screenshot(file)
  message("wrote ", file)
  file
}
compute <- function() {
  app$click("target-compute")
  app$wait_for_js("document.querySelector('#answer-sentence .answer, #answer-sentence .notice') !== null",
                  timeout = 300000)
  app$wait_for_idle(duration = 500)
}

shot(1, "prior")
set(step = "test")
set(`test-how` = "imperfect")
shot(2, "test")
set(step = "target")
set(`target-criterion` = "alc", `target-width` = 0.15, `target-level` = 0.95, `target-max_n` = 1000)
shot(3, "target")
compute()
answer <- shot(4, "answer")
set(step = "after")
set(`after-positives` = 30)
shot(5, "after")
set(step = "code")
shot(6, "code")
set(step = "prior")
set(`prior-x1` = 1.5)
shot(7, "bad-input")
set(`prior-x1` = 0.05)
set(step = "test")
set(`test-se-x` = 14, `test-se-n` = 20, `test-sp-x` = 18, `test-sp-n` = 20)
set(step = "target")
set(`target-width` = 0.08, `target-max_n` = 400)
compute()
shot(8, "plateau")

# The README's picture: the answer without the empty page below it.
if (!is.null(readme)) {
  image <- png::readPNG(answer)
  png::writePNG(image[seq_len(min(dim(image)[1L], 620L)), , , drop = FALSE], readme)
  message("wrote ", readme, " from ", answer)
}
