#!/usr/bin/env bash
# Installs what is missing, configures, and builds the targets named as arguments (every
# target when none is named) into build/. scripts/run.sh and scripts/demo.sh build only the
# two programs, scripts/test.sh everything; all use the same configuration, so one after
# another rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DSPOTMIRA_WERROR=ON
if [ $# -gt 0 ]; then
  cmake --build build --target "$@"
else
  cmake --build build
fi
