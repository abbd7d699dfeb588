#!/usr/bin/env bash
# Remakes docs/compare-window.png: the Compare window's test, on an X server of its own
# (Xvfb with openbox), shows the comparison of the hand-made history and the whole screen
# is taken with ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DSPOTMIRA_WERROR=ON >/dev/null
cmake --build "$build" --target tst_compare_window
for program in Xvfb openbox import; do
  command -v "$program" >/dev/null || { echo "$program is needed (Xvfb, openbox, imagemagick)" >&2; exit 1; }
done
home=$(mktemp -d)
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp &
xvfb=$!
openbox_pid=
cleanup() {
  if [ -n "$openbox_pid" ]; then
    kill "$openbox_pid" 2>/dev/null || true
    wait "$openbox_pid" 2>/dev/null || true
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
for _ in $(seq 50); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY=$display openbox &
openbox_pid=$!
mkdir -p docs
env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$home/.config" HOME="$home" \
  SPOTMIRA_COMPARE_SCREENSHOT="$PWD/docs/compare-window.png" \
  "$build/tests/compare/tst_compare_window" historyComparisonShownAndSaved
ls -l docs/compare-window.png
