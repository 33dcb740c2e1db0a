#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it in run/, a working directory that holds
# the sprites and the layout file. A layout saved there before is never overwritten.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target pelmora
mkdir -p run/Graph/function
cp assets/ball.png assets/shooter.png run/Graph/function/
[ -e run/nailData.dat ] || cp layouts/default.dat run/nailData.dat
cd run && exec ../build/pelmora
