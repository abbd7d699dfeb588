#!/usr/bin/env bash
# Remakes the openings pictures in docs/: the openings window test, run under Xvfb (offscreen
# without it) over the stand-in's scripted 6 m opening, saves the map and the list.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DSPOTMIRA_WERROR=ON
cmake --build "$build" --target tst_openings_window
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p docs
run=(env XDG_CONFIG_HOME="$home/.config" HOME="$home" SPOTMIRA_OPENINGS_SCREENSHOTS="$PWD/docs"
     "$build/tests/openings/tst_openings_window")
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1600x1000x24" "${run[@]}"
else
  QT_QPA_PLATFORM=offscreen "${run[@]}"
fi
ls -l docs/openings-*.png
