#!/usr/bin/env bash
# Builds everything with warnings as errors, runs every test, then fuzzes the spot path
# for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DSPOTMIRA_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure --timeout 600
bash scripts/fuzz.sh 60
