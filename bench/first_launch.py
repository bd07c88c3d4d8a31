#!/usr/bin/env python3
"""A new player's first start beside a returning player's: cold (an empty raster cache) against
warm (the cache the cold run filled), headless, to the first presented frame and to exit.

Usage: bench/first_launch.py [ECHOBAND ...] [--runs N] [--scene S] [--size WxH]
Each program given (default build/default/src/app/echoband) runs cold then warm, N pairs (default
11), the programs and pairs interleaved so a busy machine slows all alike. Prints the medians and
cold / warm of each program. Every cold run gets a fresh empty ECHOBAND_CACHE_DIR.
"""
import argparse, os, shutil, statistics, subprocess, sys, tempfile

ap = argparse.ArgumentParser()
ap.add_argument("programs", nargs="*", default=["build/default/src/app/echoband"])
ap.add_argument("--runs", type=int, default=11)
ap.add_argument("--scene", default="")
ap.add_argument("--size", default="", help="window size, e.g. 1000x600 (default: the game's)")
args = ap.parse_args()

RUN = (
    "import subprocess,sys,time\n"
    "t=time.monotonic()\n"
    "r=subprocess.run(sys.argv[1:],stdout=subprocess.PIPE,stderr=subprocess.DEVNULL,text=True)\n"
    "end=time.monotonic()\n"
    "at=[float(l.split('presented at')[1].split()[0]) for l in r.stdout.splitlines()"
    " if 'presented at' in l]\n"
    "print(r.returncode, end-t, (at[0]-t) if at else -1)\n"
)


def once(cmd, cache):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null",
               ECHOBAND_CACHE_DIR=cache)
    out = subprocess.run([sys.executable, "-c", RUN] + cmd, env=env, capture_output=True,
                         text=True).stdout.split()
    if not out or out[0] != "0" or float(out[2]) < 0:
        sys.exit("failed: " + " ".join(cmd))
    return float(out[2]) * 1000, float(out[1]) * 1000


with tempfile.TemporaryDirectory() as scratch:
    samples = {p: {"cold": [], "warm": []} for p in args.programs}
    for i in range(args.runs):
        for n, program in enumerate(args.programs):
            cache = os.path.join(scratch, f"cache{n}")
            shutil.rmtree(cache, ignore_errors=True)
            os.makedirs(cache)
            data = os.path.join(scratch, f"data{n}")
            cmd = [program, "--headless", "--frames", "1", "--stats", "--data-dir", data]
            if args.scene:
                cmd += ["--scene", args.scene]
            if args.size:
                cmd += ["--size", args.size]
            samples[program]["cold"].append(once(cmd, cache))
            samples[program]["warm"].append(once(cmd, cache))

print(f"{'program':<48}{'cold first':>11}{'warm first':>11}{'ratio':>7}{'cold run':>10}"
      f"{'warm run':>10}{'ratio':>7}")
for program, s in samples.items():
    cf = statistics.median(x[0] for x in s["cold"])
    wf = statistics.median(x[0] for x in s["warm"])
    cr = statistics.median(x[1] for x in s["cold"])
    wr = statistics.median(x[1] for x in s["warm"])
    print(f"{program[-48:]:<48}{cf:>9.1f}ms{wf:>9.1f}ms{cf / wf:>7.2f}{cr:>8.1f}ms{wr:>8.1f}ms"
          f"{cr / wr:>7.2f}")
