# Printed output: counts in words that agree with their numbers, sets whose ends can be told
# apart, plain numbers, tables that fit a console of 80 columns, statements labelled and
# flagged.

test_that("counts are written with the right plural, and pieces in numerals everywhere", {
  met_at_zero <- sample_size(c(200, 800), criterion = "alc", width = 0.1)
  expect_identical(nrow(met_at_zero$curve), 1L)
  expect_output(print(met_at_zero), "(1 value of n evaluated)", fixed = TRUE)
  expect_output(print(sample_size(c(2, 8), criterion = "alc", width = 0.2)),
                "\\([0-9]+ values of n evaluated\\)")
  bimodal <- prevalence_posterior(8, 100, prior = c(0.3, 4), sensitivity = c(45, 5),
                                  specificity = c(90, 10))
  outputs <- c(format(hpd_beta(0.5, 0.7, 0.9)), capture.output(print(bimodal)))
  expect_true(any(grepl("(2 pieces)", outputs, fixed = TRUE)))
  expect_false(any(grepl("two pieces", outputs, fixed = TRUE)))
})

test_that("the ends of a narrow piece are told apart, and slivers are written by width", {
  describe_set <- get("describe_set", envir = asNamespace("betaplan"))
  cases <- list(
    list(rbind(c(0.5393, 0.8191), c(0.999995250012487, 1)), "[0.5393, 0.8191] and [0.999995, 1]"),
    list(rbind(c(0.999999999404831, 1)), "[1 - 5.95e-10, 1]"),
    list(rbind(c(0, 6.832e-25)), "[0, 6.832e-25]"),
    list(rbind(c(0.3, 0.3)), "{0.3}"),
    list(rbind(c(0.0000127, 0.2)), "[0.0000127, 0.2]")
  )
  for (case in cases) {
    expect_identical(describe_set(case[[1]], 4, union = " and "), case[[2]])
  }
})

test_that("sentences write small numbers plainly down to a millionth", {
  plain_num <- get("plain_num", envir = asNamespace("betaplan"))
  expect_identical(plain_num(c(1.27e-05, 0.15849, 3.2e-7, 0, NA, 1234.5), 3),
                   c("0.0000127", "0.158", "3.2e-07", "0", "NA", "1230"))
  post <- prevalence_posterior(8, 100, prior = c(0.5, 4), sensitivity = c(45, 5),
                               specificity = c(90, 10))
  out <- capture.output(print(summary(post)))
  expect_false(any(grepl("e-0[1-6]", out)))
  expect_true(any(grepl("0.0000243", out, fixed = TRUE)))
})

test_that("a posterior and its summary fit 80 columns, with every set and prior shown", {
  withr::local_options(width = 80)
  posteriors <- list(
    prevalence_posterior(c(2, 12, 30), c(80, 80, 80)),
    prevalence_posterior(8, 100, prior = c(0.5, 4), sensitivity = c(45, 5),
                         specificity = c(90, 10)),
    prevalence_posterior(c(60, NA), 100, prior = c(0.3, 0.3), sensitivity = c(90, 10),
                         specificity = c(95, 5))
  )
  for (post in posteriors) {
    s <- summary(post)
    out <- capture.output(print(s))
    expect_lte(max(nchar(out, type = "width")), 80L)
    for (set in s$set[!is.na(s$set)]) {
      expect_true(any(grepl(set, out, fixed = TRUE)), label = set)
    }
    # The posterior's own print breaks its lines between phrases, never inside a set.
    printed <- capture.output(print(post))
    expect_lte(max(nchar(printed, type = "width")), 80L)
    expect_false(any(printed == ""))
    joined <- paste(trimws(printed), collapse = " ")
    for (set in s$set[!is.na(s$set)]) {
      expect_true(grepl(set, joined, fixed = TRUE), label = set)
    }
    if (!is.null(attr(post, "priors")$sensitivity)) {
      expect_match(joined, "sensitivity ~ Beta\\([0-9.]+, [0-9.]+\\), specificity ~ Beta")
    }
  }
})

test_that("several experts print labelled statement rows under a header", {
  statements <- data.frame(expert = rep(c("Ann", "Bo"), each = 3),
                           x = c(0.05, 0.1, 0.3, 0.1, 0.2, 0.35),
                           p = c(0.05, 0.5, 0.95, 0.05, 0.5, 0.95))
  out <- capture.output(print(beta_fit_quantiles(statements)))
  header <- grep("^ *expert +x +asked +gives +flag$", out)
  expect_length(header, 1L)
  rows <- out[seq(header + 1L, length(out))]
  expect_identical(sub("^ *([A-Za-z]+) .*", "\\1", rows), rep(c("Ann", "Bo"), each = 3))
  # Ann's 0.95 below 0.3 is kept as 0.9999, which leaves a tail 500 times too thin.
  expect_identical(grepl("missed by far", rows), c(FALSE, FALSE, TRUE, FALSE, FALSE, FALSE))
  expect_match(out[grep("^ *Ann +0.3 ", out)], "0.95 +0.9999 +missed by far$")
  expect_true(any(grepl("^ *expert +shape1 +shape2 +max_error +status$", out)))
})

test_that("a least-squares prior shows its probabilities with one number of digits", {
  prior <- beta_fit_quantiles(c(0.05, 0.1, 0.3), c(0.05, 0.5, 0.95))
  out <- capture.output(print(prior))
  expect_true(any(grepl("asked 0.05, the prior gives 0.05024$", out)))
  expect_true(any(grepl("asked 0.5,  the prior gives 0.4999$", out)))
  expect_true(any(grepl("asked 0.95, the prior gives 0.9999  (missed by far)", out,
                        fixed = TRUE)))
  missed_by_far <- get("missed_by_far", envir = asNamespace("betaplan"))
  # Table of asked, achieved and whether it is missed by far: an absolute miss of more than
  # 0.05, or a tail off by more than a factor of two.
  cases <- rbind(c(0.05, 0.0502, FALSE), c(0.95, 0.99995, TRUE), c(0.5, 0.56, TRUE),
                 c(0.01, 0.025, TRUE), c(0.05, 0.0567, FALSE), c(0.95, 0.9577, FALSE),
                 c(0.5, NA, FALSE))
  expect_identical(missed_by_far(cases[, 1], cases[, 2]), as.logical(cases[, 3]))
  # A value that rounds to 1 at four digits gets the digits it needs.
  statement_numbers <- get("statement_numbers", envir = asNamespace("betaplan"))
  expect_identical(statement_numbers(0.3, 0.95, 0.9999996, 4)$gives, "0.9999996")
})
