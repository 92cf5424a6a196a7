#!/usr/bin/env bash
# Installs every Debian package Orvex needs to build, test and run, and the
# packages named as arguments. Does nothing when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build ccache pkg-config g++ clang-format
  qt6-base-dev qt6-qpa-plugins
  libgif-dev libjpeg62-turbo-dev libtiff-dev zlib1g-dev
  libsane-dev sane-utils libsane1
  poppler-utils
  libgtest-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth
  librsvg2-bin desktop-file-utils shared-mime-info libxml2-utils xdg-utils libfile-mimeinfo-perl
  dpkg-dev file groff-base
)
# Scripts that need more (the real-window check) name their packages.
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
