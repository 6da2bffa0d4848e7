# Shared helpers of the R tests.

# A reference table of the C++ test suites, read when the source tree is at hand (the R
# tarball leaves tests/cpp out); NULL otherwise.
read_reference <- function(name) {
  path <- test_path("..", "cpp", "data", name)
  if (!file.exists(path)) {
    return(NULL)
  }
  utils::read.csv(path, comment.char = "#", stringsAsFactors = FALSE)
}

# Expects `expr` to fail with an error matching `pattern` before any native call: the
# package's gateways to the libraries are replaced, for the duration, by functions
# that record that they were reached.
expect_error_before_native <- function(expr, pattern) {
  ns <- asNamespace("betaplan")
  gateways <- c("native_hpd", "native_predictive", "native_first_shape", "native_second_shape",
                "native_quantile", "native_criteria", "native_limit", "native_posterior_weights",
                "native_posterior_set", "native_posterior_values", "native_beta_binomial",
                "table_predictive")
  saved <- mget(gateways, envir = ns)
  reached <- character()
  set <- function(name, value) {
    unlockBinding(name, ns)
    assign(name, value, envir = ns)
    lockBinding(name, ns)
  }
  on.exit(for (name in gateways) set(name, saved[[name]]), add = TRUE)
  for (name in gateways) {
    local({
      gateway <- name
      set(gateway, function(...) {
        reached <<- c(reached, gateway)
        stop("native code reached")
      })
    })
  }
  expect_error(expr, pattern)
  expect_identical(reached, character(), label = "native gateways reached")
}

# Absolute closeness, elementwise: |object - expected| <= tol, NA only where expected is NA.
expect_near <- function(object, expected, tol, label = NULL) {
  label <- label %||% deparse(substitute(object))
  expect_identical(is.na(object), is.na(expected), label = paste(label, "(NA positions)"))
  ok <- !is.na(expected)
  error <- if (any(ok)) max(abs(object[ok] - expected[ok])) else 0
  expect_lte(error, tol, label = paste(label, ": largest error"))
}

# Evaluates `expr` and returns its value with the messages of every warning it raised (the
# package's own collector of the warnings of a call, host_quietly()).
with_warnings <- function(expr) {
  got <- asNamespace("betaplan")$host_quietly(expr)
  list(value = got$value, warnings = got$host)
}

`%||%` <- function(x, y) if (is.null(x)) y else x

# Evaluates a predictive computation whose priors are concentrated enough that its
# probabilities miss 1 by more than 1e-9: the warning that says so is expected there, and
# its absence is not a fault either (the tests then check the accuracy themselves).
allowing_inaccuracy <- function(expr) {
  withCallingHandlers(expr, warning = function(w) {
    if (grepl("add up to", conditionMessage(w))) invokeRestart("muffleWarning")
  })
}

# Each case is list(call, at): the glue's interrupt probe raises a simulated user interrupt at
# its check number `at`, and the call must end by that interrupt, not finish. The probe is
# switched off afterwards.
expect_interrupted_at <- function(cases) {
  env <- parent.frame()
  probe <- get("C_interrupt_probe", envir = asNamespace("betaplan"))
  on.exit(.Call(probe, -1), add = TRUE)
  for (case in cases) {
    .Call(probe, case[[2]])
    outcome <- tryCatch({
      eval(case[[1]], env)
      "finished"
    }, interrupt = function(e) "interrupted")
    expect_identical(outcome, "interrupted", label = deparse1(case[[1]]))
  }
}

# What a base-graphics call draws, from the device's display list: one element per drawing
# primitive, with its name ("polygon", "plotXY" for lines and points, "abline", "rect",
# "segments", "text", "mtext", "arrows", "title", "plot_new"), its colour `col` (the fill of a
# polygon or rectangle), line type `lty`, the strings it writes `text`, and its `args`. Only
# the last page is kept, as on a screen device.
drawn <- function(expr) {
  grDevices::pdf(NULL)
  device <- grDevices::dev.cur()
  grDevices::dev.control("enable")
  on.exit(grDevices::dev.off(device), add = TRUE)
  force(expr)
  items <- grDevices::recordPlot()[[1]]
  rows <- lapply(items, function(item) {
    call <- item[[2]]
    if (!is.list(call[[1]]) || is.null(call[[1]]$name)) return(NULL)
    name <- sub("^C_", "", call[[1]]$name)
    args <- call[-1]
    named <- function(key, k) {
      if (key %in% names(args)) args[[key]] else if (length(args) >= k) args[[k]] else NULL
    }
    list(name = name,
         col = switch(name, polygon = args[[3]], plotXY = args[[5]], abline = args[[6]],
                      text = args[[8]], mtext = args[[9]], rect = named("col", 5),
                      segments = named("col", 5), arrows = named("col", 8), NULL),
         lty = switch(name, plotXY = args[[4]], abline = args[[7]], polygon = args[[5]], NULL),
         text = switch(name, text = as.character(args[[2]]), mtext = as.character(args[[1]]),
                       title = as.character(unlist(args[1:4])), NULL),
         args = args)
  })
  Filter(Negate(is.null), rows)
}

# The colours (or line types) that the primitives called `what` of a drawn() record use.
drawn_values <- function(record, what, field = "col") {
  unique(unlist(lapply(Filter(function(r) r$name %in% what, record), `[[`, field)))
}

drawn_text <- function(record) {
  unlist(lapply(record, `[[`, "text"))
}
