#!/usr/bin/env bash
# R CMD check --as-cran on the tarball R CMD build makes from this tree. Fails on any ERROR or
# WARNING, and on any NOTE that cran-comments.md does not explain: the NOTEs of the check,
# as 00check.log prints them, must equal the block under "## Explained NOTEs" there.
#
#   tools/check-cran.sh                         # build, check and judge
#   tools/check-cran.sh --judge LOG [COMMENTS]  # judge an existing 00check.log only
#
# Run without network and without a LaTeX installation: no PDF manual (the Rd files are
# still checked), no remote incoming checks, no check of the clock against a time server.
# NOT_CRAN=false skips the planner's browser tests, which run in the testthat suite.
# _R_SHLIB_STRIP_=true strips the debugging information from the installed shared libraries
# (with it the five libraries pass the installed-size NOTE's 5 MB); --strip-debug keeps their
# symbol tables, which the check of the compiled code reads.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
comments="$root/cran-comments.md"
status=0
keep=0
if [ "${1:-}" = "--judge" ]; then
  log=${2:?usage: $0 --judge LOG [COMMENTS]}
  comments=${3:-$comments}
  work=$(mktemp -d "${TMPDIR:-/tmp}/betaplan-cran.XXXXXX")
  trap 'rm -rf "$work"' EXIT
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/betaplan-cran.XXXXXX")
  trap '[ "$keep" = 1 ] || rm -rf "$work"' EXIT
  cd "$work"
  echo "== R CMD build"
  R CMD build "$root" >build.log 2>&1 || { cat build.log; exit 1; }
  tarball=$(ls betaplan_*.tar.gz)

  echo "== R CMD check --as-cran --no-manual $tarball"
  NOT_CRAN=false _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_SYSTEM_CLOCK_=false \
    _R_SHLIB_STRIP_=true R_STRIP_SHARED_LIB="strip --strip-debug" R CMD check --as-cran --no-manual "$tarball" >check.log 2>&1 || status=$?
  log=$work/betaplan.Rcheck/00check.log
  if [ ! -f "$log" ]; then
    cat check.log
    exit 1
  fi
fi
grep -E '^Status:' "$log" || true

# Every entry that ends in ERROR, WARNING or NOTE, with the lines under it up to the next
# entry; timings such as [24s/25s] are dropped, so that the blocks can be compared.
entries() {
  awk -v kind="$1" '
    /^\* / { show = ($0 ~ (" \\.\\.\\. (\\[[^]]*\\] )?" kind "$")) }
    /^Status:/ { show = 0 }
    show { print }
  ' "$log" | sed -e 's/ \[[0-9.]*s\/[0-9.]*s\]//g' -e 's/[[:space:]]*$//'
}
explained() {
  awk '
    /^## Explained NOTEs/ { section = 1; next }
    section && /^## / { exit }
    section && /^```/ { inside = !inside; next }
    section && inside { print }
  ' "$comments" | sed -e 's/[[:space:]]*$//'
}

failed=0
# A check that ends on a line of its own (as the tests do) shows only in the summary.
if grep -qE '^Status:.*(ERROR|WARNING)' "$log"; then
  echo "!! $(grep -E '^Status:' "$log")"
  failed=1
fi
for kind in ERROR WARNING; do
  if [ -n "$(entries "$kind")" ]; then
    echo "!! R CMD check gives ${kind}s:"
    entries "$kind"
    failed=1
  fi
done
if ! diff -u <(explained) <(entries NOTE) >"$work/notes.diff"; then
  echo "!! The NOTEs differ from those explained in cran-comments.md (- explained, + found):"
  cat "$work/notes.diff"
  failed=1
fi
if [ "$failed" -ne 0 ] || [ "$status" -ne 0 ]; then
  if [ -d "$work/betaplan.Rcheck" ]; then
    keep=1
    echo "R CMD check's output is in $work/betaplan.Rcheck" >&2
  fi
  exit 1
fi
echo "R CMD check --as-cran: no ERROR, no WARNING, every NOTE explained in cran-comments.md"
