#!/bin/sh
# build-deb.sh OUT_DIR
# Builds the Debian package with dpkg-buildpackage from a copy of this tree in OUT_DIR, so the
# package and its build stay inside OUT_DIR, then checks it with lintian.
set -eu
out=$(mkdir -p "$1" && cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
src=$out/echoband-$version
rm -rf "$src" "$out"/echoband_*
mkdir -p "$src"
# The tracked and new files as they are now, without the build folders.
(cd "$top" && git ls-files -z --cached --others --exclude-standard | sort -zu |
  tar --null -T - -cf -) | tar -C "$src" -xf -
start=$(date +%s)
(cd "$src" && DEB_BUILD_OPTIONS="parallel=${JOBS:-4}" dpkg-buildpackage -us -uc -b)
echo "dpkg-buildpackage took $(( $(date +%s) - start )) s"
lintian --fail-on error --info "$out"/echoband_"$version"_*.changes
ls "$out"/*.deb
