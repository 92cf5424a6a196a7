#!/usr/bin/env bash
# How long the application's event loop can stall while a large bundle
# decodes: makes a bundle of PAGES large pages (600 dpi text pages and 300 dpi
# colour pages, made by nefo convert), opens it, pages through every page at
# once and back to the first, and prints the longest pause between two turns
# of the event loop (painting included).
#   bench/ui_latency.sh [PAGES]      (default 24)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
shared=$(cd "$root/../shared" && pwd)
pages=${1:-24}
build=${ORVEX_BENCH_BUILD:-build}

[ -x "$root/$build/tests/app/test_app_ResponsivenessTest" ] || scripts/build.sh "$build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

inputs=()
for ((i = 0; i < pages; i += 2)); do
  inputs+=("$shared/inputs/bilevel/gs9cm-p10-600dpi-g4.tif" "$shared/inputs/compound/gs9cm-p19-300dpi-rgb.tif")
done
"$root/$build/tools/nefo" convert "${inputs[@]:0:$pages}" --type photo -o "$work/large.nefo"
ls -l "$work/large.nefo" | awk '{print "bundle:", $5, "bytes"}'
QT_QPA_PLATFORM=offscreen ORVEX_NO_SPLASH=1 ORVEX_LATENCY_BUNDLE="$work/large.nefo" \
  "$root/$build/tests/app/test_app_ResponsivenessTest" 2>&1 | grep -E "longest pause|FAIL|PASS   : .*paging"
