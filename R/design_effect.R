# The design effect of a cluster or multistage survey, by Kish's approximation: a survey of
# n subjects with design effect d carries the information of a simple random sample of n / d,
# its effective size. The criteria at n are the criteria at n / d, linear between the two
# whole effective sizes around it; with clusters of m subjects and intra-cluster correlation
# icc, d = 1 + (m - 1) icc.

# The design effect from `deff`, or from `cluster_size` and `icc`; every argument checked.
survey_design <- function(deff = NULL, cluster_size = NULL, icc = NULL) {
  if (!is.null(deff)) {
    if (!is.numeric(deff) || length(deff) != 1L || is.na(deff) || !is.finite(deff) ||
        deff < 1) {
      stop_arg("deff", "a single finite number >= 1 (1 for a simple random sample)")
    }
    if (!is.null(cluster_size) || !is.null(icc)) {
      stop("give either `deff`, or `cluster_size` with `icc`, not both", call. = FALSE)
    }
    return(list(deff = as.double(deff), cluster_size = NULL, icc = NULL))
  }
  if (is.null(cluster_size) && is.null(icc)) {
    return(list(deff = 1, cluster_size = NULL, icc = NULL))
  }
  if (is.null(cluster_size) || !is.numeric(cluster_size) || length(cluster_size) != 1L ||
      is.na(cluster_size) || !is.finite(cluster_size) || cluster_size < 1 ||
      cluster_size != round(cluster_size)) {
    stop_arg("cluster_size", "a single whole number >= 1, the subjects tested per cluster")
  }
  if (is.null(icc) || !is.numeric(icc) || length(icc) != 1L || is.na(icc) || icc < 0 ||
      icc > 1) {
    stop_arg("icc", "a single intra-cluster correlation in [0, 1]")
  }
  list(deff = 1 + (cluster_size - 1) * icc, cluster_size = as.double(cluster_size),
       icc = as.double(icc))
}

# The planned sizes n of the criteria functions with a design: whole numbers >= 0, NA, or Inf
# (the large-n limit, where the design changes nothing).
check_planned_n <- function(n) {
  if (!numeric_or_na(n)) {
    stop_arg("n", "a numeric vector of whole numbers")
  }
  ok <- is.na(n) | (n >= 0 & (is.infinite(n) | n == round(n)))
  if (!all(ok)) {
    stop_arg("n", "whole numbers >= 0 (NA allowed)")
  }
  as.double(n)
}

# Criteria at the sizes `n` under a design effect d, from `whole`, a function that gives the
# matrix of criteria (columns alc, acc, woc, ...) at whole effective sizes: each row is the
# linear interpolation between the whole effective sizes floor(n / d) and ceiling(n / d).
criteria_with_design <- function(n, deff, whole) {
  effective <- n / deff
  lower <- floor(effective)
  upper <- ceiling(effective)
  sizes <- sort(unique(c(lower, upper)[!is.na(c(lower, upper))]))
  if (length(sizes) == 0L) {
    sizes <- 0  # every n is NA: one evaluation gives the columns
  }
  at <- whole(sizes)
  out <- matrix(NA_real_, length(n), ncol(at), dimnames = list(NULL, colnames(at)))
  for (i in which(!is.na(n))) {
    lo <- at[match(lower[[i]], sizes), ]
    hi <- at[match(upper[[i]], sizes), ]
    share <- if (is.infinite(effective[[i]])) 0 else effective[[i]] - lower[[i]]
    out[i, ] <- if (share == 0) lo else lo + share * (hi - lo)
  }
  out
}

# The smallest total size N whose interpolated criterion meets the target, from a search on
# the effective size that met it at `effective` and failed at `effective - 1` (values
# `value` and `before`): the crossing lies between, where the line between the two values
# reaches the target.
total_from_effective <- function(effective, value, before, target, deff) {
  if (is.na(effective) || effective == 0 || deff == 1) {
    return(effective * deff)
  }
  share <- (target - before) / (value - before)
  share <- min(1, max(0, share))
  total <- ceiling((effective - 1 + share) * deff)
  # The interpolated value at total / deff must meet the target; rounding can leave it a
  # hair short, and one more subject then meets it.
  at <- function(N) {
    s <- N / deff - (effective - 1)
    before + min(1, max(0, s)) * (value - before)
  }
  meets <- function(v) if (target < before) v <= target else v >= target
  if (!meets(at(total))) total <- total + 1
  min(total, ceiling(effective * deff))
}

describe_design <- function(design) {
  if (is.null(design) || design$deff == 1) {
    return("simple random sample (design effect 1)")
  }
  if (!is.null(design$cluster_size)) {
    sprintf("design effect %s = 1 + (%s - 1) x %s (clusters of %s, intra-cluster correlation %s)",
            format(signif(design$deff, 4)), format(design$cluster_size), format(design$icc),
            format(design$cluster_size), format(design$icc))
  } else {
    sprintf("design effect %s", format(signif(design$deff, 4)))
  }
}
