#!/usr/bin/env bash
# `nefo render` as a whole command next to the decoders a user would
# otherwise run, on the same content: the 300 dpi text page against jbgtopbm
# (to PBM), the 2376x1408 photo against djpeg (to PPM, same size, JPEG at the
# same file size or below). The commands run in turn, round after round, and
# the median wall and CPU (user + system) times of each are reported, with
# its peak memory. On a busy machine the CPU times are the steadier figure.
#   [NEFO=...] bench/render_peers.sh [ROUNDS] [OTHER_NEFO]
# OTHER_NEFO: another build of the tool to compare with (say, an older one).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
shared=$(cd "$root/../shared" && pwd)
rounds=${1:-15}
other=${2:-}

source "$root/bench/peer_common.sh"
install_packages jbigkit-bin libjpeg-turbo-progs time

# NEFO=path/to/nefo uses that build instead of building build/.
nefo=${NEFO:-}
if [ -z "$nefo" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C build -j2 nefo_tool >/dev/null
  nefo="$root/build/tools/nefo"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench="$shared/conformance/bench"

pbmtojbg "$shared/inputs/bilevel/gs9cm-p08-300dpi-mono.pbm" "$work/text.jbg"
target=$(stat -c %s "$bench/photo.iw44")
djpeg -pnm "$shared/inputs/compound/hands.jpg" >"$work/photo.ppm"
best_q=10
for q in $(seq 10 2 98); do
  cjpeg -quality "$q" "$work/photo.ppm" >"$work/q.jpg"
  [ "$(stat -c %s "$work/q.jpg")" -le "$target" ] && best_q=$q
done
cjpeg -quality "$best_q" "$work/photo.ppm" >"$work/photo.jpg"

commands=(
  "nefo render text300.nefo|$nefo render $bench/text300.nefo --mode bw -o $work/a.pbm"
  "jbgtopbm text.jbg|jbgtopbm $work/text.jbg $work/b.pbm"
  "nefo render photo.iw44|$nefo render $bench/photo.iw44 -o $work/c.ppm"
  "djpeg photo.jpg (q$best_q)|djpeg -pnm -outfile $work/d.ppm $work/photo.jpg"
)
if [ -n "$other" ]; then
  commands+=(
    "other nefo text300.nefo|$other render $bench/text300.nefo --mode bw -o $work/e.pbm"
    "other nefo photo.iw44|$other render $bench/photo.iw44 -o $work/f.ppm"
  )
fi

python3 - "$rounds" "${commands[@]}" <<'PY'
import resource, statistics, subprocess, sys, time
rounds = int(sys.argv[1])
jobs = [c.split("|", 1) for c in sys.argv[2:]]
times = {name: [] for name, _ in jobs}
cpu = {name: [] for name, _ in jobs}
peaks = {name: [] for name, _ in jobs}
def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime
for _ in range(rounds):
    for name, cmd in jobs:  # alternate, so that load changes hit every command alike
        t, c = time.perf_counter(), children_cpu()
        subprocess.run(cmd, shell=True, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[name].append((time.perf_counter() - t) * 1000)
        cpu[name].append((children_cpu() - c) * 1000)
for name, cmd in jobs:  # peak resident memory, once per command
    r = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", cmd + " >/dev/null 2>&1"],
                       check=True, capture_output=True, text=True)
    peaks[name] = int(r.stderr.strip().splitlines()[-1])
med = {n: statistics.median(v) for n, v in times.items()}
cpu_med = {n: statistics.median(v) for n, v in cpu.items()}
print(f"median of {rounds} alternating rounds (ms), peak resident memory (KB):")
print(f"{'command':34s} {'median ms':>10s} {'min ms':>8s} {'CPU ms':>8s} {'peak KB':>9s}")
for name, _ in jobs:
    print(f"{name:34s} {med[name]:10.1f} {min(times[name]):8.1f} {cpu_med[name]:8.1f}"
          f" {peaks[name]:9d}")
names = [n for n, _ in jobs]
for label, a, b, target in (("text  nefo / jbgtopbm", 0, 1, "1.0"),
                            ("photo nefo / djpeg   ", 2, 3, "2.0")):
    print(f"{label}: {med[names[a]] / med[names[b]]:.2f}x wall,"
          f" {cpu_med[names[a]] / max(cpu_med[names[b]], 1e-9):.2f}x CPU (target at most {target}x)")
PY
