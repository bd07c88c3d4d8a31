# Echo Band: `make play` builds and starts the game, `make test` builds and runs every test,
# `make web` builds the browser build into build/web/ and `make test-web` tests it (under node and
# in headless Chromium). All install the Debian (and npm) packages they need when they are missing.

PACKAGES := cmake ninja-build g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev \
            libopenal-dev libfluidsynth-dev fluid-soundfont-gm nlohmann-json3-dev \
            fonts-dejavu-core libgl1-mesa-dri libgtest-dev libgmock-dev libbenchmark-dev \
            python3-fonttools vorbis-tools libstb-dev desktop-file-utils appstream man-db \
            groff-base librsvg2-bin nodejs mold ccache gettext
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
# Tests run one per core: most of them, and every end-to-end run, keep a core busy.
TEST_JOBS ?= $(shell nproc)
# Each phase prints its wall time (tools/ci/timed), each test run its slowest tests.
T := tools/ci/timed
SLOWEST := tools/ci/slowest_tests
PLAY_DIR ?= play-output

.PHONY: play test deps build build-asan bench fuzz clean web web-deps web-test-deps test-web \
        measure-web torture serve-web web-configure install deb bench-tap bench-compare catalogs
PREFIX ?= /usr/local

# The browser build: emscripten and the libraries it links, built from Debian's source packages
# into a prefix kept in the user's cache folder under a key of its sources (web/build-prefix.sh);
# WEB_PREFIX=DIR builds into DIR instead, or uses DIR as it is. Chromium and playwright-core for
# its test.
WEB_PACKAGES := emscripten dpkg-dev chromium librsvg2-bin brotli
WEB_PREFIX ?=
web_prefix = $(if $(WEB_PREFIX),$(abspath $(WEB_PREFIX)),$$(web/build-prefix.sh --print-path))
WEB_ENV := NODE_PATH=/usr/share/nodejs

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(T) "install packages" sh -c '$(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive \
	    $(SUDO) apt-get install -y -q --no-install-recommends '"$$missing"; \
	else \
	  $(T) "install packages (none missing)" true; \
	fi

build: deps
	@$(T) "configure default" cmake --preset default
	@$(T) "build default" cmake --build --preset default -j $(JOBS)

build-asan: deps
	@$(T) "configure asan" cmake --preset asan
	@$(T) "build asan" cmake --build --preset asan -j $(JOBS)

play: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ./build/default/src/app/echoband; \
	else \
	  echo "No display here: playing headless for a minute with the autoplay bot instead."; \
	  mkdir -p $(PLAY_DIR); rm -rf $(PLAY_DIR)/data; \
	  ./build/default/src/app/echoband --headless --autoplay --scene 1 --level 1 --seed 1 \
	    --frames 3600 --data-dir $(PLAY_DIR)/data --record $(PLAY_DIR)/play.wav \
	    --screenshot-every 600 $(PLAY_DIR) --screenshot $(PLAY_DIR)/last.png; \
	  echo "Screenshots and the recording are in $(PLAY_DIR)/"; \
	fi

test: build build-asan
	@$(T) "ctest default" ctest --preset default -j $(TEST_JOBS); s=$$?; $(SLOWEST) build/default; exit $$s
	@$(T) "ctest asan" ctest --preset asan -j $(TEST_JOBS); s=$$?; $(SLOWEST) build/asan; exit $$s

# Installs the default build under $(PREFIX) (DESTDIR is honoured); the tree may be moved later.
install: build
	cmake --install build/default --prefix $(PREFIX)

# The Debian package, built by dpkg-buildpackage from a copy of the tree in build/deb/ (so its
# outputs stay there), then checked with lintian.
DEB_PACKAGES := dpkg-dev debhelper fakeroot lintian
deb:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(DEB_PACKAGES)"
	packaging/build-deb.sh build/deb

# Every figure of docs/performance.md, each beside its floor in the same run.
bench: build
	for b in build/default/bench/*_bench; do $$b; done
	python3 bench/startup.py build/default
	python3 bench/first_launch.py build/default/src/app/echoband
	python3 bench/play_memory.py build/default
	@$(MAKE) --no-print-directory bench-compare
	@$(MAKE) --no-print-directory bench-tap

# The frame benchmark of this tree against the previous commit's (bench/compare.py): that commit
# built once into build/default/bench-base/, both run in turns, instructions a frame counted under
# valgrind; a case more than x1.10 of the previous commit's fails the step. Not part of `make test`.
# COMPARE_ARGS passes options on, e.g. COMPARE_ARGS="--base main --rounds 9".
COMPARE_PACKAGES := valgrind
COMPARE_ARGS ?=
bench-compare:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(COMPARE_PACKAGES)"
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target scene_frame_bench
	python3 bench/compare.py build/default --jobs $(JOBS) $(COMPARE_ARGS)

# Tap to sound end to end: clicks into the game under its own Xvfb, timed at its own PulseAudio
# null sink (bench/tap_to_sound.py); about two minutes, not part of `make test`. TAP_ARGS passes
# options on, e.g. TAP_ARGS="--autoplay-minutes 10" for the underruns of a long autoplay.
TAP_PACKAGES := xvfb pulseaudio pulseaudio-utils libxtst-dev
TAP_ARGS ?=
bench-tap:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(TAP_PACKAGES)"
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target echoband tap_inject
	python3 bench/tap_to_sound.py build/default $(TAP_ARGS)

# The message catalogs: po/echoband.pot made again from the texts of the scene files and of tr()
# in the sources, and merged into every po/<language>.po (new texts arrive untranslated, changed
# ones fuzzy, and the test Catalogs.* fails until they are translated).
catalogs:
	/usr/bin/python3 tools/i18n/catalogs.py --assets assets --sources src --po po update

# Kills, injected faults, racing runs and special files against the save and the caches, as a
# table (README, Reliability); not part of `make test`. A few seconds; `timeout` bounds it.
torture: build
	cmake --build --preset default -j $(JOBS) --target torture
	timeout 120 ./build/default/tools/torture/torture

# libFuzzer targets need clang; not part of `make test`.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

web-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(WEB_PACKAGES)"
	@command -v npm >/dev/null || $(T) "install npm" sh -c '$(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends npm'

web: web-configure
	@$(T) "build web page" env $(WEB_ENV) cmake --build build/web-cmake -j $(JOBS) --target echoband
	@echo "The page is in build/web/: 'make serve-web' serves it as a host should"

web-configure: web-deps
	@$(T) "configure default" cmake --preset default
	@$(T) "build clips" cmake --build --preset default -j $(JOBS) --target clips
	@$(T) "web prefix" env $(WEB_ENV) JOBS=$(JOBS) web/build-prefix.sh $(WEB_PREFIX)
	@# Only CMake's own output goes to /dev/null, not the phase's time.
	@$(T) "configure web" sh -c 'exec "$$@" >/dev/null' - env $(WEB_ENV) emcmake cmake -S . \
	  -B build/web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DECHOBAND_CCACHE=ON \
	  -DECHOBAND_WEB_PREFIX=$(web_prefix) \
	  -DECHOBAND_WEB_OUT=$(abspath build/web) -DECHOBAND_CLIP_DIR=$(abspath build/default/clips) \
	  -DECHOBAND_TEST_DIRS=

web-test-deps: web-deps
	@cd web/test && ../../$(T) "npm ci" npm ci --no-audit --no-fund --loglevel=error

# The unit tests that make sense in a browser, under node (recording, rendering and the desktop
# program's own runs are native-only); then the page in headless Chromium at a phone's size, beside
# the desktop program for the save comparison.
# The page and the tests build in one run, so that the page's long link overlaps the tests' compiles.
test-web: web-configure web-test-deps
	@$(T) "build web page and tests" env $(WEB_ENV) cmake --build build/web-cmake -j $(JOBS)
	@cd build/web-cmake && ../../$(T) "ctest web (node)" ctest -j $(TEST_JOBS) --output-on-failure; \
	  s=$$?; ../../$(SLOWEST) .; exit $$s
	@echo "Skipped under node, and why:"; grep -h -A1 ': Skipped$$' \
	  build/web-cmake/Testing/Temporary/LastTest.log | grep -v -e ': Skipped$$' -e '^--$$' | sort | uniq -c
	@$(T) "build echoband (default)" cmake --build --preset default -j $(JOBS) --target echoband
	@rm -rf build/web-test
	@$(T) "playwright page test" node --test web/test/page_test.mjs

# Download sizes, time to the first frame and frames per second in headless Chromium.
measure-web: web web-test-deps
	node web/test/measure.mjs build/web

# Serves build/web with its precompressed files and cache headers (SERVE_HOST=0.0.0.0 for a phone).
SERVE_PORT ?= 8000
SERVE_HOST ?= 127.0.0.1
serve-web: web
	node web/test/serve.mjs build/web $(SERVE_PORT) $(SERVE_HOST)

clean:
	rm -rf build
