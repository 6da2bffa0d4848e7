# Takes a screenshot of each screen of the planner in headless Chromium, at a desktop width
# (1280 px) and a phone width (390 px), for docs/planner.md and the README's picture. Needs
# the installed package and shinytest2; pngquant (Debian) makes the files small, and
# zopflipng (Debian's zopfli), where present, makes them about a tenth smaller again without
# changing a pixel.
#
#   Rscript tools/planner-screenshots.R [output-dir] [readme-picture]
#   Rscript tools/planner-screenshots.R docs/planner man/figures/planner.png
#
# The screens: a prior from two statements, a test known from validation studies, the ALC
# target, the search under way (then cancelled), the answer, the posterior after the study, the R code, a
# marked bad field, a plateau, a cluster design, the methods paragraph and a validation plan. Writes <output-dir>/<i>-<screen>-<width>.png; the desktop
# answer, cut to its content, becomes the README picture when one is named (needs png).

args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) >= 1L) args[[1L]] else file.path("docs", "planner")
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
app$wait_for_js("document.querySelector('#prior-plot img') !== null", timeout = 60000)

widths <- list(desktop = c(1280, 900), phone = c(390, 844))
pngquant <- Sys.which("pngquant")
zopflipng <- Sys.which("zopflipng")

# A screenshot made small: a palette of at most 256 colours, then a lossless recompression.
compress <- function(file) {
  if (nzchar(pngquant)) {
    system2(pngquant, c("--force", "--skip-if-larger", "--strip", "--quality=40-80",
                        "--output", shQuote(file), "--", shQuote(file)))
  }
  if (nzchar(zopflipng)) {
    system2(zopflipng, c("-y", "--filters=01234mepb", shQuote(file), shQuote(file)),
            stdout = FALSE)
  }
}

set <- function(...) {
  app$set_inputs(..., wait_ = FALSE)
  app$wait_for_idle(duration = 500)
}
# `busy`: the page is never idle while a search runs (its progress is redrawn twice a
# second), so it is given a moment instead.
# `scroll`: a selector of the part to show at the top of the window, for parts further down.
shot <- function(i, screen, busy = FALSE, scroll = NULL) {
  files <- character()
  for (size in names(widths)) {
    app$set_window_size(widths[[size]][[1L]], widths[[size]][[2L]], wait = !busy)
    if (busy) Sys.sleep(0.5) else app$wait_for_idle(duration = 600)
    if (!is.null(scroll)) {
      app$run_js(sprintf("document.querySelector('%s').scrollIntoView()", scroll))
      Sys.sleep(0.5)
    }
    file <- file.path(out, sprintf("%d-%s-%s.png", i, screen, size))
    app$get_screenshot(file)
    compress(file)
    message("wrote ", file)
    files[[size]] <- file
  }
  app$set_window_size(1280, 900, wait = !busy)
  files
}
compute <- function(wait = TRUE) {
  app$click("target-compute")
  if (!wait) return(invisible())
  app$wait_for_js("document.querySelector('#answer-sentence .answer, #answer-sentence .notice') !== null",
                  timeout = 300000)
  app$wait_for_idle(duration = 500)
}

shot(1, "prior")
set(step = "test")
set(`test-how` = "imperfect")
set(`test-se-how` = "study", `test-sp-how` = "study")
shot(2, "test")
set(step = "target")
set(`target-criterion` = "alc", `target-width` = 0.15, `target-level` = 0.95,
    `target-max_n` = 1000)
shot(3, "target")
# The search under way: a long one (up to 2000 people), cancelled once it is pictured.
set(`target-width` = 0.1, `target-max_n` = 2000)
compute(wait = FALSE)
app$wait_for_js("(function() { var p = document.querySelector('#search_progress progress');
                   return p !== null && Number(p.value) > 0.3; })()", timeout = 120000)
shot(4, "searching", busy = TRUE)
app$click("answer-cancel")
app$wait_for_idle(duration = 500)
set(step = "target")
set(`target-width` = 0.15, `target-max_n` = 1000)
compute()
answer <- shot(5, "answer")
set(step = "after")
shot(6, "after")
set(step = "code")
shot(7, "code")
set(step = "prior")
set(`prior-x1` = 1.5)
shot(8, "bad-input")
set(`prior-x1` = 0.05)
set(step = "test")
set(`test-se-x` = 14, `test-se-n` = 20, `test-sp-x` = 18, `test-sp-n` = 20)
set(step = "target")
set(`target-width` = 0.08, `target-max_n` = 400)
compute()
shot(9, "plateau")
# A cluster survey, its answer with the methods paragraph, and the validation study planned
# with the survey (a 2 x 2 grid; each cell is a search averaged over the validation outcomes).
set(step = "test")
set(`test-se-x` = 45, `test-se-n` = 50, `test-sp-x` = 95, `test-sp-n` = 100)
set(step = "target")
set(`target-width` = 0.15, `target-max_n` = 1000, `target-design` = "cluster")
set(`target-cluster_size` = 10, `target-icc` = 0.02)
shot(10, "design", scroll = "#target-max_n")
compute()
app$wait_for_js("document.querySelector('#answer-report_text') !== null", timeout = 300000)
shot(11, "report", scroll = "#answer-report")
set(step = "target")
set(`target-width` = 0.1)
set(step = "answer")
set(`validation-diseased_to` = 100, `validation-healthy_to` = 200)
app$click("validation-compute")
app$wait_for_js("document.querySelector('#validation-sentence .answer, #validation-sentence .notice') !== null",
                timeout = 600000)
app$wait_for_idle(duration = 500)
shot(12, "validation", scroll = "#validation-title")

# The README's picture: the answer without the empty page below it.
if (!is.null(readme)) {
  image <- png::readPNG(answer[["desktop"]])
  png::writePNG(image[seq_len(min(dim(image)[1L], 620L)), , , drop = FALSE], readme)
  compress(readme)
  message("wrote ", readme, " from ", answer[["desktop"]])
}
