#!/usr/bin/env bash
# Runs every test: the build manifest against the tree, the glue compiled with -DR_NO_REMAP
# and every source cross-compiled for Windows, the GoogleTest suites under CTest (64-bit
# build, and again under AddressSanitizer and UndefinedBehaviorSanitizer), bounded libFuzzer
# runs of every export, the 32-bit build of Lirbanet compared double for double with the
# 64-bit one, the R package's testthat suite against a fresh installation, README.md against
# a fresh knit of README.Rmd, R CMD check --as-cran on the built tarball, the pkgdown site,
# the R-built libraries against the CMake-built ones, and consumers built against an
# installed tree.
# Exits non-zero when any suite fails. BETAPLAN_FUZZ_SECONDS sets the time of each fuzz
# target (default 60).
set -uo pipefail
cd "$(dirname "$0")/.."

bash tools/install-dependencies.sh || exit 1

passed=0
failed=0
run_suite() {
  local name=$1
  shift
  echo
  echo "== $name"
  local start=$SECONDS
  if "$@"; then
    passed=$((passed + 1))
    echo "== $name: passed in $((SECONDS - start)) s"
  else
    echo "!! $name FAILED (after $((SECONDS - start)) s)"
    failed=$((failed + 1))
  fi
}

cpp_suite() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build build -j"$(nproc)" &&
    ctest --test-dir build --output-on-failure -j"$(nproc)"
}
run_suite "Build manifest against the tree" bash tools/check-manifest.sh
run_suite "Glue compiled with -DR_NO_REMAP" bash tools/check-portable-compile.sh --remap
run_suite "Windows cross-compile (mingw-w64, objects)" bash tools/check-portable-compile.sh --windows
run_suite "C++ suites (CTest)" cpp_suite
run_suite "C++ suites under ASan and UBSan" bash tools/run-sanitizers.sh
# Every target is fuzzed; while a break found by fuzzing awaits its mend, name its target in
# BETAPLAN_FUZZ_REPLAY_ONLY and its seed in tests/fuzz/known-breaks (docs/reliability.md).
run_suite "Fuzz targets (bounded run)" bash tools/run-fuzz.sh
if [ -f tools/build-lirbanet-32.sh ]; then
  run_suite "32-bit Lirbanet against 64-bit" bash tools/build-lirbanet-32.sh --test
fi
if [ -f tools/run-r-tests.sh ]; then
  run_suite "R package (testthat)" bash tools/run-r-tests.sh
fi
run_suite "README.md against a fresh knit of README.Rmd" bash tools/check-readme.sh
run_suite "The judging of R CMD check logs (fixtures)" bash tools/test-check-cran.sh
run_suite "R CMD check --as-cran (NOTEs as cran-comments.md explains)" bash tools/check-cran.sh
run_suite "Documentation site (pkgdown)" bash tools/build-site.sh
run_suite "R-built libraries against CMake-built ones" bash tools/compare-r-build.sh build
run_suite "Installed tree and its consumers" bash tools/check-install.sh build

echo
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
