#!/usr/bin/env python3
"""Tap to sound, end to end: real clicks into the running game, timed at the sound sink.

Usage: bench/tap_to_sound.py [BUILD_DIR] [--taps N] [--size WxH] [--period FRAMES --periods N]
                             [--rt-prio N] [--game PATH] [--autoplay-minutes M]
                             [--floor-clicks N] [--cores LIST] [--keep DIR]

Starts its own PulseAudio server (a null sink, no sound card needed) and its own Xvfb, runs
echoband in free play with one instrument in a window there, and clicks one of its keys N times
(60 by default) through XTest (build/.../bench/tap_inject), at uneven intervals so the clicks land
at every point of the frame. The sink's monitor is recorded with parec, each block stamped on the
monotonic clock as it comes in; a click's latency is from the moment its request left for the X
server to the first block holding its note's onset (so the figure includes the capture's own
block, up to 2 ms). Prints the median and the 95th percentile, split at the moment the game's
event watch took each press (the game writes it at the debug level, on the same clock), the
game's own --stats line (from the event's stamp to the note's start), and the underruns
PulseAudio logged for the game's stream while the clicks went on. Then, for the measuring floor,
it writes --floor-clicks clicks (50 by default) straight into the sink with pacat's 1 ms buffer
and times them the same way: what that shows is the server, the sink, its monitor and the
recorder, which the game's figure includes too.

--period and --periods hand OpenAL Soft another period and queue (through ALSOFT_CONF, which the
game leaves to the user) to try them. --autoplay-minutes M instead lets the autoplay bot play
levels in the window for M minutes and counts the underruns over that time. --keep DIR keeps
PulseAudio's log (with its times) and the game's output.
Needs: xvfb pulseaudio pulseaudio-utils libxtst-dev (make bench-tap installs them).
"""
import argparse, json, os, random, shutil, signal, statistics, subprocess, sys, tempfile, threading, time

RATE = 48000


def free_display():
    for n in range(70, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    sys.exit("no free X display number")


def wait_for(pred, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if pred():
            return
        time.sleep(0.05)
    sys.exit("timed out waiting for " + what)


class Recorder:
    """parec from the sink's monitor; every block read is stamped as it arrives."""

    def __init__(self, env):
        self.proc = subprocess.Popen(
            ["parec", "--device=tap.monitor", "--format=s16le", "--channels=1", f"--rate={RATE}",
             "--latency-msec=1", "--raw"], env=env, stdout=subprocess.PIPE)
        self.blocks = []  # (stamp, first sample index, bytes)
        self.total = 0
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        fd = self.proc.stdout.fileno()
        odd = b""
        while True:
            data = os.read(fd, 65536)
            stamp = time.monotonic()
            if not data:
                return
            data = odd + data
            usable = len(data) - len(data) % 2
            odd = data[usable:]
            self.blocks.append((stamp, self.total, data[:usable]))
            self.total += usable // 2

    def stop(self):
        self.proc.terminate()
        self.thread.join(5)

    def samples_after(self, t):
        """The samples of every block that came in at or after t, with each block's stamp."""
        import array
        out = []
        for stamp, first, data in self.blocks:
            if stamp >= t:
                a = array.array("h")
                a.frombytes(data)
                out.append((stamp, first, a))
        return out


def onset_latency(rec, sent, threshold=600, quiet=30e-3, window=0.5):
    """Seconds from sent to the block holding the first sample above threshold, or None."""
    history = []
    for stamp, first, a in rec.samples_after(sent - quiet - 0.05):
        if stamp > sent + window:
            break
        for i, v in enumerate(a):
            if stamp >= sent and abs(v) > threshold:
                # A note still ringing from before is no onset.
                # (the note's own attack, its last 3 ms, is left out)
                before = history[-int(quiet * RATE):-int(3e-3 * RATE)]
                if before and max(abs(x) for x in before) > threshold // 2:
                    print(f"ringing before the click at {sent:.3f}: {max(abs(x) for x in before)}",
                          file=sys.stderr)
                    return None
                return stamp - sent
            history.append(v)
    return None


def floor_clicks(rec, env, count):
    """The measuring floor: clicks written straight into the sink by pacat with a 1 ms buffer,
    timed as the game's notes are (write to the first recorded block that holds them), so what it
    shows is the server, the sink, the monitor and the recorder, without the game or its queue."""
    if count <= 0:
        return []
    import array
    player = subprocess.Popen(
        ["pacat", "--playback", "--device=tap", "--format=s16le", "--channels=1", f"--rate={RATE}",
         "--latency-msec=1", "--raw"], env=env, stdin=subprocess.PIPE)
    click = array.array("h", [12000 if (i // 24) % 2 else -12000 for i in range(RATE // 100)])
    time.sleep(1)
    got = []
    rnd = random.Random(2)
    try:
        for _ in range(count):
            sent = time.monotonic()
            player.stdin.write(click.tobytes())
            player.stdin.flush()
            time.sleep(0.25 + rnd.uniform(0, 5e-3))
            lat = onset_latency(rec, sent, window=0.2)
            if lat is not None:
                got.append(lat * 1000)
    finally:
        player.stdin.close()
        player.terminate()
        player.wait(5)
    return got


def peak(rec):
    import array
    m = 0
    for _, _, data in rec.blocks:
        a = array.array("h")
        a.frombytes(data)
        m = max([m] + [abs(v) for v in a])
    return m


def percentile(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, max(0, int(round(p / 100 * len(s) + 0.5)) - 1))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build/default")
    ap.add_argument("--taps", type=int, default=60)
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("--period", type=int)
    ap.add_argument("--periods", type=int)
    ap.add_argument("--rt-prio", type=int, help="OpenAL Soft's mixer thread priority to try")
    ap.add_argument("--game", help="another build's echoband to measure (its --stats line may differ)")
    ap.add_argument("--autoplay-minutes", type=float, default=0)
    ap.add_argument("--floor-clicks", type=int, default=50,
                    help="clicks played straight into the sink with pacat, for the measuring floor")
    ap.add_argument("--cores", help="CPUs to pin everything to (the game, Xvfb, PulseAudio, "
                    "the recorder), e.g. 12-14 or 2,3")
    ap.add_argument("--keep", help="a folder to copy PulseAudio's log and the game's output into")
    args = ap.parse_args()
    if args.cores:
        cpus = set()
        for part in args.cores.split(","):
            lo, _, hi = part.partition("-")
            cpus.update(range(int(lo), int(hi or lo) + 1))
        os.sched_setaffinity(0, cpus)  # every process started from here on inherits it
    w, h = (int(v) for v in args.size.split("x"))
    if abs(w / h - 16 / 9) > 0.01:
        sys.exit("--size must be 16:9, so that the canvas maps straight onto the window")
    game = args.game or os.path.join(args.build, "src/app/echoband")
    inject = os.path.join(args.build, "bench/tap_inject")
    for f in (game, inject):
        if not os.access(f, os.X_OK):
            sys.exit(f"{f} is not built (libxtst-dev is needed for tap_inject)")

    procs = []
    tmp = tempfile.TemporaryDirectory()
    d = tmp.name
    try:
        # PulseAudio of our own: a null sink at 48 kHz, its socket and its log in our folder.
        env = dict(os.environ, XDG_RUNTIME_DIR=d, HOME=d, PULSE_SERVER=f"unix:{d}/native")
        log = os.path.join(d, "pulse.log")
        pulse = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-level=debug",
             "--log-time=1",
             f"--log-target=file:{log}", "-L", f"module-null-sink sink_name=tap rate={RATE}",
             "-L", f"module-native-protocol-unix socket={d}/native auth-anonymous=1"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(pulse)
        wait_for(lambda: os.path.exists(f"{d}/native"), 10, "PulseAudio")
        display = free_display()
        xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", f"{w}x{h}x24",
                                 "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        procs.append(xvfb)
        wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{display}"), 10, "Xvfb")
        env["DISPLAY"] = f":{display}"
        env["ALSOFT_DRIVERS"] = "pulse"
        if args.period or args.periods or args.rt_prio is not None:
            conf = os.path.join(d, "alsoft.conf")
            with open(conf, "w") as f:
                f.write(f"[general]\nperiod_size = {args.period or 256}\n"
                        f"periods = {args.periods or 3}\n")
                if args.rt_prio is not None:
                    f.write(f"rt-prio = {args.rt_prio}\n")
            env["ALSOFT_CONF"] = conf
        data = os.path.join(d, "data")

        if args.autoplay_minutes:
            run = [game, "--scene", "1", "--level", "1", "--autoplay", "--size", args.size,
                   "--data-dir", data, "--stats"]
        else:
            # Where the key is: the same scene laid out without a window.
            dump = os.path.join(d, "ui.json")
            base = ["--scene", "NoGame", "--instruments", "0", "--size", args.size,
                    "--data-dir", data]
            subprocess.run([game, "--no-draw", "--frames", "30", "--dump-ui", dump] + base,
                           env=env, check=True, stdout=subprocess.DEVNULL)
            keys = [json.loads(l.rstrip(",\n")) for l in open(dump) if '"path"' in l]
            key = next(k for k in keys if k["path"].endswith("/Note2"))
            x, y, kw, kh = key["rect"]
            scale = w / 1920
            px, py = round((x + kw / 2) * scale), round(h - (y + kh / 2) * scale)
            run = [game, "--stats"] + base
            # The debug level has the game write when its event watch took each press.
            env = dict(env, ECHOBAND_LOG="debug")
        out = open(os.path.join(d, "game.out"), "w")
        app = subprocess.Popen(run, env=env, stdout=out, stderr=subprocess.STDOUT)
        procs.append(app)
        time.sleep(4)  # the window, the speakers and every clip
        if app.poll() is not None:
            sys.exit("the game ended early:\n" + open(os.path.join(d, "game.out")).read())

        if args.autoplay_minutes:
            start = os.path.getsize(log)
            time.sleep(args.autoplay_minutes * 60)
            end = os.path.getsize(log)
        else:
            rec = Recorder(env)
            clicker = subprocess.Popen([inject], env=env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True)
            procs.append(clicker)
            time.sleep(1)
            start = os.path.getsize(log)
            sent = []
            rnd = random.Random(1)
            for _ in range(args.taps):
                clicker.stdin.write(f"down {px} {py}\n")
                clicker.stdin.flush()
                sent.append(float(clicker.stdout.readline().split()[0]))
                time.sleep(0.08)
                clicker.stdin.write(f"up {px} {py}\n")
                clicker.stdin.flush()
                clicker.stdout.readline()
                # The piano's note fades within 1.4 s; the frame's phase is left to chance.
                time.sleep(1.45 + rnd.uniform(0, 1 / 60))
            time.sleep(0.5)
            end = os.path.getsize(log)
            floor = floor_clicks(rec, env, args.floor_clicks)
            rec.stop()
        app.send_signal(signal.SIGTERM)
        app.wait(20)
        out.close()
        stats = open(os.path.join(d, "game.out")).read()
        with open(log, "rb") as f:
            f.seek(start)
            during = f.read(end - start).decode(errors="replace")
        underruns = sum(1 for l in during.splitlines() if "underrun of" in l.lower())
        # The stats' own line comes last; the debug level has other "sound:" lines before it.
        sound = next((l for l in reversed(stats.splitlines()) if l.startswith("sound:")),
                     "sound: ?")
        # What PulseAudio made of each playback stream's request (OpenAL Soft opens one to probe
        # the server, then the game's).
        final = []
        for l in open(log, errors="replace"):
            if "Final latency" in l:
                l = l.split("protocol-native.c: ")[-1].strip()
                if l not in final:
                    final.append(l)
        print(sound)
        for l in final:
            print("PulseAudio:", l)
        if args.autoplay_minutes:
            print(f"autoplay {args.autoplay_minutes:g} min: {underruns} underruns")
            return
        lat = [onset_latency(rec, t) for t in sent]
        got = [v * 1000 for v in lat if v is not None]
        if not got:
            sys.exit("no click was heard; the game said:\n" + stats +
                     f"\n(recorded {rec.total} samples, peak {peak(rec)})")
        print(f"tap to sink: {len(got)} of {len(sent)} clicks heard, median "
              f"{statistics.median(got):.1f} ms, 95th percentile {percentile(got, 95):.1f} ms, "
              f"min {min(got):.1f} ms, max {max(got):.1f} ms")
        taken = sorted(float(l.split("taken at ")[1].split()[0]) for l in stats.splitlines()
                       if "sounded ahead of its frame, taken at" in l)
        to_game = []
        for t, v in zip(sent, lat):
            hit = next((x for x in taken if t <= x < t + 0.5), None)
            if hit is not None and v is not None:
                to_game.append(((hit - t) * 1000, v * 1000 - (hit - t) * 1000))
        if to_game:
            a = [x for x, _ in to_game]
            b = [y for _, y in to_game]
            print(f"  click to the game's event watch: median {statistics.median(a):.2f} ms, "
                  f"95th percentile {percentile(a, 95):.2f} ms, max {max(a):.2f} ms")
            print(f"  from there to the sink: median {statistics.median(b):.1f} ms, "
                  f"95th percentile {percentile(b, 95):.1f} ms, min {min(b):.1f} ms, "
                  f"max {max(b):.1f} ms")
        print(f"underruns while clicking: {underruns}")
        if floor:
            print(f"floor, a click written straight to the sink (pacat, 1 ms): {len(floor)} of "
                  f"{args.floor_clicks} heard, median {statistics.median(floor):.1f} ms, 95th "
                  f"percentile {percentile(floor, 95):.1f} ms, min {min(floor):.1f} ms, "
                  f"max {max(floor):.1f} ms")
        for l in stats.splitlines():
            if l.startswith("touch to sound") or l.startswith("frames:"):
                print("game:", l)
    finally:
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for name in ("pulse.log", "game.out"):
                if os.path.exists(os.path.join(d, name)):
                    shutil.copy(os.path.join(d, name), args.keep)
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        tmp.cleanup()


if __name__ == "__main__":
    main()
