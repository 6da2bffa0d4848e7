#!/usr/bin/env bash
# Fails when the committed README.md differs from a fresh knit of README.Rmd with the
# package built from this tree (installed into a temporary library). To mend: run
# `Rscript tools/knit-readme.R` with the package installed, and commit README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d "${TMPDIR:-/tmp}/betaplan-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/lib"
R CMD INSTALL --no-multiarch --library="$work/lib" . >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  exit 1
}
# The installer leaves objects in src/; remove them as tools/run-r-tests.sh does.
sh ./cleanup
R_LIBS="$work/lib" Rscript tools/knit-readme.R "$work/README.md" >/dev/null
if ! diff -u README.md "$work/README.md"; then
  echo "!! README.md differs from a fresh knit of README.Rmd (diff above)"
  exit 1
fi
echo "README.md matches a fresh knit of README.Rmd"
