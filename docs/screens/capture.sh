#!/bin/sh
# Takes the screenshots in this folder: every scene (and the level's panels) at four window sizes.
# Usage: docs/screens/capture.sh [build/default]
set -e
build=${1:-build/default}
bin="$build/src/app/echoband"
out=$(dirname "$0")
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
printf '4.0 back\n' >"$data/pause.script"
for size in 1280x720 2560x1080 720x1280 320x200; do
    shot() {  # name, then the program's options
        name=$1
        shift
        rm -rf "$data/run"
        "$bin" --headless --seed 1 --size "$size" --data-dir "$data/run" "$@" \
            --screenshot "$out/$name-$size.png" >/dev/null
    }
    shot menu --frames 120
    shot level-1 --scene 1 --level 1 --frames 150
    shot level-40 --scene 1 --level 40 --frames 200
    shot level-200 --scene 1 --level 200 --frames 200
    shot level-end --scene 1 --level 1 --autoplay --frames 420
    shot level-pause --scene 1 --level 1 --script "$data/pause.script" --frames 300
    shot freeplay --scene NoGame --frames 120
done
