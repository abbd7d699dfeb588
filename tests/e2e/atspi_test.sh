#!/usr/bin/env bash
# Drives the built Spotmira through the accessibility bus under a virtual display: presses
# "Update NOW" and "Setup" by name and reads value boxes, the editable "Band" and "Logic:"
# boxes by their captions; opens the map window and finds its controls by their names; then
# presses "Summary" and reads the summary's record count, which shows that the summary opened
# the user's spots file. Spotmira fetches from the WSPRnet stand-in on 127.0.0.1.
set -euo pipefail
bin=$1
source_dir=$2
fail() { echo "FAIL: $*"; exit 1; }
for tool in Xvfb xdpyinfo dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || fail "missing $tool (scripts/install-deps.sh installs it)"
done
/usr/bin/python3 -c 'import pyatspi' || fail "missing python3-pyatspi"

source "$source_dir/scripts/standin_session.sh"
# Xvfb picks a free display itself and writes its number: other displays on a shared machine
# are never taken for this one.
# -noreset: without it the server resets when its last client (the probe below) leaves, and a
# program connecting during the reset cannot open the display.
Xvfb -displayfd 5 -screen 0 1920x1200x24 -nolisten tcp -noreset 5>"$session/display" \
  >"$session/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; session_cleanup' EXIT
for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$session/display" 2>/dev/null)"
xdpyinfo >/dev/null 2>&1 || { cat "$session/xvfb.log"; fail "Xvfb did not start"; }

# The user's spots file from an earlier run: three spots.
printf '2026-12-15 10:00,Q1ABC,14.0971,-10,VK2B,QF56,16000,\r\n2026-12-15 10:02,Q1ABC,14.0972,-12,K1AA,FN42,5000,\r\n2026-12-15 10:04,Q1ABC,7.0386,-8,K1AA,FN43,5100,\r\n' \
  > "$work/Q1ABC-spots.txt"

# Spotmira numbers itself by the running copies of its own name: under a name of this test's
# own it is instance 1 whatever else runs here. Its summary program sits beside it.
program="$session/Spotmira-atspi$$"
ln "$bin/Spotmira" "$program" 2>/dev/null || cp "$bin/Spotmira" "$program"
ln "$bin/Spotmira_summary" "$session/Spotmira_summary" 2>/dev/null \
  || cp "$bin/Spotmira_summary" "$session/Spotmira_summary"

cd "$work"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
drive="/usr/bin/python3 $source_dir/tests/e2e/atspi_drive.py"
dbus-run-session -- bash -euo pipefail -c "
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  '$program' /mycall=Q1ABC /log >/dev/null 2>&1 &
  spotmira=\$!
  trap 'kill \$spotmira 2>/dev/null || true' EXIT

  # The first fetch, then one more by the button.
  $drive showing 'Update NOW'
  for _ in \$(seq 100); do [ \"\$($drive text Entries)\" = 40 ] && break; sleep 0.2; done
  [ \"\$($drive text Entries)\" = 40 ] || { echo 'FAIL: Entries is not 40'; exit 1; }
  before=\$(grep -c olddb '$session/requests.log')
  $drive press 'Update NOW'
  for _ in \$(seq 100); do
    [ \"\$(grep -c olddb '$session/requests.log')\" -gt \"\$before\" ] && break; sleep 0.2
  done
  [ \"\$(grep -c olddb '$session/requests.log')\" -gt \"\$before\" ] \
    || { echo 'FAIL: Update NOW fetched nothing'; exit 1; }

  # The editable boxes are read by their captions; a box with a caption is labelled by it.
  [ \"\$($drive text Band)\" = All ] || { echo 'FAIL: the Band box is not named'; exit 1; }
  [ \"\$($drive text Logic:)\" = AND ] || { echo 'FAIL: the Logic box is not named'; exit 1; }
  [ \"\$($drive labelled Band)\" = All ] || { echo 'FAIL: Band labels no box'; exit 1; }

  # The map window, built after the main window, has its controls named too.
  $drive press Map
  $drive showing 'Spot map'
  [ \"\$($drive text 'My grid')\" = '' ] || { echo 'FAIL: My grid'; exit 1; }
  [ \"\$($drive labelled Projection)\" = World ] \\
    || { echo 'FAIL: Projection labels no box'; exit 1; }

  # Setup opens the panel: its Save/Close shows and its boxes read.
  $drive press Setup
  $drive showing Save/Close
  [ \"\$($drive text 'Email TO')\" = 'Your email' ] || { echo 'FAIL: Email TO'; exit 1; }
  $drive press Save/Close

  # Summary starts the companion with the user's spots file, summarised at once.
  $drive press Summary
  # Every line of the spots file as Spotmira saved it for the button: the three of the
  # earlier run and the stand-in's spots of Q1ABC.
  lines=\$(grep -c Q1ABC Q1ABC-spots.txt)
  [ \"\$lines\" -gt 3 ] || { echo 'FAIL: the fetched spots of Q1ABC were not saved'; exit 1; }
  for _ in \$(seq 100); do
    [ \"\$($drive text Records Spotmira_summary 2>/dev/null)\" = \"\$lines\" ] && break; sleep 0.3
  done
  records=\$($drive text Records Spotmira_summary)
  [ \"\$records\" = \"\$lines\" ] || { echo \"FAIL: summary records: \$records\"; exit 1; }
  # The summary, started detached, ends with the virtual display.
  kill \$spotmira
  wait \$spotmira || true
"
echo "PASS: AT-SPI drove Update NOW, the Band and Logic boxes, the map window, Setup and Summary"
