# Argument checks shared by the exported functions. Each stops with a message that names the
# argument and says what is allowed; none of them touches native code.

stop_arg <- function(name, what) {
  stop(sprintf("`%s` must be %s", name, what), call. = FALSE)
}

# Numbers, or a bare NA (logical), which R's own vectorised functions also accept.
numeric_or_na <- function(x) {
  is.numeric(x) || (is.logical(x) && all(is.na(x)))
}

# A numeric vector whose non-NA values are positive and finite (Beta shapes).
check_shapes <- function(x, name) {
  if (!numeric_or_na(x)) {
    stop_arg(name, "a numeric vector of Beta shapes")
  }
  ok <- is.na(x) | (is.finite(x) & x > 0)
  if (!all(ok)) {
    stop_arg(name, "positive and finite (NA allowed)")
  }
  invisible(x)
}

# A numeric vector whose non-NA values lie strictly between 0 and 1.
check_open_unit <- function(x, name, what = "strictly between 0 and 1 (NA allowed)") {
  if (!numeric_or_na(x)) {
    stop_arg(name, paste("numeric,", what))
  }
  ok <- is.na(x) | (is.finite(x) & x > 0 & x < 1)
  if (!all(ok)) {
    stop_arg(name, what)
  }
  invisible(x)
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

# Recycles vectors to the longest length, as R's vectorised functions do; a zero-length
# argument gives zero-length results.
recycle <- function(...) {
  args <- list(...)
  n <- if (any(lengths(args) == 0L)) 0L else max(lengths(args))
  lapply(args, rep_len, length.out = n)
}

# One of a fixed set of strings; the default (the whole set) gives the first. Partial
# matching as in match.arg(), with a message that names the argument.
check_choice <- function(x, choices, name) {
  if (!is.character(x) || anyNA(x)) {
    x <- NA_character_
  }
  allowed <- paste0("one of ", paste0('"', choices, '"', collapse = ", "))
  tryCatch(match.arg(x, choices), error = function(e) stop_arg(name, allowed))
}

# A numeric vector (or a bare NA). Only the type is checked: invalid values become NaN rows.
check_numeric <- function(x, name, what) {
  if (!(is.numeric(x) || (is.logical(x) && all(is.na(x))))) {
    stop_arg(name, what)
  }
  invisible(x)
}

# Base R's warning when vectorised arguments are recycled to a length that is not a multiple
# of each of theirs.
warn_recycling <- function(...) {
  lens <- lengths(list(...))
  n <- max(lens)
  if (all(lens > 0L) && any(n %% lens != 0L)) {
    warn_not_multiple()
  }
}

warn_not_multiple <- function() {
  warning("longer object length is not a multiple of shorter object length", call. = FALSE)
}

# The one warning of a vectorised call that gave NaN for invalid elements.
warn_nan <- function(count, what) {
  warning(sprintf("NaNs produced: %d element(s) with %s", count, what), call. = FALSE)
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

# A single TRUE or FALSE.
check_flag <- function(x, name) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    stop_arg(name, "TRUE or FALSE")
  }
  invisible(x)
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
