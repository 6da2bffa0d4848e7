#!/usr/bin/env bash
# The CTest suites built with AddressSanitizer and UndefinedBehaviorSanitizer
# (-DBETAPLAN_SANITIZE=ON: -fsanitize=address,undefined -fno-sanitize-recover=all) into
# build-sanitize/; any report ends the test program, so the suite fails on it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-sanitize -DBETAPLAN_SANITIZE=ON -DBETAPLAN_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-sanitize -j"$(nproc)" >/dev/null
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
