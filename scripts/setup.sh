#!/usr/bin/env bash
# Installs the Debian packages Tolvane needs to build, test and run, when any is missing.
# As root it runs apt-get; otherwise it prints the one command to run and fails.
set -euo pipefail

packages=(
  cmake ninja-build g++ make
  qt6-base-dev zlib1g-dev libisal-dev libdeflate-dev libssl-dev
  libgtest-dev libgmock-dev
  zip unzip arj lhasa
  xterm xdg-utils xvfb attr
  openbox xdotool imagemagick x11-utils
  desktop-file-utils
  7zip libarchive-tools python3
  debhelper dpkg-dev lintian appstream man-db
  clang libclang-rt-14-dev   # make fuzz: libFuzzer and the sanitizers
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Tolvane needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
