# Shared by the scripts that compare Orvex with other programs (sourced).

# Installs the Debian packages given that are missing (the peers are
# installed by these scripts only, never by scripts/setup.sh).
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# Best wall time of $runs runs of a command, in milliseconds with
# ${best_ms_decimals:-1} decimals. A single argument is run by the shell.
best_ms() {
  python3 - "$runs" "${best_ms_decimals:-1}" "$@" <<'PY'
import subprocess, sys, time
runs = int(sys.argv[1]); decimals = int(sys.argv[2]); cmd = sys.argv[3:]
shell = len(cmd) == 1
best = None
for _ in range(runs):
    t = time.perf_counter()
    subprocess.run(cmd[0] if shell else cmd, shell=shell, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dt = (time.perf_counter() - t) * 1000
    best = dt if best is None else min(best, dt)
print(f"{best:.{decimals}f}")
PY
}

# Best wall time and best user+sys CPU time of $runs runs of a command, in
# milliseconds ("WALL CPU"). The CPU time is the child's own, from wait4 (at
# microsecond resolution, where the clock ticks of times() give 10 ms steps).
# A single argument is run by the shell (whose own start is then counted).
best_ms_cpu() {
  python3 - "$runs" "$@" <<'PY'
import os, subprocess, sys, time
runs = int(sys.argv[1]); cmd = sys.argv[2:]
shell = len(cmd) == 1
wall = cpu = None
for _ in range(runs):
    t = time.perf_counter()
    child = subprocess.Popen(cmd[0] if shell else cmd, shell=shell,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    dt = (time.perf_counter() - t) * 1000
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    c = (usage.ru_utime + usage.ru_stime) * 1000
    wall = dt if wall is None else min(wall, dt)
    cpu = c if cpu is None else min(cpu, c)
print(f"{wall:.1f} {cpu:.1f}")
PY
}
