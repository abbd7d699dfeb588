#!/usr/bin/env bash
# Builds everything with warnings as errors, runs every test, then fuzzes the spot path
# for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure --timeout 600
bash scripts/fuzz.sh 60
