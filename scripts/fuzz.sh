#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan, and runs them at the
# lowest priority, one at a time:
#   scripts/fuzz.sh [NAME_fuzzer] [SECONDS]   one target (default: all, 60 s each)
#   scripts/fuzz.sh --all MINUTES             every target in turn, MINUTES each
# Each target starts from its seeds in fuzz/corpus/<name>/ and keeps what it
# finds in build-fuzz/corpus/<name>/; crashes go to build-fuzz/<name>_fuzzer-*.
# Every run appends "target seconds runs coverage features" to
# build-fuzz/fuzz-log.tsv (the figures of fuzz/README.md come from there).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEX_FUZZ=ON -DORVEX_BUILD_APP=OFF -DORVEX_BUILD_TOOLS=OFF -DORVEX_BUILD_TESTS=OFF >/dev/null
nice -n 19 ninja -C "$build" -j2
if [ "${1:-}" = "--all" ]; then
  seconds=$(( ${2:?--all needs the minutes per target} * 60 ))
  targets=$(cd "$build/fuzz" && ls *_fuzzer)
else
  seconds=${2:-60}
  targets=${1:-$(cd "$build/fuzz" && ls *_fuzzer)}
fi
for t in $targets; do
  name=${t%_fuzzer}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "== $t for ${seconds}s" >&2
  log="$build/$t.log"
  status=0
  nice -n 19 "$build/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/$t-" "$corpus" "fuzz/corpus/$name" \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$seconds" "${runs:-0}" "${cov:-0}" "${ft:-0}" \
    "$([ $status -eq 0 ] && echo clean || echo "FAILED ($status)")" >>"$build/fuzz-log.tsv"
  tail -n 3 "$log" >&2
  [ $status -eq 0 ] || echo "$t failed: see $log" >&2
done
