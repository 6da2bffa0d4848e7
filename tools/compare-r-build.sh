#!/usr/bin/env bash
# The libraries as R builds them (R CMD INSTALL into a temporary library) against the CMake
# build's: each exports exactly its public functions (nm -D), and both give the same doubles
# on the reference tables (tests/cpp/builds/reference_doubles) when they call the same host
# functions. Inside R the R-built libraries call R's own math (libR.so), a separate build of
# the host from Debian's libRmath that the CMake build links; to compare the libraries' own
# arithmetic, the R-built ones are run with the host functions answered by libRmath (a
# preloaded shim, host_as_r.c). The number of doubles that differ under the two hosts is
# printed for information.
#
# Usage: tools/compare-r-build.sh [cmake-build-folder]   (default: build/, built if needed)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cd "$root"

if [ ! -x "$build/tests/cpp/builds/reference_doubles" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" >/dev/null

lib=$(mktemp -d "${TMPDIR:-/tmp}/betaplan-rbuild.XXXXXX")
trap 'rm -rf "$lib"' EXIT INT TERM
echo "== R CMD INSTALL into $lib"
R CMD INSTALL --preclean --clean --no-multiarch --library="$lib" . >"$lib/install.log" 2>&1 || {
  cat "$lib/install.log"
  exit 1
}
rlibs="$lib/betaplan/libs"

status=0
expect_exports() {
  local library=$1
  shift
  local want got
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  got=$(nm -D --defined-only "$rlibs/$library.so" | awk '{print $3}' | sort | tr '\n' ' ')
  if [ "$got" = "$want" ]; then
    echo "$library.so (R build) exports: $got"
  else
    echo "!! $library.so (R build) exports [$got], expected [$want]"
    status=1
  fi
}
expect_exports Quenor Quenor main dbetaLogNormalizingConstant Max dbetaPrime NewtonRaphsonChange
expect_exports Lirbanet Quenor InvLogit main
expect_exports vantrel Vantrel
expect_exports Dorvane BetaParmFromQuantiles BetaParmBetaFromQ0AndAlpha BetaQuantile

doubles="$build/tests/cpp/builds/reference_doubles"
shim="$build/tests/cpp/builds/libbetaplan_host_as_r.so"
"$doubles" "$build/lib" >"$lib/cmake.txt"
LD_PRELOAD="$shim" "$doubles" "$rlibs" >"$lib/r.txt"
"$doubles" "$rlibs" >"$lib/r-native-host.txt" 2>/dev/null || true
total=$(wc -l <"$lib/cmake.txt")
if cmp -s "$lib/cmake.txt" "$lib/r.txt"; then
  echo "same doubles: all $total reference doubles are identical (same host functions)"
else
  echo "!! the R-built libraries differ from the CMake-built ones on the same host:"
  diff "$lib/cmake.txt" "$lib/r.txt" | head -20
  status=1
fi
native=$(diff "$lib/cmake.txt" "$lib/r-native-host.txt" | grep -c '^<' || true)
echo "for information: $native of $total doubles differ when the R build calls libR.so's math"
exit "$status"
