#!/usr/bin/env bash
# One command from a fresh clone to answers: installs what is missing, builds the four
# libraries with CMake, installs the R package, and runs the worked examples.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-dependencies.sh

echo "== Building the libraries (CMake, build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

if [ -f DESCRIPTION ] && [ -f tools/install-package.sh ]; then
  echo "== Installing the R package betaplan"
  bash tools/install-package.sh
fi

echo
echo "== Worked example: R calling Quenor.so through .C"
Rscript tools/examples/quenor_dotC.R build/lib/Quenor.so
if [ -f tools/examples/vantrel_example.R ]; then
  echo
  echo "== Worked example: R calling vantrel.so through .C"
  Rscript tools/examples/vantrel_example.R build/lib/vantrel.so
fi
if [ -x build/examples/prevalence_prior ]; then
  echo
  echo "== Worked example: a C program deriving a Beta prior with Dorvane.so"
  build/examples/prevalence_prior
fi
if [ -f tools/examples/main_example.R ] && [ -f tools/install-package.sh ]; then
  echo
  echo "== Worked example through the R package"
  Rscript tools/examples/main_example.R
fi
