#!/usr/bin/env bash
# Remakes the map pictures in docs/: the map window test, run offscreen over the stand-in
# server's spots, saves the window at each step it shows.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DSPOTMIRA_WERROR=ON
cmake --build build --target tst_map_window
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p docs
QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/support/screen_3840x2160.json" \
  XDG_CONFIG_HOME="$home/.config" HOME="$home" \
  SPOTMIRA_MAP_SCREENSHOTS="$PWD/docs" build/tests/shell/tst_map_window
ls -l docs/map-*.png
