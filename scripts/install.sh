#!/usr/bin/env bash
# Builds PELMORA's Debian package (CMake + CPack, in build-package/) and installs it with apt,
# which brings in the libraries it depends on. The game then starts from the desktop's menu, or
# as `pelmora --user-dir`; `apt-get remove pelmora` takes it away again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-package -G Ninja -DPELMORA_TESTS=OFF -DPELMORA_BENCH=OFF
cmake --build build-package
(cd build-package && cpack)
deb=$(ls -t "$PWD"/build-package/pelmora_*.deb | head -n 1)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --reinstall "$deb"
