#' Plan the validation study and the survey together
#'
#' With a poorly known test, more subjects in the survey cannot make the prevalence known
#' well: the survey informs only the probability of a positive result, and the uncertainty
#' of the sensitivity and specificity stays. The lever is a validation study that makes the
#' test better known. For each validation study of a grid, `diseased` subjects known to be
#' diseased and `healthy` known to be healthy, `validation_plan()` finds the smallest survey
#' `n` that meets the target with the criteria averaged over the study's outcomes (see the
#' `validation` argument of [sample_size_criteria()]), and the total cost of the design.
#'
#' The cells of the grid run through [future.apply::future_lapply()] when the package
#' future.apply is installed, so any [future::plan()] (local workers, a cluster) spreads
#' them; otherwise one after another. Each cell is one [sample_size()] search, whose every
#' step averages over the validation outcomes (the exact sum for small studies, a Gauss rule
#' of 4 x 4 nodes otherwise) and asks each for its criterion only; the cells with the most
#' pairs of validation outcomes start first. The large-n limits of the cells left unmet are
#' computed afterwards, one task per pair of validation outcomes (about half a second each),
#' so that they spread evenly over the workers; each equals the `limit` of the cell's own
#' [sample_size()] search. A 4 x 4 grid for a herd study (up to 300 herds, 6 cells unmet)
#' takes about 10 s on 4 running workers (`bench/validation_plan_bench.R`).
#'
#' @inheritParams sample_size
#' @param sensitivity,specificity Priors of the test's sensitivity and specificity as they
#'   stand before the planned validation study (for instance from a study at hand, with
#'   [beta_from_counts()]).
#' @param diseased,healthy Sizes of the planned validation study to compare, whole numbers
#'   from 0 (no further study of that kind) up. Every combination is a cell of the grid.
#' @param criterion `"alc"`, `"acc"` or `"woc"` (see the `validation` argument of
#'   [sample_size_criteria()] for the WOC over the validation outcomes; its large-n limit is
#'   not computed for `worst < 1`, and `limit` is then `NA`).
#' @param cost Costs per unit: `c(subject = , diseased = , healthy = )`, each >= 0; the total
#'   cost of a cell is `subject * n + diseased * diseased + healthy * healthy`. Missing
#'   entries cost 0; the default counts subjects of all three kinds alike.
#' @param limit Whether to compute the large-n limit of the cells no survey up to `max_n`
#'   brings to the target, averaged over the validation outcomes: it tells a target that
#'   more subjects can never reach from one a larger `max_n` would, at the cost of one limit
#'   (about half a second) per pair of validation outcomes of each such cell. `FALSE`
#'   leaves `limit` `NA`.
#' @param max_n Largest survey size to consider (see [sample_size()]); cells that need more
#'   are unreachable (`met` is `FALSE`, `n` is `NA`).
#' @return A data frame of class `betaplan_validation_plan`, one row per cell, with columns
#'   `diseased`, `healthy`, `n` (the survey size, `NA` when unreachable), `value` (the
#'   criterion at `n`, or the best reached), `met`, `limit` (the large-n limit of an
#'   unreachable cell's criterion, averaged over the validation outcomes), `clusters` (with a cluster size), `cost` and `cheapest` (`TRUE`
#'   for the cheapest cell that meets the target). A cell whose search fails is a row of
#'   `NA` with one warning naming the cells. It has `print`, `summary`, `as.data.frame`,
#'   `plot`, `autoplot` and [report()] methods.
#' @seealso [sample_size()], [beta_from_counts()], [report()].
#' @export
#' @examples
#' \donttest{
#' plan <- validation_plan(c(2, 8), sensitivity = c(12, 8), specificity = c(14, 6),
#'                         diseased = c(0, 10), healthy = c(0, 10), width = 0.35,
#'                         max_n = 200)
#' plan
#' plot(plan)
#' }
validation_plan <- function(prevalence, sensitivity, specificity, diseased, healthy,
                            criterion = c("alc", "acc", "woc"), level = 0.95, width = 0.1,
                            worst = 0.95, cost = c(subject = 1, diseased = 1, healthy = 1),
                            max_n = NULL, deff = NULL, cluster_size = NULL, icc = NULL,
                            limit = TRUE) {
  criterion <- check_choice(criterion, c("alc", "acc", "woc"), "criterion")
  check_validation_sizes(diseased, "diseased")
  check_validation_sizes(healthy, "healthy")
  cost <- check_costs(cost)
  check_flag(limit, "limit")
  # One check of every other argument before the grid runs (and before any native call).
  plan <- planning_setup(prevalence, sensitivity, specificity, level, width, worst)
  plan <- planning_extend(plan, deff, cluster_size, icc, c(diseased = 0, healthy = 0),
                          "auto", criterion)
  max_n <- planning_search_max_n(max_n, plan)
  grid <- expand.grid(diseased = as.double(diseased), healthy = as.double(healthy))
  # First every cell's search, without its limit; then the limits of the cells that no
  # survey up to max_n brings to the target, one task per pair of validation outcomes, so
  # that the dearest part of the grid spreads evenly over the workers.
  one <- function(i) {
    # The priors were checked, and warned about, once above; not again in every cell.
    # The grid shows one progress bar (when serial), not one per cell's search.
    old <- options(betaplan.shapes_as_given = TRUE, cli.progress_show_after = Inf)
    on.exit(options(old), add = TRUE)
    tryCatch({
      result <- sample_size(plan$priors$prevalence, plan$priors$sensitivity,
                            plan$priors$specificity, criterion = criterion, level = level,
                            width = width, worst = worst, max_n = max_n, deff = deff,
                            cluster_size = cluster_size, icc = icc, limit = FALSE,
                            validation = c(diseased = grid$diseased[[i]],
                                           healthy = grid$healthy[[i]]))
      c(n = result$n, value = result$value, met = result$met, limit = NA_real_,
        clusters = result$clusters %||% NA_real_)
    }, error = function(e) {
      c(n = NA_real_, value = NA_real_, met = NA_real_, limit = NA_real_,
        clusters = NA_real_)
    })
  }
  cells <- seq_len(nrow(grid))
  # A cell's search costs about as much as its number of pairs of validation outcomes (an
  # exact sum over 21 outcomes against a 4 x 4 rule): the dearest go to the workers first.
  pairs <- vapply(cells, function(i) {
    length(validation_pairs(c(diseased = grid$diseased[[i]], healthy = grid$healthy[[i]]),
                            plan$priors, "auto", 4L, plan$targets[["worst"]])$weight)
  }, numeric(1L))
  results <- plan_map(cells, one, "Planning the validation grid", cost = pairs)
  values <- do.call(rbind, results)
  out <- grid
  out$n <- values[, "n"]
  out$value <- values[, "value"]
  out$met <- as.logical(values[, "met"])
  out$limit <- values[, "limit"]
  if (limit) {
    out$limit <- validation_plan_limits(out, plan, criterion)
  }
  if (!is.null(plan$design$cluster_size)) out$clusters <- values[, "clusters"]
  out$cost <- cost[["subject"]] * out$n + cost[["diseased"]] * out$diseased +
    cost[["healthy"]] * out$healthy
  failed <- which(is.na(out$met))
  if (length(failed) > 0L) {
    warning(sprintf("the %s could not be computed for %s; %s NA", toupper(criterion),
                    paste(sprintf("diseased = %s, healthy = %s", format(out$diseased[failed]),
                                  format(out$healthy[failed])), collapse = "; "),
                    if (length(failed) > 1L) "their rows are" else "its row is"),
            call. = FALSE)
  }
  reachable <- which(out$met %in% TRUE)
  out$cheapest <- FALSE
  if (length(reachable) > 0L) {
    out$cheapest[reachable[which.min(out$cost[reachable])]] <- TRUE
  }
  structure(out, class = c("betaplan_validation_plan", "data.frame"),
            priors = plan$priors, origins = prior_origins(prevalence, sensitivity, specificity),
            targets = plan$targets, criterion = criterion,
            target = if (criterion == "acc") plan$targets[["level"]] else plan$targets[["width"]],
            cost = cost, max_n = max_n, design = plan$design)
}

# lapply() through future.apply when it is installed (any future::plan() spreads the
# calls), else serially with one progress bar (the result keeps the order of `x`).
# * With `cost`, an estimate per element, one future per element, the dearest started
#   first: for elements that differ tenfold in cost, the workers take the next one as they
#   finish instead of a fixed share each, and the last to finish is a cheap one.
# * With `even = TRUE`, for elements of about the same cost: one future per worker, each
#   with every k-th element (k workers), so that no element waits for a worker to come free
#   (a future costs some 0.05 to 0.1 s of dispatch, a fifth of a limit's pair).
plan_map <- function(x, f, name, cost = NULL, even = FALSE) {
  if (length(x) == 0L) {
    return(list())
  }
  if (requireNamespace("future.apply", quietly = TRUE)) {
    if (even) {
      workers <- max(1L, min(length(x), as.integer(future::nbrOfWorkers())))
      dealt <- order(rep_len(seq_len(workers), length(x)), seq_along(x))
      return(future.apply::future_lapply(x, f, future.seed = NULL,
                                         future.packages = "betaplan",
                                         future.scheduling = structure(1, ordering = dealt)))
    }
    order <- if (is.null(cost)) seq_along(x) else order(-cost, seq_along(x))
    chunks <- structure(1L, ordering = order)
    return(future.apply::future_lapply(x, f, future.seed = NULL, future.packages = "betaplan",
                                       future.chunk.size = chunks))
  }
  progress <- planning_progress(length(x), name)
  on.exit(progress$done(), add = TRUE)
  lapply(x, function(i) {
    value <- f(i)
    progress$update()
    value
  })
}

# The large-n limit of the criterion for each cell that its search left unmet, averaged over
# the validation outcomes as sample_size() averages it (validation_limit_pairs()), NA for
# the other cells and where a pair's limit fails (one warning naming those cells).
validation_plan_limits <- function(cells, plan, criterion) {
  out <- rep(NA_real_, nrow(cells))
  todo <- which(cells$met %in% FALSE)
  want <- if (criterion == "acc") c(FALSE, TRUE) else c(TRUE, FALSE)
  if (length(todo) == 0L) {
    return(out)
  }
  pairs <- lapply(todo, function(i) {
    validation_limit_pairs(c(diseased = cells$diseased[[i]], healthy = cells$healthy[[i]]),
                           plan$priors, plan$targets, "nodes")
  })
  tasks <- do.call(rbind, lapply(seq_along(pairs), function(j) {
    data.frame(cell = j, pair = seq_along(pairs[[j]]$weight))
  }))
  values <- plan_map(seq_len(nrow(tasks)), function(r) {
    pair <- pairs[[tasks$cell[[r]]]]$plans[[tasks$pair[[r]]]]
    tryCatch({
      limit <- large_n_limit(pair, want)
      list(value = limit[[criterion]], lengths = attr(limit, "lengths"))
    }, error = function(e) list(value = NA_real_, lengths = NULL))
  }, "Computing the large-n limits", even = TRUE)
  for (j in seq_along(todo)) {
    mine <- values[tasks$cell == j]
    out[[todo[[j]]]] <- combine_pair_values(
      pairs[[j]]$weight, vapply(mine, `[[`, numeric(1L), "value"), criterion,
      plan$targets[["worst"]], lapply(mine, `[[`, "lengths"), pairs[[j]]$skipped)
  }
  missing <- todo[is.na(out[todo]) & !is.nan(out[todo])]
  if (length(missing) > 0L) {
    warning(sprintf("the large-n limit could not be computed for %s; %s NA",
                    paste(sprintf("diseased = %s, healthy = %s", format(cells$diseased[missing]),
                                  format(cells$healthy[missing])), collapse = "; "),
                    if (length(missing) > 1L) "their limits are" else "its limit is"),
            call. = FALSE)
  }
  out
}

check_validation_sizes <- function(x, name) {
  if (!is.numeric(x) || length(x) == 0L || anyNA(x) || !all(is.finite(x)) || any(x < 0) ||
      any(x != round(x))) {
    stop_arg(name, "a vector of validation-study sizes, whole numbers >= 0")
  }
  invisible(x)
}

check_costs <- function(cost) {
  what <- "costs c(subject = , diseased = , healthy = ), each a finite number >= 0"
  if (!is.numeric(cost) || is.null(names(cost)) || anyNA(cost) || !all(is.finite(cost)) ||
      any(cost < 0) || !all(names(cost) %in% c("subject", "diseased", "healthy")) ||
      anyDuplicated(names(cost))) {
    stop_arg("cost", what)
  }
  full <- c(subject = 0, diseased = 0, healthy = 0)
  full[names(cost)] <- cost
  full
}

# Where each prior came from, in words: the method of a fitted prior, or "given as shapes".
prior_origins <- function(prevalence, sensitivity = NULL, specificity = NULL) {
  origin <- function(p) {
    if (is.null(p)) NULL else if (inherits(p, "betaplan_prior")) {
      paste("fitted to", p$method %||% "quantile statements")
    } else {
      "given as shapes"
    }
  }
  Filter(Negate(is.null), list(prevalence = origin(prevalence),
                               sensitivity = origin(sensitivity),
                               specificity = origin(specificity)))
}

#' @export
print.betaplan_validation_plan <- function(x, digits = 4, ...) {
  criterion <- attr(x, "criterion")
  relation <- if (criterion == "acc") ">=" else "<="
  cat(sprintf("Validation study and survey by %s %s %s (max_n %d)\n",
              criterion_label(criterion), relation, format(attr(x, "target")),
              as.integer(attr(x, "max_n"))))
  cat(describe_planning_priors(attr(x, "priors")), " before the validation study\n", sep = "")
  cat(describe_plan_extras(attributes(x)), sep = "")
  # Each number with the digits that matter, and each cell without one saying why.
  table <- as.data.frame(x)
  print(report_cells(table, validation_plan_reasons(x, table), digits), row.names = FALSE,
        right = TRUE)
  best <- which(x$cheapest)
  if (length(best) == 1L) {
    cat(sprintf("Cheapest: %s diseased and %s healthy validated, survey n = %d, cost %s\n",
                format(x$diseased[best]), format(x$healthy[best]), as.integer(x$n[best]),
                format(x$cost[best])))
  } else {
    cat("No validation study of the grid lets a survey up to max_n meet the target.\n")
  }
  invisible(x)
}

#' @export
as.data.frame.betaplan_validation_plan <- function(x, ...) {
  attributes(x) <- attributes(x)[c("names", "row.names")]
  class(x) <- "data.frame"
  x
}

#' @export
summary.betaplan_validation_plan <- function(object, ...) {
  best <- which(object$cheapest)
  structure(list(
    criterion = attr(object, "criterion"), target = attr(object, "target"),
    cells = nrow(object), reachable = sum(object$met %in% TRUE),
    failed = sum(is.na(object$met)),
    n_range = if (any(object$met %in% TRUE)) range(object$n, na.rm = TRUE) else c(NA, NA),
    cheapest = if (length(best)) as.data.frame(object)[best, , drop = FALSE] else NULL,
    max_n = attr(object, "max_n")
  ), class = "summary.betaplan_validation_plan")
}

#' @export
print.summary.betaplan_validation_plan <- function(x, ...) {
  cat(sprintf("%d validation studies, %d reach %s %s with a survey up to %d%s\n", x$cells,
              x$reachable, toupper(x$criterion), format(x$target), as.integer(x$max_n),
              if (x$failed) sprintf(" (%d could not be computed)", x$failed) else ""))
  if (x$reachable) {
    cat(sprintf("survey n from %d to %d\n", as.integer(x$n_range[1L]),
                as.integer(x$n_range[2L])))
    cat(sprintf("cheapest: %s diseased, %s healthy, n = %d, cost %s\n",
                format(x$cheapest$diseased), format(x$cheapest$healthy),
                as.integer(x$cheapest$n), format(x$cheapest$cost)))
  }
  invisible(x)
}

#' Plot a validation plan
#'
#' The survey size needed for each validation study of the grid, as a map of the two sizes:
#' one tile per cell, coloured by `n` and labelled with it; cells that no survey up to
#' `max_n` can bring to the target are grey, marked "unreachable" when the large-n limit
#' misses the target and "> max_n" when a larger `max_n` would meet it, and the cheapest cell
#' is outlined. `plot()` uses base graphics, `autoplot()` ggplot2.
#'
#' @param x,object A `betaplan_validation_plan` from [validation_plan()].
#' @param ... Further arguments to [graphics::image()], or ignored by `autoplot()`.
#' @return `plot()` returns `x` invisibly; `autoplot()` a ggplot object.
#' @name plot.betaplan_validation_plan
#' @examples
#' \donttest{
#' plan <- validation_plan(c(2, 8), sensitivity = c(12, 8), specificity = c(14, 6),
#'                         diseased = c(0, 10), healthy = c(0, 10), width = 0.35,
#'                         max_n = 200)
#' plot(plan)
#' if (requireNamespace("ggplot2", quietly = TRUE)) ggplot2::autoplot(plan)
#' }
NULL

#' @rdname plot.betaplan_validation_plan
#' @export
plot.betaplan_validation_plan <- function(x, ...) {
  d <- sort(unique(x$diseased))
  h <- sort(unique(x$healthy))
  z <- matrix(NA_real_, length(d), length(h))
  z[cbind(match(x$diseased, d), match(x$healthy, h))] <- x$n
  title <- sprintf("Survey n for %s %s %s", toupper(attr(x, "criterion")),
                   if (attr(x, "criterion") == "acc") ">=" else "<=",
                   format(attr(x, "target")))
  defaults <- list(x = seq_along(d), y = seq_along(h), z = z, axes = FALSE,
                   col = grDevices::hcl.colors(24, "YlGnBu", rev = TRUE),
                   xlab = "diseased subjects validated", ylab = "healthy subjects validated",
                   main = title)
  args <- utils::modifyList(defaults, list(...))
  graphics::plot.new()
  graphics::plot.window(xlim = c(0.5, length(d) + 0.5), ylim = c(0.5, length(h) + 0.5))
  graphics::rect(0.5, 0.5, length(d) + 0.5, length(h) + 0.5, col = "grey85", border = NA)
  if (any(is.finite(z))) do.call(graphics::image, c(args, list(add = TRUE)))
  graphics::axis(1, at = seq_along(d), labels = format(d))
  graphics::axis(2, at = seq_along(h), labels = format(h))
  graphics::title(main = args$main, xlab = args$xlab, ylab = args$ylab)
  i <- match(x$diseased, d)
  j <- match(x$healthy, h)
  graphics::text(i, j, plan_cell_labels(x), cex = 0.8, col = plan_label_colours(x$n))
  graphics::mtext(sprintf("grey: not met with n up to %d; outlined: the cheapest design",
                          as.integer(attr(x, "max_n"))), side = 3, line = 0.25, cex = 0.8)
  best <- which(x$cheapest)
  if (length(best)) {
    graphics::rect(i[best] - 0.5, j[best] - 0.5, i[best] + 0.5, j[best] + 0.5, lwd = 3,
                   border = "firebrick")
  }
  graphics::box()
  invisible(x)
}

#' @rdname plot.betaplan_validation_plan
#' @exportS3Method ggplot2::autoplot
autoplot.betaplan_validation_plan <- function(object, ...) {
  if (!requireNamespace("ggplot2", quietly = TRUE)) {
    stop("autoplot() needs the ggplot2 package: install.packages(\"ggplot2\")", call. = FALSE)
  }
  .data <- ggplot2::.data
  cells <- as.data.frame(object)
  cells$diseased <- factor(cells$diseased, levels = sort(unique(cells$diseased)))
  cells$healthy <- factor(cells$healthy, levels = sort(unique(cells$healthy)))
  cells$label <- plan_cell_labels(object)
  cells$ink <- plan_label_colours(object$n)
  ggplot2::ggplot(cells, ggplot2::aes(x = .data$diseased, y = .data$healthy)) +
    ggplot2::geom_tile(ggplot2::aes(fill = .data$n), colour = "white") +
    ggplot2::geom_tile(data = cells[cells$cheapest, , drop = FALSE], fill = NA,
                       colour = "firebrick", linewidth = 1.2) +
    ggplot2::geom_text(ggplot2::aes(label = .data$label, colour = .data$ink), size = 3) +
    ggplot2::scale_colour_identity() +
    ggplot2::scale_fill_distiller(palette = "YlGnBu", direction = 1, na.value = "grey85") +
    ggplot2::labs(x = "diseased subjects validated", y = "healthy subjects validated",
                  fill = "survey n",
                  subtitle = sprintf("grey: not met with n up to %d; outlined: the cheapest design",
                                     as.integer(attr(object, "max_n"))),
                  title = sprintf("Survey n for %s %s %s", toupper(attr(object, "criterion")),
                                  if (attr(object, "criterion") == "acc") ">=" else "<=",
                                  format(attr(object, "target"))))
}

# The label of each cell: its n, or why it has none.
plan_cell_labels <- function(x) {
  why <- unmet_reason(x$limit, attr(x, "criterion"), attr(x, "target"))
  ifelse(is.na(x$n), ifelse(is.na(x$met), "failed",
                            ifelse(why == "not reachable", "unreachable", "> max_n")),
         format(x$n))
}

# White ink on the dark tiles of the larger n, black elsewhere.
plan_label_colours <- function(n) {
  span <- range(n, na.rm = TRUE)
  share <- if (all(is.na(n)) || diff(span) == 0) rep(0, length(n)) else (n - span[1L]) / diff(span)
  ifelse(!is.na(share) & share > 0.6, "white", "black")
}
