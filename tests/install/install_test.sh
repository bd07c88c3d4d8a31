#!/bin/sh
# install_test.sh BUILD_DIR SOURCE_DIR APP_ID
# The installed tree is moved after installing, so the program must find its files from its own
# folder; it runs from an unrelated folder so nothing is found relative to the current one.
set -eu
build=$1 source=$2 id=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/echoband-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR= cmake --install "$build" --prefix "$tmp/usr" >/dev/null
mv "$tmp/usr" "$tmp/moved"
p=$tmp/moved
mkdir "$tmp/elsewhere" "$tmp/data"
cd "$tmp/elsewhere"
export ECHOBAND_CACHE_DIR="$tmp/cache"
game=$p/bin/echoband

for f in bin/echoband share/echoband/assets/scenes share/echoband/fonts/DejaVuSans.ttf \
         share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/48x48/apps/$id.png \
         share/icons/hicolor/256x256/apps/$id.png share/applications/$id.desktop \
         share/metainfo/$id.metainfo.xml share/man/man6/echoband.6; do
  [ -e "$p/$f" ] || fail "not installed: $f"
done
[ -n "$(ls "$p"/share/echoband/clips/*.wav 2>/dev/null)" ] || fail "no clips installed"

# The version the package carries is the program's.
upstream=$(sed -n '1s/^[^(]*(\([^)-]*\).*/\1/p' "$source/debian/changelog")
[ "$("$game" --version)" = "echoband $upstream" ] ||
  fail "--version says '$("$game" --version)', debian/changelog '$upstream'"

# Menu frames without drawing, a level won by the bot, and one drawn frame.
"$game" --no-draw --frames 30 --data-dir "$tmp/data" >/dev/null 2>&1 || fail "menu frames"
"$game" --no-draw --autoplay --scene 1 --level 1 --seed 1 --frames 1200 --data-dir "$tmp/data" \
  >"$tmp/win.log" 2>&1 || { cat "$tmp/win.log"; fail "autoplayed level"; }
grep -q "won level 1 rank [1-3]" "$tmp/win.log" || { cat "$tmp/win.log"; fail "level 1 not won"; }
"$game" --print-save "$tmp/data/sav.sav" | grep -q '"LevelsStars": *\[ *[1-3]' ||
  fail "the win is not in the save"
"$game" --headless --frames 2 --data-dir "$tmp/data" --screenshot "$tmp/menu.png" >/dev/null 2>&1 ||
  fail "screenshot run"
[ "$(head -c 4 "$tmp/menu.png" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "no PNG screenshot"
[ "$(wc -c <"$tmp/menu.png")" -gt 50000 ] || fail "the screenshot is nearly blank"
# That first drawn start read the menu's backdrop from the rasters the package ships (the
# installer's file times and the moved prefix notwithstanding), so its cache holds none of it.
[ -n "$(ls "$p"/share/echoband/rasters/*.raster 2>/dev/null)" ] || fail "no rasters installed"
if grep -l -F "bg_menu.svg" "$tmp/cache/rasters/"*.raster >/dev/null 2>&1; then
  fail "the first start rasterised the backdrop the package ships"
fi

# The installed files are the ones read, and --assets still overrides them.
echo '{' >"$p/share/echoband/assets/scenes/menu.json"
if "$game" --no-draw --frames 1 --data-dir "$tmp/data" >"$tmp/broken.log" 2>&1; then
  fail "a broken installed scene went unnoticed"
fi
grep -q "broken game data" "$tmp/broken.log" || { cat "$tmp/broken.log"; fail "broken scene"; }
"$game" --no-draw --frames 1 --data-dir "$tmp/data" --assets "$source/assets" >/dev/null 2>&1 ||
  fail "--assets does not override the installed assets"

desktop-file-validate "$p/share/applications/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$p/share/metainfo/$id.metainfo.xml" >"$tmp/as.log" 2>&1 ||
  { cat "$tmp/as.log"; fail "metainfo"; }

# The manual page renders without warnings and names every option, key and variable of --help.
MANWIDTH=100 man --warnings -l "$p/share/man/man6/echoband.6" 2>"$tmp/man.err" | col -b >"$tmp/man.txt"
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err"; fail "the manual page has warnings"; }
"$game" --help >"$tmp/help.txt"
names=$( (grep -o -- '--[a-z][a-z-]*' "$tmp/help.txt"; grep -o -- '-h\b' "$tmp/help.txt";
          grep -o '\bF[0-9][0-9]*\b\|Escape\|\b[A-Z][A-Z_]*_[A-Z_]*\b' "$tmp/help.txt") | sort -u)
for n in $names; do
  grep -q -F -- "$n" "$tmp/man.txt" || fail "the manual page does not name $n of --help"
done
echo "installed, moved and run from $p"
