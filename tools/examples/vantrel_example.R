# Worked example: R calls the built vantrel.so directly through .C.
#
# A survey will test 100 people with an imperfect test. Beliefs before the survey:
# prevalence ~ Beta(3.29, 17.76) (below 5% with probability 0.05, below 30% with probability
# 0.95), sensitivity ~ Beta(41.5, 5.43) (between 0.80 and 0.95 with probability 0.90) and
# specificity ~ Beta(148.9, 3.30) (between 0.95 and 0.995 with probability 0.95). How many
# positive results should the survey expect, and how likely is each count?
#
# Usage: Rscript tools/examples/vantrel_example.R path/to/vantrel.so
args <- commandArgs(trailingOnly = TRUE)
library_path <- if (length(args) >= 1) args[[1]] else file.path("build", "lib", "vantrel.so")
dyn.load(library_path)

tested <- 100L
prior_alpha <- c(prevalence = 3.29, sensitivity = 41.5, specificity = 148.9)
prior_beta <- c(prevalence = 17.76, sensitivity = 5.43, specificity = 3.30)

# Vantrel(sampleSize, priorAlpha, priorBeta, predictive): entry j of predictive receives
# P(T = j) added to what it holds, so it is passed zero-filled.
predictive <- .C("Vantrel",
  sampleSize = tested,
  priorAlpha = as.double(prior_alpha),
  priorBeta = as.double(prior_beta),
  predictive = double(tested + 1L),
  PACKAGE = "vantrel"
)$predictive
names(predictive) <- 0:tested

positives <- 0:tested
expected <- sum(positives * predictive)
cumulative <- cumsum(predictive)
central <- c(positives[which(cumulative >= 0.05)[1]], positives[which(cumulative >= 0.95)[1]])

cat(sprintf("Prior predictive distribution of positives among %d tested\n", tested))
cat(sprintf("  probabilities add up to %.15f\n", sum(predictive)))
cat(sprintf("  expected number of positives: %.2f\n", expected))
cat(sprintf("  most likely count: %d (probability %.4f)\n",
            positives[which.max(predictive)], max(predictive)))
cat(sprintf("  90%% of surveys see between %d and %d positives\n", central[1], central[2]))
cat(sprintf("  P(no positive at all) = %.2e\n", predictive[["0"]]))
print(round(predictive[1:31], 4))
dyn.unload(library_path)
