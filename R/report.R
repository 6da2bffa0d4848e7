#' A methods paragraph and a table for a protocol
#'
#' Writes what a grant application or a study protocol needs about a sample-size plan: a
#' paragraph that names the priors and where they came from, the test, the criterion and its
#' target, the design effect, the sizes by ALC, ACC and WOC, the classical size beside them
#' and the large-n limit; and a table of the numbers. As plain text or as markdown.
#'
#' **The classical size** takes the sensitivity Se and specificity Sp as known, at their
#' prior means, and the prevalence at its prior mean: with the apparent prevalence
#' \eqn{\pi = p\,Se + (1 - p)(1 - Sp)}{pi = p Se + (1 - p)(1 - Sp)},
#' \deqn{n = z^2 \pi (1 - \pi) / ((w/2)^2 (Se + Sp - 1)^2),}{n = z^2 pi (1 - pi) / ((w/2)^2 (Se + Sp - 1)^2),}
#' with z the normal quantile of (1 + `level`) / 2 and w the total width (twice the margin
#' of error), times the design effect, rounded up. The Bayesian sizes differ because they
#' average over what is not known: the prevalence over its prior, and the sensitivity and
#' specificity over theirs, whose uncertainty no number of subjects removes.
#'
#' @param x A result of [sample_size()], [sample_size_criteria()] or [validation_plan()].
#' @param format `"text"` or `"markdown"`.
#' @param criteria For a sample size, the criteria whose sizes the report gives: the
#'   criterion of `x` and the others, each found by [sample_size()] with the same settings.
#' @param limit Whether to add the criteria's large-n limit (`sample_size_criteria(Inf,
#'   ...)`, seconds for an imperfect test).
#' @param ... Unused.
#' @return An object of class `betaplan_report`: a list with `paragraph` (a string),
#'   `table` (a data frame of the numbers), `text` (the whole report in the chosen format,
#'   each number with the digits that matter, e.g. an ACC of 0.99998 not rounded to 1, and
#'   each cell without one saying why: "not reachable" (the large-n limit misses the target),
#'   "beyond max_n" (the limit meets it: a larger `max_n` will), "not computed", "not needed",
#'   "not a criterion" for the classical row), `format`,
#'   `classical_n` and `limit`. `print()` writes `text`; `as.character()` returns it.
#' @export
#' @examples
#' ss <- sample_size(c(2, 8), criterion = "alc", width = 0.15)
#' report(ss, criteria = "alc")
#' report(sample_size_criteria(c(50, 100, 200), c(2, 8), width = 0.15), format = "markdown")
report <- function(x, ...) {
  UseMethod("report")
}

#' @rdname report
#' @export
report.betaplan_sample_size <- function(x, format = c("text", "markdown"),
                                        criteria = c("alc", "acc", "woc"), limit = TRUE,
                                        ...) {
  format <- check_choice(format, c("text", "markdown"), "format")
  check_flag(limit, "limit")
  if (!is.character(criteria) || !all(criteria %in% c("alc", "acc", "woc"))) {
    stop_arg("criteria", 'a subset of c("alc", "acc", "woc")')
  }
  criteria <- unique(c(x$criterion, criteria))
  results <- lapply(stats::setNames(criteria, criteria), function(criterion) {
    if (criterion == x$criterion) x else rerun_sample_size(x, criterion)
  })
  limits <- if (limit) report_limit(x$priors, x$targets, x$validation)
  table <- do.call(rbind, lapply(results, function(r) {
    data.frame(criterion = toupper(r$criterion), target = sprintf("%s %s",
               if (r$criterion == "acc") ">=" else "<=", format(r$target)),
               n = r$n, clusters = r$clusters %||% NA_real_, value = r$value,
               met = r$met, stringsAsFactors = FALSE)
  }))
  if (all(is.na(table$clusters))) table$clusters <- NULL
  table <- rbind_classical(table, classical_sample_size(x$priors, x$targets, x$design),
                           x$design)
  # Why a cell has no number: a size no n up to max_n reaches (beyond max_n, or not reachable
  # at all when the criterion's large-n limit misses the target), or the classical row's
  # columns that belong to the Bayesian criteria.
  why <- matrix(NA_character_, nrow(table), ncol(table), dimnames = list(NULL, names(table)))
  for (k in which(table$met %in% FALSE)) {
    r <- results[[k]]
    limit_k <- if (is.na(r$limit) && !is.null(limits)) limits[[r$criterion]] else r$limit
    why[k, intersect(c("n", "clusters"), names(table))] <-
      unmet_reason(limit_k, r$criterion, r$target)
  }
  why[nrow(table), c("value", "met")] <- "not a criterion"
  sizes <- vapply(results, function(r) {
    if (r$met) {
      sprintf("%s needs n = %d%s", toupper(r$criterion), as.integer(r$n),
              if (is.null(r$clusters)) "" else sprintf(" (%d clusters)", as.integer(r$clusters)))
    } else {
      sprintf("%s cannot be met with n up to %d (best %s%s)", toupper(r$criterion),
              as.integer(r$max_n), format_criterion(r$value),
              if (is.null(limits) || is.na(limits[[r$criterion]])) "" else
                sprintf(", levelling off at %s", format_criterion(limits[[r$criterion]], 3L)))
    }
  }, "")
  report_sizes(x$priors, x$origins, x$targets, names(results), x$design, x$validation, limits,
               paste0("The smallest sample sizes found: ", paste(sizes, collapse = "; "), "."),
               table, format, why)
}

#' @rdname report
#' @export
report.betaplan_criteria <- function(x, format = c("text", "markdown"), limit = TRUE, ...) {
  format <- check_choice(format, c("text", "markdown"), "format")
  check_flag(limit, "limit")
  plan <- attributes(x)
  table <- as.data.frame(unclass(x)[intersect(c("n", "clusters", "alc", "acc", "woc"),
                                              names(x))])
  width <- plan$targets[["width"]]
  meets <- list(alc = x$alc <= width, acc = x$acc >= plan$targets[["level"]],
                woc = x$woc <= width)
  sizes <- vapply(names(meets), function(k) {
    ok <- which(meets[[k]] %in% TRUE)
    if (all(is.na(x[[k]]))) {
      sprintf("%s not available", toupper(k))
    } else if (length(ok)) {
      sprintf("%s is met from n = %d among the tabulated sizes", toupper(k),
              as.integer(min(x$n[ok])))
    } else {
      sprintf("%s is met at none of the tabulated sizes", toupper(k))
    }
  }, "")
  limits <- if (limit) report_limit(plan$priors, plan$targets, plan[["validation"]])
  # Why a cell has no number: no n given, or a limit the quadrature cannot vouch for.
  why <- matrix(NA_character_, nrow(table), ncol(table), dimnames = list(NULL, names(table)))
  why[is.na(table$n), "n"] <- "not computed (no n)"
  values <- intersect(c("alc", "acc", "woc"), names(table))
  for (k in values) {
    why[is.nan(table[[k]]) & !is.na(table$n), k] <- "not resolved"
  }
  if (!is.null(plan[["validation"]])) {
    # The pooled WOC's limit is NA where a validation outcome's limit failed.
    why[which(table$n == Inf & is.na(table$woc)), "woc"] <- "not resolved"
  }
  report_sizes(plan$priors, plan$origins, plan$targets, c("alc", "acc", "woc"), plan$design,
               plan[["validation"]], limits, paste0(paste(sizes, collapse = "; "), "."), table,
               format, why)
}

#' @rdname report
#' @export
report.betaplan_validation_plan <- function(x, format = c("text", "markdown"), ...) {
  format <- check_choice(format, c("text", "markdown"), "format")
  priors <- attr(x, "priors")
  targets <- attr(x, "targets")
  criterion <- attr(x, "criterion")
  cost <- attr(x, "cost")
  table <- as.data.frame(x)
  best <- which(x$cheapest)
  choice <- if (length(best)) {
    sprintf(paste("The cheapest design of the grid validates the test on %s diseased and %s",
                  "healthy subjects and then surveys n = %d%s, at a total cost of %s (%s per",
                  "survey subject, %s per diseased and %s per healthy subject validated)."),
            format(x$diseased[best]), format(x$healthy[best]), as.integer(x$n[best]),
            if (is.null(x$clusters)) "" else sprintf(" in %d clusters", as.integer(x$clusters[best])),
            format(x$cost[best]), format(cost[["subject"]]), format(cost[["diseased"]]),
            format(cost[["healthy"]]))
  } else {
    "No validation study of the grid lets a survey of at most max_n subjects meet the target."
  }
  unreachable <- sum(x$met %in% FALSE)
  classical <- classical_sample_size(priors, targets, attr(x, "design"))
  why <- validation_plan_reasons(x, table)
  paragraph <- paste(
    describe_report_priors(priors, attr(x, "origins")),
    sprintf(paste("The validation study (diseased and healthy subjects of known status)",
                  "and the survey were planned together: for each of %d validation studies",
                  "the smallest survey n was found whose %s, averaged over the outcomes of",
                  "the validation study and of the survey, meets its target."),
            nrow(x), toupper(criterion)),
    describe_report_targets(targets, criterion),
    describe_report_design(attr(x, "design"), NULL),
    if (unreachable) {
      beyond <- sum(x$met %in% FALSE & if (criterion == "acc") x$limit < attr(x, "target") else
                      x$limit > attr(x, "target"), na.rm = TRUE)
      sprintf(paste("With %d of the validation studies no survey of up to %d subjects",
                    "reaches the target%s."), unreachable, as.integer(attr(x, "max_n")),
              if (beyond == 0L) "" else sprintf(paste(
                "; for %d of them the criterion's large-n limit lies %s the target: the",
                "uncertainty left about the test's accuracy keeps it there however many",
                "subjects are surveyed"), beyond,
                if (criterion == "acc") "below" else "above"))
    },
    choice,
    describe_report_classical(classical, FALSE))
  new_report(paragraph, table, format, classical, NULL, why)
}

# ---- the parts of a report -----------------------------------------------------------------

# Why an unmet cell has no survey size: "not reachable" when its large-n limit misses the
# target (no survey can meet it), "beyond max_n" when the limit meets it (a larger max_n
# will), "not reached" when the limit is not known.
unmet_reason <- function(limit, criterion, target) {
  reaches <- if (criterion == "acc") limit >= target else limit <= target
  ifelse(is.na(reaches), "not reached", ifelse(reaches, "beyond max_n", "not reachable"))
}

# Why a cell of a validation plan has no number: a search that failed, a cell no survey up to
# max_n brings to the target, a limit only unmet cells need (see report_cells()).
validation_plan_reasons <- function(x, table) {
  why <- matrix(NA_character_, nrow(table), ncol(table), dimnames = list(NULL, names(table)))
  unmet <- which(x$met %in% FALSE)
  why[unmet, intersect(c("n", "clusters", "cost"), names(table))] <-
    unmet_reason(x$limit[unmet], attr(x, "criterion"), attr(x, "target"))
  why[which(x$met %in% TRUE), "limit"] <- "not needed"
  why[which(is.na(x$met)), "n"] <- "failed"
  why
}

# The report of sizes found for a plan: priors, targets, design, the sentence on the sizes,
# the classical size and the large-n limit.
report_sizes <- function(priors, origins, targets, criteria, design, validation, limit, sizes,
                         table, format, why = NULL) {
  perfect <- is.null(priors$sensitivity)
  classical <- classical_sample_size(priors, targets, design)
  paragraph <- paste(
    describe_report_priors(priors, origins),
    describe_report_targets(targets, criteria, !is.null(validation)),
    describe_report_design(design, validation),
    sizes,
    describe_report_classical(classical, perfect),
    describe_report_limit(limit, perfect))
  new_report(paragraph, table, format, classical, limit, why)
}

rerun_sample_size <- function(x, criterion) {
  design <- x$design
  sample_size(x$priors$prevalence, x$priors$sensitivity, x$priors$specificity,
              criterion = criterion, level = x$targets[["level"]],
              width = x$targets[["width"]], worst = x$targets[["worst"]], max_n = x$max_n,
              deff = if (!is.null(design) && is.null(design$cluster_size)) design$deff,
              cluster_size = design$cluster_size, icc = design$icc,
              validation = x$validation, limit = FALSE)
}

# The classical size with the sensitivity and specificity known at their prior means and
# the prevalence at its prior mean, times the design effect.
classical_sample_size <- function(priors, targets, design = NULL) {
  mean_of <- function(p) p[[1L]] / (p[[1L]] + p[[2L]])
  prevalence <- mean_of(priors$prevalence)
  se <- if (is.null(priors$sensitivity)) 1 else mean_of(priors$sensitivity)
  sp <- if (is.null(priors$specificity)) 1 else mean_of(priors$specificity)
  apparent <- prevalence * se + (1 - prevalence) * (1 - sp)
  z <- stats::qnorm((1 + targets[["level"]]) / 2)
  deff <- design$deff %||% 1
  n <- z^2 * apparent * (1 - apparent) / ((targets[["width"]] / 2)^2 * (se + sp - 1)^2) * deff
  list(n = if (se + sp > 1) ceiling(n) else NA_real_, exact = n, prevalence = prevalence,
       sensitivity = se, specificity = sp, apparent = apparent, deff = deff)
}

rbind_classical <- function(table, classical, design = NULL) {
  row <- table[1L, , drop = FALSE]
  row[1L, ] <- NA
  row$criterion <- "classical"
  row$target <- "Se, Sp known"
  row$n <- classical$n
  if ("clusters" %in% names(row) && !is.null(design$cluster_size)) {
    row$clusters <- ceiling(classical$n / design$cluster_size)
  }
  rbind(table, row)
}

# The criteria in the large-n limit, when the criteria function computes them (NULL
# otherwise); a value the limit cannot vouch for is NaN, which the paragraph leaves out.
report_limit <- function(priors, targets, validation) {
  old <- options(betaplan.shapes_as_given = TRUE)
  on.exit(options(old), add = TRUE)
  at <- tryCatch(suppressWarnings(
    sample_size_criteria(Inf, priors$prevalence, priors$sensitivity, priors$specificity,
                         level = targets[["level"]], width = targets[["width"]],
                         worst = targets[["worst"]], validation = validation)),
    error = function(e) NULL)
  if (is.null(at)) NULL else c(alc = at$alc[[1L]], acc = at$acc[[1L]], woc = at$woc[[1L]])
}

describe_report_priors <- function(priors, origins) {
  one <- function(name) {
    p <- priors[[name]]
    mean <- p[[1L]] / (p[[1L]] + p[[2L]])
    from <- origins[[name]]
    sprintf("the %s has the prior Beta(%s, %s) (mean %s%s)", name, format(signif(p[[1L]], 4)),
            format(signif(p[[2L]], 4)), format(signif(mean, 3)),
            if (is.null(from)) "" else paste(",", from))
  }
  if (is.null(priors$sensitivity)) {
    paste0("With a perfect test, ", one("prevalence"), ".")
  } else {
    paste0("The test is imperfect: ", one("prevalence"), "; ", one("sensitivity"), "; and ",
           one("specificity"), ", the three independent.")
  }
}

describe_report_targets <- function(targets, criteria, validation = FALSE) {
  parts <- c(
    alc = sprintf("ALC, the average length of the %s%% highest-density set, at most %s",
                  format(100 * targets[["level"]]), format(targets[["width"]])),
    acc = sprintf("ACC, the average posterior probability of an interval of length %s, at least %s",
                  format(targets[["width"]]), format(targets[["level"]])),
    woc = sprintf(paste("WOC, the length of the %s%% set that %s%% of the outcomes%s stay",
                        "within, at most %s"), format(100 * targets[["level"]]),
                  format(100 * targets[["worst"]]),
                  if (validation) " of the validation study and the survey together" else "",
                  format(targets[["width"]])))
  sprintf("The targets: %s (the width is the total width, twice the margin of error %s).",
          paste(parts[criteria], collapse = "; "), format(targets[["width"]] / 2))
}

describe_report_design <- function(design, validation) {
  paste0(
    if (is.null(design) || design$deff == 1) {
      "The survey is taken as a simple random sample (design effect 1)."
    } else {
      sprintf(paste("The survey's %s is taken into account by Kish's approximation: the",
                    "criteria at n are those of a simple random sample of n / %s, the",
                    "effective size."), describe_design(design), format(signif(design$deff, 4)))
    },
    if (!is.null(validation)) {
      paste0(" The criteria are ", describe_validation(validation),
             " still to be run, whose results update the priors of the sensitivity and",
             " specificity.")
    })
}

describe_report_classical <- function(classical, perfect) {
  if (is.na(classical$n)) {
    return(paste("The classical formula gives no size: at their prior means the test's",
                 "sensitivity and specificity add up to at most 1."))
  }
  sprintf(paste("The classical formula, with %s at the prior mean%s and the prevalence at",
                "its prior mean %s (apparent prevalence %s), asks for n = %d%s. The Bayesian",
                "sizes differ because they average over what is not known: the prevalence",
                "over its prior%s."),
          if (perfect) "a perfect test" else sprintf("the sensitivity %s and specificity %s known",
                                                     format(signif(classical$sensitivity, 3)),
                                                     format(signif(classical$specificity, 3))),
          if (perfect) "" else "s", format(signif(classical$prevalence, 3)),
          format(signif(classical$apparent, 3)), as.integer(classical$n),
          if (classical$deff == 1) "" else sprintf(" (design effect %s included)",
                                                   format(signif(classical$deff, 4))),
          if (perfect) "" else paste(", and the sensitivity and specificity over theirs, an",
                                     "uncertainty that no number of subjects removes"))
}

describe_report_limit <- function(limit, perfect) {
  if (perfect) {
    return("With a perfect test every criterion reaches its best value as n grows.")
  }
  if (is.null(limit)) {
    return("")
  }
  known <- limit[is.finite(limit)]
  unresolved <- names(limit)[!is.finite(limit)]
  paste(
    if (length(known) == 0L) {
      "The criteria's large-n limit could not be computed to its accuracy."
    } else {
      sprintf(paste("As n grows without bound the criteria level off at %s: targets beyond",
                    "these need a better-known test, not more subjects."),
              paste(toupper(names(known)),
                    vapply(known, format_criterion, "", digits = 3L), collapse = ", "))
    },
    if (length(known) > 0L && length(unresolved) > 0L) {
      sprintf("The limit of %s could not be computed to its accuracy.",
              paste(toupper(unresolved), collapse = " and "))
    })
}

# A criterion's value with the digits that matter: `digits` significant ones, but a value
# just below 1 (an ACC) with two significant digits of its distance from 1, which rounding
# to `digits` would hide ("0.999981", not "1"); within 1e-6 of 1 as "1 - 2.3e-07".
format_criterion <- function(x, digits = 4L) {
  if (!is.finite(x) || x == round(x)) {
    return(format(x))
  }
  gap <- 1 - x
  if (x < 1 && gap < 10^-(digits - 1L)) {
    if (gap < 1e-6) {
      return(sprintf("1 - %s", format(signif(gap, 2L))))
    }
    return(formatC(x, format = "f", digits = ceiling(-log10(gap)) + 1L))
  }
  # Trailing zeros kept: an ACC of 0.95001 shows as 0.9500, not as the target 0.95.
  formatC(signif(x, digits), digits = digits, format = "fg", flag = "#")
}

# `table` stays numeric in the report; its text and markdown show each cell on its own (a
# column's common format would print an ACC of 0.99998 beside 0.94 as 1.0000), and a cell
# without a number as the reason `why` gives for it (a matrix of the table's shape, NA where
# a cell has a number; "not computed" where it gives none).
new_report <- function(paragraph, table, format, classical, limit, why = NULL) {
  paragraph <- gsub("\\s+", " ", trimws(paragraph))
  rownames(table) <- NULL
  # The reasons travel with the table (attribute "why"), so that markdown_table() of the
  # report's table, as the planner writes it, says the same as the report.
  attr(table, "why") <- why
  shown <- report_cells(table, why)
  text <- if (format == "markdown") {
    paste0(paragraph, "\n\n", markdown_table(table), "\n")
  } else {
    paste0(paste(strwrap(paragraph, 88L), collapse = "\n"), "\n\n",
           paste(utils::capture.output(print(shown, row.names = FALSE, right = TRUE)),
                 collapse = "\n"), "\n")
  }
  structure(list(paragraph = paragraph, table = table, text = text, format = format,
                 classical_n = classical$n, limit = limit), class = "betaplan_report")
}

# The cells of a report's table as text: numbers by format_criterion() (whole numbers as
# they are, Inf as "large-n limit" in the n column), logicals as TRUE or FALSE, and the
# reason for each cell without a number.
report_cells <- function(table, why = NULL, digits = 4L) {
  shown <- lapply(names(table), function(name) {
    column <- table[[name]]
    out <- if (is.numeric(column)) {
      vapply(column, function(v) {
        if (is.na(v)) NA_character_
        else if (is.infinite(v) && name == "n") "large-n limit"
        else if (v == round(v) && abs(v) < 1e15) format(v, scientific = FALSE)
        else format_criterion(v, digits)
      }, "")
    } else {
      as.character(column)
    }
    reason <- if (is.null(why) || !name %in% colnames(why)) {
      rep(NA_character_, length(column))
    } else {
      why[, name]
    }
    missing <- is.na(column)
    out[missing] <- ifelse(is.na(reason[missing]), "not computed", reason[missing])
    out
  })
  shown <- as.data.frame(stats::setNames(shown, names(table)), stringsAsFactors = FALSE,
                         optional = TRUE)
  shown
}

# A report's table in markdown, its cells as report_cells() writes them.
markdown_table <- function(table) {
  shown <- report_cells(table, attr(table, "why"))
  rows <- do.call(paste, c(lapply(shown, trimws), sep = " | "))
  paste(c(paste0("| ", paste(names(shown), collapse = " | "), " |"),
          paste0("|", paste(rep("---", ncol(shown)), collapse = "|"), "|"),
          paste0("| ", rows, " |")), collapse = "\n")
}

#' @export
print.betaplan_report <- function(x, ...) {
  cat(x$text)
  invisible(x)
}

#' @export
as.character.betaplan_report <- function(x, ...) {
  x$text
}
