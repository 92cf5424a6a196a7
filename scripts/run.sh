#!/usr/bin/env bash
# Installs what is missing, builds, and starts Orvex on the file given, or on
# the bundled sample document.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
scripts/build.sh build -DORVEX_BUILD_APP=ON >/dev/null

args=("$@")
if [ ${#args[@]} -eq 0 ] && [ -f "$root/samples/sample.nefo" ]; then
  args=("$root/samples/sample.nefo")
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting Orvex under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a "$root/build/app/orvex" "${args[@]}"
fi
exec "$root/build/app/orvex" "${args[@]}"
