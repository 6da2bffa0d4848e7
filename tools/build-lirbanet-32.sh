#!/usr/bin/env bash
# Builds the Lirbanet library for 32-bit x86 (g++ -m32, SSE2 arithmetic) against Debian's
# 32-bit standalone R math library, beside a 64-bit build of the same sources. With --test it
# then runs the logit-scale and request-walk suites in the 32-bit build, among them the
# comparison that requires the 32-bit library to give the 64-bit library's doubles on one
# table of cases (Lirbanet.same_doubles_as_peer_build).
#
# Usage: tools/build-lirbanet-32.sh [--test] [build-folder]   (default: build-lirbanet-32/)
#
# Idempotent: packages already present are not fetched again, and the two CMake trees are
# reconfigured and rebuilt in place. Runs as root (as in CI) or through sudo otherwise.
# r-mathlib:i386 is not installed: it cannot sit beside the 64-bit r-mathlib (same paths),
# so its .deb is fetched with apt-get download and unpacked into the build folder.
# RMATH_INCLUDE_DIR in the environment overrides the header folder (default /usr/include).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
run_tests=no
folder="$repo/build-lirbanet-32"
for argument in "$@"; do
  case "$argument" in
    --test) run_tests=yes ;;
    -*)
      echo "usage: $0 [--test] [build-folder]" >&2
      exit 2
      ;;
    *) folder="$argument" ;;
  esac
done
mkdir -p -- "$folder"
out="$(cd -- "$folder" && pwd)"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
jobs="$(nproc 2>/dev/null || echo 4)"
rmath_include="${RMATH_INCLUDE_DIR:-/usr/include}"

# 32-bit toolchain and GoogleTest (libgtest-dev is Multi-Arch: same, so its i386 build
# installs beside the 64-bit one).
missing=()
dpkg -s g++-multilib >/dev/null 2>&1 || missing+=(g++-multilib)
dpkg -s libgtest-dev:i386 >/dev/null 2>&1 || missing+=(libgtest-dev:i386)
if [ "${#missing[@]}" -gt 0 ] || [ ! -e "$out/mathlib-i386/usr/lib/libRmath.so.1" ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# The 32-bit math library, unpacked into the build folder.
mathlib="$out/mathlib-i386"
if [ ! -e "$mathlib/usr/lib/libRmath.so.1" ]; then
  mkdir -p "$out/deb"
  rm -f "$out"/deb/r-mathlib_*_i386.deb
  (cd "$out/deb" && apt-get download -o APT::Sandbox::User=root r-mathlib:i386)
  rm -rf "$mathlib"
  dpkg -x "$out"/deb/r-mathlib_*_i386.deb "$mathlib"
fi

common=(-DBETAPLAN_LIRBANET_ONLY=ON -DBETAPLAN_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Release)

# 64-bit build of the same sources: the peer whose doubles the 32-bit build must reproduce.
cmake -S "$repo" -B "$out/64" "${common[@]}" -DRMATH_INCLUDE_DIR="$rmath_include"
cmake --build "$out/64" -j "$jobs"

# 32-bit build. The top-level CMakeLists adds -msse2 -mfpmath=sse for 32-bit x86, so no
# intermediate is kept in x87 extended precision.
cmake -S "$repo" -B "$out/32" "${common[@]}" \
  -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_C_FLAGS=-m32 \
  -DGTest_DIR=/usr/lib/i386-linux-gnu/cmake/GTest \
  -DRMATH_INCLUDE_DIR="$rmath_include" \
  -DRMATH_LIBRARY="$mathlib/usr/lib/libRmath.so.1" \
  -DBETAPLAN_LIRBANET_PEER_BUILD="$out/64"
cmake --build "$out/32" -j "$jobs"

# Byte 4 of an ELF header is its class: 1 for 32-bit objects.
if [ "$(od -An -tx1 -j4 -N1 "$out/32/lib/Lirbanet.so" | tr -d ' ')" != "01" ]; then
  echo "build-lirbanet-32: $out/32/lib/Lirbanet.so is not a 32-bit library" >&2
  exit 1
fi
if [ "$run_tests" = yes ]; then
  ctest --test-dir "$out/32" --output-on-failure -j "$jobs"
fi
