#!/usr/bin/env bash
# Builds everything with warnings as errors, runs every test, runs them again in a local zone
# far from UTC (WSPR times are UTC whatever the zone), builds and tests the core library alone
# (without Qt's GUI modules, so an engine that reaches for one fails here), then fuzzes the
# readers for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure --timeout 600
TZ=Pacific/Auckland ctest --test-dir build --output-on-failure --timeout 600
cmake -S . -B build-core -G Ninja -DSPOTMIRA_WERROR=ON -DSPOTMIRA_CORE_ONLY=ON
cmake --build build-core
ctest --test-dir build-core --output-on-failure --timeout 600
bash scripts/fuzz.sh 60
