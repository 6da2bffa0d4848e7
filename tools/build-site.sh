#!/usr/bin/env bash
# Builds the documentation site (pkgdown, configured by _pkgdown.yml) from this checkout into
# pkgdown-site/, with no network access: the reference grouped by job, the vignettes, every
# file of docs/ as an article, and NEWS. Works on a copy of the tree, in which it writes the
# articles; pkgdown installs the package from that copy into a temporary library.
#
#   tools/build-site.sh                     # build pkgdown-site/
#   tools/build-site.sh --screenshot FILE   # and a picture of the home page, by headless
#                                           # Chromium with every host name unresolvable
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/betaplan-site.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The tree as it stands in the checkout: its tracked files (with their edits) in a git
# checkout, otherwise everything but build folders and an earlier site.
mkdir -p "$work/tree"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files --cached | while IFS= read -r file; do
    if [ -e "$file" ]; then printf '%s\n' "$file"; fi
  done) | (cd "$root" && tar -cf - -T -) | (cd "$work/tree" && tar -xf -)
else
  (cd "$root" && tar -cf - --exclude=./build --exclude='./build-*' --exclude=./pkgdown-site \
    --exclude=./.git .) | (cd "$work/tree" && tar -xf -)
fi
cd "$work/tree"

# docs/NAME.md becomes the article articles/docs-NAME, titled by its first heading; links from
# one note to another point at the other's page.
mkdir -p vignettes/articles
for note in docs/*.md; do
  name=$(basename "$note" .md)
  title=$(sed -n '1s/^# *//p' "$note" | sed 's/"/\\"/g')
  {
    printf -- '---\ntitle: "%s"\n---\n\n' "$title"
    sed -e '1{/^# /d}' -e 's/(\(docs\/\)\{0,1\}\([A-Za-z0-9_-]*\)\.md\([#)]\)/(docs-\2.html\3/g' "$note"
  } >"vignettes/articles/docs-$name.Rmd"
done

Rscript --vanilla -e '
options(pkgdown.internet = FALSE, cli.progress_show_after = Inf)
pkgdown::build_site(".", preview = FALSE, install = TRUE, new_process = FALSE)
' >"$work/site.log" 2>&1 || {
  cat "$work/site.log"
  echo "!! pkgdown::build_site failed" >&2
  exit 1
}
grep -iE 'warn|missing' "$work/site.log" || true
rm -rf "$root/pkgdown-site"
cp -R pkgdown-site "$root/pkgdown-site"
echo "site built: $root/pkgdown-site/index.html"

if [ "${1:-}" = "--screenshot" ]; then
  shot=${2:?usage: $0 --screenshot FILE}
  # No request leaves the machine: every host name fails to resolve (the page is a file).
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
    --host-resolver-rules="MAP * ~NOTFOUND" --window-size=1280,1400 \
    --screenshot="$shot" "file://$root/pkgdown-site/index.html" >/dev/null 2>&1
  echo "home page: $shot"
fi
