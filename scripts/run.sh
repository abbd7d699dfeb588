#!/usr/bin/env bash
# Builds the two programs (not the tests and benchmarks) and starts Spotmira; arguments are
# passed on (for example /mycall=Q1ABC /log). Spotmira runs in the user's data folder,
# $XDG_DATA_HOME/Spotmira (default ~/.local/share/Spotmira, created when missing), the folder
# it picks itself when started from a desktop menu: its data files never land in the checkout.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" Spotmira Spotmira_summary
# As the program reads it: a relative XDG_DATA_HOME is invalid and is ignored.
data_home=${XDG_DATA_HOME:-}
[[ "$data_home" == /* ]] || data_home="$HOME/.local/share"
mkdir -p "$data_home/Spotmira"
cd "$data_home/Spotmira"
exec "$root/build/bin/Spotmira" "$@"
