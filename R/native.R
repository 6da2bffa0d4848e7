# The four numerical libraries the package builds beside its own betaplan.so, and the
# entry points the R functions call.
#
# Each library is loaded on its own with library.dynam() and its entry points are looked up
# in that library's handle, never by a bare name: Quenor.so and Lirbanet.so both export an
# entry point called `Quenor`, and a lookup by name alone could find either. What is kept is
# the address of each entry point (an object of class NativeSymbol), which .C() accepts in
# place of a name and which the by-value glue calls through.

.native <- new.env(parent = emptyenv())

.libraries <- c("Quenor", "Lirbanet", "vantrel", "Dorvane")

.onLoad <- function(libname, pkgname) {
  dll <- lapply(stats::setNames(nm = .libraries), library.dynam,
                package = pkgname, lib.loc = libname)
  address <- function(name, lib) getNativeSymbolInfo(name, dll[[lib]])$address
  .native$interval_logdensity <- address("Quenor", "Quenor")
  .native$interval_logit <- address("Quenor", "Lirbanet")
  .native$predictive <- address("Vantrel", "vantrel")
  .native$first_shape <- address("BetaParmFromQuantiles", "Dorvane")
  .native$second_shape <- address("BetaParmBetaFromQ0AndAlpha", "Dorvane")
  .native$quantile <- address("BetaQuantile", "Dorvane")
  .native$max_sample_size <- .Call(C_max_sample_size)
  .native$min_statement <- .Call(C_elicitation_limits)[["min_statement"]]
  .native$accurate_shape <- .Call(C_host_limits)[["accurate_shape"]]
  invisible()
}

.onUnload <- function(libpath) {
  for (lib in c(.libraries, "betaplan")) {
    library.dynam.unload(lib, libpath)
  }
}

# Highest-density sets of the recycled pairs through one engine's entry point, answered by
# the package's glue pair by pair (see src/glue/glue_interval.cpp): the betaplan_hpd data frame,
# with an attribute `problem`, a factor that is NA for rows answered in full and otherwise
# says what went wrong ("invalid", "no convergence", "inaccurate").
native_hpd <- function(engine, by, shape1, shape2, level, tol) {
  entry <- if (engine == "logit") .native$interval_logit else .native$interval_logdensity
  .Call(C_hpd_beta, entry, shape1, shape2, level, by == "length", tol, by, engine)
}

# Evaluates a native call and holds back the warnings of the host's math library raised in it
# (R's qbeta and pbeta report lost accuracy at extreme shapes, in words meant for R's
# developers): list(value, host), `host` their messages. The caller words one warning of its
# own where the results are inaccurate.
host_quietly <- function(expr) {
  host <- character()
  value <- withCallingHandlers(expr, warning = function(w) {
    host <<- c(host, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, host = host)
}

# The predictive distribution of positives among n subjects: P(T = 0), ..., P(T = n).
# priors is list(prevalence, sensitivity, specificity), each c(shape1, shape2).
native_predictive <- function(n, priors) {
  out <- .C(.native$predictive,
            sampleSize = as.integer(n),
            priorAlpha = as.double(vapply(priors, `[[`, 0, 1L)),
            priorBeta = as.double(vapply(priors, `[[`, 0, 2L)),
            predictive = double(n + 1L))
  out$predictive
}

# P(T = 0), ..., P(T = n) of a perfect test: the beta-binomial of the prevalence prior c(a, b),
# by the planning core's ratio recurrence.
native_beta_binomial <- function(n, prevalence) {
  .Call(C_beta_binomial, as.integer(n), prevalence)
}

# The by-value exports of Dorvane.so, each through its own typed routine of the package's
# glue. The arguments are double vectors of one length, already recycled and free of NA.
native_first_shape <- function(x1, x2, p1, p2) {
  .Call(C_first_shape, .native$first_shape, x1, x2, p1, p2)
}

native_second_shape <- function(x1, x2, p1, p2, shape1) {
  .Call(C_second_shape, .native$second_shape, x1, x2, p1, p2, shape1)
}

native_quantile <- function(p, shape1, shape2, lower_tail = TRUE, log_p = FALSE) {
  .Call(C_beta_quantile, .native$quantile, p, shape1, shape2, lower_tail, log_p)
}
