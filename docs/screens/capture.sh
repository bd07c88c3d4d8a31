#!/bin/sh
# Takes the screenshots in this folder: every scene (and the level's panels) at six window sizes.
# Usage: docs/screens/capture.sh [build/default]
set -e
build=${1:-build/default}
bin="$build/src/app/echoband"
out=$(dirname "$0")
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
printf '4.0 back\n' >"$data/pause.script"
# SIZES picks some of them: SIZES="390x844 844x390" docs/screens/capture.sh (SIZES="" none). 509x286 is the
# smallest window the program accepts.
for size in ${SIZES-1280x720 2560x1080 720x1280 509x286 390x844 844x390}; do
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
    shot freeplay-two --scene NoGame --instruments 0,1 --frames 30
    shot freeplay-four --scene NoGame --instruments 0,1,2,3 --frames 30
    # The picker opens from the menu's Free play button, found through the UI dump at this size.
    rm -rf "$data/run"
    "$bin" --headless --size "$size" --data-dir "$data/run" --frames 60 --dump-ui "$data/ui.json"
    python3 -c 'import json,sys
for c in json.load(open(sys.argv[1])):
    if "MenuDialogs.OpenPicker" in c.get("calls", []):
        x, y, w, h = c["rect"]; print("1.5 tap", x + w / 2, y + h / 2)' "$data/ui.json" \
        >"$data/picker.script"
    # A tap on locked level 5, which shakes it and names the level to win first.
    python3 -c 'import json,sys
for c in json.load(open(sys.argv[1])):
    if c["path"].endswith("/Page/Level 5"):
        x, y, w, h = c["rect"]; print("1.5 tap", x + w / 2, y + h / 2)' "$data/ui.json" \
        >"$data/locked.script"
    shot menu-locked --frames 110 --script "$data/locked.script"
    shot menu-picker --frames 150 --script "$data/picker.script"
    # The next instrument, still locked on a new save.
    python3 -c 'import json,sys
for c in json.load(open(sys.argv[1])):
    if "MenuDialogs.OpenPicker" in c.get("calls", []):
        x, y, w, h = c["rect"]; print("1.5 tap", x + w / 2, y + h / 2)' "$data/ui.json" \
        >"$data/right.script"
    # Free play with one instrument: Add, then Play, on the open picker.
    rm -rf "$data/run"
    "$bin" --headless --size "$size" --data-dir "$data/run" --frames 150 \
        --script "$data/picker.script" --dump-ui "$data/ui.json"
    python3 -c 'import json,sys
at = {}
for c in json.load(open(sys.argv[1])):
    for call in c.get("calls", []):
        x, y, w, h = c["rect"]; at.setdefault(call, (x + w / 2, y + h / 2))
print("2.8 tap %f %f" % at["InstrumentsGetter.AddInstrument"])
print("2.8 tap %f %f" % at["InstrumentsGetter.Right"], file=open(sys.argv[2], "a"))
print("3.6 tap %f %f" % at["InstrumentsGetter.OpenNonGame"])' "$data/ui.json" "$data/right.script" \
        >>"$data/picker.script"
    shot menu-picker-locked --frames 200 --script "$data/right.script"
    shot freeplay --frames 330 --script "$data/picker.script"
done

# The menu (with 125 leds earned), level 1, the picker, the end panel and the pause panel in German
# and Russian at 1280x720: LANGS picks the languages.
makesave="$build/tools/makesave/makesave"
for lang in ${LANGS:-de ru}; do
    rm -rf "$data/won"
    mkdir -p "$data/won"
    "$makesave" 125 "$data/won/sav.sav" >/dev/null
    "$bin" --headless --lang "$lang" --data-dir "$data/won" --frames 60 --dump-ui "$data/ui.json" \
        --screenshot "$out/menu-$lang.png" >/dev/null
    python3 -c 'import json,sys
for c in json.load(open(sys.argv[1])):
    if "MenuDialogs.OpenPicker" in c.get("calls", []):
        x, y, w, h = c["rect"]; print("1.0 tap", x + w / 2, y + h / 2)' "$data/ui.json" \
        >"$data/picker.script"
    "$bin" --headless --lang "$lang" --data-dir "$data/won" --frames 150 \
        --script "$data/picker.script" --screenshot "$out/picker-$lang.png" >/dev/null
    rm -rf "$data/run"
    "$bin" --headless --seed 1 --lang "$lang" --data-dir "$data/run" --scene 1 --level 1 \
        --frames 200 --screenshot "$out/level-$lang.png" >/dev/null
    "$bin" --headless --seed 3 --lang "$lang" --data-dir "$data/run" --scene 1 --level 1 \
        --autoplay --frames 420 --screenshot "$out/end-$lang.png" >/dev/null
    "$bin" --headless --seed 1 --lang "$lang" --data-dir "$data/run" --scene 1 --level 2 \
        --script "$data/pause.script" --frames 300 --screenshot "$out/pause-$lang.png" >/dev/null
done
"$bin" --headless --lang ru --size 390x844 --data-dir "$data/won" --frames 60 \
    --screenshot "$out/menu-ru-portrait.png" >/dev/null
