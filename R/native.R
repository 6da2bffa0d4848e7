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
  invisible()
}

.onUnload <- function(libpath) {
  for (lib in c(.libraries, "betaplan")) {
    library.dynam.unload(lib, libpath)
  }
}

# The interval entry point of one engine for one batch of pairs under one level, asking for
# the two ends of each set: returns a 2-row matrix (lower, upper) with one column per pair.
# .C passes copies, so the level storage that the call rewrites during U-shaped pairs is never
# the caller's. Each library has its own call, so that the symbol of every .C call can be
# resolved from the namespace alone.
native_interval <- function(engine, length_mode, level, shape1, shape2, tol) {
  n <- length(shape1)
  lengthMode <- as.integer(length_mode)
  level <- as.double(level)
  alpha <- as.double(shape1)
  beta <- as.double(shape2)
  tolerance <- as.double(tol)
  out <- switch(engine,
    logdensity = .C(.native$interval_logdensity, lengthMode, level, n, alpha, beta, tolerance,
                    wantEnds = 1L, result = double(2L * n)),
    logit = .C(.native$interval_logit, lengthMode, level, n, alpha, beta, tolerance,
               wantEnds = 1L, result = double(2L * n))
  )
  matrix(out$result, nrow = 2L)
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

# Calls a by-value export of Dorvane.so element by element through the package's glue. The
# arguments are double vectors of one length, already recycled and free of NA.
call_by_value <- function(address, ...) {
  .Call(C_call_by_value, address, list(...))
}
