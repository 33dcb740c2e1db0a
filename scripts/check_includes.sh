#!/usr/bin/env bash
# The direction of includes: a folder includes only itself and the folders below it, in the order
# core < interfaces < board < sim < render < app < platform < analysis < live < window < tools < cluster
# < python.
# The game up to app/ sees its platform only through interfaces/ (the kit and the canvas);
# platform/ implements them and includes nothing but core/ and interfaces/; analysis/ and live/,
# which run beside the game with no window, may not include platform/, nor may python/ (the
# module loads no SDL). Nothing outside platform/
# includes SDL (or fontconfig), not even through a platform header that does. With the path of the built core library, also checks that
# it calls nothing of SDL's. Usage: check_includes.sh [SOURCE_DIR] [LIBPEL_CORE]
set -uo pipefail
src="${1:-$(dirname "$0")/..}"
lib="${2:-}"
cd "$src" || exit 2

mapfile -t files < <(find . -path ./.git -prune -o -path './build*' -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) \
  -print | sed 's|^\./||' | sort)

report=$(awk -v layers="core interfaces board sim render app platform analysis live window tools cluster python" '
  BEGIN {
    n = split(layers, names, " ")
    for (i = 1; i <= n; i++) rank[names[i]] = i
  }
  FILENAME != current {
    current = FILENAME
    folder = FILENAME
    sub(/\/.*/, "", folder)
    mine = (folder in rank) ? rank[folder] : 0
  }
  !/^[ \t]*#[ \t]*include/ { next }
  {
    line = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
    if (line ~ /^[<"](SDL|fontconfig)/) {
      if (folder != "platform") printf "%s:%d: %s: only platform/ includes SDL\n", FILENAME, FNR, $0
      else if (FILENAME ~ /\.h$/) leaky[FILENAME] = 1
      next
    }
    if (line !~ /^"/) next
    path = substr(line, 2)
    sub(/".*/, "", path)
    target = path
    if (sub(/\/.*/, "", target) == 0) next  # no folder: not one of ours
    uses[FILENAME ":" FNR] = path
    if (!mine) next  # tests, benchmarks and fuzzers may include any folder
    if (!(target in rank)) {
      printf "%s:%d: includes %s: %s/ may include only the game'"'"'s own folders\n", FILENAME, FNR, path, folder
    } else if (rank[target] > mine) {
      printf "%s:%d: includes %s: %s/ may not include %s/, which is above it\n", FILENAME, FNR, path, folder, target
    } else if (folder == "platform" && target != "platform" && target != "core" && target != "interfaces") {
      printf "%s:%d: includes %s: platform/ includes only core/ and interfaces/\n", FILENAME, FNR, path
    } else if ((folder == "analysis" || folder == "live" || folder == "python") && target == "platform") {
      printf "%s:%d: includes %s: %s/ may not include platform/\n", FILENAME, FNR, path, folder
    }
  }
  END {
    for (at in uses) {
      if (!(uses[at] in leaky) || at ~ /^platform\//) continue
      printf "%s: includes %s, which includes SDL: only platform/ may\n", at, uses[at]
    }
  }' "${files[@]}")

if [ -n "$lib" ]; then
  if [ ! -f "$lib" ]; then
    report+=$'\n'"$lib: no such library"
  else
    # The core library, as built, calls nothing of SDL, its companions or fontconfig.
    needed=$(nm -u "$lib" | awk '{print $NF}' | grep -E '^(SDL_|IMG_|TTF_|Fc[A-Z])' | sort -u |
      sed "s|^|$(basename "$lib") needs |; s|\$|: the core library links no SDL|")
    [ -n "$needed" ] && report+=$'\n'"$needed"
  fi
fi

report=$(sed '/^$/d' <<<"$report")
if [ -n "$report" ]; then
  echo "$report"
  echo "check_includes: $(wc -l <<<"$report") problem(s)"
  exit 1
fi
echo "check_includes: includes run downwards; SDL only in platform/${lib:+; $(basename "$lib") links no SDL}"
