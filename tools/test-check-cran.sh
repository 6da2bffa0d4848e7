#!/usr/bin/env bash
# The judging of tools/check-cran.sh on small 00check.log fixtures: explained NOTEs pass (with
# or without timings), and an unexplained NOTE, a WARNING, or an ERROR reported only in the
# summary fail.
set -uo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d "${TMPDIR:-/tmp}/betaplan-judge.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/comments.md" <<'MD'
## Explained NOTEs

```
* checking compiled code ... NOTE
File ‘betaplan/libs/Quenor.so’:
  Found no calls to: ‘R_registerRoutines’, ‘R_useDynamicSymbols’
```

## Other
MD

note='* checking compiled code ... NOTE
File ‘betaplan/libs/Quenor.so’:
  Found no calls to: ‘R_registerRoutines’, ‘R_useDynamicSymbols’'
ok='* checking examples ... OK'

failures=0
expect() {
  local want=$1 name=$2 body=$3 status=$4
  printf '%s\n%s\n' "$body" "Status: $status" >"$work/00check.log"
  if bash tools/check-cran.sh --judge "$work/00check.log" "$work/comments.md" >"$work/out" 2>&1; then
    got=pass
  else
    got=fail
  fi
  if [ "$got" != "$want" ]; then
    echo "!! $name: expected $want, got $got"
    cat "$work/out"
    failures=$((failures + 1))
  fi
}

expect pass "only the explained NOTE" "$ok
$note
$ok" "1 NOTE"
expect pass "the explained NOTE with a timing" "${note/NOTE/[3s/3s] NOTE}" "1 NOTE"
expect fail "an unexplained NOTE beside it" "$note
* checking top-level files ... NOTE
Non-standard file/directory found at top level:
  ‘output’" "2 NOTEs"
expect fail "the explained NOTE missing" "$ok" "OK"
expect fail "a WARNING" "$note
* checking Rd files ... WARNING
prepare_Rd: bad markup" "1 WARNING, 1 NOTE"
expect fail "an ERROR shown only in the summary" "$note
* checking tests ...
  Running ‘testthat.R’
 ERROR" "1 ERROR, 1 NOTE"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "check-cran.sh judges all 6 fixtures as expected"
