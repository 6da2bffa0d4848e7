#!/usr/bin/env bash
# Compiles the package's sources as two other builds of R would, objects only, so that a
# construct one of them rejects fails here first:
#
#   --remap    every glue file (the code that includes R's API) with -DR_NO_REMAP, as R 4.5
#              compiles packages, and -Werror=implicit-function-declaration, against this
#              machine's R headers: an R call by its remapped name (error, allocVector, ...)
#              fails.
#   --windows  every C and C++ source under src/ with Debian's mingw-w64 cross compilers
#              (x86_64-w64-mingw32-gcc/g++-posix: Rtools' compilers use the POSIX thread
#              model, which std::thread needs), as Rtools builds the package on Windows: R's
#              headers from /usr/share/R/include, with the configuration header Rconfig.h
#              as R writes it on Windows (no visibility attribute, no <alloca.h>); then each
#              of the four libraries linked as a DLL against a stand-in for R.dll, whose
#              export table must be exactly the manifest's list for that library.
#
# With no argument, runs both. Exits non-zero when any file fails to compile.
set -euo pipefail
cd "$(dirname "$0")/.."

r_include=$(R RHOME)/include
[ -f "$r_include/R.h" ] || r_include=/usr/share/R/include
fpflags=$(sed -n 's/^fpflags[ \t]*//p' src/build.manifest)
work=$(mktemp -d "${TMPDIR:-/tmp}/betaplan-portable.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Every C and C++ file of the tree's sources lists, as folder/file (check-manifest.sh
# checks that the lists and the tree agree).
listed_sources() {
  for list in src/*/sources; do
    folder=$(basename "$(dirname "$list")")
    sed -e 's/#.*//' -e 's/[ \t]//g' -e '/^$/d' "$list" | sed "s|^|$folder/|"
  done
}

# The object file of folder/file.cpp: folder_file.o.
object_name() {
  echo "$1" | sed -e 's|/|_|g' -e 's/\.c\(pp\)\{0,1\}$/.o/'
}

status=0
compile_all() {
  local label=$1 cc=$2 cxx=$3 include=$4
  shift 4
  local count=0 file
  mkdir -p "$work/$label"
  for file in "$@"; do
    local compiler=$cxx std=-std=gnu++17
    case "$file" in *.c) compiler=$cc std=-std=gnu11 ;; esac
    # R's registration and its lookup of entry points cast function pointers to and from
    # DL_FUNC, which -Wextra's cast-function-type flags in the glue.
    local extra=""
    case "$file" in glue/*) extra=-Wno-cast-function-type ;; esac
    if ! $compiler $std -O2 -Wall -Wextra $extra -Werror $fpflags -Isrc -Iinst/include \
      -I"$include" -c "src/$file" -o "$work/$label/$(object_name "$file")"; then
      echo "!! $label: src/$file does not compile"
      status=1
    fi
    count=$((count + 1))
  done
  echo "$label: $count files compiled"
}

remap() {
  local files
  files=$(listed_sources | grep '^glue/')
  # shellcheck disable=SC2086
  compile_all "R_NO_REMAP" "$(R CMD config CC) -DR_NO_REMAP -Werror=implicit-function-declaration" \
    "$(R CMD config CXX17) -DR_NO_REMAP" "$r_include" $files
}

windows() {
  # The POSIX thread model, as Rtools' compilers have it: the win32 one has no std::thread.
  local cc=x86_64-w64-mingw32-gcc-posix cxx=x86_64-w64-mingw32-g++-posix
  if ! command -v "$cxx" >/dev/null; then
    echo "!! $cxx is missing (Debian package g++-mingw-w64-x86-64)"
    return 1
  fi
  # R's Windows build writes Rconfig.h without the two Unix-only entries; the rest of R's
  # headers carry their own Windows branches.
  mkdir -p "$work/include"
  cp -R /usr/share/R/include/. "$work/include/"
  sed -i -e '/HAVE_VISIBILITY_ATTRIBUTE/d' -e '/HAVE_ALLOCA_H/d' "$work/include/Rconfig.h"
  local files
  files=$(listed_sources)
  # shellcheck disable=SC2086
  compile_all "mingw-w64" "$cc" "$cxx" "$work/include" $files
  [ "$status" -eq 0 ] && windows_exports "$cc" "$cxx"
}

# Links each library of the manifest as a DLL from its folders' objects, against a stand-in
# for R.dll that defines the R functions the host layer calls, and fails when the DLL's
# export table is not exactly the manifest's list for that library.
windows_exports() {
  local cc=$1 cxx=$2 objects="$work/mingw-w64" line name folders exports folder file
  local needed
  needed=$(x86_64-w64-mingw32-nm -u "$objects"/host_*.o | awk '$2 ~ /^(Rf_|R_)/ { print $2 }' |
    sort -u)
  for symbol in $needed; do
    printf 'void %s(void) {}\n' "$symbol"
  done >"$work/r_stand_in.c"
  $cc -shared -o "$work/R.dll" "$work/r_stand_in.c" -Wl,--out-implib,"$work/libR.dll.a"
  while read -r line; do
    name=${line%% *}
    folders=$(echo "${line#* }" | sed 's/ exports .*//')
    exports=$(echo "$line" | sed 's/.* exports //' | tr ' ' '\n' | sed '/^$/d' | sort)
    local list=()
    for folder in $folders; do
      for file in $(listed_sources | grep "^$folder/"); do
        list+=("$objects/$(object_name "$file")")
      done
    done
    if ! $cxx -shared -static-libgcc -static-libstdc++ -o "$work/$name.dll" "${list[@]}" \
      -L"$work" -lR; then
      echo "!! mingw-w64: $name.dll does not link"
      status=1
      continue
    fi
    local found
    found=$(x86_64-w64-mingw32-objdump -p "$work/$name.dll" |
      sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' |
      sort)
    if [ "$found" != "$exports" ]; then
      echo "!! mingw-w64: $name.dll exports $(echo $found) instead of $(echo $exports)"
      status=1
    else
      echo "mingw-w64: $name.dll exports exactly $(echo $exports)"
    fi
  done < <(sed -n 's/^library[ \t]*//p' src/build.manifest | tr -s ' \t' '  ')
}

case "${1:-all}" in
  --remap) remap ;;
  --windows) windows ;;
  all) remap && windows ;;
  *) echo "usage: $0 [--remap|--windows]" >&2; exit 2 ;;
esac
exit $status
