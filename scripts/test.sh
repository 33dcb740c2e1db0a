#!/usr/bin/env bash
# Installs what the tests need, builds everything with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
cmake -S . -B build -G Ninja -DPELMORA_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j2
