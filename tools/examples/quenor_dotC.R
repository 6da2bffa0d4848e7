# Worked example: R calls the built Quenor.so directly through .C.
#
# A prevalence study tested 80 people and found 12 positives (a perfect test, a flat Beta(1, 1)
# prior), so the prevalence has the posterior Beta(1 + 12, 1 + 68) = Beta(13, 69). What is the
# 95% highest-density interval of the prevalence, and how much probability does the best
# interval of width 0.1 hold?
#
# Usage: Rscript tools/examples/quenor_dotC.R path/to/Quenor.so
args <- commandArgs(trailingOnly = TRUE)
library_path <- if (length(args) >= 1) args[[1]] else file.path("build", "lib", "Quenor.so")
dll <- dyn.load(library_path)

positives <- 12
tested <- 80
shape1 <- 1 + positives
shape2 <- 1 + tested - positives

# Quenor(lengthMode, level, count, alpha, beta, tolerance, wantEnds, result)
hpd <- .C("Quenor",
  lengthMode = 0L,          # 0: level is a probability content
  level = 0.95,
  count = 1L,
  alpha = as.double(shape1),
  beta = as.double(shape2),
  tolerance = 1e-10,
  wantEnds = 1L,            # two values: the ends of the interval
  result = double(2),
  PACKAGE = "Quenor"
)$result

best <- .C("Quenor",
  lengthMode = 1L,          # nonzero: level is a length
  level = 0.1,
  count = 1L,
  alpha = as.double(shape1),
  beta = as.double(shape2),
  tolerance = 1e-10,
  wantEnds = 0L,            # one value: the probability content of that interval
  result = double(1),
  PACKAGE = "Quenor"
)$result

cat(sprintf("Posterior of the prevalence after %d positives of %d: Beta(%g, %g)\n",
            positives, tested, shape1, shape2))
cat(sprintf("95%% highest-density interval: [%.4f, %.4f] (width %.4f)\n",
            hpd[1], hpd[2], hpd[2] - hpd[1]))
cat(sprintf("The best interval of width 0.1 holds %.2f%% of the posterior probability\n",
            100 * best))
dyn.unload(library_path)
