#!/usr/bin/env bash
# Installs what is missing, then configures and builds both programs into build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
extra=()
if [ "${CI:-}" = "true" ]; then
  extra+=(-DSPOTMIRA_WERROR=ON)
fi
cmake -S . -B build -G Ninja "${extra[@]}"
cmake --build build
