#!/usr/bin/env bash
# Format check over every C++ file of the project, then clang-tidy over the game's own sources
# (compile_commands.json from the build directory given, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "lint: clang-format clean (${#files[@]} files)"
mapfile -t sources < <(git ls-files 'core/*.cpp' 'app/*.cpp' 'board/*.cpp' 'sim/*.cpp' 'render/*.cpp' 'platform/*.cpp' \
  'analysis/*.cpp' 'live/*.cpp' 'window/*.cpp' 'tools/*.cpp' 'cluster/*.cpp' 'python/*.cpp')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if printf '%s\n' "${sources[@]}" | xargs -P 2 -n 4 clang-tidy -p "$build" --quiet > "$log" 2>&1; then
  echo "lint: clang-tidy clean (${#sources[@]} files)"
else
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated' "$log" | head -80
  echo "lint: clang-tidy found problems" >&2
  exit 1
fi
