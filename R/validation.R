# Criteria averaged over the outcomes of a validation study still to be run.
#
# A study of m1 diseased and m0 healthy subjects will find X1 true positives and X0 true
# negatives. Before it is run, X1 ~ BetaBinomial(m1, c, d) and X0 ~ BetaBinomial(m0, e, f)
# under the priors Se ~ Beta(c, d) and Sp ~ Beta(e, f), independent of each other and of
# the survey; after it, the survey is planned with Se ~ Beta(c + X1, d + m1 - X1) and
# Sp ~ Beta(e + X0, f + m0 - X0). ALC and ACC of the whole plan are the averages of the
# survey's criteria over (X1, X0) with those probabilities.
#
# Two ways to take the average:
# * exact: the sum over every (X1, X0), leaving out the outcomes of negligible probability
#   (at most `kValidationSkip` of the mass of each margin, the smallest terms first);
# * nodes: the survey's criteria are smooth in X1 and X0 (the posterior shapes move by one
#   per step), so each margin's sum is replaced by the Gauss rule of `nodes` points for the
#   beta-binomial distribution itself (exact for polynomials in X of degree 2 nodes - 1), and
#   the criteria are evaluated only at the nodes^2 pairs of nodes, with the shapes at the
#   nodes' (non-whole) values of X.

kValidationSkip <- 1e-10
kValidationExactPairs <- 25L

# The sizes c(diseased = m1, healthy = m0) of a planned validation study.
check_validation <- function(validation) {
  if (is.null(validation)) {
    return(NULL)
  }
  what <- "the sizes c(diseased = m1, healthy = m0) of the validation study, whole numbers >= 0"
  if (!is.numeric(validation) || length(validation) != 2L || anyNA(validation) ||
      !all(is.finite(validation))) {
    stop_arg("validation", what)
  }
  if (!is.null(names(validation))) {
    if (!setequal(names(validation), c("diseased", "healthy"))) {
      stop_arg("validation", what)
    }
    validation <- validation[c("diseased", "healthy")]
  }
  if (any(validation < 0) || any(validation != round(validation))) {
    stop_arg("validation", what)
  }
  stats::setNames(as.double(validation), c("diseased", "healthy"))
}

# The probabilities of X = 0..m for BetaBinomial(m, a, b), by log-gamma terms.
beta_binomial_pmf <- function(m, a, b) {
  x <- 0:m
  p <- exp(lchoose(m, x) + lbeta(a + x, b + m - x) - lbeta(a, b))
  p / sum(p)
}

# The outcomes X of one margin kept for the exact sum: every outcome but the least likely
# ones whose probabilities add up to at most `skip`, with their probabilities.
validation_margin_exact <- function(m, shapes, skip) {
  p <- beta_binomial_pmf(m, shapes[[1L]], shapes[[2L]])
  o <- order(p)
  dropped <- o[cumsum(p[o]) <= skip]
  keep <- setdiff(seq_along(p), dropped)
  list(x = keep - 1, weight = p[keep], skipped = sum(p[dropped]))
}

# The Gauss rule of `k` nodes for the beta-binomial distribution of one margin: the
# recurrence of its orthogonal polynomials by the discrete Stieltjes procedure on the support
# 0..m (stable for a discrete measure), then the eigenvalues (nodes) and the squared first
# components of the eigenvectors (weights) of the Jacobi matrix (Golub and Welsch).
validation_margin_nodes <- function(m, shapes, k) {
  p <- beta_binomial_pmf(m, shapes[[1L]], shapes[[2L]])
  x <- as.double(0:m)
  k <- min(k, sum(p > 0))
  alpha <- numeric(k)
  beta <- numeric(k)
  previous <- numeric(length(x))
  current <- rep(1, length(x))
  norm_previous <- 1
  for (j in seq_len(k)) {
    norm <- sum(p * current^2)
    alpha[[j]] <- sum(p * x * current^2) / norm
    beta[[j]] <- if (j == 1L) 1 else norm / norm_previous
    following <- (x - alpha[[j]]) * current - (if (j == 1L) 0 else beta[[j]]) * previous
    previous <- current
    current <- following
    norm_previous <- norm
  }
  jacobi <- diag(alpha, k)
  if (k > 1L) {
    off <- sqrt(beta[-1L])
    jacobi[cbind(1:(k - 1L), 2:k)] <- off
    jacobi[cbind(2:k, 1:(k - 1L))] <- off
  }
  e <- eigen(jacobi, symmetric = TRUE)
  list(x = pmin(m, pmax(0, e$values)), weight = e$vectors[1L, ]^2, skipped = 0)
}

# The pairs (X1, X0) at which the survey is evaluated, with their weights, for the method
# chosen: the exact sum when it has at most kValidationExactPairs pairs (or "exact" asked),
# the nodes otherwise.
validation_pairs <- function(validation, priors, method, nodes, worst) {
  skip <- if (worst == 1) 0 else kValidationSkip
  margins <- list(
    diseased = validation_margin_exact(validation[["diseased"]], priors$sensitivity, skip),
    healthy = validation_margin_exact(validation[["healthy"]], priors$specificity, skip))
  pairs <- length(margins$diseased$x) * length(margins$healthy$x)
  if (method == "auto") {
    method <- if (pairs <= max(kValidationExactPairs, nodes^2)) "exact" else "nodes"
  }
  if (method == "nodes") {
    margins <- list(
      diseased = validation_margin_nodes(validation[["diseased"]], priors$sensitivity, nodes),
      healthy = validation_margin_nodes(validation[["healthy"]], priors$specificity, nodes))
  }
  grid <- expand.grid(i = seq_along(margins$diseased$x), j = seq_along(margins$healthy$x))
  list(method = method,
       x1 = margins$diseased$x[grid$i], x0 = margins$healthy$x[grid$j],
       weight = margins$diseased$weight[grid$i] * margins$healthy$weight[grid$j],
       skipped = 1 - (1 - margins$diseased$skipped) * (1 - margins$healthy$skipped))
}

# Criteria (columns alc, acc, woc) at the whole sizes `sizes`, averaged over the outcomes of
# the validation study. WOC over the survey and the validation outcomes together needs the
# distribution of the lengths of each outcome, which the criteria do not carry: it is exact
# only for worst = 1 with the exact sum (the longest set of all outcomes), NA otherwise. With
# the exact sum, the smallest and the largest per-pair WOC bound the combined quantile
# (columns woc_lower, woc_upper): below the smallest, every pair's share of outcomes within
# the length is below `worst`, and at the largest every pair's share reaches it.
validation_criteria <- function(sizes, priors, targets, validation, method = "auto",
                                nodes = 4L, exact = FALSE, threads = 1L) {
  pairs <- validation_pairs(validation, priors, method, nodes, targets[["worst"]])
  se <- priors$sensitivity
  sp <- priors$specificity
  m1 <- validation[["diseased"]]
  m0 <- validation[["healthy"]]
  alc <- acc <- numeric(length(sizes))
  woc <- matrix(NA_real_, length(sizes), length(pairs$weight))
  old <- options(betaplan.shapes_as_given = TRUE)
  on.exit(options(old), add = TRUE)
  for (k in seq_along(pairs$weight)) {
    x1 <- pairs$x1[[k]]
    x0 <- pairs$x0[[k]]
    at <- sample_size_criteria(sizes, priors$prevalence,
                               sensitivity = c(se[[1L]] + x1, se[[2L]] + m1 - x1),
                               specificity = c(sp[[1L]] + x0, sp[[2L]] + m0 - x0),
                               level = targets[["level"]], width = targets[["width"]],
                               worst = targets[["worst"]], exact = exact,
                               threads = threads)
    alc <- alc + pairs$weight[[k]] * at$alc
    acc <- acc + pairs$weight[[k]] * at$acc
    woc[, k] <- at$woc
  }
  total <- sum(pairs$weight)
  exact <- pairs$method == "exact"
  none <- rep(NA_real_, length(sizes))
  out <- cbind(alc = alc / total, acc = acc / total,
               woc = if (exact && targets[["worst"]] == 1) apply(woc, 1L, max) else none,
               woc_lower = if (exact) apply(woc, 1L, min) else none,
               woc_upper = if (exact) apply(woc, 1L, max) else none)
  structure(out, method = pairs$method, pairs = length(pairs$weight),
            skipped = pairs$skipped)
}

describe_validation <- function(validation) {
  if (is.null(validation)) {
    return(NULL)
  }
  sprintf("averaged over a validation study of %s diseased and %s healthy subjects",
          format(validation[["diseased"]]), format(validation[["healthy"]]))
}
