# The survey's design and a planned validation study, added to a plan of the planning
# functions: the criteria at whole effective sizes (averaged over the validation outcomes
# when a validation study is planned), interpolated for the design effect.

# Checks the new arguments (before any native call) and keeps them in the plan.
planning_extend <- function(plan, deff, cluster_size, icc, validation, validation_method,
                            criterion = NULL) {
  plan$design <- survey_design(deff, cluster_size, icc)
  plan$validation <- check_validation(validation)
  plan$averaging <- check_choice(validation_method, c("auto", "exact", "nodes"),
                                         "validation_method")
  if (!is.null(plan$validation)) {
    if (plan$perfect) {
      stop("a validation study needs the priors `sensitivity` and `specificity` of the test",
           call. = FALSE)
    }
  }
  plan
}

planning_extended <- function(plan) {
  plan$design$deff != 1 || !is.null(plan$validation)
}

# Criteria at whole effective sizes for the plan, as a matrix (alc, acc, woc).
plan_whole_criteria <- function(plan) {
  force(plan)
  function(sizes) {
    if (!is.null(plan$validation)) {
      return(validation_criteria(sizes, plan$priors, plan$targets, plan$validation,
                                 plan$averaging, exact = plan$exact,
                                 threads = plan$threads))
    }
    old <- options(betaplan.shapes_as_given = TRUE)
    on.exit(options(old), add = TRUE)
    at <- sample_size_criteria(sizes, plan$priors$prevalence, plan$priors$sensitivity,
                               plan$priors$specificity, level = plan$targets[["level"]],
                               width = plan$targets[["width"]], worst = plan$targets[["worst"]],
                               exact = plan$exact, threads = plan$threads)
    cbind(alc = at$alc, acc = at$acc, woc = at$woc)
  }
}

criteria_extended <- function(n, plan) {
  n <- check_planned_n(n)
  whole <- plan_whole_criteria(plan)
  details <- NULL
  keep <- function(sizes) {
    at <- whole(sizes)
    details <<- attributes(at)[c("method", "pairs", "skipped")]
    at
  }
  values <- criteria_with_design(n, plan$design$deff, keep)
  out <- data.frame(n = n, alc = values[, "alc"], acc = values[, "acc"],
                    woc = values[, "woc"])
  if (!is.null(plan$design$cluster_size)) {
    out$clusters <- ceiling(n / plan$design$cluster_size)
  }
  structure(out, class = c("betaplan_criteria", "data.frame"),
            skipped = rep(details$skipped %||% NA_real_, length(n)),
            priors = plan$priors, targets = plan$targets, design = plan$design,
            validation = plan$validation, validation_method = details$method,
            woc_bounds = if (!is.null(plan$validation)) {
              values[, c("woc_lower", "woc_upper"), drop = FALSE]
            },
            effective_n = n / plan$design$deff)
}

# The search of sample_size() on the effective size (its criteria averaged over a planned
# validation study when there is one), and the smallest total size from it.
sample_size_extended <- function(plan, criterion, max_n) {
  deff <- plan$design$deff
  effective_max <- floor(max_n / deff)
  if (effective_max < 1) {
    stop_arg("max_n", sprintf("at least the design effect %s, for one effective subject",
                              format(deff)))
  }
  result <- search_sample_size(plan, criterion, effective_max)
  result$design <- plan$design
  result$validation <- plan$validation
  result$effective_n <- result$n
  result$max_n <- max_n
  if (deff != 1) {
    curve <- result$curve
    if (isTRUE(result$met) && result$n > 0) {
      before <- curve$value[curve$n == result$n - 1]
      result$n <- total_from_effective(result$n, result$value, before, result$target, deff)
    } else {
      result$n <- result$n * deff
    }
    curve$effective_n <- curve$n
    curve$n <- curve$n * deff
    result$curve <- curve
  }
  if (!is.null(plan$design$cluster_size)) {
    result$clusters <- ceiling(result$n / plan$design$cluster_size)
  }
  result
}

# The lines print methods add for a design effect and a planned validation study, from a
# result (or its attributes) with `design` and `validation`.
describe_plan_extras <- function(x) {
  design <- x[["design"]]
  validation <- x[["validation"]]
  c(if (!is.null(design) && design$deff != 1) paste0(describe_design(design), "\n"),
    if (!is.null(validation)) paste0(describe_validation(validation), "\n"))
}
