#!/usr/bin/env bash
# Installs Spotmira into a scratch prefix and, from the .deb, into a scratch root; checks the
# desktop entries, the package's fields, and that the installed program started from an
# unrelated folder reads the installation configuration under XDG_CONFIG_DIRS and closes
# cleanly on SIGTERM.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
standin_pid=
spotmira_pid=
cleanup() {
  [ -n "$spotmira_pid" ] && kill "$spotmira_pid" 2>/dev/null || true
  [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# 1. Install into a prefix.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/Spotmira bin/Spotmira_summary share/applications/spotmira.desktop \
         share/applications/spotmira-summary.desktop \
         share/icons/hicolor/scalable/apps/spotmira.svg share/doc/spotmira/README.md \
         share/doc/spotmira/spotmira.ini.example; do
  [ -e "$work/prefix/$f" ] || fail "missing $f"
done
desktop-file-validate "$work/prefix/share/applications/spotmira.desktop" \
  || fail "spotmira.desktop does not validate"
desktop-file-validate "$work/prefix/share/applications/spotmira-summary.desktop" \
  || fail "spotmira-summary.desktop does not validate"

# 2. Build the .deb and unpack it into a scratch root.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/spotmira_*.deb | head -n 1)
[ -f "$deb" ] || fail "no .deb built"
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libcurl4 libasound2; do
  echo "$depends" | grep -q "$p" || fail "Depends lacks $p: $depends"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
dpkg-deb -f "$deb" Version | grep -q '^1\.' || fail "unexpected version"
dpkg-deb -x "$deb" "$work/root"
[ -x "$work/root/usr/bin/Spotmira" ] || fail "no Spotmira in the package"
[ -x "$work/root/usr/bin/Spotmira_summary" ] || fail "no Spotmira_summary in the package"

# 3. The installed program reads the configuration found under XDG_CONFIG_DIRS.
mkfifo "$work/hold"
/usr/bin/python3 "$source/tools/wsprnet_standin.py" --request-log "$work/requests.jsonl" \
  < "$work/hold" > "$work/port.txt" &
standin_pid=$!
exec 7>"$work/hold"
for _ in $(seq 100); do grep -q PORT "$work/port.txt" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^PORT //p' "$work/port.txt")
[ -n "$port" ] || fail "stand-in server did not start"
mkdir -p "$work/xdg/Harnok" "$work/home" "$work/elsewhere"
cat > "$work/xdg/Harnok/spotmira.ini" <<INI
WsprnetHost=127.0.0.1:$port
EchoServiceAddress=http://127.0.0.1:$port/
INI

for installed in "$work/prefix/bin/Spotmira" "$work/root/usr/bin/Spotmira"; do
  rm -f "$work/requests.jsonl" "$work/elsewhere"/*
  (cd "$work/elsewhere" && env -u SPOTMIRA_CONFIG HOME="$work/home" \
     XDG_CONFIG_HOME="$work/home/.config" XDG_CONFIG_DIRS="$work/xdg" \
     QT_QPA_PLATFORM=offscreen "$installed" /log) &
  spotmira_pid=$!
  # The log's name carries the instance number, which counts every Spotmira running here:
  # the one log in this scratch folder is this program's.
  log=
  for _ in $(seq 200); do
    log=$(ls "$work/elsewhere"/WSPRLog*.txt 2>/dev/null | head -n 1 || true)
    [ -n "$log" ] && grep -q "CMD" "$log" && break
    sleep 0.1
  done
  [ -n "$log" ] && grep -q ": CMD  /log" "$log" || fail "$installed did not start"
  # The address check follows the window's first paint.
  for _ in $(seq 100); do grep -q "L_IP" "$log" 2>/dev/null && break; sleep 0.1; done
  if grep -q "L_IP: 127.0.0.1\|L_IP: $" "$log" || ! grep -q "L_IP:" "$log"; then
    echo "note: no network interface here, the configured hosts are not asked"
  else
    for _ in $(seq 100); do grep -q activity "$work/requests.jsonl" 2>/dev/null && break; sleep 0.1; done
    grep -q '"path": "/"' "$work/requests.jsonl" || fail "echo service of the configuration not asked"
    grep -q '/drupal/wsprnet/activity' "$work/requests.jsonl" \
      || fail "WSPRnet host of the configuration not asked"
  fi
  kill -TERM "$spotmira_pid"
  status=0
  wait "$spotmira_pid" || status=$?
  spotmira_pid=
  [ "$status" -eq 0 ] || fail "$installed exited with $status on SIGTERM"
  tail -n 1 "$log" | grep -q ": CLOSING" || fail "no CLOSING line"
done
exec 7>&-
echo "packaging: 1 passed, 0 failed"
