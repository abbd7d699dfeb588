#!/usr/bin/env bash
# The built Spotmira on small screens under a virtual display: 1280 x 720 at the default
# font, and 1366 x 768 at QT_SCALE_FACTOR=1.5. Through the accessibility bus it checks that
# the window lies inside the screen and every control inside the window, uncovered (filters
# scrolled into sight); the screens are saved as pictures in $1/../small-screens.
set -euo pipefail
bin=$1
source_dir=$2
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb xdpyinfo dbus-run-session import /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || skip "missing $tool (scripts/install-deps.sh installs it)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "missing python3-pyatspi"

source "$source_dir/scripts/standin_session.sh"
shots="$bin/../small-screens"
mkdir -p "$shots"
# Under a name of this test's own, the program is instance 1 whatever else runs here; its
# summary program beside it shows the "Summary" button.
program="$session/Spotmira-screens$$"
ln "$bin/Spotmira" "$program" 2>/dev/null || cp "$bin/Spotmira" "$program"
ln "$bin/Spotmira_summary" "$session/Spotmira_summary" 2>/dev/null \
  || cp "$bin/Spotmira_summary" "$session/Spotmira_summary"
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; session_cleanup' EXIT

# $1 the screen, $2 the scale factor, $3 the picture.
check_screen() {
  local size=$1 scale=$2 picture=$3
  rm -f "$session/display"
  # -noreset: without it the server resets when its last client (the probe below) leaves,
  # and the program connecting during the reset cannot open the display.
  Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp -noreset 5>"$session/display" \
    >"$session/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$session/display" 2>/dev/null)"
  xdpyinfo >/dev/null 2>&1 || { cat "$session/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
  rm -rf "$XDG_CONFIG_HOME" "$work" && mkdir -p "$XDG_CONFIG_HOME" "$work"
  (cd "$work" && QT_SCALE_FACTOR=$scale QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    dbus-run-session -- bash -euo pipefail -c "
      /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
      '$program' /mycall=Q1ABC >/dev/null 2>&1 &
      spotmira=\$!
      trap 'kill \$spotmira 2>/dev/null || true' EXIT
      # The first fetch shown: the window is laid out and painted.
      for _ in \$(seq 150); do
        [ \"\$(/usr/bin/python3 '$source_dir/tests/e2e/atspi_drive.py' text Entries 2>/dev/null)\" = 40 ] && break
        sleep 0.2
      done
      import -window root '$shots/$picture'
      /usr/bin/python3 '$source_dir/tests/e2e/screen_fit.py' ${size%x*} ${size#*x} $scale
      kill \$spotmira; wait \$spotmira || true
    ") || { echo "FAIL: $size at scale $scale"; exit 1; }
  kill $xvfb_pid 2>/dev/null || true
  wait $xvfb_pid 2>/dev/null || true
  xvfb_pid=
  echo "$size at scale $scale: $shots/$picture"
}

check_screen 1280x720 1 main-window-1280x720.png
check_screen 1366x768 1.5 main-window-1366x768-scale1.5.png
echo "PASS: the window and its controls fit 1280 x 720 and 1366 x 768 at scale 1.5"
