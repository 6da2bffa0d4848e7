#!/usr/bin/env bash
# Runs every test: the GoogleTest suites under CTest (64-bit build), the 32-bit build of
# Lirbanet compared double for double with the 64-bit one, and the R package's testthat
# suite against a fresh installation. Exits non-zero when any suite fails.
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
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "!! $name FAILED"
    failed=$((failed + 1))
  fi
}

cpp_suite() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build build -j"$(nproc)" &&
    ctest --test-dir build --output-on-failure -j"$(nproc)"
}
run_suite "C++ suites (CTest)" cpp_suite
if [ -f tools/build-lirbanet-32.sh ]; then
  run_suite "32-bit Lirbanet against 64-bit" bash tools/build-lirbanet-32.sh --test
fi
if [ -f tools/run-r-tests.sh ]; then
  run_suite "R package (testthat)" bash tools/run-r-tests.sh
fi

echo
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
