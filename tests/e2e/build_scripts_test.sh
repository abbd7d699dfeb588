#!/usr/bin/env bash
# scripts/run.sh builds the two programs and nothing else; scripts/test.sh builds the rest.
# The scripts run from a scratch copy with cmake and the programs stood in for, so what they
# ask cmake to build is recorded; then the build graph shows that the two programs depend
# on no test or benchmark.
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
printf '#!/bin/sh\necho "$*" > "%s/started.log"\n' "$work" > "$work/root/build/bin/Spotmira"
chmod +x "$work/stub/cmake" "$work/stub/ctest" "$work/root/build/bin/Spotmira"

PATH="$work/stub:$PATH" bash "$work/root/scripts/run.sh" /mycall=Q1ABC
[ "$(cat "$work/started.log")" = "/mycall=Q1ABC" ] || fail "run.sh did not start Spotmira"
builds=$(grep -- '--build' "$work/cmake.log")
[ "$builds" = "--build build --target Spotmira Spotmira_summary" ] \
  || fail "run.sh builds: $builds"
configure_run=$(grep -v -- '--build' "$work/cmake.log")

rm "$work/cmake.log"
PATH="$work/stub:$PATH" bash "$work/root/scripts/test.sh"
builds=$(grep -- '--build' "$work/cmake.log")
[ "$builds" = "--build build" ] || fail "test.sh builds: $builds"
# One configuration for both, so a run after a test rebuilds nothing.
[ "$(grep -v -- '--build' "$work/cmake.log")" = "$configure_run" ] \
  || fail "run.sh and test.sh configure differently"

# What the two programs need, from the real build graph: no test, benchmark or fuzz target.
needed=$(ninja -C "$build" -t inputs Spotmira Spotmira_summary)
echo "$needed" | grep -E '(^|/)(tests|bench)/' && fail "the programs depend on the above"
echo "PASS: run.sh builds Spotmira and Spotmira_summary only"
