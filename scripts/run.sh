#!/usr/bin/env bash
# Builds the two programs (not the tests and benchmarks) and starts Spotmira; arguments are
# passed on (for example /mycall=Q1ABC /log).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" Spotmira Spotmira_summary
exec "$root/build/bin/Spotmira" "$@"
