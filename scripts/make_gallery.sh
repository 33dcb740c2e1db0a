#!/usr/bin/env bash
# Draws the README's gallery in docs/gallery/ with pelmora-sim from the example layouts: each
# picture is what the command under it in the README draws. The figures depend only on the
# layouts, the ball counts and the seed, so a rerun draws the same pictures.
#   scripts/make_gallery.sh [PELMORA_SIM]   (default: build/tools/pelmora-sim)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
sim="$(realpath "${1:-$root/build/tools/pelmora-sim}")"
cd "$root"
mkdir -p docs/gallery

run() {
    echo "pelmora-sim $*"
    "$sim" "$@" >/dev/null
}

run stats --layout layouts/default.dat --balls 20000 --heatmap docs/gallery/heatmap.png
run stats --layout layouts/classic.dat --compare layouts/default.dat --balls 20000 \
    --heatmap docs/gallery/compare-heatmap.png
run stats --layout layouts/default.dat --by-phase 10 --balls 20000 --plot docs/gallery/by-phase.png
run sensitivity --layout layouts/default.dat --balls 2000 --png docs/gallery/sensitivity.png
tuned=$(mktemp)
run tune --layout layouts/sparse.dat --target 7.8,10.7,7.5,11,8.4,12.2 --out "$tuned" \
    --balls 30000 --check-balls 20000 --png docs/gallery/tune.png
rm -f "$tuned"

ls -l docs/gallery/*.png
