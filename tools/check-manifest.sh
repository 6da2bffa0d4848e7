#!/usr/bin/env bash
# Fails when the build manifest and the tree disagree: a C or C++ file under src/ that no
# `sources` file lists (it would be built by neither build, or by one only if someone added
# it to a CMakeLists.txt by hand), a listed file that does not exist, or a folder with sources
# that src/build.manifest does not name. Both builds read only these lists, so when this
# passes they compile the same files.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
manifest_folders=$(sed -n -e 's/^library[ \t]*[^ \t]*[ \t]*//p' -e 's/^glue[ \t]*//p' src/build.manifest |
  sed 's/[ \t]exports[ \t].*//' | tr ' \t' '\n\n' | sed '/^$/d' | sort -u)

listed_files() {
  sed -e 's/#.*//' -e 's/[ \t]//g' -e '/^$/d' "$1"
}

for folder in $manifest_folders; do
  dir="src/$folder"
  if [ ! -f "$dir/sources" ]; then
    echo "!! $dir/sources is missing (the manifest names $folder)"
    status=1
    continue
  fi
  for file in $(listed_files "$dir/sources"); do
    if [ ! -f "$dir/$file" ]; then
      echo "!! $dir/sources lists $file, which does not exist"
      status=1
    fi
  done
  for path in "$dir"/*.c "$dir"/*.cpp; do
    [ -e "$path" ] || continue
    file=${path##*/}
    if ! listed_files "$dir/sources" | grep -qx "$file"; then
      echo "!! $path is not listed in $dir/sources"
      status=1
    fi
  done
done

for dir in src/*/; do
  folder=$(basename "$dir")
  if ls "$dir"*.c "$dir"*.cpp >/dev/null 2>&1 && ! echo "$manifest_folders" | grep -qx "$folder"; then
    echo "!! src/$folder has sources but src/build.manifest names no library or glue line for it"
    status=1
  fi
done

if grep -v "rm -f" src/Makevars.in | grep -q "[a-z_]\.o\b"; then
  echo "!! src/Makevars.in lists objects by hand; they belong in the folders' sources files"
  status=1
fi
[ "$status" -eq 0 ] && echo "build manifest: every source file is listed, every listed file exists"
exit "$status"
