# Plots drawn to files and to a recording device: every row and study drawn, graphics
# arguments passed through and restyling only the roles they name, the threshold line, cut
# curves marked, labelled reference lines, and the ggplot2 methods.

# Draws `expr` into PNG files, one per page, and returns the number of pages written.
pages_drawn <- function(expr) {
  dir <- tempfile("plots")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  grDevices::png(file.path(dir, "page%03d.png"), width = 800, height = 600)
  device <- grDevices::dev.cur()
  tryCatch(force(expr), finally = grDevices::dev.off(device))
  length(list.files(dir, pattern = "[.]png$"))
}

test_that("every row is drawn, on as many pages as it takes", {
  sets <- hpd_beta(c(13, 0.5, 1, 2, 1, 1.0001, 3), c(69, 0.7, 3, 1, 1, 5, 5), level = 0.9)
  cases <- list(
    list(quote(plot(sets)), 1L),
    list(quote(plot(sets, per_page = 4)), 2L),
    list(quote(plot(sets, per_page = 1)), 7L),
    list(quote(plot(sets, which = c(2, 5))), 1L),
    list(quote(plot(rbind(sets, sets, sets))), 2L),
    list(quote(plot(suppressWarnings(hpd_beta(c(0.5, NA, -1), c(0.5, 1, 2), 0.2, by = "length")))), 1L)
  )
  for (case in cases) {
    expect_identical(pages_drawn(eval(case[[1]])), case[[2]], label = deparse1(case[[1]]))
  }
  expect_error(plot(sets, which = 9), "`which`")
  expect_error(plot(sets, per_page = 0), "`per_page`")
})

test_that("graphics arguments reach plot() and win over the method's own", {
  sets <- hpd_beta(c(13, 0.5), c(69, 0.7), level = 0.9)
  prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
  pred <- positives_predictive(40, c(2, 18), c(45, 5), c(95, 5))
  # With xaxs = "i", the user coordinates of the last panel are the requested limits.
  cases <- list(
    list(quote(plot(sets[1, ], main = "posterior", xlim = c(0, 0.5), ylim = c(0, 20))), c(0, 0.5, 0, 20)),
    list(quote(plot(sets, main = c("first", "second"), xlab = "prevalence", xlim = c(0.2, 0.8))), c(0.2, 0.8)),
    list(quote(plot(prior, main = "expert", xlim = c(0, 0.6), ylim = c(0, 8))), c(0, 0.6, 0, 8)),
    list(quote(plot(pred, main = "planned study", xlim = c(0, 30), ylim = c(0, 0.2))), NULL)
  )
  for (case in cases) {
    usr <- NULL
    pages <- pages_drawn({
      eval(case[[1]])
      usr <- graphics::par("usr")
    })
    expect_identical(pages, 1L, label = deparse1(case[[1]]))
    if (!is.null(case[[2]])) {
      expect_equal(usr[seq_along(case[[2]])], case[[2]], label = deparse1(case[[1]]))
    }
  }
})

test_that("the threshold line is the density at which the set is cut", {
  cut_density <- get("cut_density", envir = asNamespace("betaplan"))
  cases <- list(
    # The lower end of Beta(1.0001, 5) is the double nearest an end below every double,
    # where the density is still about 5; the set is cut at the upper end's density.
    list(1.0001, 5, function(s) stats::dbeta(s$upper, 1.0001, 5)),
    list(5, 1.0001, function(s) stats::dbeta(s$lower, 5, 1.0001)),
    list(13, 69, function(s) stats::dbeta(s$lower, 13, 69)),
    list(0.5, 0.7, function(s) stats::dbeta(s$upper, 0.5, 0.7)),
    list(1, 3, function(s) stats::dbeta(s$upper, 1, 3)),
    list(3, 1, function(s) stats::dbeta(s$lower, 3, 1)),
    list(1, 1, function(s) 1)
  )
  for (case in cases) {
    s <- hpd_beta(case[[1]], case[[2]], 0.95)
    expect_equal(cut_density(s), case[[3]](s), tolerance = 1e-6,
                 label = sprintf("Beta(%g, %g)", case[[1]], case[[2]]))
  }
  expect_lt(cut_density(hpd_beta(1.0001, 5)), 0.5)
})

test_that("the ggplot2 methods draw intervals, predictive distributions and priors", {
  skip_if_not_installed("ggplot2")
  sets <- hpd_beta(c(13, 13, 13, 0.5), c(69, 69, 69, 0.7), level = c(0.5, 0.8, 0.95, 0.9))
  pred <- positives_predictive(40, c(2, 18), c(45, 5), c(95, 5))
  prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
  cases <- list(
    list(quote(ggplot2::autoplot(sets)), 2L),
    list(quote(ggplot2::autoplot(hpd_beta(13, 69), prior = c(1, 1))), 1L),
    list(quote(ggplot2::autoplot(hpd_beta(13, 69), prior = prior)), 1L),
    list(quote(ggplot2::autoplot(pred, observed = 9)), 1L),
    list(quote(ggplot2::autoplot(pred, level = 0.8)), 1L),
    list(quote(ggplot2::autoplot(prior)), 1L)
  )
  for (case in cases) {
    figure <- eval(case[[1]])
    expect_s3_class(figure, "ggplot")
    built <- ggplot2::ggplot_build(figure)
    expect_identical(nrow(built$layout$layout), case[[2]], label = deparse1(case[[1]]))
    expect_identical(pages_drawn(print(figure)), 1L, label = deparse1(case[[1]]))
  }
  # Nested sets of one distribution share its facet; a prior adds its own curve.
  built <- ggplot2::ggplot_build(ggplot2::autoplot(hpd_beta(13, 69), prior = c(2, 8)))
  expect_true(any(vapply(built$data, function(d) "linetype" %in% names(d) &&
                           length(unique(d$linetype)) == 2L, TRUE)))
  expect_error(ggplot2::autoplot(pred, observed = 41), "`observed`")
  expect_error(ggplot2::autoplot(suppressWarnings(hpd_beta(-1, 2))), "no row")
})

test_that("the fitted prior's figure marks each statement with its achieved probability", {
  prior_feedback <- get("prior_feedback", envir = asNamespace("betaplan"))
  cases <- list(
    list(c(0.05, 0.30), c(0.05, 0.95)),
    list(c(0.34, 0.88), c(0.05, 0.5)),
    list(c(0.4, 0.6), c(0.25, 0.75))
  )
  for (case in cases) {
    prior <- beta_from_quantiles(case[[1]], case[[2]])
    fb <- prior_feedback(prior)
    expect_identical(fb$statements$x, case[[1]])
    expect_true(all(mapply(grepl, sprintf("asked %s,", case[[2]]),
                           fb$statements$label, fixed = TRUE)))
    # The probabilities of the regions between the statements add up to 1.
    expect_equal(sum(as.numeric(fb$masses$label)), 1, tolerance = 0.01)
    expect_identical(pages_drawn(plot(prior)), 1L)
  }
})

test_that("a graphics argument restyles the roles it names and no layer is lost", {
  post <- prevalence_posterior(8, 100, prior = c(0.5, 4), sensitivity = c(45, 5),
                               specificity = c(90, 10))
  pred <- positives_predictive(40, c(2, 18), c(45, 5), c(95, 5))
  prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
  sets <- hpd_beta(13, 69, level = 0.9)
  fits <- beta_from_mode(c(0.05, 0.1, 0.2), x = 0.3, p = c(0.95, 0.9, 0.6),
                         expert = c("Ann", "Bo", "Cy"))
  ss <- sample_size(c(2, 8), criterion = "alc", width = 0.2)
  crit <- sample_size_criteria(c(0, 50, 100), prevalence = c(2, 8))
  # Each case: the call, and for each primitive the colours that must all be among those it
  # draws (the recoloured role and every role left at its default).
  cases <- list(
    list(quote(plot(post, col = "purple")),
         list(plotXY = c("purple", "grey40"), polygon = "#9ECAE1")),
    list(quote(plot(post, col = c(set = "orange"))),
         list(plotXY = c("#08519C", "grey40"), polygon = "orange")),
    list(quote(plot(post, col = c("red", "green", "blue"))),
         list(plotXY = c("red", "blue"), polygon = "green")),
    list(quote(plot(pred, col = "orange")), list(rect = c("orange", "#BDD7E7"))),
    list(quote(plot(pred, col = c(outside = "black", observed = "green"), observed = 9)),
         list(rect = c("#3182BD", "black"), abline = "green")),
    list(quote(plot(prior, col = "darkorange")),
         list(polygon = "darkorange", plotXY = "black", abline = "#CB181D")),
    list(quote(plot(prior, col = c(statement = "blue"))),
         list(polygon = c("#C6DBEF", "#6BAED6"), abline = "blue")),
    list(quote(plot(sets, col = c(cut = "red"))), list(polygon = "#6BAED6", abline = "red")),
    list(quote(plot(sets, col = "orange")), list(polygon = "orange", abline = "grey35")),
    list(quote(plot(fits, col = c(Bo = "black"))),
         list(plotXY = c("#0072B2", "black", "#009E73"))),
    list(quote(plot(ss, col = c(target = "black"))),
         list(plotXY = "#08519C", abline = "black")),
    list(quote(plot(crit, col = c(acc = "purple"))),
         list(plotXY = c("#08519C", "purple", "#009E73"), abline = "#B2182B"))
  )
  for (case in cases) {
    record <- drawn(eval(case[[1]]))
    # Every word drawn is plain ASCII, which every device, pdf() too, can write.
    expect_false(any(grepl("[^ -~]", drawn_text(record))), label = deparse1(case[[1]]))
    for (what in names(case[[2]])) {
      expect_true(all(case[[2]][[what]] %in% drawn_values(record, what)),
                  label = sprintf("%s: %s in %s", deparse1(case[[1]]), what,
                                  paste(drawn_values(record, what), collapse = " ")))
    }
  }
  # One colour for the regions of a prior fills them in it and a lighter tint: two fills.
  expect_length(drawn_values(drawn(plot(prior, col = "darkorange")), "polygon"), 2L)
  # The prior keeps its dashed line when the posterior is recoloured.
  expect_true("dashed" %in% drawn_values(drawn(plot(post, col = "purple")), "plotXY", "lty"))
  expect_error(plot(post, col = c(curve = "red")), "`col` must be unnamed, or named by")
  expect_error(plot(pred, col = NA), "`col`")
})

test_that("every study of a posterior is drawn, in panels and facets of its own", {
  post <- prevalence_posterior(c(2, 12, 30), c(80, 80, 80))
  panels <- function(record) sum(vapply(record, function(r) r$name == "plot_new", TRUE))
  expect_identical(panels(drawn(plot(post))), 3L)
  expect_identical(panels(drawn(plot(post, study = 2))), 1L)
  expect_identical(pages_drawn(plot(post, per_page = 2)), 2L)
  titles <- drawn_text(drawn(plot(post)))
  expect_true(all(c("2 of 80 positive", "12 of 80 positive", "30 of 80 positive") %in% titles))
  # A study with missing counts is an empty panel that says so; the same counts twice are
  # told apart by their row numbers.
  gaps <- prevalence_posterior(c(2, NA, 2), 80)
  text <- drawn_text(drawn(plot(gaps)))
  expect_true(any(grepl("missing counts", text)))
  expect_true(all(c("study 1: 2 of 80 positive", "study 3: 2 of 80 positive") %in% text))
  expect_error(plot(post, study = 4), "`study`")
  skip_if_not_installed("ggplot2")
  built <- ggplot2::ggplot_build(ggplot2::autoplot(post))
  expect_identical(as.character(built$layout$layout$panel),
                   c("2 of 80 positive", "12 of 80 positive", "30 of 80 positive"))
  expect_message(figure <- ggplot2::autoplot(gaps), "not drawn, missing counts: study 2")
  expect_identical(nrow(ggplot2::ggplot_build(figure)$layout$layout), 2L)
})

test_that("a posterior's narrow piece at 1 is drawn in the frame and labelled by its ends", {
  post <- prevalence_posterior(60, 100, prior = c(4, 0.5), sensitivity = c(45, 5),
                               specificity = c(95, 5))
  expect_identical(post$pieces, 2L)
  usr <- NULL
  record <- drawn({
    plot(post)
    usr <- graphics::par("usr")
  })
  expect_gte(usr[2], 1)
  bars <- Filter(function(r) r$name == "segments" && identical(r$col, "#9ECAE1"), record)
  expect_length(bars, 1L)
  expect_true("[0.999995, 1]" %in% drawn_text(record))
  # The spike runs off the top of the frame, and an arrow says so.
  expect_true("arrows" %in% vapply(record, `[[`, "", "name"))
  expect_output(print(post), "[0.5393, 0.8191] \u222a [0.999995, 1] (2 pieces)", fixed = TRUE)
})

test_that("curves cut at the top of the frame are marked, and only those", {
  has_mark <- function(record) "off scale" %in% drawn_text(record)
  cases <- list(
    list(quote(plot(hpd_beta(0.5, 0.7, 0.9))), TRUE),
    list(quote(plot(hpd_beta(0.5, 3, 0.9))), TRUE),
    list(quote(plot(hpd_beta(13, 69, 0.9))), FALSE),
    list(quote(plot(beta_fit_quantiles(c(0.02, 0.5, 0.9), c(0.3, 0.6, 0.8)))), TRUE),
    list(quote(plot(beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95)))), FALSE),
    list(quote(plot(prevalence_posterior(8, 100, prior = c(0.5, 4), sensitivity = c(45, 5),
                                         specificity = c(90, 10)))), TRUE),
    list(quote(plot(prevalence_posterior(12, 80))), FALSE),
    list(quote(plot(beta_from_mean(c(0.05, 0.1, 0.2), x = 0.3, p = c(0.95, 0.9, 0.75),
                                   expert = c("Ann", "Bo", "Cy")))), TRUE),
    list(quote(plot(beta_from_mode(c(0.05, 0.1), x = 0.3, p = 0.9))), FALSE)
  )
  for (case in cases) {
    expect_identical(has_mark(drawn(eval(case[[1]]))), case[[2]], label = deparse1(case[[1]]))
  }
  # Several cut curves: an arrow each, the words once.
  record <- drawn(plot(beta_from_mean(c(0.05, 0.1, 0.2), x = 0.3, p = c(0.95, 0.9, 0.75))))
  expect_identical(sum(drawn_text(record) == "off scale"), 1L)
  expect_gte(sum(vapply(record, function(r) r$name == "arrows", TRUE)), 3L)
  skip_if_not_installed("ggplot2")
  # In ggplot2 the curve stops at the cut instead of running along it as a plateau.
  built <- ggplot2::ggplot_build(ggplot2::autoplot(hpd_beta(0.5, 0.7, 0.9)))
  labels <- unlist(lapply(built$data, function(d) d$label))
  expect_true("off scale" %in% labels)
  is_curve <- vapply(built$data, function(d) {
    "linetype" %in% names(d) && !any(c("ymin", "yintercept", "yend") %in% names(d))
  }, TRUE)
  line <- built$data[[which(is_curve)[1L]]]
  top <- max(line$y, na.rm = TRUE)
  expect_lte(sum(line$y == top, na.rm = TRUE), 2L)
})

test_that("autoplot facets of highest-density sets come in input order", {
  skip_if_not_installed("ggplot2")
  sets <- hpd_beta(c(100, 13, 0.5, 13), c(300, 69, 0.7, 69), level = c(0.9, 0.9, 0.9, 0.5))
  built <- ggplot2::ggplot_build(ggplot2::autoplot(sets))
  expect_identical(as.character(built$layout$layout$panel),
                   c("Beta(100, 300)", "Beta(13, 69)", "Beta(0.5, 0.7)"))
})

test_that("the sample-size curve labels its target, its limit and its answer in the frame", {
  ss <- sample_size(c(2, 8), criterion = "alc", width = 0.2)
  usr <- NULL
  record <- drawn({
    plot(ss)
    usr <- graphics::par("usr")
  })
  text <- drawn_text(record)
  expect_true(all(c("target 0.2", sprintf("n = %d", ss$n)) %in% text))
  # The curve starts at n = 0, on a linear axis.
  curve <- Filter(function(r) r$name == "plotXY" && r$args[[2]] == "l", record)[[1]]
  expect_identical(min(curve$args[[1]]$x), 0)
  expect_lte(usr[1], 0)
  # Labels are written inside the frame.
  labels <- Filter(function(r) r$name == "text", record)
  xs <- unlist(lapply(labels, function(r) r$args[[1]]$x))
  expect_true(all(xs >= usr[1] & xs <= usr[2]))
  # Whatever large-n limit the result carries is drawn and labelled.
  with_limit <- ss
  with_limit$limit <- 0.05
  expect_true("large-n limit 0.05" %in% drawn_text(drawn(plot(with_limit))))
  # A log axis cannot show n = 0 and says so.
  expect_true(any(grepl("n = 0 not shown on the log axis",
                        drawn_text(drawn(plot(ss, log = "x"))), fixed = TRUE)))
  # A criteria table: one panel per criterion, each with its target.
  crit <- sample_size_criteria(c(0, 50, 100), prevalence = c(2, 8), width = 0.2, level = 0.9)
  record <- drawn(plot(crit))
  expect_identical(sum(vapply(record, function(r) r$name == "plot_new", TRUE)), 3L)
  expect_identical(sum(drawn_text(record) %in% c("target 0.2", "target 0.9")), 3L)
  skip_if_not_installed("ggplot2")
  labels_of <- function(figure) {
    unlist(lapply(ggplot2::ggplot_build(figure)$data, function(d) d$label))
  }
  expect_true(all(c("target 0.2", "large-n limit 0.05", sprintf("n = %d", ss$n)) %in%
                    labels_of(ggplot2::autoplot(with_limit))))
  # An answer at the right edge is labelled to its left, inside the frame.
  edge <- ss
  edge$curve <- ss$curve[ss$curve$n <= ss$n, ]
  layers <- ggplot2::autoplot(edge)$layers
  answer <- Filter(function(l) identical(l$aes_params$label, sprintf("n = %d", ss$n)), layers)
  expect_gt(answer[[1]]$aes_params$hjust, 1)
  built <- ggplot2::ggplot_build(ggplot2::autoplot(crit))
  expect_identical(nrow(built$layout$layout), 3L)
  expect_identical(sum(labels_of(ggplot2::autoplot(crit)) %in% c("target 0.2", "target 0.9")),
                   3L)
})

test_that("the ggplot2 figures share one theme, title their legends and take xlab", {
  skip_if_not_installed("ggplot2")
  post <- prevalence_posterior(12, 80)
  figures <- list(
    hpd = ggplot2::autoplot(hpd_beta(13, 69), prior = c(1, 1), xlab = "prevalence"),
    posterior = ggplot2::autoplot(post),
    predictive = ggplot2::autoplot(positives_predictive(40, c(2, 18), c(45, 5), c(95, 5)),
                                   observed = 12),
    prior = ggplot2::autoplot(beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95)),
                              xlab = "prevalence"),
    priors = ggplot2::autoplot(beta_from_mode(c(0.05, 0.1), x = 0.3, p = 0.9,
                                              expert = c("Ann", "Bo")), xlab = "prevalence"),
    sample_size = ggplot2::autoplot(sample_size(c(2, 8), criterion = "alc", width = 0.2)),
    criteria = ggplot2::autoplot(sample_size_criteria(c(0, 50), prevalence = c(2, 8)))
  )
  for (name in names(figures)) {
    figure <- figures[[name]]
    expect_equal(figure$theme, figures$hpd$theme, label = paste(name, "theme"))
    if (!name %in% c("predictive", "sample_size", "criteria")) {
      expect_identical(figure$labels$x, "prevalence", label = paste(name, "x label"))
    }
    # Every legend that is shown has a title.
    for (scale in figure$scales$scales) {
      if (any(scale$aesthetics %in% c("x", "y", "xmin", "xmax", "ymin", "ymax", "yintercept",
                                      "xend", "yend"))) next
      if (identical(scale$guide, "none")) next
      title <- if (inherits(scale$name, "waiver")) figure$labels[[scale$aesthetics[1]]] else scale$name
      expect_true(is.character(title) && nzchar(title),
                  label = paste(name, scale$aesthetics[1], "legend title"))
    }
  }
  # The observed count is labelled by its predictive probability, not as a p-value.
  label <- Filter(function(l) !is.null(l$aes_params$label), figures$predictive$layers)
  expect_match(label[[1]]$aes_params$label, "^observed 12: P\\(T = 12\\) = 0\\.0")
  expect_true(any(grepl("P(T = 9) =", drawn_text(drawn(
    plot(positives_predictive(40, c(2, 18), c(45, 5), c(95, 5)), observed = 9))), fixed = TRUE)))
  # The several-expert figure titles its legend and marks each expert's statements.
  record <- drawn(plot(beta_from_mode(c(0.05, 0.1), x = 0.3, p = 0.9, expert = c("Ann", "Bo"))))
  expect_true("expert" %in% drawn_text(record))
  points <- Filter(function(r) r$name == "plotXY" && r$args[[2]] == "p" &&
                     isTRUE(all.equal(r$args[[1]]$x, 0.3)), record)
  expect_length(points, 2L)
  expect_true("prevalence" %in% drawn_text(drawn(plot(post))))
  # The planner's prior picture names its axis as the page does.
  planner_plot_prior <- get("planner_plot_prior", envir = asNamespace("betaplan"))
  prior <- beta_from_quantiles(c(0.05, 0.30), c(0.05, 0.95))
  expect_true("prevalence" %in% drawn_text(drawn(planner_plot_prior(list(object = prior)))))
})

test_that("sample-size figures of a single evaluated n draw it, on either axis", {
  met_at_zero <- sample_size(c(200, 800), criterion = "alc", width = 0.1)
  text <- drawn_text(drawn(plot(met_at_zero, log = "x")))
  expect_true(any(grepl("n = 0 drawn on a linear axis", text, fixed = TRUE)))
  expect_true("n = 0" %in% text)
  skip_if_not_installed("ggplot2")
  one <- sample_size_criteria(c(NA, 50), prevalence = c(2, 8))
  for (figure in list(ggplot2::autoplot(met_at_zero), ggplot2::autoplot(one))) {
    expect_silent(built <- ggplot2::ggplot_build(figure))
    points <- Filter(function(d) "shape" %in% names(d) && !"label" %in% names(d), built$data)
    expect_gte(length(points), 1L)
  }
  expect_identical(nrow(ggplot2::ggplot_build(ggplot2::autoplot(one))$layout$layout), 3L)
})
