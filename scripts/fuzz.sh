#!/usr/bin/env bash
# Builds the spot path's fuzz target with clang in build-fuzz and runs it for the given
# number of seconds (default 60) on the seed corpus in tests/fuzz/corpus. New inputs it
# finds are kept in build-fuzz/corpus; a failing input is written to build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSPOTMIRA_FUZZ=ON -DSPOTMIRA_BUILD_TESTS=OFF -DSPOTMIRA_BUILD_BENCHMARKS=OFF \
  -DSPOTMIRA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzz_spot_path -j2

mkdir -p build-fuzz/corpus
build-fuzz/bin/fuzz_spot_path -max_total_time="$seconds" -max_len=16384 -timeout=20 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/ \
  build-fuzz/corpus tests/fuzz/corpus
