#!/usr/bin/env bash
# Makes the pictures of the HTML manual (app/HTMLhelp/images) with
# `orvex --grab`, from the shared bench documents. Run it again when the
# windows change, and look at the pictures before committing them.
#   scripts/manual-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
orvex=$build/app/orvex
bench=${ORVEX_SHARED_DIR:-../shared}/conformance/bench
images=app/HTMLhelp/images
[ -x "$orvex" ] || { echo "manual-screenshots: build $orvex first" >&2; exit 1; }
mkdir -p "$images"
export QT_QPA_PLATFORM=offscreen ORVEX_NO_SPLASH=1
# A settings folder of its own: the pictures do not show this user's recent files.
export XDG_CONFIG_HOME
XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

grab() { # picture document [grab options...]
  local picture=$1 document=$2
  shift 2
  "$orvex" "$bench/$document" --grab "$images/$picture.png" "$@"
  echo "$images/$picture.png"
}
# 40037 Fit Page, 40036 Fit Width, 40032 100 %.
grab compound-page compound300.nefo --size 900x680 --zoom 40037
grab text-black-and-white text300.nefo --size 900x680 --zoom 40036 --mode bw
grab compound-background compound300.nefo --size 900x680 --zoom 40037 --mode bg
grab bundle-page-3 bundle50.nefo --size 900x680 --zoom 40036 --page 3
