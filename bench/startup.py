#!/usr/bin/env python3
"""Cold start to the first presented frame, and peak memory, of echoband beside a bare SDL2 window.

Usage: bench/startup.py [BUILD_DIR] [RUNS]   (default build/default, 10 runs)
Both programs run headless (offscreen video driver, no sound card); echoband loads the menu scene,
draws it and presents one frame. Prints the median wall time, the peak resident set and the ratio.
"""
import os, resource, statistics, subprocess, sys, tempfile, time

build = sys.argv[1] if len(sys.argv) > 1 else "build/default"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")

def measure(cmd):
    times, peaks = [], []
    for _ in range(runs):
        # A fresh interpreter per run, so the children's peak is this run's alone.
        code = ("import resource,subprocess,sys,time;t=time.perf_counter();"
                "r=subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);"
                "print(time.perf_counter()-t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, r.returncode)")
        out = subprocess.run([sys.executable, "-c", code] + cmd, env=env, capture_output=True, text=True).stdout.split()
        if out[2] != "0":
            sys.exit("failed: " + " ".join(cmd))
        times.append(float(out[0]))
        peaks.append(int(out[1]) / 1024)
    return statistics.median(times), max(peaks)

with tempfile.TemporaryDirectory() as data:
    game = measure([f"{build}/src/app/echoband", "--headless", "--frames", "1", "--data-dir", data])
bare = measure([f"{build}/bench/bare_window"])
print(f"{'program':<12}{'start (ms)':>12}{'peak (MiB)':>12}")
print(f"{'bare SDL2':<12}{bare[0]*1000:>12.1f}{bare[1]:>12.1f}")
print(f"{'echoband':<12}{game[0]*1000:>12.1f}{game[1]:>12.1f}")
print(f"ratio: start x{game[0]/bare[0]:.2f}, memory x{game[1]/bare[1]:.2f}")
