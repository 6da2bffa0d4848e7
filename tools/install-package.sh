#!/usr/bin/env bash
# Installs the R package from this tree: into R's first library when it is writable (root),
# otherwise into the user's library, which is created if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
lib=$(Rscript -e 'l <- .libPaths()[1]; if (file.access(l, 2) != 0) { l <- Sys.getenv("R_LIBS_USER"); dir.create(l, recursive = TRUE, showWarnings = FALSE) }; cat(l)')
R CMD INSTALL --preclean --clean --library="$lib" . >"${TMPDIR:-/tmp}/betaplan-install.log" 2>&1 || {
  cat "${TMPDIR:-/tmp}/betaplan-install.log"
  exit 1
}
echo "betaplan installed into $lib"
