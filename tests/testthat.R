library(testthat)
library(betaplan)
test_check("betaplan")
