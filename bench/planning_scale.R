# Speed of an imperfect test's planning at the scale of national surveys, as ratios to a
# yardstick measured in the same run: the predictive library (vantrel) through .C at
# n = 1000 with flat priors. Run with the package installed:
#   R_LIBS=<library> Rscript bench/planning_scale.R
#
# Every round runs each call once, in turn (the yardstick several times), so the calls are
# interleaved and a shared machine's drift falls on all of them alike; a figure is the
# median over the rounds. Calls that the package refuses are reported as such.
#
# Two builds side by side: BETAPLAN_BENCH_LIBS="old=<library>,new=<library>" runs each
# round once per library, in turn, each in its own R process (one package per session),
# and prints the medians and ratios of every library: `ratio` to the yardstick of the same
# round and library (the median over the rounds), `pooled` to the median of every round's
# yardstick (the same library in every build).
libs <- Sys.getenv("BETAPLAN_BENCH_LIBS", "")
if (nzchar(libs) && !nzchar(Sys.getenv("BETAPLAN_BENCH_CHILD"))) {
  pairs <- strsplit(strsplit(libs, ",", fixed = TRUE)[[1]], "=", fixed = TRUE)
  labels <- vapply(pairs, `[`, "", 1L)
  paths <- vapply(pairs, `[`, "", 2L)
  rounds <- as.integer(Sys.getenv("BETAPLAN_BENCH_ROUNDS", "5"))
  script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                     value = TRUE)[1]))
  runs <- list()
  for (r in seq_len(rounds)) {
    for (i in seq_along(labels)) {
      out <- tempfile(fileext = ".csv")
      status <- system2(file.path(R.home("bin"), "Rscript"), shQuote(script),
                        env = c(paste0("R_LIBS=", paths[i]), "BETAPLAN_BENCH_CHILD=1",
                                "BETAPLAN_BENCH_ROUNDS=1", paste0("BETAPLAN_BENCH_OUT=", out)))
      if (status != 0L || !file.exists(out)) {
        stop("the round of ", labels[i], " failed")
      }
      runs[[length(runs) + 1L]] <- cbind(library = labels[i], round = r, utils::read.csv(out))
    }
  }
  all <- do.call(rbind, runs)
  all$ratio <- all$seconds / all$seconds[match(paste(all$library, all$round, "yardstick"),
                                                paste(all$library, all$round, all$call))]
  table <- stats::aggregate(cbind(seconds, ratio) ~ call + library, data = all,
                            FUN = stats::median, na.action = stats::na.pass)
  # The yardstick is the same library in every build: the median of all its rounds is a
  # steadier denominator on a shared machine than each round's own.
  pooled <- stats::median(all$seconds[all$call == "yardstick"])
  table$pooled <- signif(table$seconds / pooled, 3)
  table$seconds <- signif(table$seconds, 3)
  table$ratio <- signif(table$ratio, 3)
  wide <- stats::reshape(table, idvar = "call", timevar = "library", direction = "wide")
  print(wide[match(unique(all$call), wide$call), ], row.names = FALSE)
  quit(save = "no")
}
library(betaplan)

ns <- asNamespace("betaplan")
native_predictive <- get("native_predictive", envir = ns)
flat <- list(c(1, 1), c(1, 1), c(1, 1))
prior <- c(3.5, 17.25)
se <- c(90, 10)
sp <- c(95, 5)
rounds <- as.integer(Sys.getenv("BETAPLAN_BENCH_ROUNDS", "5"))

calls <- list(
  yardstick = quote(native_predictive(1000L, flat)),
  criteria_1000_1thread = quote(sample_size_criteria(1000, prior, se, sp, width = 0.1,
                                                     threads = 1L)),
  criteria_1000_exact = quote(sample_size_criteria(1000, prior, se, sp, width = 0.1,
                                                   exact = TRUE)),
  criteria_1e4_1thread = quote(sample_size_criteria(1e4, prior, se, sp, width = 0.1,
                                                    threads = 1L)),
  criteria_1e5_4threads = quote(sample_size_criteria(1e5, prior, se, sp, width = 0.1,
                                                     threads = 4L)),
  predictive_1e4 = quote(positives_predictive(1e4, prior, se, sp)),
  rare_infection_4threads = quote(sample_size(c(4.485, 162.8), c(91, 11), c(496, 6),
                                              criterion = "alc", width = 0.02,
                                              threads = 4L))
)

seconds <- function(expr) {
  out <- tryCatch({
    m <- bench::mark(eval(expr), iterations = 1L, check = FALSE, memory = FALSE,
                     filter_gc = FALSE)
    as.numeric(m$median)
  }, error = function(e) NA_real_)
  out
}

times <- matrix(NA_real_, nrow = rounds, ncol = length(calls),
                dimnames = list(NULL, names(calls)))
for (r in seq_len(rounds)) {
  for (name in names(calls)) {
    if (name == "yardstick") {
      m <- bench::mark(eval(calls$yardstick), min_iterations = 5L, check = FALSE,
                       memory = FALSE)
      times[r, name] <- as.numeric(m$median)
    } else {
      times[r, name] <- seconds(calls[[name]])
    }
  }
}
if (nzchar(Sys.getenv("BETAPLAN_BENCH_OUT"))) {
  utils::write.csv(data.frame(call = colnames(times), seconds = times[1L, ]),
                   Sys.getenv("BETAPLAN_BENCH_OUT"), row.names = FALSE)
  quit(save = "no")
}
median_s <- apply(times, 2L, stats::median)
yard <- median_s[["yardstick"]]
print(data.frame(call = names(median_s), median_s = signif(median_s, 3),
                 ratio = ifelse(is.na(median_s), NA, signif(median_s / yard, 3)),
                 refused = is.na(median_s)),
      row.names = FALSE)
