#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 60 s) over a
# copy of its committed seed corpus. Prints the executions of each run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPELMORA_FUZZ=ON -DPELMORA_WERROR=ON \
  -DPELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-fuzz
for target in layout script; do
  work=$(mktemp -d)
  cp fuzz/corpus/$target/* "$work/"
  log=$(mktemp)
  if ! ./build-fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -print_final_stats=1 "$work" > "$log" 2>&1; then
    tail -40 "$log"
    echo "fuzz: ${target}_fuzz found a fault" >&2
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  echo "fuzz: ${target}_fuzz ran ${runs} inputs in ${seconds} s, no fault"
  rm -rf "$work" "$log"
done
