#!/usr/bin/env bash
# Time of `nefo thumbnail` (the whole process, as a file manager runs it):
# the median of ROUNDS runs for the 300 dpi pages of the bench folder at the
# usual sizes, then one run of every reference document, with the slowest
# picture and the slowest failure (damaged files must fail within 2 s).
#   bench/thumbnail_bench.sh [NEFO] [ROUNDS] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
nefo=${1:-build/tools/nefo}
rounds=${2:-11}
out=${3:-/tmp/orvex-thumbnail-bench}
shared=${ORVEX_SHARED_DIR:-../shared}
mkdir -p "$out"

# Milliseconds of wall time of a command; its processor time (user + system)
# goes to $cpu_ms and its status to $run_status. On a loaded machine the wall
# time is mostly waiting: the processor time is what the program costs.
ms_of() {
  local start end
  start=$(date +%s%N)
  run_status=0
  /usr/bin/time -f "%U %S" -o "$out/time" "$@" >/dev/null 2>&1 || run_status=$?
  end=$(date +%s%N)
  cpu_ms=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$out/time")
  wall_ms=$(((end - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "file size: median wall ms, median processor ms (of $rounds runs); load: $(cut -d' ' -f1-3 /proc/loadavg)"
for file in text300.nefo compound300.nefo photo.iw44; do
  for size in 128 256; do
    walls=() cpus=()
    for _ in $(seq "$rounds"); do
      ms_of "$nefo" thumbnail "$shared/conformance/bench/$file" "$out/${file%.*}-$size.png" "$size"
      walls+=("$wall_ms") cpus+=("$cpu_ms")
    done
    echo "$file $size: $(median "${walls[@]}") ms wall, $(median "${cpus[@]}") ms processor"
  done
done

slowest_ok=0 slowest_fail=0 ok=0 failed=0
for doc in "$shared"/conformance/*.nefo "$shared"/conformance/*.iw44; do
  ms_of "$nefo" thumbnail "$doc" "$out/one.png" 128
  t=$wall_ms
  if [ "$run_status" -eq 0 ]; then
    ok=$((ok + 1))
    [ "$t" -gt "$slowest_ok" ] && slowest_ok=$t
  else
    failed=$((failed + 1))
    [ "$t" -gt "$slowest_fail" ] && slowest_fail=$t
  fi
done
echo "reference documents: $ok pictures (slowest ${slowest_ok} ms), $failed failures (slowest ${slowest_fail} ms)"
[ "$slowest_fail" -lt 2000 ] || { echo "a damaged file took 2 s or more" >&2; exit 1; }
