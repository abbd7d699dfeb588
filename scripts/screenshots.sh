#!/usr/bin/env bash
# Remakes the main window pictures in docs/: Spotmira over the WSPRnet stand-in's spots in
# a virtual display (Xvfb), at its default size, at 1500 x 900, at QT_SCALE_FACTOR=2, and
# with the setup and find panels open (opened through the accessibility bus, as a screen
# reader would); and the whole small screens of 1280 x 720 and 1366 x 768 at scale factor 1.5,
# with the window in its compact arrangement, made by the small-screen test.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${SPOTMIRA_NO_BUILD:-}" = 1 ] || bash scripts/build.sh >/dev/null
source scripts/standin_session.sh
mkdir -p docs
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 3400x2200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; session_cleanup' EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# One picture: $1 the file, $2 the window size or "default", $3 the scale factor, $4 what to
# open ("" or "panels").
shot() {
  for _ in 1 2 3; do
    take "$@"
    # A window that did not come up leaves the display empty: try again.
    [ "$(identify -format '%w' "docs/$1")" -gt 1 ] && break
  done
  echo "docs/$1: $(identify -format '%wx%h' "docs/$1")"
}

take() {
  local file=$1 size=$2 scale=$3 open=$4
  rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME"
  if [ "$size" != default ]; then
    printf '[General]\nSpotmiraWidth1=%s\nSpotmiraHeight1=%s\nSpotmiraLeft1=0\nSpotmiraTop1=0\n' \
      "${size%x*}" "${size#*x}" > "$XDG_CONFIG_HOME/Harnok.ini"
  else
    printf '[General]\nSpotmiraLeft1=0\nSpotmiraTop1=0\n' > "$XDG_CONFIG_HOME/Harnok.ini"
  fi
  (cd "$work" && rm -f ./* && QT_SCALE_FACTOR=$scale QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    dbus-run-session -- bash -c "
      /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
      '$root/build/bin/Spotmira' /mycall=Q1ABC >>'$session/spotmira.err' 2>&1 &
      pid=\$!
      sleep 6
      if [ '$open' = panels ]; then
        /usr/bin/python3 '$root/tests/e2e/atspi_drive.py' press Setup >/dev/null || true
        sleep 1
      fi
      import -window root '$session/root.png'
      kill \$pid; wait \$pid || true")
  convert "$session/root.png" -trim +repage "docs/$file" 2>/dev/null
}

shot main-window.png default 1 ""
shot main-window-1500x900.png 1500x900 1 ""
shot main-window-scale2.png default 2 ""
shot main-window-setup.png default 1 panels

# The small screens, each in a virtual display of its size.
bash tests/e2e/small_screen_test.sh "$root/build/bin" "$root" >/dev/null
for picture in main-window-1280x720.png main-window-1366x768-scale1.5.png; do
  cp "build/small-screens/$picture" "docs/$picture"
  echo "docs/$picture: $(identify -format '%wx%h' "docs/$picture")"
done
