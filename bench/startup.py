#!/usr/bin/env python3
"""Cold start and peak memory of echoband beside a bare SDL2 window (the floor).

Usage: bench/startup.py [BUILD_DIR] [RUNS]   (default build/default, 15 runs)
Every program runs headless (offscreen video driver, no sound card) and presents one frame: the
bare window a cleared frame (the floor), the bare window with --quad one blended, textured quad
(what drawing anything at all costs the GL driver), the bare window with --menu-sprites textures of
the sizes the menu's first frame draws, uploaded from memory, and echoband the menu itself. The runs are interleaved, so a busy machine
slows all three alike. Prints the median time from launch to the first presented frame, the
median whole run (launch to exit), the peak resident set, and echoband's ratios to the floor.
"""
import os, statistics, subprocess, sys, tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build/default"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")

# A fresh interpreter per run, so the children's peak is this run's alone. The program prints when
# it presented its first frame on the monotonic clock, which the interpreter reads at launch.
RUN = (
    "import resource,subprocess,sys,time\n"
    "t=time.monotonic()\n"
    "r=subprocess.run(sys.argv[1:],stdout=subprocess.PIPE,stderr=subprocess.DEVNULL,text=True)\n"
    "end=time.monotonic()\n"
    "at=[float(l.split('presented at')[1].split()[0]) for l in r.stdout.splitlines()"
    " if 'presented at' in l]\n"
    "print(r.returncode, end-t, (at[0]-t) if at else -1,"
    " resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n"
)


def once(cmd):
    out = subprocess.run([sys.executable, "-c", RUN] + cmd, env=env, capture_output=True,
                         text=True).stdout.split()
    if not out or out[0] != "0" or float(out[2]) < 0:
        sys.exit("failed: " + " ".join(cmd))
    return float(out[1]), float(out[2]), int(out[3]) / 1024


with tempfile.TemporaryDirectory() as data:
    programs = {
        "bare SDL2": [f"{build}/bench/bare_window", "--when-presented"],
        "bare + quad": [f"{build}/bench/bare_window", "--quad", "--when-presented"],
        "bare + menu's sprites": [f"{build}/bench/bare_window", "--menu-sprites",
                                  "--when-presented"],
        "echoband": [f"{build}/src/app/echoband", "--headless", "--frames", "1", "--stats",
                     "--data-dir", data],
    }
    once(programs["echoband"])  # the first start of a build fills the raster cache
    samples = {name: [] for name in programs}
    for _ in range(runs):
        for name, cmd in programs.items():
            samples[name].append(once(cmd))

figures = {}
for name, s in samples.items():
    figures[name] = (statistics.median(x[1] for x in s), statistics.median(x[0] for x in s),
                     max(x[2] for x in s))
print(f"{'program':<24}{'first frame (ms)':>18}{'whole run (ms)':>16}{'peak (MiB)':>12}")
for name, (first, whole, peak) in figures.items():
    print(f"{name:<24}{first*1000:>18.1f}{whole*1000:>16.1f}{peak:>12.1f}")
game = figures["echoband"]
for name in ["bare SDL2", "bare + quad", "bare + menu's sprites"]:
    f = figures[name]
    print(f"echoband / {name}: first frame x{game[0]/f[0]:.2f}, whole run x{game[1]/f[1]:.2f}, "
          f"memory x{game[2]/f[2]:.2f}")
