#!/bin/sh
# Builds the R source tarball and runs R CMD check on it (no PDF manual), in a temporary
# directory; prints the check's summary and keeps the full log when the check fails.
#
#   tools/check-package.sh            # R CMD check --no-manual
#   tools/check-package.sh --as-cran  # extra arguments go to R CMD check
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/betaplan-check.XXXXXX")
keep=0
trap '[ "$keep" = 1 ] || rm -rf "$work"' EXIT INT TERM

cd "$work"
echo "== R CMD build"
R CMD build "$root"
tarball=$(ls betaplan_*.tar.gz)

echo "== R CMD check --no-manual $* $tarball"
status=0
_R_CHECK_FORCE_SUGGESTS_=false R CMD check --no-manual "$@" "$tarball" || status=$?
if [ "$status" -ne 0 ]; then
  keep=1
  echo "R CMD check failed; its output is in $work/betaplan.Rcheck" >&2
fi
exit "$status"
