#!/usr/bin/env bash
# Remakes docs/history-window.png: the History window test, run in a virtual display (Xvfb)
# over a week of a beacon's spots, saves the window as it shows the five charts.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [ "${SPOTMIRA_NO_BUILD:-}" != 1 ]; then
  cmake -S . -B "$build" -G Ninja -DSPOTMIRA_WERROR=ON
  cmake --build "$build" --target tst_history_window
fi
home=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 100); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
mkdir -p docs
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$home/.config" HOME="$home" \
  SPOTMIRA_HISTORY_SCREENSHOTS="$PWD/docs" "$build/tests/history/tst_history_window" \
  chartsHaveTheirPoints
ls -l docs/history-window.png
