#!/bin/sh
# Installs the R package into a temporary library and runs its testthat suite against that
# installation, so that the tests go through the built libraries exactly as users' calls do.
# The build starts from clean objects (make keeps no header dependencies) and leaves none
# behind in src/. Exits non-zero when an expectation fails or a test errors.
#
#   tools/run-r-tests.sh            # from anywhere in the tree
#   R_TEST_FILTER=hpd tools/run-r-tests.sh   # only tests/testthat/test-*hpd*.R
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
lib=$(mktemp -d "${TMPDIR:-/tmp}/betaplan-lib.XXXXXX")
trap 'rm -rf "$lib"' EXIT INT TERM

echo "== installing betaplan into $lib"
R CMD INSTALL --preclean --clean --no-multiarch --library="$lib" "$root" > "$lib/install.log" 2>&1 || {
  cat "$lib/install.log"
  echo "R CMD INSTALL failed" >&2
  exit 1
}
tail -n 1 "$lib/install.log"

echo "== running tests/testthat against the installed package"
cd "$root"
# Tests that skip on CRAN's machines (the planner's, which drive a browser) run here, as under
# devtools::test(); NOT_CRAN=false in the environment skips them.
R_LIBS="$lib" NOT_CRAN="${NOT_CRAN:-true}" R_TEST_FILTER="${R_TEST_FILTER:-}" Rscript --vanilla -e '
filter <- Sys.getenv("R_TEST_FILTER")
results <- testthat::test_dir(
  "tests/testthat", package = "betaplan", load_package = "installed",
  filter = if (nzchar(filter)) filter else NULL,
  reporter = testthat::SummaryReporter$new(show_praise = FALSE), stop_on_failure = FALSE
)
df <- as.data.frame(results)
failed <- sum(df$failed) + sum(df$error)
cat(sprintf("testthat: %d passed, %d failed, %d skipped\n", sum(df$passed), failed,
            sum(df$skipped)))
quit(status = if (failed > 0) 1L else 0L)
'
