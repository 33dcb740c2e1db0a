#!/usr/bin/env bash
# Installs every Debian package that building, running and testing PELMORA needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
pkgs=(
  g++ clang cmake ninja-build pkgconf git dpkg-dev file
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libfontconfig-dev
  fonts-ipafont-gothic fonts-dejavu-core
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  python3
)
if [ "${1:-}" = "--test" ]; then
  pkgs+=(xvfb xauth xdotool imagemagick x11-utils x11-apps desktop-file-utils clang-format clang-tidy libclang-rt-14-dev)
  # pelmora-sim-mpi and its tests; the game itself never needs MPI.
  pkgs+=(openmpi-bin libopenmpi-dev)
  # The Python module (built with Debian's own interpreter) and its tests.
  pkgs+=(python3-dev python3-numpy python3-pytest pybind11-dev)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
