# Sourced by the demo and the screenshot script: starts the WSPRnet stand-in on a free
# loopback port and writes an installation configuration that points Spotmira at it, in a
# scratch folder ($session) that is removed on exit. Sets $session, $work, $standin_pid and
# exports SPOTMIRA_CONFIG, XDG_CONFIG_HOME and XDG_DATA_HOME, so the user's own settings
# stay untouched.
session=$(mktemp -d)
work="$session/work"
mkdir -p "$work" "$session/config" "$session/data"
standin_pid=
session_cleanup() {
  [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null || true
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
for _ in $(seq 100); do
  grep -q '^PORT ' "$session/standin.out" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^PORT //p' "$session/standin.out")
[ -n "$port" ] || { echo "the WSPRnet stand-in did not start" >&2; exit 1; }
cat > "$session/spotmira.ini" <<INI
[General]
WsprnetHost=127.0.0.1:$port
EchoServiceAddress=http://127.0.0.1:$port/
INI
export SPOTMIRA_CONFIG="$session/spotmira.ini"
export XDG_CONFIG_HOME="$session/config"
export XDG_DATA_HOME="$session/data"
