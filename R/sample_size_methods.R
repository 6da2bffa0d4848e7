criterion_label <- function(criterion) {
  switch(criterion, alc = "ALC (average length)", acc = "ACC (average coverage)",
         woc = "WOC (worst-outcome length)")
}

#' @export
print.betaplan_sample_size <- function(x, digits = 4, ...) {
  name <- toupper(x$criterion)
  relation <- if (x$criterion == "acc") ">=" else "<="
  cat(sprintf("Sample size by %s %s %s\n", criterion_label(x$criterion), relation,
              format(x$target, digits = digits)))
  cat(describe_planning_priors(x$priors), "\n", sep = "")
  t <- x$targets
  cat(sprintf("level %s, width %s%s\n", format(t[["level"]]), format(t[["width"]]),
              if (x$criterion == "woc") paste0(", worst ", format(t[["worst"]])) else ""))
  cat(describe_plan_extras(x), sep = "")
  searched <- x$effective_n %||% x$n
  size <- if (is.null(x$design) || x$design$deff == 1) "n" else "effective n"
  if (x$met) {
    before <- x$curve$value[(x$curve$effective_n %||% x$curve$n) == searched - 1]
    if (length(before) == 1L) {
      # Enough digits to show the two values on either side of the target.
      shown <- signif(c(x$value, before, x$target), max(digits, 6L))
      cat(sprintf("%s = %d: %s = %s (%s = %d gives %s)\n", size, as.integer(searched), name,
                  format(shown[[1L]]), size, as.integer(searched - 1), format(shown[[2L]])))
    } else {
      cat(sprintf("%s = %d: %s = %s (the prior alone meets the target)\n", size,
                  as.integer(searched), name, format(x$value, digits = digits)))
    }
    if (size != "n") {
      cat(sprintf("total n = %d%s\n", as.integer(x$n),
                  if (is.null(x$clusters)) "" else sprintf(", %d clusters of %s", as.integer(x$clusters),
                                                           format(x$design$cluster_size))))
    }
  } else {
    at <- x$curve$n[which(x$curve$value == x$value)[1L]]
    cat(sprintf("No n up to %d meets the target; the best %s reached is %s, at n = %d.\n",
                as.integer(x$max_n), name, format(x$value, digits = digits), as.integer(at)))
    if (x$perfect) {
      cat(sprintf("With a perfect test the %s keeps %s with n: the target may be reached",
                  name, if (x$criterion == "acc") "rising" else "falling"),
          "beyond max_n.\n")
    } else if (!is.na(x$limit)) {
      if (limit_misses_target(x$criterion, x$limit, x$target)) {
        cat(sprintf("For large n the %s levels off at %s, its exact limit, so the target",
                    name, format_criterion(x$limit, digits)),
            "cannot be reached:\nthe data inform only the probability of a positive result,",
            "not the sensitivity and\nspecificity apart. Only a better-known test helps.\n")
      } else {
        cat(sprintf("Not reached up to max_n; the limit is %s, so a larger max_n will reach",
                    format_criterion(x$limit, digits)), "it.\n")
      }
    }
  }
  evaluated <- nrow(x$curve)
  cat(sprintf("(%d value%s of n evaluated)\n", evaluated, if (evaluated == 1L) "" else "s"))
  invisible(x)
}

#' Sample sizes for many scenarios
#'
#' Runs [sample_size()] once per row of a table of scenarios (priors, tests and targets).
#' When the package future.apply is installed the rows are spread with
#' [future.apply::future_lapply()], so any [future::plan()] (several cores, a cluster)
#' applies; otherwise they run one after another.
#'
#' @param scenarios A data frame, one row per scenario, with columns `prevalence_shape1` and
#'   `prevalence_shape2`, and for an imperfect test `sensitivity_shape1`,
#'   `sensitivity_shape2`, `specificity_shape1` and `specificity_shape2` (all `NA`, or
#'   absent, for a perfect test). Optional columns `criterion`, `level`, `width`, `worst` and
#'   `max_n` override the arguments of the same names row by row.
#'   Columns `deff`, `cluster_size` and `icc` likewise override the design arguments.
#' @param exact,threads As for [sample_size()], for every row: the route of an imperfect
#'   test and the threads of its default route. With a parallel [future::plan()], keep
#'   `threads` at 1 unless the workers have cores to spare.
#' @inheritParams sample_size
#' @return The scenario table with the columns `n`, `value`, `met` and `limit` of each
#'   search added (and `clusters`, when a cluster size is given). A row whose values
#'   [sample_size()] refuses (a shape that is not positive, a level outside (0, 1), an
#'   unknown criterion, ...) gets `NA` in these columns, and one warning names every such row
#'   with the column at fault and why; the other rows are computed.
#' @export
#' @examples
#' scenarios <- expand.grid(prevalence_shape1 = 2, prevalence_shape2 = c(8, 18),
#'                          width = c(0.1, 0.2))
#' sample_size_scenarios(scenarios, criterion = "alc")
sample_size_scenarios <- function(scenarios, criterion = c("alc", "acc", "woc"), level = 0.95,
                                  width = 0.1, worst = 0.95, max_n = NULL, deff = NULL,
                                  cluster_size = NULL, icc = NULL, exact = FALSE,
                                  threads = getOption("betaplan.threads", 1L)) {
  survey_design(deff, cluster_size, icc)
  # Table-wide arguments: a bad one is the caller's error, not an NA in every row.
  check_flag(exact, "exact")
  threads <- check_threads(threads)
  if (!is.data.frame(scenarios)) {
    stop_arg("scenarios", "a data frame with one row per scenario")
  }
  needed <- c("prevalence_shape1", "prevalence_shape2")
  if (!all(needed %in% names(scenarios))) {
    stop_arg("scenarios", "a data frame with columns `prevalence_shape1` and `prevalence_shape2`")
  }
  criterion <- check_choice(criterion, c("alc", "acc", "woc"), "criterion")
  column <- function(name, i, default) {
    if (name %in% names(scenarios)) scenarios[[name]][[i]] else default
  }
  test_prior <- function(name, i) {
    shapes <- c(column(paste0(name, "_shape1"), i, NA), column(paste0(name, "_shape2"), i, NA))
    if (all(is.na(shapes))) NULL else shapes
  }
  # A row that sample_size() refuses gives NA and its reason; the other rows are computed.
  one <- function(i) {
    tryCatch({
      result <- sample_size(
        prevalence = c(scenarios$prevalence_shape1[[i]], scenarios$prevalence_shape2[[i]]),
        sensitivity = test_prior("sensitivity", i), specificity = test_prior("specificity", i),
        criterion = as.character(column("criterion", i, criterion)),
        level = column("level", i, level), width = column("width", i, width),
        worst = column("worst", i, worst), max_n = column("max_n", i, max_n),
        deff = column("deff", i, deff), cluster_size = column("cluster_size", i, cluster_size),
        icc = column("icc", i, icc), exact = exact, threads = threads)
      c(n = result$n, value = result$value, met = result$met, limit = result$limit,
        clusters = result$clusters %||% NA_real_)
    }, error = function(e) {
      structure(rep(NA_real_, 5L), reason = scenario_reason(e, names(scenarios)))
    })
  }
  rows <- seq_len(nrow(scenarios))
  results <- if (requireNamespace("future.apply", quietly = TRUE)) {
    future.apply::future_lapply(rows, one, future.seed = NULL, future.packages = "betaplan")
  } else {
    lapply(rows, one)
  }
  reasons <- lapply(results, attr, "reason")
  failed <- which(!vapply(reasons, is.null, TRUE))
  if (length(failed) > 0L) {
    warning(sprintf("NAs in %s %s: %s", if (length(failed) > 1L) "rows" else "row",
                    paste(failed, collapse = ", "),
                    paste(sprintf("row %d, %s", failed, unlist(reasons[failed])),
                          collapse = "; ")), call. = FALSE)
  }
  values <- do.call(rbind, c(list(matrix(numeric(), 0L, 5L)), results))
  scenarios$n <- values[, 1L]
  scenarios$value <- values[, 2L]
  scenarios$met <- as.logical(values[, 3L])
  scenarios$limit <- values[, 4L]
  if (!all(is.na(values[, 5L]))) scenarios$clusters <- values[, 5L]
  scenarios
}

# Why a scenario row failed, in terms of the table: the columns behind the argument that
# sample_size() refused (a prior's argument is its two shape columns; an argument left to
# the default has no column), and the message without the argument's name.
scenario_reason <- function(e, columns) {
  argument <- if (inherits(e, "betaplan_argument_error")) e$argument else character()
  message <- conditionMessage(e)
  if (length(argument) == 0L) {
    return(message)
  }
  priors <- c("prevalence", "sensitivity", "specificity")
  named <- unlist(lapply(argument, function(a) {
    if (a %in% priors) paste0(a, c("_shape1", "_shape2")) else a
  }))
  named <- intersect(named, columns)
  if (length(named) == 0L) {
    return(message)
  }
  sprintf("%s %s: %s", if (length(named) > 1L) "columns" else "column",
          paste0("`", named, "`", collapse = ", "),
          sub(sprintf("^`%s` ", argument[[1L]]), "", message))
}
