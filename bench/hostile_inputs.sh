#!/usr/bin/env bash
# Time and memory of nefo on hostile input: every seed of fuzz/corpus/, the
# reference documents and the small real images (all at most 1 MB) are
# mutated (bytes flipped, sizes raised, parts cut, repeated or spliced), and
# each mutant goes through the nefo command that reads it: documents through
# info, render and annotations, images through convert (bw and photo),
# annotation text through annotations --check. Every run is timed with its
# peak memory; the slowest and largest are listed with the size their input
# declares. The aim: at most 5 s and 512 MB for an input of at most 1 MB,
# unless the size it declares (within the pixel budget) needs more.
#   bench/hostile_inputs.sh [MUTANTS_PER_SEED] [SEED] [LARGEST_SEED_BYTES]
#   (default 4 mutants a seed, random seed 1, seeds up to 1 MB)
# Runs at the lowest priority; the build must exist (scripts/build.sh). Wall
# time suffers from a loaded machine, so CPU time (user + system) is listed too.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
shared=$(cd "$root/../shared" && pwd)
nefo="$root/build/tools/nefo"
. "$root/bench/peer_common.sh"
# GNU time reports the peak of nefo alone: a child of this script's Python
# would carry the interpreter's memory in its own peak.
install_packages time
[ -x "$nefo" ] || { echo "build nefo first: ninja -C build nefo_tool" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nice -n 19 python3 - "$nefo" "$work" "${1:-4}" "${2:-1}" "${3:-1048576}" "$root/fuzz/corpus" \
  "$shared/conformance" "$shared/inputs" <<'EOF'
import os, random, signal, struct, subprocess, sys, threading, time

nefo, work, per_seed, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
largest_seed = int(sys.argv[5])
folders = sys.argv[6:]
LIMIT = 1 << 20

def kind_of(data, name):
    if data[:4] == b"ZANT": return "document"
    if name.endswith(".txt") or "glparser" in name: return "text"
    if data[:1] in (b"B", b"P") or data[:3] == b"GIF" or data[:2] in (b"II", b"MM") or data[:2] == b"\xff\xd8":
        return "image"
    return None

seeds = []
for folder in folders:
    for dirpath, _, files in os.walk(folder):
        for f in sorted(files):
            path = os.path.join(dirpath, f)
            if os.path.getsize(path) > largest_seed or path.endswith((".ppm", ".pgm.txt", ".json", ".md")):
                continue
            data = open(path, "rb").read()
            # Seeds of the reader fuzzer carry a page byte in front.
            if "/inputtopixel/" in path:
                data = data[1:]
            k = kind_of(data, path)
            if k and data:
                seeds.append((path, k, data))

rng = random.Random(seed)

def mutate(data):
    d = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        op = rng.randrange(6)
        if op == 0 and d:  # flip bytes
            for _ in range(rng.randint(1, 8)):
                d[rng.randrange(len(d))] = rng.randrange(256)
        elif op == 1 and len(d) > 8:  # a size field raised
            i = rng.randrange(len(d) - 4)
            d[i:i + 4] = struct.pack(">I", rng.choice([0x7fffffff, 0xffff, 0x10000, len(d) * 64]))
        elif op == 2 and len(d) > 2:  # cut short
            del d[rng.randrange(1, len(d)):]
        elif op == 3 and d:  # a part repeated
            i = rng.randrange(len(d)); j = min(len(d), i + rng.randint(1, 4096))
            d[i:i] = d[i:j] * rng.randint(1, 16)
        elif op == 4 and len(d) > 4:  # 16-bit sizes raised (images, INFO)
            i = rng.randrange(len(d) - 2)
            d[i:i + 2] = b"\xff\xff"
        else:  # spliced with another seed
            other = rng.choice(seeds)[2]
            i = rng.randrange(len(d) + 1)
            d[i:] = other[rng.randrange(len(other) + 1):]
    return bytes(d[:LIMIT])

def commands(kind, path):
    out = os.path.join(work, "out")
    if kind == "document":
        return [["info", path], ["render", path, "-o", out + ".ppm"], ["annotations", path]]
    if kind == "image":
        return [["convert", path, "--type", "bw", "-o", out + ".nefo"],
                ["convert", path, "--type", "photo", "-o", out + ".nefo"]]
    return [["annotations", "--check"]]

def run(args, mutant):
    """(seconds, peak MB, exit status or "timeout", first line of stderr, CPU seconds)"""
    stdin = open(mutant, "rb") if args[-1] == "--check" else subprocess.DEVNULL
    err = open(os.path.join(work, "err"), "w+b")
    usage_file = os.path.join(work, "usage")
    start = time.monotonic()
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M %U %S", "-o", usage_file, nefo] + args,
                         stdin=stdin, stdout=subprocess.DEVNULL, stderr=err,
                         start_new_session=True)
    timer = threading.Timer(60, lambda: os.killpg(p.pid, signal.SIGKILL))
    timer.start()
    _, status, _ = os.wait4(p.pid, 0)
    timer.cancel()
    seconds = time.monotonic() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    usage = open(usage_file).read()
    fields = usage.split()[-3:]
    if "terminated by signal" in usage:  # time exits with 128 + the signal
        p.returncode = -(p.returncode - 128)
    kb, user, system = (int(fields[0]), float(fields[1]), float(fields[2])) if len(fields) == 3 else (0, 0, 0)
    err.seek(0)
    message = err.read(200).decode(errors="replace").split("\n")[0]
    code = "timeout" if seconds >= 60 else p.returncode
    return seconds, kb / 1024, code, message, user + system

runs = []
for n, (path, kind, data) in enumerate(seeds):
    for m in range(per_seed):
        mutant = os.path.join(work, "in%d_%d" % (n, m))
        with open(mutant, "wb") as f:
            f.write(mutate(data))
        size = os.path.getsize(mutant)
        for args in commands(kind, mutant):
            seconds, mb, code, message, cpu = run(args, mutant)
            runs.append((seconds, mb, args[0], os.path.basename(path), size, code, message, cpu))
            if len(runs) % 100 == 0:
                print("%d runs" % len(runs), file=sys.stderr, flush=True)

print("%d seeds, %d mutants each, %d runs of nefo" % (len(seeds), per_seed, len(runs)))
killed = [r for r in runs if r[5] == "timeout" or (isinstance(r[5], int) and r[5] < 0)]
print("killed by a signal or timed out: %d" % len(killed))
for r in killed[:20]:
    print("   %s %s %s %s" % (r[5], r[2], r[3], r[6]))
times = sorted(r[0] for r in runs)
mbs = sorted(r[1] for r in runs)
print("seconds: max %.2f, 99%% %.2f, median %.3f" % (times[-1], times[len(times) * 99 // 100],
                                                    times[len(times) // 2]))
cpus = sorted(r[7] for r in runs)
print("CPU seconds: max %.2f, 99%% %.2f, median %.3f" % (cpus[-1], cpus[len(cpus) * 99 // 100],
                                                        cpus[len(cpus) // 2]))
print("peak MB: max %.0f, 99%% %.0f, median %.0f" % (mbs[-1], mbs[len(mbs) * 99 // 100],
                                                  mbs[len(mbs) // 2]))
def show(title, rows):
    print(title)
    for r in rows:
        print("  %6.2f s (CPU %5.2f s) %6.0f MB  %-11s %-36s %7d B  exit %-4s %s" % (
            r[0], r[7], r[1], r[2], r[3][:36], r[4], r[5], r[6][:90]))
show("slowest:", sorted(runs, key=lambda r: -r[0])[:8])
show("most CPU:", sorted(runs, key=lambda r: -r[7])[:8])
show("largest:", sorted(runs, key=lambda r: -r[1])[:8])
show("over 5 s of CPU or 512 MB:", [r for r in runs if r[7] > 5 or r[1] > 512])
show("over 5 s of wall time (a loaded machine inflates these):", [r for r in runs if r[0] > 5])
EOF
