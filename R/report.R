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
#'   criterion of `x` and the others, each found by [sample_size()] with the same settings
#'   (the WOC is left out with a validation study).
#' @param limit Whether to add the criteria's large-n limit (`sample_size_criteria(Inf,
#'   ...)`, seconds for an imperfect test).
#' @param ... Unused.
#' @return An object of class `betaplan_report`: a list with `paragraph` (a string),
#'   `table` (a data frame), `text` (the whole report in the chosen format), `format`,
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
  without_woc <- !is.null(x$validation) && "woc" %in% criteria
  if (without_woc) criteria <- setdiff(criteria, "woc")
  results <- lapply(stats::setNames(criteria, criteria), function(criterion) {
    if (criterion == x$criterion) x else rerun_sample_size(x, criterion)
  })
  limits <- if (limit) report_limit(x$priors, x$targets, x$validation)
  table <- do.call(rbind, lapply(results, function(r) {
    data.frame(criterion = toupper(r$criterion), target = sprintf("%s %s",
               if (r$criterion == "acc") ">=" else "<=", format(r$target)),
               n = r$n, clusters = r$clusters %||% NA_real_, value = signif(r$value, 4),
               met = r$met, stringsAsFactors = FALSE)
  }))
  if (all(is.na(table$clusters))) table$clusters <- NULL
  table <- rbind_classical(table, classical_sample_size(x$priors, x$targets, x$design))
  sizes <- vapply(results, function(r) {
    if (r$met) {
      sprintf("%s needs n = %d%s", toupper(r$criterion), as.integer(r$n),
              if (is.null(r$clusters)) "" else sprintf(" (%d clusters)", as.integer(r$clusters)))
    } else {
      sprintf("%s cannot be met with n up to %d (best %s%s)", toupper(r$criterion),
              as.integer(r$max_n), format(signif(r$value, 4)),
              if (is.null(limits) || is.na(limits[[r$criterion]])) "" else
                sprintf(", levelling off at %s", format(signif(limits[[r$criterion]], 3))))
    }
  }, "")
  report_sizes(x$priors, x$origins, x$targets, names(results), x$design, x$validation, limits,
               paste0("The smallest sample sizes found: ", paste(sizes, collapse = "; "), ".",
                      if (without_woc) paste(" WOC is not given: over the outcomes of a",
                                             "validation study it needs the distribution of",
                                             "the set lengths, not only their average.")),
               table, format)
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
  report_sizes(plan$priors, plan$origins, plan$targets, c("alc", "acc", "woc"), plan$design,
               plan[["validation"]], limits, paste0(paste(sizes, collapse = "; "), "."), table, format)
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
  table$value <- signif(table$value, 4)
  table$limit <- signif(table$limit, 4)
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
  new_report(paragraph, table, format, classical, NULL)
}

# ---- the parts of a report -----------------------------------------------------------------

# The report of sizes found for a plan: priors, targets, design, the sentence on the sizes,
# the classical size and the large-n limit.
report_sizes <- function(priors, origins, targets, criteria, design, validation, limit, sizes,
                         table, format) {
  perfect <- is.null(priors$sensitivity)
  classical <- classical_sample_size(priors, targets, design)
  paragraph <- paste(
    describe_report_priors(priors, origins),
    describe_report_targets(targets, criteria),
    describe_report_design(design, validation),
    sizes,
    describe_report_classical(classical, perfect),
    describe_report_limit(limit, perfect))
  new_report(paragraph, table, format, classical, limit)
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

rbind_classical <- function(table, classical) {
  row <- table[1L, , drop = FALSE]
  row[1L, ] <- NA
  row$criterion <- "classical"
  row$target <- "Se, Sp known"
  row$n <- classical$n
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

describe_report_targets <- function(targets, criteria) {
  parts <- c(
    alc = sprintf("ALC, the average length of the %s%% highest-density set, at most %s",
                  format(100 * targets[["level"]]), format(targets[["width"]])),
    acc = sprintf("ACC, the average posterior probability of an interval of length %s, at least %s",
                  format(targets[["width"]]), format(targets[["level"]])),
    woc = sprintf(paste("WOC, the length of the %s%% set that %s%% of the outcomes stay",
                        "within, at most %s"), format(100 * targets[["level"]]),
                  format(100 * targets[["worst"]]), format(targets[["width"]])))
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
  if (length(known) == 0L) {
    return("The criteria's large-n limit could not be computed to its accuracy.")
  }
  sprintf(paste("As n grows without bound the criteria level off at %s: targets beyond",
                "these need a better-known test, not more subjects."),
          paste(toupper(names(known)), format(signif(known, 3)), collapse = ", "))
}

new_report <- function(paragraph, table, format, classical, limit) {
  paragraph <- gsub("\\s+", " ", trimws(paragraph))
  rownames(table) <- NULL
  text <- if (format == "markdown") {
    paste0(paragraph, "\n\n", markdown_table(table), "\n")
  } else {
    paste0(paste(strwrap(paragraph, 88L), collapse = "\n"), "\n\n",
           paste(utils::capture.output(print(table, row.names = FALSE)), collapse = "\n"),
           "\n")
  }
  structure(list(paragraph = paragraph, table = table, text = text, format = format,
                 classical_n = classical$n, limit = limit), class = "betaplan_report")
}

markdown_table <- function(table) {
  cells <- lapply(table, function(column) {
    out <- if (is.numeric(column)) format(column, digits = 4) else as.character(column)
    ifelse(is.na(column), "", trimws(out))
  })
  rows <- do.call(paste, c(cells, sep = " | "))
  paste(c(paste0("| ", paste(names(table), collapse = " | "), " |"),
          paste0("|", paste(rep("---", ncol(table)), collapse = "|"), "|"),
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
