#!/usr/bin/env bash
# Installs what the game needs, builds the game and pelmora-sim, says where they are, and starts
# the game in run/, a working directory that holds the sprites and the layout file. A layout saved
# there before is never overwritten.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target pelmora pelmora-sim
mkdir -p run/Graph/function
cp assets/ball.png assets/shooter.png run/Graph/function/
[ -e run/nailData.dat ] || cp layouts/default.dat run/nailData.dat
echo "run.sh: built $PWD/build/pelmora and $PWD/build/tools/pelmora-sim"
echo "run.sh: to run them by name: export PATH=\"$PWD/build:$PWD/build/tools:\$PATH\""
echo "run.sh: starting the game in $PWD/run"
cd run && exec ../build/pelmora
