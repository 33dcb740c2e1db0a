#!/usr/bin/env bash
# Installs what the tests need, builds everything with warnings as errors and runs every test;
# then the format and lint checks, the whole suite again under the sanitizers, the threaded
# tests under ThreadSanitizer, and the fuzzers for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
# PELMORA_PYTHON=ON: the build fails where the Python module cannot be built.
cmake -S . -B build -G Ninja -DPELMORA_WERROR=ON -DPELMORA_PYTHON=ON
cmake --build build
ctest --test-dir build --output-on-failure -j2
bash scripts/lint.sh build
bash scripts/sanitize.sh
bash scripts/tsan.sh
bash scripts/fuzz.sh
