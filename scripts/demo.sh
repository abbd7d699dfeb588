#!/usr/bin/env bash
# Shows Spotmira at work without the internet: starts the WSPRnet stand-in
# (tools/wsprnet_standin.py, also the address echo service) and a wspr.live stand-in
# (tools/clickhouse_standin.py) on 127.0.0.1 and Spotmira against them, with the call sign
# Q1ABC, settings and data files in a scratch folder that is removed afterwards. Arguments are
# passed on to Spotmira. Without a display (no DISPLAY or WAYLAND_DISPLAY) it runs Spotmira
# offscreen for DEMO_SECONDS (default 20) and prints what it fetched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh Spotmira Spotmira_summary >/dev/null
source scripts/standin_session.sh
echo "WSPRnet stand-in on 127.0.0.1:$port, wspr.live stand-in on 127.0.0.1:$live_port;" \
  "data files in $work"
cd "$work"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${DEMO_SECONDS:-}" ]; then
  "$root/build/bin/Spotmira" /mycall=Q1ABC /log "$@"
  exit 0
fi
QT_QPA_PLATFORM=offscreen "$root/build/bin/Spotmira" /mycall=Q1ABC /log "$@" &
spotmira=$!
sleep "${DEMO_SECONDS:-20}"
kill "$spotmira"
wait "$spotmira" || true
echo "Requests Spotmira made:"
sed 's/^/  /' "$session/requests.log" | cut -c1-110
if [ -s "$session/wspr-live-queries.log" ]; then
  echo "Queries to the wspr.live stand-in:"
  sed 's/^/  /' "$session/wspr-live-queries.log" | cut -c1-110
fi
# The files' names carry the instance number, which counts every Spotmira running here; this
# scratch folder holds only the demo's.
log=$(ls WSPRLog*.txt 2>/dev/null | head -n 1 || true)
report=$(ls WSPRRep*.csv 2>/dev/null | head -n 1 || true)
echo "Its diagnostic log ($log):"
if [ -n "$log" ]; then sed 's/^/  /' "$log"; fi
if [ -n "$report" ]; then echo "Spots fetched: $(wc -l < "$report") lines in $report"; fi
