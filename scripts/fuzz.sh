#!/usr/bin/env bash
# Builds the fuzz targets with clang, address and undefined-behaviour checks in build-fuzz
# and runs each for its share of the given number of seconds (default 60) on its seed corpus
# in tests/fuzz/corpus/<reader>. New inputs a target finds are kept in
# build-fuzz/corpus/<reader>; a failing input is written to build-fuzz/. Run the target on
# that file alone (build-fuzz/bin/fuzz_<reader> FILE) for the sanitizers' full report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
readers=(listing summary wspr_live clickhouse_charts wsjtx all_wspr)
share=$((seconds / ${#readers[@]}))
[ "$share" -ge 1 ] || share=1

cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DSPOTMIRA_FUZZ=ON -DSPOTMIRA_BUILD_TESTS=OFF -DSPOTMIRA_BUILD_BENCHMARKS=OFF \
  -DSPOTMIRA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target "${readers[@]/#/fuzz_}" -j2

# Speed and memory: freed memory is held back only briefly (the default quarantine grows to
# hundreds of MB over a run), allocations keep no call stack and are not filled, and inputs
# are bounded (a listing page is parsed three ways and its spots refreshed, so it is kept the
# shortest).
export ASAN_OPTIONS="quarantine_size_mb=16:malloc_context_size=0:max_malloc_fill_size=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
declare -A max_len=([listing]=2048 [summary]=4096 [wspr_live]=4096 [clickhouse_charts]=4096 [wsjtx]=512 [all_wspr]=512)
for reader in "${readers[@]}"; do
  mkdir -p "build-fuzz/corpus/$reader"
  echo "fuzz_$reader: $share s"
  "build-fuzz/bin/fuzz_$reader" -max_total_time="$share" -max_len="${max_len[$reader]}" \
    -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=128 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/fuzz_$reader-" \
    "build-fuzz/corpus/$reader" "tests/fuzz/corpus/$reader"
done
