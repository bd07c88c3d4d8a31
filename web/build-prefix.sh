#!/usr/bin/env bash
# Builds the static libraries the WebAssembly build links against (SDL2, freetype, SDL2_ttf,
# SDL2_image, googletest, nlohmann-json) with emscripten, from Debian's own source packages.
# Emscripten's downloadable ports cannot be used: nothing is fetched but Debian packages.
#
#   web/build-prefix.sh               build (or reuse) the prefix in the user's cache folder
#   web/build-prefix.sh --print-path  print that prefix's path, building nothing
#   web/build-prefix.sh PREFIX        build into PREFIX, or use it as it is when it is complete
#
# The cached prefix is ${XDG_CACHE_HOME:-~/.cache}/echoband/web-prefix-KEY, KEY a hash of this
# script (its flags and options), the compiler's version and the versions of the sources it
# builds (asked of apt, nothing downloaded): a new key builds a new prefix, a known one reuses it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-$(nproc)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# Debian source package, and the binary package whose candidate version tells its version.
sources=(libsdl2:libsdl2-dev freetype:libfreetype-dev libsdl2-ttf:libsdl2-ttf-dev
         libsdl2-image:libsdl2-image-dev)
installed_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo unknown; }

# The version of each source package apt would fetch now: the candidate of one of its binaries
# (one call: apt reads its package lists anew each time).
bins=()
for s in "${sources[@]}"; do bins+=("${s#*:}"); done
candidates=$(apt-cache show --no-all-versions "${bins[@]}" 2>/dev/null | awk '
  function done_() { if (p != "") print p, (sv != "" ? sv : v); p = "" }
  /^Package:/ { done_(); p = $2; v = ""; sv = "" }
  /^Source:/ && $3 != "" { sv = $3; gsub(/[()]/, "", sv) }
  /^Version:/ { v = $2 }
  END { done_() }')
# sed reads to the end: with head, emcc could write into a closed pipe and fail.
emcc_version=$(emcc --version | sed -n 1p)
want=()  # name=version for apt-get source
# SDL's configure checks (some 250, each an emcc link) take minutes; their results for this emcc
# come from web/prefix-checks/ when that holds a file made with the same emcc (its first line
# names it), and the file is part of the key. A prefix built without one writes it into
# PREFIX/sdl2-checks.cmake, for copying there when emcc changes.
checks_file="$here/prefix-checks/sdl2.cmake"
checks=""
if [ -f "$checks_file" ] && [ "$(sed -n 1p "$checks_file")" = "# $emcc_version" ]; then
  checks=$checks_file
fi
key_text="$(sha256sum "$here/build-prefix.sh" | cut -c1-64)
$emcc_version
checks ${checks:+$(sha256sum "$checks" | cut -c1-64)}"
for s in "${sources[@]}"; do
  v=$(awk -v b="${s#*:}" '$1 == b { print $2; exit }' <<<"$candidates")
  [ -n "$v" ] || { echo "build-prefix: apt knows no package ${s#*:}" >&2; exit 1; }
  want+=("${s%%:*}=$v")
  key_text+=$'\n'"${s%%:*} $v"
done
key_text+=$'\n'"googletest $(installed_version googletest)"
key_text+=$'\n'"nlohmann-json $(installed_version nlohmann-json3-dev)"
key=$(printf '%s\n' "$key_text" | sha256sum | cut -c1-16)
stamp="$key $emcc_version"

cached=0
if [ $# = 0 ] || [ "$1" = --print-path ]; then
  cached=1
  prefix="${XDG_CACHE_HOME:-$HOME/.cache}/echoband/web-prefix-$key"
  if [ "${1:-}" = --print-path ]; then
    echo "$prefix"
    exit 0
  fi
else
  prefix=$(realpath -m "$1")
fi

# One build at a time per cached prefix: a second run waits for the first and then reuses it.
if [ "$cached" = 1 ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
fi

if [ -f "$prefix/.stamp" ]; then
  if [ "$(cat "$prefix/.stamp")" = "$stamp" ]; then
    echo "web prefix up to date: $prefix"
  elif [ "$cached" = 1 ]; then
    echo "web prefix $prefix has a stamp of other sources; it is rebuilt"
    rm -f "$prefix/.stamp"
  else
    # A prefix named on the command line is its owner's: used as it is, never deleted here.
    echo "web prefix $prefix is used as it is (its stamp names other sources or flags;" \
      "delete it to build it anew)"
  fi
  [ -f "$prefix/.stamp" ] && exit 0
fi
echo "web prefix: building $prefix ($stamp)"

work="$prefix.work"
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work/src" "$work/apt/lists/partial" "$work/apt/parts" "$work/apt/cache"

# A private apt configuration with deb-src entries beside the system's deb entries, so the
# machine's own package lists stay untouched.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$work/apt/parts/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$work/apt/sources.list"
else
  : >"$work/apt/sources.list"
fi
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/parts"
          -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache")
# As root apt downloads as its own user, who cannot write into this folder.
[ "$(id -u)" = 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")
apt-get "${apt_opts[@]}" update -q
# The versions the key names; when the system's package lists are older than the mirror's, the
# newest sources instead (the prefix's VERSIONS file says what was built).
if ! (cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only -q "${want[@]}"); then
  echo "build-prefix: ${want[*]} are no longer on the mirror (run apt-get update); building the newest" >&2
  (cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only -q "${want[@]%%=*}")
fi
for dsc in "$work"/src/*.dsc; do
  (cd "$work/src" && dpkg-source --no-check -x "$(basename "$dsc")" >/dev/null)
done
src_of() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -1; }

# The build folders' names stay out of the objects (SDL's asserts name their source files), so
# the page holds no path of the machine that built it.
flags="-fexceptions -ffile-prefix-map=$work/src/= -ffile-prefix-map=$work/= -ffile-prefix-map=$prefix/="
build() {  # name source-dir cmake-options...
  local name=$1 dir=$2
  shift 2
  echo "== $name from $(basename "$dir")"
  emcmake cmake -S "$dir" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.configure.log" ||
    { tail -30 "$work/$name.configure.log" >&2; return 1; }
  cmake --build "$work/build-$name" -j "$jobs" >"$work/$name.build.log" ||
    { tail -30 "$work/$name.build.log" >&2; return 1; }
  cmake --install "$work/build-$name" >/dev/null || return 1
  echo "== $name done"
}

# Only SDL's parts the page uses: video, events and timers (sound is emscripten's OpenAL; no
# joysticks, haptics, sensors or power); the checks' results come from web/prefix-checks/.
build_sdl2() {
  build sdl2 "$(src_of libsdl2)" ${checks:+-C "$checks"} -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_SENSOR=OFF -DSDL_POWER=OFF || return 1
  # The results of the checks, for web/prefix-checks/ (see there), when they were made here.
  [ -z "$checks" ] || return 0
  { echo "# $emcc_version"
    awk '/^\/\/(Have|Test) / { doc = 1; next }
         doc && /^[A-Za-z0-9_]+:INTERNAL=/ { n = index($0, ":INTERNAL=")
           printf "set(%s \"%s\" CACHE INTERNAL \"\")\n", substr($0, 1, n - 1), substr($0, n + 10) }
         { doc = 0 }' "$work/build-sdl2/CMakeCache.txt"
  } >"$prefix/sdl2-checks.cmake"
}
build_others() {
  build freetype "$(src_of freetype)" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON &&
  build googletest /usr/src/googletest -Dgtest_disable_pthreads=ON
}
# SDL's configure runs its checks one at a time: freetype and googletest build beside it.
build_sdl2 &
sdl_pid=$!
others_status=0
build_others || others_status=$?
wait "$sdl_pid" || { echo "build-prefix: SDL2 failed (logs in $work)" >&2; exit 1; }
[ "$others_status" = 0 ] || { echo "build-prefix: freetype or googletest failed (logs in $work)" >&2; exit 1; }
build sdl2_ttf "$(src_of libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF &
ttf_pid=$!
build sdl2_image "$(src_of libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF
wait "$ttf_pid" || { echo "build-prefix: SDL2_ttf failed (logs in $work)" >&2; exit 1; }

# nlohmann-json is header-only: its headers and CMake package files go in as they are.
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

# The static SDL2_ttf and SDL2_image install no pkg-config files; the game finds them that way.
pc="$prefix/lib/pkgconfig"
mkdir -p "$pc"
write_pc() {  # name description version libs requires
  cat >"$pc/$1.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $1
Description: $2
Version: $3
Requires: $5
Libs: -L\${libdir} $4
Cflags: -I\${includedir}/SDL2
EOF
}
ver() { basename "$(src_of "$1")" | sed "s/^$1-//"; }
write_pc SDL2_ttf "SDL2 TrueType fonts (static, emscripten)" "$(ver libsdl2-ttf)" \
  "-lSDL2_ttf -lfreetype" "sdl2"
write_pc SDL2_image "SDL2 image loading (static, emscripten)" "$(ver libsdl2-image)" \
  "-lSDL2_image" "sdl2"

{
  for p in libsdl2 freetype libsdl2-ttf libsdl2-image; do echo "$p $(ver "$p")"; done
  echo "googletest $(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown)"
  echo "nlohmann-json $(dpkg-query -W -f='${Version}' nlohmann-json3-dev 2>/dev/null || echo unknown)"
} >"$prefix/VERSIONS"
rm -rf "$work"
echo "$stamp" >"$prefix/.stamp"
echo "web prefix built: $prefix"
cat "$prefix/VERSIONS"
