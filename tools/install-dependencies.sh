#!/usr/bin/env bash
# Installs what the project needs on a Debian machine: compilers, CMake, R's standalone math
# library, GoogleTest, Google Benchmark, mpmath for the reference generators, the 32-bit
# toolchain for the 32-bit build, clang with its sanitizer and fuzzer runtimes, pandoc for the
# vignette, Chromium for the planner's browser tests, pngquant for its screenshots, axe-core
# (npm) for its accessibility checks, and the R packages the tests, plots, vignette and
# planner use (Debian's built ones where Debian has them, the rest from CRAN). Idempotent:
# installs only what is missing. Uses sudo only when not run as root.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
fi

debian_packages=(
  cmake make g++ pkg-config binutils
  r-base-dev r-mathlib
  libgtest-dev googletest libbenchmark-dev
  python3 python3-mpmath
  g++-multilib
  clang libclang-rt-14-dev
  pandoc
  r-cran-ggplot2 r-cran-shiny r-cran-promises r-cran-future r-cran-future.apply
  r-cran-progress r-cran-cli r-cran-bench r-cran-knitr r-cran-rmarkdown r-cran-roxygen2
  r-cran-callr r-cran-processx
  chromium pngquant
  g++-mingw-w64-x86-64 qpdf devscripts r-cran-pkgdown
)
missing=()
for package in "${debian_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# R packages from the machine's configured CRAN mirror, into the site library when root and
# into the user library otherwise.
Rscript - <<'RSCRIPT'
needed <- c("testthat", "chromote", "shinytest2", "shinyvalidate")
missing <- needed[!vapply(needed, requireNamespace, logical(1), quietly = TRUE)]
if (length(missing) > 0) {
  repos <- getOption("repos")
  if (is.null(repos) || identical(unname(repos["CRAN"]), "@CRAN@")) {
    stop("no CRAN mirror is configured: set options(repos = ...) in an Rprofile")
  }
  lib <- .libPaths()[1]
  if (file.access(lib, 2) != 0) {
    lib <- Sys.getenv("R_LIBS_USER")
    dir.create(lib, recursive = TRUE, showWarnings = FALSE)
    .libPaths(c(lib, .libPaths()))
  }
  message("Installing R packages: ", paste(missing, collapse = ", "))
  install.packages(missing, lib = lib, repos = repos)
}
RSCRIPT

# axe-core, the accessibility checker the planner's browser tests inject into the page, from
# npm into tools/axe/ (git-ignored); major version 4, the rules the tests are written for.
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$root/tools/axe/node_modules/axe-core/axe.min.js" ]; then
  echo "Installing axe-core 4 from npm into tools/axe"
  npm install --prefix "$root/tools/axe" --no-save --no-package-lock --no-audit --no-fund \
    "axe-core@4"
fi
