# The planner's work outside Shiny: reading the page's fields, checking them, turning them
# into priors and calls of the package's functions, and writing those calls out as R code.
# The application in inst/planner/ only wires these to inputs and outputs, so that all of it
# can be tested without a browser.

planner_limits <- list(
  max_count = 1e6,        # largest validation-study size
  max_shape = 1e6         # largest Beta shape typed in directly
)

# ---- Reading fields ---------------------------------------------------------------------
# The browser sends JSON values; a field is taken as one finite number or as one of a fixed
# set of choices, and as a missing value otherwise. Nothing received is ever parsed or
# evaluated.

planner_number <- function(value) {
  if (is.numeric(value) && length(value) == 1L && is.finite(value)) {
    return(as.double(value))
  }
  NA_real_
}

planner_choice <- function(value, choices) {
  if (is.character(value) && length(value) == 1L && !is.na(value) && value %in% choices) {
    return(value)
  }
  NA_character_
}

planner_count_text <- function(v) format(v, scientific = FALSE, big.mark = ",")

# ---- Checks of single fields -------------------------------------------------------------
# Each returns NULL for a usable value and otherwise the message shown next to the field, in
# the form shinyvalidate's rules use.

planner_rule_open_unit <- function(value) {
  v <- planner_number(value)
  if (is.na(v) || v <= 0 || v >= 1) "Enter a number strictly between 0 and 1." else NULL
}

planner_rule_worst <- function(value) {
  v <- planner_number(value)
  if (is.na(v) || v <= 0 || v > 1) "Enter a number above 0 and at most 1." else NULL
}

planner_rule_shape <- function(value) {
  v <- planner_number(value)
  if (is.na(v) || v <= 0 || v > planner_limits$max_shape) {
    sprintf("Enter a positive number, at most %s.", planner_count_text(planner_limits$max_shape))
  } else {
    NULL
  }
}

planner_rule_count <- function(lowest, highest) {
  function(value) {
    v <- planner_number(value)
    if (is.na(v) || v != round(v) || v < lowest || v > highest) {
      sprintf("Enter a whole number from %s to %s.", planner_count_text(lowest),
              planner_count_text(highest))
    } else {
      NULL
    }
  }
}

# The largest sample size the search takes depends on the test (an imperfect test's work
# grows much faster with n); the sample-size functions own the limit.
planner_search_limit <- function(imperfect) {
  planning_max_n(list(perfect = !imperfect))
}

planner_rule_sample_size <- function(imperfect) {
  function(value) planner_rule_count(1, planner_search_limit(imperfect()))(value)
}

# A rule comparing a field with another one: `ok(value, other)` must hold. Applies only once
# both are numbers and the other passes its own rule `valid`; a bad `other` is reported at its
# own field.
planner_rule_against <- function(other, ok, message, valid = function(value) NULL) {
  function(value) {
    v <- planner_number(value)
    w <- planner_number(other())
    if (!is.na(v) && !is.na(w) && is.null(valid(w)) && !ok(v, w)) message else NULL
  }
}

# ---- Priors ------------------------------------------------------------------------------
# A prior on the page is a list: `how` (one of the choices below) and the numbers it needs.
#   quantiles: x1, p1, x2, p2 (below x1 with probability p1, below x2 with probability p2)
#   mode:      mode, x, p     (most likely value; below x with probability p)
#   shapes:    shape1, shape2
#   study:     x, n           (x of n in a validation study; sensitivity and specificity)

planner_prior_ways <- c("quantiles", "mode", "shapes", "study")

# The Beta shapes, the statements and the probabilities the fit gives them:
# list(shape1, shape2, x, p, fitted, object), where `object` is what the package's functions
# take as the prior. Stops with a plain message when no Beta distribution fits.
planner_fit_prior <- function(given) {
  how <- planner_choice(given$how, planner_prior_ways)
  fit <- switch(how,
    quantiles = {
      object <- beta_from_quantiles(c(given$x1, given$x2), c(given$p1, given$p2))
      list(object = object, x = object$x, p = object$p)
    },
    mode = {
      object <- planner_mode_fit(given$mode, given$x, given$p)
      list(object = object, x = given$x, p = given$p)
    },
    shapes = list(object = c(given$shape1, given$shape2), x = numeric(), p = numeric()),
    study = list(object = beta_from_counts(given$x, given$n), x = numeric(), p = numeric()),
    stop("unknown way of giving a prior", call. = FALSE)
  )
  shapes <- planner_shapes(fit$object)
  fit$shape1 <- shapes[[1L]]
  fit$shape2 <- shapes[[2L]]
  fit$fitted <- stats::pbeta(fit$x, fit$shape1, fit$shape2)
  fit
}

planner_shapes <- function(object) {
  if (is.numeric(object)) as.double(object) else c(object$shape1, object$shape2)
}

# ---- Formatting ------------------------------------------------------------------------
# Numbers written into R code: the shortest decimal form that reads back as the same double,
# so that the code reproduces the page exactly and is never anything but a numeric literal.
planner_literal <- function(x) {
  stopifnot(is.numeric(x), all(is.finite(x)))
  vapply(as.double(x), function(v) {
    for (digits in c(6L, 10L, 15L, 17L)) {
      s <- formatC(v, digits = digits, format = "g")
      if (as.double(s) == v) break
    }
    s <- trimws(s)
    if (grepl("^-?[0-9.]+e[-+]?[0-9]+$|^-?[0-9.]+$", s)) s else stop("not a literal")
  }, "")
}

planner_vector <- function(x) {
  x <- planner_literal(x)
  if (length(x) == 1L) x else paste0("c(", paste(x, collapse = ", "), ")")
}

# Numbers for reading, each with its own digits (format() of a vector pads them to the same).
planner_num <- function(v, digits = 3) {
  vapply(v, function(u) format(signif(u, digits)), "")
}

# Widths as people write them: 0.1 as "0.10", finer ones with the digits they need.
planner_width_text <- function(width) {
  if (abs(round(width, 2) - width) < 1e-12) sprintf("%.2f", width) else planner_num(width, 6)
}

planner_percent <- function(level) {
  paste0(planner_num(100 * level, 6), "%")
}

# ---- The package calls behind each step ---------------------------------------------------

planner_criteria <- c("alc", "acc", "woc")

# The mode-plus-quantile fit of the elicitation functions.
# It answers statements that no Beta distribution honours with NaN shapes and a warning; the
# planner shows them as a message instead.
planner_mode_fit <- function(mode, x, p) {
  fit <- suppressWarnings(beta_from_mode(mode, x, p))
  if (!is_shape(fit$shape1) || !is_shape(fit$shape2)) {
    stop(sprintf(paste("no Beta distribution with the most likely value %s honours the",
                       "statement (below %s with probability %s)"),
                 format(mode), format(x), format(p)), call. = FALSE)
  }
  fit
}

# The sample-size search for a checked target: list(n, met, value, curve, limit, plan), where
# `curve` is a data frame of n and the criterion's value, `n` the sample size found (NA when
# none up to max_n meets the target), `value` the criterion there (or the best reached), and
# `limit` the criterion's exact limit as n grows (NA when the target is met), and
# `plan` the package's result, whose plot the page shows.
planner_search <- function(prior, sensitivity, specificity, target) {
  design <- planner_design_args(target$design)
  plan <- sample_size(prior, sensitivity = sensitivity, specificity = specificity,
                      criterion = target$criterion, level = target$level,
                      width = target$width, worst = target$worst, max_n = target$max_n,
                      deff = design$deff, cluster_size = design$cluster_size,
                      icc = design$icc)
  met <- isTRUE(plan$met)
  curve <- plan$curve[order(plan$curve$n), , drop = FALSE]
  list(n = if (met) as.integer(plan$n) else NA_integer_, met = met,
       value = as.double(plan$value), curve = data.frame(n = curve$n, value = curve$value),
       limit = as.double(plan$limit),
       effective_n = if (met && !is.null(plan$effective_n)) as.integer(plan$effective_n),
       clusters = if (met && !is.null(plan$clusters)) as.integer(plan$clusters),
       deff = if (is.null(plan$design)) 1 else plan$design$deff, plan = plan)
}

# ---- The survey design -------------------------------------------------------------------
# The Target step's design: list(kind, deff, cluster_size, icc), kind being "none" (a simple
# random sample), "deff" (a design effect given) or "cluster" (clusters of cluster_size
# subjects with intra-cluster correlation icc). NULL is a simple random sample.

planner_designs <- c("none", "deff", "cluster")

planner_rule_deff <- function(value) {
  v <- planner_number(value)
  if (is.na(v) || v < 1 || v > 100) "Enter a design effect from 1 to 100." else NULL
}

planner_rule_icc <- function(value) {
  v <- planner_number(value)
  if (is.na(v) || v < 0 || v > 1) "Enter a correlation from 0 to 1." else NULL
}

# The arguments of the sample-size functions for a design: list(deff, cluster_size, icc),
# the unused ones NULL.
planner_design_args <- function(design) {
  kind <- if (is.null(design)) "none" else planner_choice(design$kind, planner_designs)
  switch(kind,
    none = list(),
    deff = list(deff = design$deff),
    cluster = list(cluster_size = design$cluster_size, icc = design$icc),
    stop("unknown survey design", call. = FALSE))
}

# The design's arguments as they are written into R code ("" for a simple random sample).
planner_design_code <- function(design) {
  args <- planner_design_args(design)
  if (length(args) == 0L) return("")
  paste0(", ", paste(sprintf("%s = %s", names(args),
                             vapply(args, planner_literal, "")), collapse = ", "))
}

# What the design makes of the sample size found, in words: "" for a simple random sample.
planner_design_words <- function(answer) {
  if (!isTRUE(answer$met) || is.null(answer$effective_n) || isTRUE(answer$deff == 1) ||
      answer$n == 0L) {
    return("")
  }
  clusters <- if (is.null(answer$clusters)) "" else
    sprintf(", in %d clusters,", answer$clusters)
  sprintf(paste(" With the design effect %s this total of %d people%s carries the",
                "information of a simple random sample of %d (the effective size)."),
          planner_num(answer$deff, 4), answer$n, clusters, answer$effective_n)
}

# The predictive distribution of the positives among n tested: a data frame of positives and
# probability. A perfect test makes it the beta-binomial of the prevalence prior.
planner_predictive <- function(n, prior, sensitivity, specificity) {
  test <- if (is.null(sensitivity)) NULL else list(planner_shapes(sensitivity),
                                                   planner_shapes(specificity))
  pred <- positives_predictive(n, planner_shapes(prior), test[[1L]], test[[2L]])
  data.frame(positives = pred$positives, probability = pred$probability)
}

# The posterior after the study: list(row, set, level, object), where `row` is the package's
# one-row result, `set` a two-column matrix of the pieces of the highest-density set and
# `object` the package's result, whose plot the page shows.
planner_posterior <- function(positives, n, prior, sensitivity, specificity, level) {
  post <- prevalence_posterior(positives, n, prior = prior, sensitivity = sensitivity,
                               specificity = specificity, level = level)
  set <- posterior_set(post)
  list(row = as.data.frame(post)[1L, , drop = FALSE],
       set = cbind(as.double(set$lower), as.double(set$upper)), level = level, object = post)
}

# ---- Sentences -------------------------------------------------------------------------

planner_sentence <- function(answer, target) {
  lvl <- planner_percent(target$level)
  width <- planner_width_words(target$width)
  num <- function(v) planner_num(v, 3)
  if (!answer$met) {
    best <- switch(target$criterion,
      alc = sprintf("the expected width of the %s interval is at best %s, still wider than %s",
                    lvl, num(answer$value), width),
      acc = sprintf(paste("the expected probability inside an interval of %s is at best %s,",
                          "short of %s"), width, num(answer$value), format(target$level)),
      woc = sprintf(paste("the width of the %s interval in %s of outcomes is at best %s, still",
                          "wider than %s"), lvl, planner_percent(target$worst),
                    num(answer$value), width)
    )
    best <- sprintf("No sample size up to %d meets the target: %s.", target$max_n, best)
    goal <- if (target$criterion == "acc") target$level else target$width
    if (!is.na(answer$limit) && limit_misses_target(target$criterion, answer$limit, goal)) {
      best <- paste(best, sprintf(paste("It levels off at %s, its exact limit as more people",
                                        "are tested, because the data inform only how often",
                                        "the test is positive: only a better-known test (a",
                                        "larger validation study) can reach the target."),
                                  num(answer$limit)))
    } else if (!is.na(answer$limit)) {
      best <- paste(best, sprintf(paste("Its exact limit as more people are tested is %s,",
                                        "which meets the target, so a larger maximum sample",
                                        "size will reach it."),
                                  num(answer$limit)))
    }
    return(best)
  }
  met <- switch(target$criterion,
    alc = sprintf("Testing %d people gives an expected %s interval no wider than %s.",
                  answer$n, lvl, width),
    acc = sprintf(paste("Testing %d people gives an interval of %s that holds the",
                        "prevalence with probability %s on average."),
                  answer$n, width, format(target$level)),
    woc = sprintf(paste("Testing %d people makes the %s interval no wider than %s in at",
                        "least %s of the possible outcomes."),
                  answer$n, lvl, width, planner_percent(target$worst))
  )
  paste0(met, planner_design_words(answer))
}

# A width with its unit: the total width of the interval on the prevalence scale, and the
# half-width either side that people often mean.
planner_width_words <- function(width) {
  sprintf("%s (total width in prevalence, \u00b1%s)", planner_width_text(width),
          planner_num(width / 2, 6))
}

planner_criterion_names <- c(alc = "Average length", acc = "Average coverage",
                             woc = "Worst-outcome width")

# The figures behind the sentence: the criterion at the n found and at n - 1, which fails.
planner_detail <- function(answer, target) {
  name <- planner_criterion_names[[target$criterion]]
  num <- function(v) planner_num(v, 6)
  goal <- if (target$criterion == "acc") {
    sprintf("the target is at least %s", format(target$level))
  } else {
    sprintf("the target is at most %s", planner_width_text(target$width))
  }
  if (!answer$met) {
    last <- answer$curve[nrow(answer$curve), ]
    return(sprintf("%s at n = %d: %s (%s).", name, as.integer(last$n), num(last$value), goal))
  }
  before <- answer$curve$value[answer$curve$n == answer$n - 1]
  text <- sprintf("%s at n = %d: %s (%s)", name, answer$n, num(answer$value), goal)
  if (length(before) == 1L) {
    text <- paste0(text, sprintf("; at n = %d: %s", answer$n - 1L, num(before)))
  }
  paste0(text, ".")
}

# ---- Reproducible code -------------------------------------------------------------------
# The R code of the page's results. Every value is written by planner_literal() and every
# choice is one of the fixed strings of this file, so nothing a user typed becomes code.

planner_prior_code <- function(given) {
  how <- planner_choice(given$how, planner_prior_ways)
  switch(how,
    quantiles = sprintf("beta_from_quantiles(%s, %s)", planner_vector(c(given$x1, given$x2)),
                        planner_vector(c(given$p1, given$p2))),
    mode = sprintf("beta_from_mode(%s, %s, %s)", planner_literal(given$mode),
                   planner_literal(given$x), planner_literal(given$p)),
    shapes = planner_vector(c(given$shape1, given$shape2)),
    study = sprintf("beta_from_counts(%s, %s)", planner_literal(given$x),
                    planner_literal(given$n)),
    stop("unknown way of giving a prior", call. = FALSE)
  )
}

# `state`: list(prior, sensitivity, specificity, target, n, study, report, validation), where
# the test priors are NULL for a perfect test, `n` is the sample size found (or NULL),
# `study` is list(positives, n, level) (or NULL), `report` the markdown of the methods
# paragraph the page shows (or NULL) and `validation` the settings of a validation plan
# (list(diseased, healthy, criterion, level, width, max_n, cost, design), or NULL).
planner_code <- function(state) {
  imperfect <- !is.null(state$sensitivity)
  test_args <- if (imperfect) ", sensitivity = sensitivity, specificity = specificity" else ""
  lines <- c(
    "# R code reproducing the results of the betaplan planner.",
    sprintf("# Written by betaplan %s.", utils::packageVersion("betaplan")),
    "library(betaplan)",
    "",
    "# The prior of the prevalence",
    sprintf("prevalence <- %s", planner_prior_code(state$prior)),
    "prevalence",
    if (planner_choice(state$prior$how, planner_prior_ways) %in% c("quantiles", "mode")) {
      "plot(prevalence)"
    }
  )
  if (imperfect) {
    lines <- c(lines, "", "# The test",
               sprintf("sensitivity <- %s", planner_prior_code(state$sensitivity)),
               sprintf("specificity <- %s", planner_prior_code(state$specificity)))
  } else {
    lines <- c(lines, "", "# The test is taken as perfect.")
  }
  target <- state$target
  if (!is.null(target)) {
    criterion <- planner_choice(target$criterion, planner_criteria)
    if (is.na(criterion)) stop("unknown criterion", call. = FALSE)
    lines <- c(lines, "", "# The sample size",
               sprintf(paste0("plan <- sample_size(prevalence%s,\n  criterion = \"%s\", ",
                              "level = %s, width = %s, worst = %s, max_n = %s%s)"),
                       test_args, criterion, planner_literal(target$level),
                       planner_literal(target$width), planner_literal(target$worst),
                       planner_literal(target$max_n), planner_design_code(target$design)),
               "plan", "plot(plan)",
               "", "# The methods paragraph and table (format = \"markdown\" for a document)",
               sprintf("report(plan, criteria = \"%s\")", criterion))
    if (!is.null(state$report)) {
      lines <- c(lines, "# As markdown, as the planner showed it:",
                 paste0("#   ", planner_comment_lines(state$report)))
    }
  }
  validation <- state$validation
  if (imperfect && !is.null(validation)) {
    criterion <- planner_choice(validation$criterion, c("alc", "acc"))
    if (is.na(criterion)) stop("unknown criterion", call. = FALSE)
    cost <- validation$cost
    lines <- c(lines, "", "# The validation study planned with the survey",
               sprintf(paste0("validation <- validation_plan(prevalence, sensitivity, ",
                              "specificity,\n  diseased = %s, healthy = %s,\n  ",
                              "criterion = \"%s\", level = %s, width = %s, max_n = %s,\n  ",
                              "cost = c(subject = %s, diseased = %s, healthy = %s)%s)"),
                       planner_vector(validation$diseased), planner_vector(validation$healthy),
                       criterion, planner_literal(validation$level),
                       planner_literal(validation$width), planner_literal(validation$max_n),
                       planner_literal(cost[["subject"]]), planner_literal(cost[["diseased"]]),
                       planner_literal(cost[["healthy"]]),
                       planner_design_code(validation$design)),
               "validation", "plot(validation)")
  }
  if (!is.null(state$n) && !is.na(state$n)) {
    n <- planner_literal(state$n)
    lines <- c(lines, "", sprintf("# The predictive distribution of the positives at n = %s", n))
    lines <- c(lines, if (imperfect) {
      sprintf("predictive <- positives_predictive(%s, prevalence, sensitivity, specificity)", n)
    } else {
      c("# A perfect test: the beta-binomial distribution of the prevalence prior",
        sprintf("predictive <- positives_predictive(%s, prevalence)", n))
    }, "summary(predictive)", "plot(predictive)")
  }
  study <- state$study
  if (!is.null(study)) {
    lines <- c(lines, "", "# The posterior after the study",
               sprintf(paste0("posterior <- prevalence_posterior(%s, %s, prior = prevalence,",
                              "\n  %slevel = %s)"),
                       planner_literal(study$positives), planner_literal(study$n),
                       if (imperfect) "sensitivity = sensitivity, specificity = specificity, " else "",
                       planner_literal(study$level)),
               "posterior", "plot(posterior)")
  }
  paste0(c(lines, ""), collapse = "\n")
}

# Markdown as comment lines: paragraphs wrapped, table rows kept whole; "" lines kept.
planner_comment_lines <- function(text) {
  lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
  unlist(lapply(lines, function(line) {
    if (!nzchar(line) || startsWith(line, "|")) line else strwrap(line, 84L)
  }))
}

planner_set_text <- function(set) {
  pieces <- sprintf("%s to %s", planner_num(set[, 1L], 3), planner_num(set[, 2L], 3))
  paste(pieces, collapse = " and ")
}

planner_posterior_sentence <- function(post) {
  row <- post$row
  set <- post$set
  where <- paste(sprintf("between %s and %s", planner_num(set[, 1L], 3),
                         planner_num(set[, 2L], 3)), collapse = " or ")
  sprintf(paste("With %s positives among %s tested, the prevalence lies %s with posterior",
                "probability %s (the highest-density set); its posterior mean is %s."),
          format(row$positives), format(row$n), where,
          planner_num(post$level, 6), planner_num(post$row$mean, 3))
}

planner_posterior_table <- function(post) {
  row <- post$row
  data.frame(
    Quantity = c("Positives", "Tested", "Posterior mean", "Posterior SD",
                 "Highest-density set", "Its total length", "Its probability"),
    Value = c(format(row$positives), format(row$n), planner_num(row$mean, 4),
              planner_num(row$sd, 4), planner_set_text(post$set),
              planner_num(sum(post$set[, 2L] - post$set[, 1L]), 4),
              planner_num(row$content, 6)),
    check.names = FALSE)
}

# ---- The search in a background process ---------------------------------------------------
# The page runs the search and the predictive at the n found in a separate R process
# (callr), so that it stays usable and so that Cancel can end the work by ending that
# process. The process writes its stage to its standard output, and the search's progress
# bar reports there through cli's "logger" handler: one line "<time> <id> <k>/<total> updated"
# per update, k being the number of criterion evaluations so far (<total> is the search's own
# estimate, or NA).

planner_job_start <- function(prior, sensitivity, specificity, target, log) {
  callr::r_bg(function(prior, sensitivity, specificity, target) {
    options(cli.progress_handlers_only = "logger", cli.progress_show_after = 0)
    planner <- asNamespace("betaplan")
    cat("stage search\n")
    found <- planner$planner_search(prior, sensitivity, specificity, target)
    if (isTRUE(found$met)) {
      cat(sprintf("stage predictive %d\n", as.integer(found$n)))
      found$predictive <- planner$planner_predictive(found$n, prior, sensitivity, specificity)
    }
    cat("stage report\n")
    found$report <- planner$planner_report(found$plan)
    found
  }, args = list(prior, sensitivity, specificity, target), stdout = log, stderr = NULL,
  supervise = TRUE, package = FALSE)
}

# The methods paragraph and table of a sample size, as text (the paragraph unwrapped) and as
# markdown: list(text, markdown), or NULL when it cannot be written. Only the page's criterion is reported: the
# others would each be a search of their own.
planner_report <- function(plan) {
  r <- tryCatch(report(plan, criteria = plan$criterion), error = function(e) NULL)
  if (is.null(r)) return(NULL)
  # The paragraph stays one line, for the text box to wrap and a word processor to take;
  # the table keeps the text form's columns.
  table <- sub("(?s)^.*?\n\n", "", r$text, perl = TRUE)
  list(text = paste0(r$paragraph, "\n\n", table),
       markdown = paste0(r$paragraph, "\n\n", markdown_table(r$table), "\n"))
}

# The validation plan in a background process, as the search: `settings` as planner_code()
# takes them; the result is list(plan, table, cheapest) or an error.
planner_validation_start <- function(prior, sensitivity, specificity, settings, log) {
  callr::r_bg(function(prior, sensitivity, specificity, settings) {
    options(cli.progress_handlers_only = "logger", cli.progress_show_after = 0)
    planner <- asNamespace("betaplan")
    planner$planner_validation(prior, sensitivity, specificity, settings)
  }, args = list(prior, sensitivity, specificity, settings), stdout = log, stderr = NULL,
  supervise = TRUE, package = FALSE)
}

planner_validation <- function(prior, sensitivity, specificity, settings) {
  design <- planner_design_args(settings$design)
  validation_plan(prior, sensitivity, specificity, diseased = settings$diseased,
                  healthy = settings$healthy, criterion = settings$criterion,
                  level = settings$level, width = settings$width, max_n = settings$max_n,
                  cost = settings$cost, deff = design$deff,
                  cluster_size = design$cluster_size, icc = design$icc)
}

# The validation plan as the page's table: one row per cell with plain column names.
planner_validation_table <- function(plan) {
  need <- ifelse(plan$met %in% TRUE, format(plan$n),
                 unmet_reason(plan$limit, attr(plan, "criterion"), attr(plan, "target")))
  data.frame(`Diseased validated` = format(plan$diseased),
             `Healthy validated` = format(plan$healthy),
             `Survey size` = need,
             `Total cost` = ifelse(is.na(plan$cost), "", format(plan$cost, big.mark = ",")),
             Cheapest = ifelse(plan$cheapest, "yes", ""),
             check.names = FALSE, row.names = NULL)
}

planner_validation_sentence <- function(plan) {
  best <- which(plan$cheapest)
  if (length(best) == 0L) {
    return(sprintf(paste("No validation study of the grid lets a survey of at most %d people",
                         "meet the target."), as.integer(attr(plan, "max_n"))))
  }
  sprintf(paste("The cheapest design validates the test on %s diseased and %s healthy",
                "subjects and then tests %d people in the survey, at a total cost of %s."),
          format(plan$diseased[best]), format(plan$healthy[best]), as.integer(plan$n[best]),
          format(plan$cost[best], big.mark = ","))
}

# The answer of a job whose process has ended: list(found) or list(error), the error being
# the message of the failure inside the process (callr wraps it in one of its own).
planner_job_result <- function(process) {
  tryCatch(list(found = process$get_result()), error = function(e) {
    cause <- if (inherits(e$parent, "condition")) e$parent else e
    list(error = conditionMessage(cause))
  })
}

# The most evaluations a search up to max_n makes: n = 0, 1, 2, 4, ... up to max_n to
# bracket the answer (ceiling(log2(max_n)) + 2), then at most two steps per halving of a
# bracket of at most half max_n.
planner_search_bound <- function(max_n) {
  k <- ceiling(log2(max(1, max_n)))
  (k + 2) + 2 * max(k - 1, 0)
}

# Where a background job stands, from the lines it wrote: list(stage, n, evaluations, bound,
# fraction, left), `n` being the sample size found once the predictive is under way and
# `left` the seconds still to go at the pace of the evaluations so far (NA before the third:
# the first ones take the process's start-up). The fraction counts
# evaluations against the bound above, so it is never overstated; the search usually ends
# before the bound. The time left is a rough guide either way: the bound overstates the
# evaluations to come, and they cost more than the ones before (they are at the largest n).
planner_job_progress <- function(lines, max_n, elapsed) {
  bound <- planner_search_bound(max_n)
  at <- grep("^stage predictive [0-9]+$", lines, value = TRUE)
  stage <- if (any(lines == "stage report")) "report" else if (length(at) > 0L) "predictive" else
    "search"
  n <- if (length(at) > 0L) as.integer(sub("^stage predictive ", "", at[[1L]])) else NA_integer_
  counts <- regmatches(lines, regexpr("[0-9]+(?=/([0-9]+|NA) )", lines, perl = TRUE))
  done <- if (length(counts) > 0L) as.integer(counts[[length(counts)]]) else 0L
  done <- as.integer(min(done, bound))
  if (stage != "search") done <- as.integer(bound)
  fraction <- done / bound
  left <- if (done >= 3L && stage == "search") elapsed / done * (bound - done) else NA_real_
  list(stage = stage, n = n, evaluations = done, bound = bound, fraction = fraction,
       left = left)
}

planner_progress_text <- function(progress, max_n) {
  if (progress$stage == "report") {
    return(paste("The search is done; now the methods paragraph, with the criterion's limit",
                 "as n grows."))
  }
  if (progress$stage == "predictive") {
    return(sprintf(paste("The sample size is %d; now the predictive distribution of the",
                         "positives among %d tested."), progress$n, progress$n))
  }
  left <- if (is.na(progress$left)) {
    "estimating the time left"
  } else {
    sprintf("about %s left", planner_seconds(progress$left))
  }
  sprintf(paste("%d of at most %d evaluations of the criterion done (%.0f%%); %s. The search",
                "goes up to %d people."),
          progress$evaluations, progress$bound, 100 * progress$fraction, left, max_n)
}

planner_seconds <- function(s) {
  if (s < 90) sprintf("%.0f s", max(1, s)) else sprintf("%.0f min", s / 60)
}

# ---- Tables of the page ------------------------------------------------------------------

# The two priors of the test, one row each, with plain column names.
planner_test_table <- function(sensitivity, specificity) {
  rows <- list(Sensitivity = sensitivity, Specificity = specificity)
  value <- function(f) {
    c(f$shape1, f$shape2, f$shape1 / (f$shape1 + f$shape2),
      stats::qbeta(c(0.025, 0.975), f$shape1, f$shape2))
  }
  v <- vapply(rows, value, numeric(5))
  data.frame(`Prior of` = names(rows), `First shape` = planner_num(v[1L, ], 4),
             `Second shape` = planner_num(v[2L, ], 4), Mean = planner_num(v[3L, ], 3),
             `95% interval` = sprintf("%s to %s", planner_num(v[4L, ], 3),
                                      planner_num(v[5L, ], 3)),
             check.names = FALSE, row.names = NULL)
}

# The number of positives a study of the size found most probably shows: where the
# predictive distribution peaks. "After the study" starts from it.
planner_likely_positives <- function(predictive) {
  as.integer(predictive$positives[[which.max(predictive$probability)]])
}
