#!/usr/bin/env bash
# Builds Spotmira and starts it; arguments are passed on (for example /mycall=Q1ABC /log).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
exec "$root/build/bin/Spotmira" "$@"
