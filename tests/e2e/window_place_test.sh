#!/usr/bin/env bash
# The built Spotmira under a real window manager (openbox on a virtual 1920 x 1080 display):
# after ten restarts the window is where it was; it can be made as small as the compact
# arrangement allows, every control still inside it; a second and a third copy open apart
# from the ones running. Pictures of the screen go to $1/../window-place.
set -euo pipefail
bin=$1
source_dir=$2
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb openbox xdotool xwininfo xprop xdpyinfo dbus-run-session import \
  /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || skip "missing $tool (scripts/install-deps.sh installs it)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "missing python3-pyatspi"

source "$source_dir/scripts/standin_session.sh"
shots="$bin/../window-place"
mkdir -p "$shots"
# Under a name of this test's own, the copies are instances 1, 2, 3 whatever else runs here.
program="$session/Spotmira-place$$"
ln "$bin/Spotmira" "$program" 2>/dev/null || cp "$bin/Spotmira" "$program"
fail() { echo "FAIL: $*"; import -window root "$shots/failure.png" 2>/dev/null || true; exit 1; }

xvfb_pid=
wm_pid=
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  session_cleanup
}
trap cleanup EXIT

# -noreset: the server stays up when its last client leaves between two starts.
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -noreset 5>"$session/display" \
  >"$session/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$session/display" 2>/dev/null)"
xdpyinfo >/dev/null 2>&1 || { cat "$session/xvfb.log"; fail "Xvfb did not start"; }
openbox --sm-disable >"$session/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

# The program's main window: its X window id, once mapped.
window_of() {
  local pid=$1 id
  for _ in $(seq 200); do
    id=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Spotmira for Linux' 2>/dev/null |
      head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  fail "no window of process $pid"
}

# "x y width height" of a window's client area on the screen, once it has stopped moving.
client_place() {
  local id=$1 last= now= same=0
  for _ in $(seq 100); do
    now=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
      /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ $same -ge 5 ] && { echo "$now"; return; }
    else
      same=0
    fi
    last=$now
    sleep 0.1
  done
  echo "$now"
}

frame_top() {
  xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *[0-9]*, *[0-9]*, *\([0-9]*\),.*/\1/p'
}

start_copy() {
  (cd "$work" && exec "$program" >/dev/null 2>&1) &
  pids+=($!)
}

stop_copy() {
  local pid=$1
  kill -TERM "$pid"
  wait "$pid" || true
}

# 1. The same place after ten restarts.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
first=
for run in $(seq 0 10); do
  start_copy
  pid=${pids[-1]}
  id=$(window_of "$pid")
  place=$(client_place "$id")
  read -r x y _ _ <<<"$place"
  top=$(frame_top "$id")
  [ $((y - ${top:-0})) -ge 0 ] || fail "run $run: the title bar lies off the screen ($place, frame $top)"
  if [ -z "$first" ]; then
    first="$x $y"
  elif [ "$x $y" != "$first" ]; then
    fail "run $run: the window moved from $first to $x $y"
  fi
  stop_copy "$pid"
  pids=()
done
echo "same place after ten restarts: $first"

# 2. As small as the compact arrangement allows, every control inside the window.
dbus-run-session -- bash -euo pipefail -c "
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  cd '$work'
  '$program' >/dev/null 2>&1 &
  spotmira=\$!
  trap 'kill \$spotmira 2>/dev/null || true' EXIT
  id=''
  for _ in \$(seq 200); do
    id=\$(xdotool search --all --onlyvisible --pid \$spotmira --name '^Spotmira for Linux' | head -n 1) || true
    [ -n \"\$id\" ] && break
    sleep 0.1
  done
  [ -n \"\$id\" ] || { echo 'no window'; exit 1; }
  sleep 1
  xdotool windowsize \$id 300 200
  sleep 1
  read -r w h <<<\"\$(xwininfo -id \$id | awk '/Width:/ {w=\$2} /Height:/ {h=\$2} END {print w, h}')\"
  echo \"smallest window: \${w} x \${h}\"
  [ \$w -le 1000 ] && [ \$h -le 640 ] || { echo \"cannot be made smaller than \${w} x \${h}\"; exit 1; }
  import -window root '$shots/smallest.png'
  /usr/bin/python3 '$source_dir/tests/e2e/screen_fit.py' 1920 1080 1
  kill -TERM \$spotmira; wait \$spotmira || true
" || fail "the smallest window"

# 3. Three copies, each apart from the others.
rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME"
corners=()
for copy in 1 2 3; do
  start_copy
  id=$(window_of "${pids[-1]}")
  read -r x y _ _ <<<"$(client_place "$id")"
  corners+=("$x $y")
done
import -window root "$shots/three-copies.png"
for a in 0 1 2; do
  for b in 0 1 2; do
    [ $a -lt $b ] || continue
    read -r ax ay <<<"${corners[$a]}"
    read -r bx by <<<"${corners[$b]}"
    dx=$((ax > bx ? ax - bx : bx - ax))
    dy=$((ay > by ? ay - by : by - ay))
    [ $dx -ge 20 ] || [ $dy -ge 20 ] || fail "copies $((a + 1)) and $((b + 1)) open over each other: ${corners[*]}"
  done
done
echo "three copies at: ${corners[*]}"
for pid in "${pids[@]}"; do stop_copy "$pid"; done
pids=()
echo "PASS: the window keeps its place, shrinks to the compact arrangement, copies open apart"
