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

# Criteria (columns alc, acc, woc, woc_lower, woc_upper) at the whole sizes `sizes`,
# averaged over the outcomes of the validation study; `want` as for native_criteria() (the
# length criteria, the coverage criterion): a search asks only for its own.
#
# WOC over the survey and the validation outcomes together is the `worst` quantile of the
# lengths under P(X1) P(X0) P(T = t | X1, X0): each pair's evaluation returns its outcomes'
# P(T = t) and len(t) (see pooled_worst_outcome()), which are pooled with the pairs' weights.
# Columns woc_lower and woc_upper bound it: the quantiles of the lengths moved down and up by
# their own bounds, the outcomes left out counted as the shortest and as the longest. With the
# Gauss rule the pooled distribution is the rule's, which the bounds do not cover. At n = Inf
# each pair's limit carries the distribution of L(pi) under m(pi) (pooled_limit_worst_outcome()).
validation_criteria <- function(sizes, priors, targets, validation, method = "auto",
                                nodes = 4L, exact = FALSE, threads = 1L,
                                want = c(TRUE, TRUE)) {
  pairs <- validation_pairs(validation, priors, method, nodes, targets[["worst"]])
  finite <- is.finite(sizes)
  limit <- planning_max_n(list(perfect = FALSE, exact = exact, targets = targets))
  if (any(sizes[finite] > limit)) {
    stop_arg("n", sprintf("whole numbers from 0 to %d, or Inf for the large-n limit (NA allowed)",
                          limit))
  }
  total <- sum(pairs$weight)
  alc <- acc <- numeric(length(sizes))
  pair_woc <- matrix(NA_real_, length(sizes), length(pairs$weight))
  pooled <- lapply(sizes, function(n) list(probability = NULL, length = NULL, spread = NULL,
                                           skipped = pairs$skipped))
  inaccurate <- logical(length(sizes))
  limit_lengths <- lapply(sizes, function(n) vector("list", length(pairs$weight)))
  for (k in seq_along(pairs$weight)) {
    x1 <- pairs$x1[[k]]
    x0 <- pairs$x0[[k]]
    plan <- validation_pair_plan(priors, validation, x1, x0, targets, exact, threads)
    # The pooled probabilities keep the validation outcomes' own weights, whose sum falls
    # short of 1 by the validation mass left out: WOC counts it among the longest.
    weight <- pairs$weight[[k]]
    for (i in seq_along(sizes)) {
      if (!finite[[i]]) {
        values <- large_n_limit(plan, want)
        limit_lengths[[i]][[k]] <- attr(values, "lengths")
      } else if (want[[1L]]) {
        at <- quiet_validation_outcomes(sizes[[i]], plan, want)
        values <- at$criteria
        inaccurate[[i]] <- inaccurate[[i]] || isTRUE(attr(values, "inaccurate"))
        pooled[[i]]$probability <- c(pooled[[i]]$probability, weight * at$probability)
        pooled[[i]]$length <- c(pooled[[i]]$length, at$length)
        pooled[[i]]$spread <- c(pooled[[i]]$spread, at$spread)
        pooled[[i]]$skipped <- pooled[[i]]$skipped + weight * values[["skipped"]]
      } else {
        values <- quiet_criteria(sizes[[i]], plan, want)
        inaccurate[[i]] <- inaccurate[[i]] || isTRUE(attr(values, "inaccurate"))
      }
      alc[[i]] <- alc[[i]] + pairs$weight[[k]] * values[["alc"]]
      acc[[i]] <- acc[[i]] + pairs$weight[[k]] * values[["acc"]]
      pair_woc[i, k] <- values[["woc"]]
    }
  }
  warn_inaccurate_criteria(which(inaccurate))
  woc <- matrix(NA_real_, length(sizes), 3L)
  for (i in seq_along(sizes)) {
    woc[i, ] <- if (!want[[1L]]) {
      rep(NA_real_, 3L)
    } else if (finite[[i]]) {
      pooled_worst_outcome(pooled[[i]], targets[["worst"]])
    } else if (targets[["worst"]] == 1) {
      rep(max(pair_woc[i, ]), 3L)
    } else {
      pooled_limit_worst_outcome(limit_lengths[[i]], pairs$weight, targets[["worst"]],
                                 pairs$skipped)
    }
  }
  out <- cbind(alc = alc / total, acc = acc / total, woc = woc[, 1L], woc_lower = woc[, 2L],
               woc_upper = woc[, 3L])
  if (!want[[1L]]) out[, "alc"] <- NA_real_
  if (!want[[2L]]) out[, "acc"] <- NA_real_
  structure(out, method = pairs$method, pairs = length(pairs$weight),
            skipped = pairs$skipped)
}

# The plan of the survey after the validation outcome (x1, x0): the test's priors updated.
validation_pair_plan <- function(priors, validation, x1, x0, targets, exact = FALSE,
                                 threads = 1L) {
  se <- priors$sensitivity
  sp <- priors$specificity
  m1 <- validation[["diseased"]]
  m0 <- validation[["healthy"]]
  list(priors = list(prevalence = priors$prevalence,
                     sensitivity = c(se[[1L]] + x1, se[[2L]] + m1 - x1),
                     specificity = c(sp[[1L]] + x0, sp[[2L]] + m0 - x0)),
       perfect = FALSE, exact = exact, threads = threads, targets = targets)
}

# The pairs of validation outcomes of the large-n limit, with their weights and plans, so
# that a caller can compute each pair's limit apart (on its own worker) and combine them
# with combine_pair_values() into what validation_criteria(Inf, ...) gives.
validation_limit_pairs <- function(validation, priors, targets, method, nodes = 4L) {
  pairs <- validation_pairs(validation, priors, method, nodes, targets[["worst"]])
  list(weight = pairs$weight, skipped = pairs$skipped,
       plans = lapply(seq_along(pairs$weight), function(k) {
         validation_pair_plan(priors, validation, pairs$x1[[k]], pairs$x0[[k]], targets)
       }))
}

# One criterion over the pairs, in the order and with the arithmetic of
# validation_criteria(): the weighted average of ALC or ACC; for WOC the largest (worst = 1)
# or the quantile of the pooled lengths, from `lengths` (each pair's limit's attribute
# "lengths"); `skipped` is the validation mass the pairs leave out.
combine_pair_values <- function(weight, values, criterion, worst, lengths = NULL,
                                skipped = 0) {
  if (criterion == "woc") {
    return(if (worst == 1) max(values) else
      pooled_limit_worst_outcome(lengths, weight, worst, skipped)[[1L]])
  }
  sum <- 0
  for (k in seq_along(weight)) sum <- sum + weight[[k]] * values[[k]]
  sum / sum(weight)
}

# The `worst` quantile of L(pi) pooled over the pairs' large-n limits, c(woc, lower, upper):
# each pair's distribution of lengths (bands of m(pi) over which L runs between `from` and
# `to`, each band's mass spread evenly over its range) weighted by the pair's probability.
# Spreading the mass evenly moves the quantile by about 1e-5 relative (2e-5 against the
# limit's own WOC, from its interpolants, in the tested case): to about 1e-4 relative. The mass where a pair's L is unknown
# and the validation outcomes left out count as the longest (woc, upper) or the shortest
# (lower). NA when a pair has no distribution (its limit failed) or the mass left out keeps
# the pooled share from reaching `worst`.
pooled_limit_worst_outcome <- function(lengths, weight, worst, skipped = 0) {
  if (length(lengths) == 0L || any(vapply(lengths, is.null, logical(1L)))) {
    return(rep(NA_real_, 3L))
  }
  from <- unlist(lapply(lengths, `[[`, "from"))
  to <- unlist(lapply(lengths, `[[`, "to"))
  mass <- unlist(lapply(seq_along(lengths), function(k) weight[[k]] * lengths[[k]]$mass))
  left_out <- skipped + sum(weight * vapply(lengths, `[[`, numeric(1L), "unknown"))
  share <- function(l) {
    span <- to - from
    part <- ifelse(span > 0, pmin(1, pmax(0, (l - from) / ifelse(span > 0, span, 1))),
                   as.numeric(l >= from))
    sum(mass * part)
  }
  quantile_of <- function(start) {
    lo <- min(from)
    hi <- max(to)
    if (start + share(hi) < worst) {
      return(NA_real_)
    }
    for (step in seq_len(200L)) {
      if (hi - lo <= 1e-13 * hi) break
      mid <- 0.5 * (lo + hi)
      if (start + share(mid) >= worst) hi <- mid else lo <- mid
    }
    hi
  }
  upper <- quantile_of(0)
  c(upper, quantile_of(left_out), upper)
}

# The `worst` quantile of the pooled lengths, c(woc, lower, upper): the smallest L whose
# pooled probability of lengths <= L reaches `worst`, the mass left out (of the validation
# outcomes and of the survey's) counted as the longest; lower and upper are the same quantile
# of the lengths moved down and up by their spreads, the mass left out counted as the
# shortest for the lower one. With worst = 1 the longest length of all (every outcome kept).
pooled_worst_outcome <- function(pooled, worst) {
  len <- pooled$length
  if (length(len) == 0L || anyNA(len)) {
    return(rep(NA_real_, 3L))
  }
  if (worst >= 1) {
    longest <- max(len)
    return(c(longest, max(len - pooled$spread), max(len + pooled$spread)))
  }
  quantile_of <- function(x, start) {
    o <- order(x)
    reached <- which(start + cumsum(pooled$probability[o]) >= worst)
    x[o][if (length(reached)) reached[[1L]] else length(o)]
  }
  c(quantile_of(len, 0), quantile_of(len - pooled$spread, pooled$skipped),
    quantile_of(len + pooled$spread, 0))
}

# The criteria of one pair's survey at one n with the distribution of its lengths:
# list(criteria, probability, length, spread), the criteria as quiet_criteria() gives them.
quiet_validation_outcomes <- function(n, plan, want) {
  call <- host_quietly(.Call(C_validation_outcomes, as.integer(n), plan$priors$prevalence,
                             plan$priors$sensitivity, plan$priors$specificity,
                             unname(plan$targets), want, isTRUE(plan$exact),
                             as.integer(plan$threads %||% 1L)))
  out <- call$value
  warn_unresolved_criteria(out$criteria, n)
  out$criteria <- structure(out$criteria, inaccurate = length(call$host) > 0L)
  out
}

describe_validation <- function(validation) {
  if (is.null(validation)) {
    return(NULL)
  }
  sprintf("averaged over a validation study of %s diseased and %s healthy subjects",
          format(validation[["diseased"]]), format(validation[["healthy"]]))
}
