#!/usr/bin/env bash
# Builds the programs of the tests labelled threads with ThreadSanitizer (gcc) and runs those
# tests under it: the block runner and the experiments on more threads than there are cores,
# cancelled from another thread, and pelmora-sim's threaded sub-commands. Only what they run is
# built. The first report fails the run; nothing is suppressed.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DPELMORA_WERROR=ON -DPELMORA_TSAN=ON -DPELMORA_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-tsan --target threads_tests
# halt_on_error: a report ends the program with TSan's exit code (66), in a test or in the
# pelmora-sim a test runs, and so fails the test.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
ctest --test-dir build-tsan --output-on-failure -j2 -L threads --no-tests=error
