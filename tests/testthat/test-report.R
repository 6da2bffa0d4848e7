# The methods paragraph and table of report(), the classical size beside the Bayesian ones,
# and summary() / as.data.frame() of sample sizes.

test_that("the classical n follows its formula with Se and Sp at their prior means", {
  cases <- list(
    list(prev = c(2, 8), se = NULL, sp = NULL, level = 0.95, width = 0.1, deff = NULL),
    list(prev = c(2, 8), se = c(9, 1), sp = c(19, 1), level = 0.95, width = 0.2, deff = NULL),
    list(prev = c(1, 30), se = c(45, 5), sp = c(95, 5), level = 0.9, width = 0.05, deff = 2.5),
    list(prev = c(3, 3), se = c(12, 8), sp = c(14, 6), level = 0.99, width = 0.3, deff = NULL)
  )
  for (case in cases) {
    m <- function(p, known) if (is.null(p)) known else p[1] / sum(p)
    prevalence <- m(case$prev)
    se <- m(case$se, 1)
    sp <- m(case$sp, 1)
    apparent <- prevalence * se + (1 - prevalence) * (1 - sp)
    z <- qnorm(1 - (1 - case$level) / 2)
    want <- ceiling(z^2 * apparent * (1 - apparent) / ((case$width / 2)^2 * (se + sp - 1)^2) *
                      (case$deff %||% 1))
    table <- sample_size_criteria(0, case$prev, case$se, case$sp, level = case$level,
                                  width = case$width, deff = case$deff)
    got <- report(table, limit = FALSE)
    label <- sprintf("prevalence Beta(%g, %g), Se %g, Sp %g", case$prev[1], case$prev[2], se, sp)
    expect_identical(got$classical_n, want, label = label)
    expect_match(got$paragraph, sprintf("asks for n = %d", as.integer(want)), fixed = TRUE,
                 label = label)
  }
  # A test no better than chance gives no classical size.
  no_size <- report(sample_size_criteria(0, c(2, 8), c(5, 5), c(5, 5)), limit = FALSE)
  expect_identical(no_size$classical_n, NA_real_)
  expect_match(no_size$paragraph, "gives no size")
})

test_that("report() writes the paragraph and table as text and as markdown", {
  se <- beta_from_counts(18, 20)
  ss <- sample_size(c(2, 8), se, c(38, 2), criterion = "alc", width = 0.35, max_n = 200,
                    cluster_size = 5, icc = 0.25)
  for (format in c("text", "markdown")) {
    got <- report(ss, format = format, criteria = c("alc", "acc"), limit = FALSE)
    expect_s3_class(got, "betaplan_report")
    expect_identical(got$format, format)
    for (phrase in c("Beta(2, 8)", "Beta(19, 3)", "fitted to the counts 18 of 20",
                     "given as shapes", "ALC needs n = ", "ACC", "design effect 2",
                     "Kish", "classical formula", "twice the margin of error 0.175")) {
      expect_match(got$paragraph, phrase, fixed = TRUE, label = paste(format, phrase))
    }
    expect_match(got$text, "Beta(19, 3)", fixed = TRUE)
    expect_identical(got$table$criterion, c("ALC", "ACC", "classical"))
    expect_identical(got$table$n[[1L]], ss$n)
    expect_output(print(got), "classical", fixed = TRUE)
    expect_identical(as.character(got), got$text)
  }
  md <- report(ss, format = "markdown", criteria = "alc", limit = FALSE)$text
  expect_match(md, "\n| criterion | target | n | clusters | value | met |\n|---|", fixed = TRUE)
  text <- report(ss, format = "text", criteria = "alc", limit = FALSE)$text
  expect_false(grepl("|---|", text, fixed = TRUE))
  expect_true(all(nchar(strsplit(text, "\n")[[1L]]) <= 88L))
  # The large-n limit of an imperfect test, in the paragraph and in the object.
  with_limit <- report(ss, criteria = "alc")
  expect_named(with_limit$limit, c("alc", "acc", "woc"))
  expect_match(with_limit$paragraph, "level off at ALC", fixed = TRUE)
  expect_error(report(ss, format = "html"), "`format` must be one of")
  expect_error(report(ss, criteria = "best"), "`criteria` must be")
})

test_that("report() of a sample size with a validation study gives the WOC over all outcomes", {
  ss <- sample_size(c(2, 8), c(4, 1), c(8, 2), width = 0.4, max_n = 50,
                    validation = c(diseased = 2, healthy = 2))
  got <- report(ss, limit = FALSE)
  expect_identical(got$table$criterion, c("ALC", "ACC", "WOC", "classical"))
  expect_match(got$paragraph, "outcomes of the validation study and the survey together",
               fixed = TRUE)
  expect_match(got$paragraph, "averaged over a validation study of 2 diseased and 2 healthy",
               fixed = TRUE)
  # A limit that could not be computed is said so, not left out.
  sentence <- betaplan:::describe_report_limit(c(alc = 0.3, acc = 0.99998, woc = NA), FALSE)
  expect_match(sentence, "level off at ALC 0.300, ACC 0.99998", fixed = TRUE)
  expect_match(sentence, "The limit of WOC could not be computed to its accuracy", fixed = TRUE)
})

test_that("an unmet size says whether a larger max_n can meet it", {
  cases <- list(
    list(0.31, "alc", 0.3, "not reachable"),  # the limit misses the width
    list(0.28, "alc", 0.3, "beyond max_n"),
    list(0.97, "acc", 0.95, "beyond max_n"),  # ACC rises to its limit
    list(0.93, "acc", 0.95, "not reachable"),
    list(NA, "woc", 0.3, "not reached")       # no limit known
  )
  for (case in cases) {
    expect_identical(betaplan:::unmet_reason(case[[1L]], case[[2L]], case[[3L]]), case[[4L]])
  }
})

test_that("a criterion's value shows the digits that matter", {
  cases <- list(
    list(0.99998123, "0.999981"),  # rounding to 4 digits would show 1
    list(1 - 2.3e-7, "1 - 2.3e-07"),
    list(0.9994, "0.99940"),
    list(0.95001, "0.9500"),  # not the target 0.95 itself
    list(0.146123, "0.1461"),
    list(1, "1"),
    list(0, "0")
  )
  for (case in cases) {
    expect_identical(betaplan:::format_criterion(case[[1L]]), case[[2L]],
                     label = format(case[[1L]], digits = 10))
  }
})

test_that("report() tables say why a cell has no number, in text and in markdown", {
  # A perfect test at n = 1000 has ACC within 1e-3 of 1; the NA row was not computed.
  table <- sample_size_criteria(c(NA, 50, 1000, Inf), c(2, 8), width = 0.1)
  acc <- table$acc[[3L]]
  expect_true(acc < 1 && acc > 0.999)
  for (format in c("text", "markdown")) {
    text <- report(table, format = format, limit = FALSE)$text
    expect_false(grepl("1.0000", text, fixed = TRUE), label = format)
    expect_false(grepl("\\bNA\\b", text), label = format)
    expect_match(text, betaplan:::format_criterion(acc), fixed = TRUE, label = format)
    expect_match(text, "not computed (no n)", fixed = TRUE, label = format)
    expect_match(text, "large-n limit", fixed = TRUE, label = format)
  }
  ss <- sample_size(c(2, 8), criterion = "alc", width = 0.05, max_n = 100, limit = FALSE)
  for (format in c("text", "markdown")) {
    text <- report(ss, format = format, criteria = "alc", limit = FALSE)$text
    expect_false(grepl("\\bNA\\b", text), label = format)
    # No limit was computed: the size is not reached, not said to be unreachable.
    expect_match(text, "not reached", fixed = TRUE, label = format)
    expect_false(grepl("not reachable", text, fixed = TRUE), label = format)
    expect_match(text, "not a criterion", fixed = TRUE, label = format)
  }
})

test_that("report() of a validation plan names the cheapest design and the unreachable cells", {
  plan <- validation_plan(c(2, 8), c(4, 1), c(8, 2), diseased = 0, healthy = c(0, 12),
                          width = 0.37, max_n = 40)
  got <- report(plan, format = "markdown")
  expect_match(got$text, "planned together", fixed = TRUE)
  for (format in c("text", "markdown")) {
    text <- report(plan, format = format)$text
    expect_false(grepl("\\bNA\\b", text), label = format)
    if (any(plan$met)) expect_match(text, "not needed", fixed = TRUE, label = format)
    if (any(!plan$met)) {
      expect_match(text, betaplan:::unmet_reason(plan$limit[!plan$met][[1L]], "alc", 0.37),
                   fixed = TRUE, label = format)
    }
  }
  if (any(plan$met)) expect_match(got$text, "The cheapest design of the grid validates")
  if (any(!plan$met)) expect_match(got$text, "no survey of up to 40 subjects")
  expect_identical(nrow(got$table), nrow(plan))
})

test_that("summary() and as.data.frame() of a sample size hold its result in one row", {
  ss <- sample_size(c(2, 8), criterion = "acc", width = 0.2, deff = 1.5)
  row <- as.data.frame(ss)
  expect_identical(nrow(row), 1L)
  expect_identical(row$n, ss$n)
  expect_identical(row$effective_n, ss$effective_n)
  expect_identical(row$deff, 1.5)
  expect_identical(c(row$prevalence_shape1, row$prevalence_shape2), c(2, 8))
  expect_true(is.na(row$sensitivity_shape1))
  s <- summary(ss)
  expect_s3_class(s, "summary.betaplan_sample_size")
  expect_output(print(s), sprintf("ACC >= 0.95: n = %d with design effect 1.5", as.integer(ss$n)))
  # Rows of several plans bind into one table.
  both <- rbind(row, as.data.frame(sample_size(c(2, 8), width = 0.2)))
  expect_identical(both$criterion, c("acc", "alc"))
})
