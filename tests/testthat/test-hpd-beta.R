# hpd_beta() through both interval libraries.

# Independent values: closed forms (monotone and flat densities, symmetric densities, whose
# highest-density sets are central, and the arcsine law Beta(0.5, 0.5), whose distribution
# function is (2 / pi) asin(sqrt(x))), and high-precision values for two asymmetric pairs.
known_sets <- function() {
  arcsine_q <- function(p) sin(p * pi / 2)^2
  cubic <- function(x) 3 * x^2 - 2 * x^3 # distribution function of Beta(2, 2)
  rows <- list(
    list(3, 5, 0.9, "probability", 0.10761, 0.63168, NA, 0.9, 1e-5),
    list(3, 5, 0.3, "length", 0.19478, 0.49478, 0.3, 0.62561, 1e-5),
    list(0.5, 0.7, 0.9, "probability", 0.54949, 0.69664, 0.85285, 0.9, 1e-5),
    list(0.5, 0.5, 0.95, "probability", arcsine_q(0.475), 1 - arcsine_q(0.475),
         2 * arcsine_q(0.475), 0.95, 1e-9),
    list(0.5, 0.5, 0.3, "length", 0.15, 0.85, 0.3, 4 / pi * asin(sqrt(0.15)), 1e-9),
    list(2, 2, 0.8, "probability", stats::qbeta(0.1, 2, 2), stats::qbeta(0.9, 2, 2), NA, 0.8,
         1e-9),
    list(2, 2, 0.3, "length", 0.35, 0.65, 0.3, cubic(0.65) - cubic(0.35), 1e-9),
    list(1, 3, 0.9, "probability", 0, 1 - 0.1^(1 / 3), 1 - 0.1^(1 / 3), 0.9, 1e-12),
    list(1, 3, 0.3, "length", 0, 0.3, 0.3, 1 - 0.7^3, 1e-12),
    list(3, 1, 0.9, "probability", 0.1^(1 / 3), 1, 1 - 0.1^(1 / 3), 0.9, 1e-12),
    list(3, 1, 0.3, "length", 0.7, 1, 0.3, 1 - 0.7^3, 1e-12),
    list(1, 1, 0.9, "probability", 0.05, 0.95, 0.9, 0.9, 1e-12),
    list(1, 1, 0.3, "length", 0.35, 0.65, 0.3, 0.3, 1e-12)
  )
  df <- do.call(rbind, lapply(rows, function(r) {
    data.frame(shape1 = r[[1]], shape2 = r[[2]], level = r[[3]], by = r[[4]], lower = r[[5]],
               upper = r[[6]], length = r[[7]], content = r[[8]], tolerance = r[[9]],
               stringsAsFactors = FALSE)
  }))
  # In probability mode the length of a central or closed-form interval is upper - lower.
  df$length[is.na(df$length)] <- df$upper[is.na(df$length)] - df$lower[is.na(df$length)]
  df
}

test_that("both engines reproduce known highest-density sets", {
  known <- known_sets()
  for (engine in c("logdensity", "logit")) {
    for (i in seq_len(nrow(known))) {
      k <- known[i, ]
      got <- hpd_beta(k$shape1, k$shape2, k$level, by = k$by, engine = engine)
      label <- sprintf("%s: Beta(%g, %g), %s %g", engine, k$shape1, k$shape2, k$by, k$level)
      for (column in c("lower", "upper", "length", "content")) {
        expect_near(got[[column]], k[[column]], k$tolerance, label = paste(label, column))
      }
    }
  }
})

test_that("both engines match the high-precision reference table", {
  reference <- read_reference("hpd_reference.csv")
  skip_if(is.null(reference), "reference table not available (tests/cpp is not shipped)")
  # The searches stop once the ends move by less than the tolerance, so an end may be off by
  # about one tolerance: two are allowed for the ends and for the length (the library's own
  # one-value answer in probability mode, the level itself in length mode). The content is
  # computed from the ends with pbeta(), so its error is the end error times the density
  # there: two tolerances times (1 + the densities at the ends). In length mode the content
  # is the library's one-value answer, which counts as right within ten tolerances of the
  # true value (the searches keep their own answer unless it is shown wrong by more).
  tol <- 1e-10
  for (engine in c("logdensity", "logit")) {
    for (mode in c("probability", "length")) {
      ref <- reference[reference$mode == mode, ]
      got <- hpd_beta(ref$alpha, ref$beta, ref$level, by = mode, engine = engine, tol = tol)
      density <- stats::dbeta(ref$lower, ref$alpha, ref$beta) +
        stats::dbeta(ref$upper, ref$alpha, ref$beta)
      # A monotone end at 0 or 1 is exact. A U-shaped density is infinite at 0 and 1, and
      # where its true ends lie closer to them than any double (Beta(1e-5, 1e-5): e^-4576 and
      # 1 - e^-4576), the content of the doubles nearest the ends is not that of the set:
      # there the content cannot be checked from the ends at all.
      u_shaped <- ref$alpha < 1 & ref$beta < 1
      density[!is.finite(density)] <- ifelse(u_shaped[!is.finite(density)], Inf, 0)
      errors <- cbind(
        lower = abs(got$lower - ref$lower) / (2 * tol),
        upper = abs(got$upper - ref$upper) / (2 * tol),
        length = abs(got$length - ref$length) / (2 * tol),
        content = abs(got$content - ref$content) /
          if (mode == "length") pmax(10 * tol, 2 * tol * (1 + density)) else 2 * tol * (1 + density)
      )
      worst <- arrayInd(which.max(errors), dim(errors))
      expect_lte(max(errors), 1,
                 label = sprintf("%s, %s mode: worst error / allowed (Beta(%.17g, %.17g), level %.17g, %s)",
                                 engine, mode, ref$alpha[worst[1]], ref$beta[worst[1]],
                                 ref$level[worst[1]], colnames(errors)[worst[2]]))
    }
  }
})

test_that("the result is a data frame with both length and content and the classes", {
  got <- hpd_beta(c(1, 1, 2, 3, 0.5), c(1, 3, 1, 5, 0.7), level = 0.9)
  expect_s3_class(got, c("betaplan_hpd", "data.frame"))
  expect_named(got, c("shape1", "shape2", "class", "level", "by", "lower", "upper", "pieces",
                      "length", "content"))
  expect_identical(got$class, c("flat", "decreasing", "increasing", "unimodal", "U-shaped"))
  expect_identical(got$pieces, c(1L, 1L, 1L, 1L, 2L))
  expect_near(got$content, rep(0.9, 5), 1e-9)
  # U-shaped: the set is the two pieces outside (lower, upper)
  expect_equal(got$length[5], got$lower[5] + (1 - got$upper[5]))
  expect_identical(attr(got, "engine"), "logit")
})

test_that("boundary shapes are sorted into the right classes", {
  shapes <- rbind(c(0.5, 1, "decreasing"), c(1, 2, "decreasing"), c(0.5, 3, "decreasing"),
                  c(1, 0.5, "increasing"), c(2, 1, "increasing"), c(3, 0.5, "increasing"),
                  c(2, 2, "unimodal"), c(0.5, 0.5, "U-shaped"), c(1, 1, "flat"))
  got <- hpd_beta(as.numeric(shapes[, 1]), as.numeric(shapes[, 2]), level = 0.5)
  expect_identical(got$class, shapes[, 3])
})

test_that("a pair's set does not depend on the other pairs of its batch", {
  # The library rewrites its level storage while it searches a U-shaped pair and leaves
  # 1 - (1 - 0.3) = 0.30000000000000004 behind; a monotone pair after it would see that.
  batch <- hpd_beta(c(0.5, 1, 3), c(0.5, 3, 5), level = 0.3, by = "length")
  for (i in 1:3) {
    alone <- hpd_beta(batch$shape1[i], batch$shape2[i], level = 0.3, by = "length")
    expect_identical(batch$lower[i], alone$lower)
    expect_identical(batch$upper[i], alone$upper)
  }
  expect_identical(batch$upper[2], 0.3)
})

test_that("arguments are recycled and a vector of levels is answered level by level", {
  got <- hpd_beta(3, 5, level = c(0.5, 0.9, 0.5))
  expect_identical(nrow(got), 3L)
  expect_identical(got$level, c(0.5, 0.9, 0.5))
  expect_identical(got$lower[1], got$lower[3])
  expect_near(got$content, c(0.5, 0.9, 0.5), 1e-9)
  expect_identical(nrow(hpd_beta(numeric(0), 2)), 0L)
  expect_identical(hpd_beta(c(2, 3), 4)$shape2, c(4, 4))
})

test_that("missing shapes or levels give rows of NA, the others are answered", {
  got <- hpd_beta(c(3, NA, 3, 0.5), c(5, 5, 5, NA), level = c(0.9, 0.9, NA, 0.9))
  expect_near(got$lower[1], 0.10761, 1e-5)
  for (column in c("class", "lower", "upper", "pieces", "length", "content")) {
    expect_true(all(is.na(got[[column]][2:4])), label = column)
  }
  expect_identical(hpd_beta(NA, NA)$lower, NA_real_)
})

test_that("the two engines agree on searched pairs and are identical on closed forms", {
  searched <- list(shape1 = c(3, 0.5, 13, 2.5, 0.2), shape2 = c(5, 0.7, 69, 40, 0.9))
  closed <- list(shape1 = c(1, 1, 4, 0.3, 1), shape2 = c(1, 3, 1, 2, 0.6))
  for (by in c("probability", "length")) {
    level <- if (by == "probability") 0.9 else 0.2
    a <- hpd_beta(searched$shape1, searched$shape2, level, by, engine = "logdensity")
    b <- hpd_beta(searched$shape1, searched$shape2, level, by, engine = "logit")
    expect_near(b$lower, a$lower, 1e-9)
    expect_near(b$upper, a$upper, 1e-9)
    a <- hpd_beta(closed$shape1, closed$shape2, level, by, engine = "logdensity")
    b <- hpd_beta(closed$shape1, closed$shape2, level, by, engine = "logit")
    expect_identical(b$lower, a$lower)
    expect_identical(b$upper, a$upper)
  }
})

test_that("printing says in words what each set is", {
  got <- hpd_beta(c(3, 0.5), c(5, 0.7), level = 0.9)
  text <- format(got)
  expect_match(text[1], "90% highest-density interval [0.1076, 0.6317]", fixed = TRUE)
  expect_match(text[2], "[0, 0.5495]", fixed = TRUE)
  expect_match(text[2], "[0.6966, 1] (2 pieces)", fixed = TRUE)
  expect_match(format(hpd_beta(3, 5, 0.3, by = "length")),
               "interval of length 0.3: [0.1948, 0.4948], content 0.6256", fixed = TRUE)
  expect_match(format(hpd_beta(NA, 2)), "not computed")
  expect_output(print(got), "Highest-density sets of 2 Beta distributions")
  expect_output(print(hpd_beta(numeric(0), 2)), "of 0 Beta distributions")
  # Ends that agree to four digits are shown with enough digits to differ.
  expect_match(format(hpd_beta(1e10, 1e10, 0.9)), "[0.49999, 0.50001]", fixed = TRUE)
})


test_that("closed-form sets are measured by the closed forms, as they are in doubles", {
  # Length and content of flat and monotone sets from R's own qbeta and pbeta: the length of
  # the set of content p, then the content that length holds (an upper tail for an
  # increasing density). Beta(2, 1)'s set of content 1e-20 is [1, 1] in doubles: content 0.
  cases <- list(
    list(1, 1, 0.3, 0.3, 0.3),
    list(0.5, 3, 0.9, qbeta(0.9, 0.5, 3), pbeta(qbeta(0.9, 0.5, 3), 0.5, 3)),
    list(3, 0.9, 0.95, 1 - qbeta(0.95, 3, 0.9, lower.tail = FALSE),
         pbeta(qbeta(0.95, 3, 0.9, lower.tail = FALSE), 3, 0.9, lower.tail = FALSE)),
    list(2, 1, 1e-20, 0, 0)
  )
  for (case in cases) {
    got <- hpd_beta(case[[1]], case[[2]], case[[3]])
    label <- sprintf("Beta(%g, %g) at %g", case[[1]], case[[2]], case[[3]])
    expect_equal(got$length, case[[4]], tolerance = 1e-15, label = label)
    expect_equal(got$content, case[[5]], tolerance = 1e-15, label = label)
  }
  # By length: the content of the set of that length, and the span of its ends.
  got <- hpd_beta(0.5, 3, 0.9, by = "length")
  expect_identical(got$length, 0.9)
  expect_equal(got$content, pbeta(0.9, 0.5, 3), tolerance = 1e-15)
})
