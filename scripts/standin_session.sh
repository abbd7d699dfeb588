# Sourced by the demo and the screenshot script: starts the WSPRnet stand-in (WSPRnet and the
# address echo service) and the wspr.live stand-in (tools/clickhouse_standin.py with the
# answers of tools/wspr_live_demo_rows.py) on free loopback ports, and writes an installation
# configuration that points Spotmira at them, in a scratch folder ($session) that is removed
# on exit; so nothing Spotmira asks for by itself leaves this computer. Sets $session, $work,
# $port, $live_port, $standin_pid, $live_pid and exports SPOTMIRA_CONFIG, XDG_CONFIG_HOME and
# XDG_DATA_HOME, so the user's own settings stay untouched.
session=$(mktemp -d)
work="$session/work"
mkdir -p "$work" "$session/config" "$session/data"
standin_pid=
live_pid=
session_cleanup() {
  [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null || true
  [ -n "$live_pid" ] && kill "$live_pid" 2>/dev/null || true
  rm -rf "$session" 2>/dev/null || true
}
trap session_cleanup EXIT
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The stand-in stops when its standard input closes: keep it open while this shell runs.
shell_pid=$$
/usr/bin/python3 "$root/tools/wsprnet_standin.py" --request-log "$session/requests.log" \
  --rows "${STANDIN_ROWS:-40}" > "$session/standin.out" \
  < <(while kill -0 "$shell_pid" 2>/dev/null; do sleep 1; done) &
standin_pid=$!
# The wspr.live stand-in answers from files written now, so its spots lie in the last hours.
mkdir -p "$session/wspr-live"
/usr/bin/python3 "$root/tools/wspr_live_demo_rows.py" --out "$session/wspr-live"
/usr/bin/python3 "$root/tools/clickhouse_standin.py" --answers "$session/wspr-live/answers.json" \
  --query-log "$session/wspr-live-queries.log" > "$session/wspr-live.out" \
  < <(while kill -0 "$shell_pid" 2>/dev/null; do sleep 1; done) &
live_pid=$!
# The port a stand-in printed once it listens.
standin_port() {
  for _ in $(seq 100); do
    grep -q '^PORT ' "$1" 2>/dev/null && break
    sleep 0.1
  done
  sed -n 's/^PORT //p' "$1"
}
port=$(standin_port "$session/standin.out")
[ -n "$port" ] || { echo "the WSPRnet stand-in did not start" >&2; exit 1; }
live_port=$(standin_port "$session/wspr-live.out")
[ -n "$live_port" ] || { echo "the wspr.live stand-in did not start" >&2; exit 1; }
cat > "$session/spotmira.ini" <<INI
[General]
WsprnetHost=127.0.0.1:$port
EchoServiceAddress=http://127.0.0.1:$port/
WsprLiveAddress=http://127.0.0.1:$live_port/
DownloadHost=
INI
export SPOTMIRA_CONFIG="$session/spotmira.ini"
export XDG_CONFIG_HOME="$session/config"
export XDG_DATA_HOME="$session/data"
