# Argument checks shared by the exported functions. Each stops with a message that names the
# argument and says what is allowed; none of them touches native code.

# The error is of class `betaplan_argument_error` and names the argument in its field
# `argument`, so that a caller running many calls (sample_size_scenarios()) can say which
# input of which row was wrong.
stop_arg <- function(name, what) {
  stop_argument(sprintf("`%s` must be %s", name, what), name)
}

stop_argument <- function(message, argument) {
  stop(structure(class = c("betaplan_argument_error", "error", "condition"),
                 list(message = message, call = NULL, argument = argument)))
}

# Numbers, or a bare NA (logical), which R's own vectorised functions also accept.
numeric_or_na <- function(x) {
  is.numeric(x) || (is.logical(x) && all(is.na(x)))
}

# One positive, finite number.
check_positive_number <- function(x, name) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || !is.finite(x) || x <= 0) {
    stop_arg(name, "a single positive, finite number")
  }
  invisible(x)
}

# The two shapes c(shape1, shape2) of a Beta prior.
check_prior <- function(x, name) {
  if (!is.numeric(x) || length(x) != 2L || anyNA(x) || !all(is.finite(x) & x > 0)) {
    stop_arg(name, "the two shapes c(shape1, shape2) of a Beta prior, both positive and finite")
  }
  invisible(x)
}

# A numeric vector of whole numbers >= 0 (NA allowed).
check_counts <- function(x, name) {
  if (!numeric_or_na(x)) {
    stop_arg(name, "a numeric vector of counts")
  }
  ok <- is.na(x) | (is.finite(x) & x >= 0 & x == round(x))
  if (!all(ok)) {
    stop_arg(name, "whole numbers >= 0 (NA allowed)")
  }
  invisible(x)
}

# One of a fixed set of strings; the default (the whole set) gives the first. Partial
# matching as in match.arg(), with a message that names the argument. The common cases (the
# default, an exact choice) return at once: a call costs less than the work it guards, and
# the message is built only on failure.
check_choice <- function(x, choices, name) {
  if (identical(x, choices)) {
    return(choices[[1L]])
  }
  if (is.character(x) && length(x) == 1L && !is.na(x)) {
    if (x %in% choices) {
      return(x)
    }
    matched <- tryCatch(match.arg(x, choices), error = function(e) NULL)
    if (!is.null(matched)) {
      return(matched)
    }
  }
  stop_arg(name, paste0("one of ", paste0('"', choices, '"', collapse = ", ")))
}

# A numeric vector (or a bare NA). Only the type is checked: invalid values become NaN rows.
check_numeric <- function(x, name, what) {
  if (!(is.numeric(x) || (is.logical(x) && all(is.na(x))))) {
    stop_arg(name, what)
  }
  invisible(x)
}

# ---- The vectorising convention ----------------------------------------------------------
# Every vectorised function recycles its arguments with vectorise() and reports the rows it
# could not answer with warn_rows(): NA in gives NA out silently, and each reason for a NaN
# (or an inaccurate) row gives one warning that names the rows.

# The arguments as double vectors recycled to the longest length, as R's vectorised functions
# do (a zero-length argument gives zero-length results), with base R's warning when that
# length is not a multiple of each of theirs.
vectorise <- function(...) {
  args <- list(...)
  lens <- lengths(args)
  n <- if (min(lens) == 0L) 0L else max(lens)
  if (n > 0L && any(n %% lens != 0L)) {
    warning("longer object length is not a multiple of shorter object length", call. = FALSE)
  }
  # A plain loop: this runs on every call of a vectorised function, often with single numbers.
  for (i in seq_along(args)) {
    v <- args[[i]]
    if (!is.double(v) || !is.null(attributes(v))) v <- as.double(v)
    args[i] <- list(if (lens[[i]] == n) v else rep_len(v, n))
  }
  args
}

# One warning for the rows `rows` of a vectorised result: "<what> in rows 2, 3: <why>", with
# `what` "NaNs produced" for rows that are NaN (base R's words) or what else holds for them.
# At most ten rows are listed.
warn_rows <- function(rows, why, what = "NaNs produced") {
  if (length(rows) == 0L) {
    return(invisible())
  }
  shown <- if (length(rows) > 10L) c(rows[1:10], "...") else rows
  warning(sprintf("%s in %s %s: %s", what, if (length(rows) > 1L) "rows" else "row",
                  paste(shown, collapse = ", "), why), call. = FALSE)
}

# Row names from the names of the longest argument (the first of them when several share that
# length), as R's vectorised functions keep names; made unique, since data frames need that.
# The compact form c(NA, -n) otherwise.
row_names <- function(n, ...) {
  for (arg in list(...)) {
    if (length(arg) == n && !is.null(nm <- names(arg))) {
      return(make.unique(ifelse(is.na(nm) | nm == "", as.character(seq_len(n)), nm)))
    }
  }
  c(NA_integer_, -as.integer(n))
}

# The priors of a test: both NULL (a perfect test: TRUE) or both given (an imperfect one:
# FALSE, with the priors to be checked by prior_shapes()), the one encoding of a perfect test.
perfect_test <- function(sensitivity, specificity) {
  if (is.null(sensitivity) != is.null(specificity)) {
    stop_argument(paste("give both `sensitivity` and `specificity` for an imperfect test, or",
                        "neither for a perfect one"), c("sensitivity", "specificity"))
  }
  is.null(sensitivity)
}

# A single TRUE or FALSE.
check_flag <- function(x, name) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    stop_arg(name, "TRUE or FALSE")
  }
  invisible(x)
}

# A number of threads: one whole number from 1.
check_threads <- function(x, name = "threads") {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || !is.finite(x) || x < 1 ||
      x != round(x) || x > .Machine$integer.max) {
    stop_arg(name, "a single whole number from 1")
  }
  as.integer(x)
}

# The shapes c(shape1, shape2) of a prior given as two numbers or as a fitted prior object;
# a test-accuracy prior given as numbers that look like probabilities warns (see
# warn_probabilities_as_shapes()).
prior_shapes <- function(x, name) {
  given <- x
  if (inherits(x, "betaplan_prior")) {
    x <- c(x$shape1, x$shape2)
  }
  check_prior(x, name)
  if (name %in% c("sensitivity", "specificity")) {
    warn_probabilities_as_shapes(given, name)
  }
  as.double(x)
}
