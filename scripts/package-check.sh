#!/usr/bin/env bash
# Builds the Debian package as CI builds the program (a build folder of its
# own, configured for /usr, without tests), installs it with apt-get on this
# machine, runs the installed programs from /usr/bin, shows what the package
# holds and depends on, and removes it again.
#   scripts/package-check.sh [BUILD_DIR] [OUT_DIR]
# BUILD_DIR defaults to build-package, OUT_DIR (the package and the picture
# made by `orvex --grab`) to /tmp/orvex-package-check. Takes a few minutes;
# not part of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
out=${2:-/tmp/orvex-package-check}
scripts/setup.sh
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

echo "== build" >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DORVEX_BUILD_APP=ON -DORVEX_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" -j"${JOBS:-2}"

echo "== package" >&2
rm -f "$build"/orvex_*.deb
(cd "$build" && cpack -G DEB)
mkdir -p "$out"
rm -f "$out"/orvex_*.deb
cp "$build"/orvex_*.deb "$out/"
deb=$(ls "$out"/orvex_*.deb)
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb" | awk '{ print $6, $7, $8 }'

echo "== install" >&2
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb"
status=0
{
  echo "== /usr/bin/nefo --help"
  /usr/bin/nefo --help
  echo "== /usr/bin/nefo thumbnail"
  /usr/bin/nefo thumbnail "${ORVEX_SHARED_DIR:-../shared}/conformance/bench/text300.nefo" \
    "$out/thumbnail.png" 256 && file "$out/thumbnail.png"
  echo "== /usr/bin/orvex --grab"
  QT_QPA_PLATFORM=offscreen ORVEX_NO_SPLASH=1 /usr/bin/orvex \
    "${ORVEX_SHARED_DIR:-../shared}/conformance/bench/compound300.nefo" --grab "$out/grab.png" \
    --size 900x700 && file "$out/grab.png"
  echo "== man -w nefo orvex"
  man -w nefo orvex
  echo "== the type of a document without extension"
  cp "${ORVEX_SHARED_DIR:-../shared}/conformance/bilevel.nefo" "$out/document"
  XDG_CURRENT_DESKTOP= DE= xdg-mime query filetype "$out/document"
  echo "== ldconfig knows the library"
  ldconfig -p | grep libnefo.so.0
} || status=$?

echo "== remove" >&2
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q orvex
[ $status -eq 0 ] && echo "package check: all good" || echo "package check: FAILED ($status)"
exit $status
