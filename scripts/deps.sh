#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need when any is
# missing: as root with apt-get, otherwise it prints the one line to run.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config python3 libncurses-dev libinih-dev
  libsqlite3-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsword-dev sword-text-kjv sword-text-web sword-text-sparv diatheke libvterm-dev faketime tmux
  socat systemd clang-format lintian man-db)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run as root:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
