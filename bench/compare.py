#!/usr/bin/env python3
"""Compares the frame benchmark of this tree with that of an earlier commit, so that a regression
in the frame's logic shows in the commit that makes it.

    python3 bench/compare.py [BUILD_DIR] [--base REF] [--rounds N] [--filter REGEX] [--jobs N]

The earlier commit (HEAD~1 unless --base says otherwise) is exported with `git archive` into a
scratch folder under BUILD_DIR/bench-base/<commit> and its scene_frame_bench built there as the
default preset builds (kept, so a second comparison against the same commit builds nothing, and
through ccache, so a first one mostly reads the cache). The two programs then run in turns,
N rounds each, and the medians are compared: a shared machine moves both alike. Under valgrind,
the instructions of one frame are counted as well (the difference of two runs of fixed frame
counts), which a busy machine does not move at all. A case more than 10 % slower by instructions
(or, without valgrind, by time) is reported as a regression and the exit status is 1.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

BENCH = "scene_frame_bench"
# Callgrind's counts of two runs of these many frames per case differ by the frames alone.
FEW, MANY = 40, 140
LIMIT = 1.10


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def build_base(repo, build_dir, ref, jobs):
    commit = run(["git", "-C", repo, "rev-parse", ref], capture_output=True,
                 text=True).stdout.strip()
    scratch = os.path.join(build_dir, "bench-base", commit)
    program = os.path.join(scratch, "build", "bench", BENCH)
    if not os.path.exists(program):
        src = os.path.join(scratch, "src")
        shutil.rmtree(src, ignore_errors=True)
        os.makedirs(src)
        archive = subprocess.Popen(["git", "-C", repo, "archive", commit], stdout=subprocess.PIPE)
        run(["tar", "-x", "-C", src], stdin=archive.stdout)
        if archive.wait() != 0:
            sys.exit(f"compare: cannot export {ref}")
        run(["cmake", "-S", src, "-B", os.path.join(scratch, "build"), "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG",
             "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG", "-DECHOBAND_CCACHE=ON",
             "-DECHOBAND_LINKER=auto",
             # The sound clips are this build's: rendering them again would cost minutes.
             f"-DECHOBAND_CLIP_DIR={os.path.join(build_dir, 'clips')}"],
            stdout=subprocess.DEVNULL)
        run(["cmake", "--build", os.path.join(scratch, "build"), "-j", str(jobs), "--target", BENCH],
            stdout=subprocess.DEVNULL)
    return commit[:10], program


def timed(program, flt):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        run([program, f"--benchmark_filter={flt}", f"--benchmark_out={out.name}",
             "--benchmark_out_format=json"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = json.load(open(out.name))
    # CPU time: on a shared machine the wall clock also counts the time others had the core.
    return {b["name"]: b["cpu_time"] for b in data["benchmarks"]}


def instructions(program, name, frames):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cg.out")
        env = dict(os.environ, ECHOBAND_BENCH_ITERATIONS=str(frames))
        run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
             program, f"--benchmark_filter=^{name}(/|$)"], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for line in open(out):
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    raise RuntimeError("no instruction total from callgrind")


def per_frame(program, name):
    return (instructions(program, name, MANY) - instructions(program, name, FEW)) / (MANY - FEW)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build_dir", nargs="?", default="build/default")
    ap.add_argument("--base", default="HEAD~1")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--filter", default=".")
    ap.add_argument("--no-valgrind", action="store_true")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="for the base's build")
    a = ap.parse_args()
    repo = run(["git", "rev-parse", "--show-toplevel"], capture_output=True,
               text=True).stdout.strip()
    build_dir = os.path.abspath(a.build_dir)
    here = os.path.join(build_dir, "bench", BENCH)
    if not os.path.exists(here):
        sys.exit(f"compare: build {here} first")
    base_id, base = build_base(repo, build_dir, a.base, a.jobs)

    times = {"base": {}, "this": {}}
    for _ in range(a.rounds):  # in turns, so both see the same machine
        for key, program in (("base", base), ("this", here)):
            for name, t in timed(program, a.filter).items():
                times[key].setdefault(name, []).append(t)

    counted = shutil.which("valgrind") and not a.no_valgrind
    print(f"{BENCH}: {base_id} (base) against this tree, medians of {a.rounds} runs in turns")
    print(f"{'case':28} {'base cpu us':>11} {'this cpu us':>11} {'ratio':>6}" +
          (f" {'base Ir/frame':>14} {'this Ir/frame':>14} {'ratio':>6}" if counted else ""))
    worse = []
    for name in times["this"]:
        if name not in times["base"]:
            continue
        tb = statistics.median(times["base"][name])
        th = statistics.median(times["this"][name])
        line = f"{name:28} {tb:11.1f} {th:11.1f} {th / tb:6.2f}"
        ratio = th / tb
        if counted:
            ib, ih = per_frame(base, name), per_frame(here, name)
            line += f" {ib:14.0f} {ih:14.0f} {ih / ib:6.2f}"
            ratio = ih / ib
        print(line)
        if ratio > LIMIT:
            worse.append(name)
    if worse:
        print("regression (more than x%.2f): %s" % (LIMIT, ", ".join(worse)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
