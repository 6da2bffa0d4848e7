#!/usr/bin/env bash
# Installs the CMake build into a scratch prefix and builds two consumers against the
# installed tree only: examples/consumer through find_package(betaplan) (C++, all four
# libraries) and examples/prevalence_prior.c through pkg-config (C, Dorvane); both run.
#
# Usage: tools/check-install.sh [cmake-build-folder]   (default: build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cd "$root"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

prefix=$(mktemp -d "${TMPDIR:-/tmp}/betaplan-prefix.XXXXXX")
trap 'rm -rf "$prefix"' EXIT INT TERM
cmake --install "$build" --prefix "$prefix/usr" >/dev/null
echo "installed:"
(cd "$prefix/usr" && find . -type f | sort | sed 's/^/  /')

echo "== C++ consumer through find_package(betaplan)"
cmake -S examples/consumer -B "$prefix/consumer" -DCMAKE_PREFIX_PATH="$prefix/usr" >/dev/null
cmake --build "$prefix/consumer" >/dev/null
"$prefix/consumer/prevalence_planning"

echo "== C consumer through pkg-config"
export PKG_CONFIG_PATH="$prefix/usr/lib/pkgconfig"
libdir=$(pkg-config --variable=libdir betaplan-Dorvane)
# shellcheck disable=SC2046
cc -std=c99 -Wall -o "$prefix/prevalence_prior" examples/prevalence_prior.c \
  $(pkg-config --cflags --libs betaplan-Dorvane) -lm
LD_LIBRARY_PATH="$libdir" "$prefix/prevalence_prior"
