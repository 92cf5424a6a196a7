#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan, and runs one or all
# of them:  scripts/fuzz.sh [NAME_fuzzer] [SECONDS]   (default: all, 60 s each)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEX_FUZZ=ON -DORVEX_BUILD_APP=OFF -DORVEX_BUILD_TOOLS=OFF -DORVEX_BUILD_TESTS=OFF >/dev/null
ninja -C "$build"
seconds=${2:-60}
targets=${1:-$(cd "$build/fuzz" && ls *_fuzzer 2>/dev/null)}
for t in $targets; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  seeds=(); [ -d "fuzz/seeds/${t%_fuzzer}" ] && seeds=("fuzz/seeds/${t%_fuzzer}")
  echo "== $t for ${seconds}s" >&2
  "$build/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$build/$t-" "$corpus" "${seeds[@]}"
done
