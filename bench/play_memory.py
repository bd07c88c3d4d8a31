#!/usr/bin/env python3
"""Peak memory of a long headless run of level 200 at 1280x720: after one minute and after more.

Usage: bench/play_memory.py [BUILD_DIR] [FRAMES...]   (default build/default, 3600 and 14400)
Memory that is flat after the first minute shows the same peak for both runs.
"""
import os, subprocess, sys, tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build/default"
frames = [int(f) for f in sys.argv[2:]] or [3600, 14400]
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
print(f"{'frames':>8}{'seconds of play':>18}{'peak (MiB)':>12}")
for n in frames:
    with tempfile.TemporaryDirectory() as data:
        code = ("import resource,subprocess,sys;"
                "r=subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);"
                "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, r.returncode)")
        cmd = [f"{build}/src/app/echoband", "--headless", "--scene", "1", "--level", "200",
               "--frames", str(n), "--data-dir", data]
        out = subprocess.run([sys.executable, "-c", code] + cmd, env=env, capture_output=True,
                             text=True).stdout.split()
        if out[1] != "0":
            sys.exit("failed: " + " ".join(cmd))
        print(f"{n:>8}{n / 60:>18.0f}{int(out[0]) / 1024:>12.1f}")
