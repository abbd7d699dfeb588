#!/usr/bin/env bash
# scripts/run.sh builds the two programs and nothing else, and starts Spotmira in the user's
# data folder, so that no data file lands in the checkout; scripts/test.sh builds the rest.
# The scripts run from a scratch copy with cmake and the programs stood in for, so what they
# ask cmake to build is recorded; then the build graph shows that the two programs depend
# on no test or benchmark. Last, the demo's session points every address the program asks
# by itself at stand-ins on 127.0.0.1, and the built Spotmira fetches from its wspr.live one.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/root/scripts" "$work/root/build/bin" "$work/stub"
cp "$source/scripts/run.sh" "$source/scripts/build.sh" "$source/scripts/test.sh" \
  "$work/root/scripts/"
printf '#!/bin/sh\nexit 0\n' > "$work/root/scripts/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' > "$work/root/scripts/fuzz.sh"
printf '#!/bin/sh\necho "$*" >> "%s/cmake.log"\n' "$work" > "$work/stub/cmake"
printf '#!/bin/sh\nexit 0\n' > "$work/stub/ctest"
# The stand-in program notes its arguments and folder and writes a data file there, as
# Spotmira writes its log and reports into its working folder.
printf '#!/bin/sh\necho "$*" > "%s/started.log"\npwd > "%s/folder.log"\n: > WSPRLog1.txt\n' \
  "$work" "$work" > "$work/root/build/bin/Spotmira"
chmod +x "$work/stub/cmake" "$work/stub/ctest" "$work/root/build/bin/Spotmira"
checkout_files() { (cd "$work/root" && find . | sort); }
before=$(checkout_files)

# Started from the checkout, as a user does; XDG_DATA_HOME as given, else ~/.local/share (a
# relative one is invalid).
run() {
  rm -f "$work/started.log" "$work/folder.log" "$work/cmake.log"
  (cd "$work/root" && env "$@" PATH="$work/stub:$PATH" bash scripts/run.sh /mycall=Q1ABC)
}
for case in "XDG_DATA_HOME=$work/data:$work/data/Spotmira" \
  "XDG_DATA_HOME=:$work/home/.local/share/Spotmira" \
  "XDG_DATA_HOME=relative/data:$work/home/.local/share/Spotmira"; do
  setting=${case%%:*}
  expected=${case#*:}
  rm -rf "$work/data" "$work/home" && mkdir -p "$work/home"
  run HOME="$work/home" "$setting"
  [ "$(cat "$work/started.log")" = "/mycall=Q1ABC" ] || fail "run.sh did not start Spotmira"
  [ "$(cat "$work/folder.log")" = "$expected" ] \
    || fail "with $setting Spotmira ran in $(cat "$work/folder.log"), not $expected"
  [ -f "$expected/WSPRLog1.txt" ] || fail "no data file in $expected"
  [ "$(checkout_files)" = "$before" ] \
    || fail "run.sh left files in the checkout: $(diff <(echo "$before") <(checkout_files))"
done
builds=$(grep -- '--build' "$work/cmake.log")
[ "$builds" = "--build build --target Spotmira Spotmira_summary" ] \
  || fail "run.sh builds: $builds"
configure_run=$(grep -v -- '--build' "$work/cmake.log")

rm "$work/cmake.log"
PATH="$work/stub:$PATH" bash "$work/root/scripts/test.sh"
builds=$(grep -- '--build' "$work/cmake.log")
[ "$builds" = "$(printf -- '--build build\n--build build-core')" ] \
  || fail "test.sh builds: $builds"
# One configuration for both, so a run after a test rebuilds nothing; the core library is
# built alone in a folder of its own, without Qt's GUI modules.
configured=$(grep -v -- '--build' "$work/cmake.log")
[ "$(echo "$configured" | grep -v -- '-B build-core')" = "$configure_run" ] \
  || fail "run.sh and test.sh configure differently"
echo "$configured" | grep -q -- '-B build-core .*-DSPOTMIRA_CORE_ONLY=ON' \
  || fail "test.sh does not build the core library alone: $configured"

# What the two programs need, from the real build graph: no test, benchmark or fuzz target.
# Read inside the checkout and the build folder, whose own paths may hold such a name.
needed=$(ninja -C "$build" -t inputs Spotmira Spotmira_summary \
  | sed -e "s|^$build/|build/|" -e "s|^$source/||")
echo "$needed" | grep -E '(^|/)(tests|bench)/' && fail "the programs depend on the above"

# The demo's session: every address key at 127.0.0.1, wspr.live's at a stand-in from which the
# built Spotmira fetches the demo's spots (spot source "wspr.live", band 20). Under a name of
# this test's own the program is instance 1 whatever else runs here.
bash -c '
  set -euo pipefail
  source "$1/scripts/standin_session.sh" >/dev/null
  # Checked before the program starts, so that a test of a faulty session reaches nothing.
  for key in WsprnetHost EchoServiceAddress WsprLiveAddress; do
    value=$(sed -n "s/^$key=//p" "$SPOTMIRA_CONFIG")
    [[ "$value" =~ ^(http://)?127\.0\.0\.1:[0-9]+/?$ ]] \
      || { echo "FAIL: the demo has $key=$value"; exit 1; }
  done
  grep -qx "DownloadHost=" "$SPOTMIRA_CONFIG" \
    || { echo "FAIL: the demo names a download host"; exit 1; }
  printf "[General]\nWSPRSource1=1\nWSPRBand1=20\n" > "$XDG_CONFIG_HOME/Harnok.ini"
  ln "$3/bin/Spotmira" "$session/Spotmira-demo$$" 2>/dev/null \
    || cp "$3/bin/Spotmira" "$session/Spotmira-demo$$"
  cd "$work"
  QT_QPA_PLATFORM=offscreen "$session/Spotmira-demo$$" /mycall=Q1ABC /log >/dev/null 2>&1 &
  program=$!
  for _ in $(seq 300); do
    grep -q "wspr.live result" WSPRLog1.txt 2>/dev/null && break
    sleep 0.1
  done
  kill "$program"
  wait "$program" || true
  grep "wspr.live result" WSPRLog1.txt > "$2/demo-result.txt" || true
  cp WSPRRep1.csv "$2/demo-spots.csv" 2>/dev/null || true
  cp "$session/wspr-live-queries.log" "$2/demo-queries.log" 2>/dev/null || true
' _ "$source" "$work" "$build" || fail "in the demo session"
grep -q "band = 14 ORDER BY time DESC" "$work/demo-queries.log" 2>/dev/null \
  || fail "Spotmira asked the demo's wspr.live stand-in nothing for 20 m"
[ -s "$work/demo-result.txt" ] || fail "Spotmira fetched nothing from the demo's wspr.live stand-in"
spots=$(grep -c ',Q1ABC,14\.0971' "$work/demo-spots.csv" || true)
[ "$spots" -gt 0 ] && [ "$(wc -l < "$work/demo-spots.csv")" -eq "$spots" ] \
  || fail "the spots from the demo's wspr.live stand-in: $(head -3 "$work/demo-spots.csv")"

echo "PASS: run.sh builds Spotmira and Spotmira_summary only, runs in the data folder; the demo stays on 127.0.0.1"
