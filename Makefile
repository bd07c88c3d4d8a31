# Echo Band: `make play` builds and starts the game, `make test` builds and runs every test.
# Both install the Debian packages they need when they are missing.

PACKAGES := cmake ninja-build g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev \
            libopenal-dev libfluidsynth-dev timgm6mb-soundfont nlohmann-json3-dev \
            fonts-dejavu-core libgl1-mesa-dri libgtest-dev libgmock-dev libbenchmark-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
PLAY_DIR ?= play-output

.PHONY: play test deps build build-asan bench fuzz clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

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
	ctest --preset default
	ctest --preset asan

# Every figure of docs/performance.md, each beside its floor in the same run.
bench: build
	for b in build/default/bench/*_bench; do $$b; done
	python3 bench/startup.py build/default
	python3 bench/play_memory.py build/default

# libFuzzer targets need clang; not part of `make test`.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

clean:
	rm -rf build
