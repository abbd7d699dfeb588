#!/usr/bin/env bash
# Installs what is missing, then configures and builds both programs into build/bin.
# scripts/run.sh, scripts/test.sh and scripts/demo.sh all build through here with the same
# configuration, so one after another rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DSPOTMIRA_WERROR=ON
cmake --build build
