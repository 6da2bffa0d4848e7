#' The planner: a prevalence study planned and analysed in the browser
#'
#' Starts a Shiny application that walks through the planning of a prevalence study with the
#' package's functions, for users who would rather fill in a form than write R:
#'
#' 1. **Prior**: the belief about the prevalence, as two quantile statements, as a most
#'    likely value plus one quantile statement, or as the two Beta shapes; the fitted Beta is
#'    drawn with the statements marked, beside the probabilities it actually gives them.
#' 2. **Test**: perfect, or with sensitivity and specificity each given by a validation
#'    study ("45 of 50 diseased tested positive"), by two quantile statements, or by shapes.
#' 3. **Target**: the criterion (average length, average coverage or worst outcome), the
#'    total width of the interval on the prevalence scale (0.10 is ±0.05), the level and the
#'    worst-outcome fraction, and the largest sample size to search.
#' 4. **Answer**: the sample size, the curve of the criterion against n with the chosen n
#'    marked, the predictive distribution of the positives at that n and a sentence in plain
#'    words; or, when no n up to the largest searched meets the target, the best value
#'    reached and the level it tends to.
#' 5. **After the study**: the observed positives give the posterior of the prevalence and
#'    its highest-density set; the fields start from the sample size found and the most
#'    probable number of positives at it.
#' 6. **R code**: a download of the package calls that reproduce the page's results, with a
#'    notice when they hold another target than the Target tab shows.
#'
#' A validation study of `x` positives among `n` diseased (or `x` negatives among `n` free of
#' disease) is turned into the Beta(`x + 1`, `n - x + 1`) prior, the posterior of a uniform
#' prior given that study.
#'
#' Every field is read as a number or as one of a fixed set of choices; nothing typed into
#' the page is ever evaluated, and the downloaded code writes every value as a numeric
#' literal. Fields with unusable values are marked, with the reason next to them, and nothing
#' is computed until they are mended. The sample-size search runs in a background R process
#' (package `callr`), so that the page stays usable; it shows the share of the search done
#' and an estimate of the time left, and a Cancel button ends the search and its process.
#'
#' The page is built for keyboards, screen readers and phones: landmarks and labelled
#' regions, fields in error that point at their message, and no sideways scrolling at a
#' phone's width. `docs/planner.md` in the sources shows every screen.
#'
#' The application needs the suggested packages shiny, shinyvalidate and callr;
#' `run_planner()` says which of them are missing.
#'
#' @param host The address to listen on. The default, `"127.0.0.1"`, accepts connections
#'   from this computer only; give `"0.0.0.0"` to serve other computers on the network.
#' @param port The port to listen on, or `NULL` for a free one chosen by Shiny.
#' @param launch.browser Whether to open the page in a web browser, as in
#'   [shiny::runApp()].
#' @param max_n The largest sample size the page offers to search at first, a whole number
#'   between 1 and the limit of [sample_size()] for a perfect test (100000). With an
#'   imperfect test the page takes up to that function's limit for it (also 100000).
#' @param ... Further arguments to [shiny::runApp()].
#' @return Nothing useful; called to run the application until it is stopped.
#' @seealso [sample_size()], [prevalence_posterior()], [beta_from_quantiles()].
#' @export
#' @examples
#' if (interactive() && requireNamespace("shiny", quietly = TRUE)) {
#'   run_planner()
#' }
run_planner <- function(host = "127.0.0.1", port = NULL, launch.browser = interactive(),
                        max_n = 2000, ...) {
  if (!is.character(host) || length(host) != 1L || is.na(host) || !nzchar(host)) {
    stop_arg("host", "a single address, such as \"127.0.0.1\"")
  }
  if (!is.null(port) && (!is.numeric(port) || length(port) != 1L || is.na(port) ||
                         port != round(port) || port < 1 || port > 65535)) {
    stop_arg("port", "NULL or a whole number between 1 and 65535")
  }
  if (!is.numeric(max_n) || length(max_n) != 1L || is.na(max_n) || max_n != round(max_n) ||
      max_n < 1 || max_n > planner_search_limit(FALSE)) {
    stop_arg("max_n", sprintf("a whole number between 1 and %d", planner_search_limit(FALSE)))
  }
  check_planner_packages()
  dir <- system.file("planner", package = "betaplan")
  if (!nzchar(dir)) {
    stop("the planner's files are missing from this installation of betaplan", call. = FALSE)
  }
  old <- options(betaplan.planner.max_n = as.integer(max_n))
  on.exit(options(old), add = TRUE)
  shiny::runApp(dir, host = host, port = port, launch.browser = launch.browser, ...)
}

# The suggested packages the planner runs on.
planner_packages <- c("shiny", "shinyvalidate", "callr")

check_planner_packages <- function(available = function(p) {
  requireNamespace(p, quietly = TRUE)
}) {
  missing <- planner_packages[!vapply(planner_packages, available, logical(1))]
  if (length(missing) > 0L) {
    stop(sprintf(paste0("the planner needs the package%s %s: install %s with\n",
                        "  install.packages(c(%s))"),
                 if (length(missing) > 1L) "s" else "",
                 paste(missing, collapse = ", "),
                 if (length(missing) > 1L) "them" else "it",
                 paste0("\"", missing, "\"", collapse = ", ")),
         call. = FALSE)
  }
  invisible(TRUE)
}
