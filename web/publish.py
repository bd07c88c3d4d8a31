#!/usr/bin/env python3
"""Publishes the linked page into the folder a host serves.

Every file but index.html gets its content's hash in its name (index.3f2a91c04b.wasm), so a host
can let browsers keep it for a year: a new build has new names. index.html keeps its name and is
the one file a browser must check again each visit. Beside each file that compresses go a
.gz and a .br, for hosts that serve precompressed files. files.json lists what was published
(name, bytes, sha256, and which clip each Ogg file is): the one list a service worker's precache
or a deployment script reads.

    publish.py --linked DIR --out DIR [--clips DIR] [--page-clip-dir /clips]
"""
import argparse
import gzip
import hashlib
import json
import pathlib
import shutil
import subprocess
import sys

# Already compressed: a .gz or .br of these would be no smaller.
STORED = {".ogg", ".png"}


def digest(data):
    return hashlib.sha256(data).hexdigest()


def replace_once(text, old, new, what):
    count = text.count(old)
    if count == 0:
        sys.exit(f"publish.py: {what} does not name {old!r}; the emscripten output changed")
    return text.replace(old, new)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--linked", required=True, type=pathlib.Path,
                    help="where emcc wrote index.html, .js, .wasm and .data")
    ap.add_argument("--out", required=True, type=pathlib.Path)
    ap.add_argument("--clips", type=pathlib.Path, help="the Ogg clips fetched after the first frame")
    ap.add_argument("--brotli", default="brotli")
    args = ap.parse_args()

    out = args.out
    out.mkdir(parents=True, exist_ok=True)
    published = {}  # name in out -> bytes

    def hashed(stem, suffix, data):
        name = f"{stem}.{digest(data)[:10]}{suffix}"
        published[name] = data
        return name

    wasm = hashed("index", ".wasm", (args.linked / "index.wasm").read_bytes())
    data = hashed("index", ".data", (args.linked / "index.data").read_bytes())
    clips = {}
    if args.clips:
        for ogg in sorted(args.clips.glob("*.ogg")):
            clips[ogg.stem] = hashed(f"clips/{ogg.stem}", ".ogg", ogg.read_bytes())

    js = (args.linked / "index.js").read_text(encoding="utf-8")
    # The data package is named by the path it was linked at; the page needs only its file name.
    js = js.replace(str((args.linked / "index.data").resolve()), "index.data")
    js = replace_once(js, '"index.data"', json.dumps(data), "index.js")
    js = replace_once(js, '"index.wasm"', json.dumps(wasm), "index.js")
    script = hashed("index", ".js", js.encode("utf-8"))

    html = (args.linked / "index.html").read_text(encoding="utf-8")
    html = replace_once(html, 'src="index.js"', f'src="{script}"', "index.html")
    # The page starts the wasm's download and compilation itself, before its script has run.
    html = replace_once(html, "/*WASM_FILE*/''", json.dumps(wasm), "index.html")
    if args.clips:
        html = replace_once(html, "/*CLIP_FILES*/{}", json.dumps(clips, sort_keys=True),
                            "index.html")
    published["index.html"] = html.encode("utf-8")

    manifest = {
        "entry": "index.html",
        "files": [{"name": name, "bytes": len(body), "sha256": digest(body)}
                  for name, body in sorted(published.items())],
        "clips": clips,
    }
    published["files.json"] = (json.dumps(manifest, indent=1) + "\n").encode("utf-8")

    # What an earlier build published goes, so the folder holds one build; files other build
    # steps write here are left alone.
    kept = set(published) | {n + z for n in published for z in (".gz", ".br")}
    for old in list(out.glob("index.*")) + list(out.glob("clips/*")) + list(out.glob("files.*")):
        if old.is_file() and old.relative_to(out).as_posix() not in kept:
            old.unlink()
    for name, body in published.items():
        target = out / name
        target.parent.mkdir(parents=True, exist_ok=True)
        if not target.exists() or target.read_bytes() != body:
            target.write_bytes(body)
        if target.suffix in STORED:
            continue
        gz = target.with_name(target.name + ".gz")
        if not gz.exists() or gz.stat().st_mtime < target.stat().st_mtime:
            gz.write_bytes(gzip.compress(body, compresslevel=9, mtime=0))
        br = target.with_name(target.name + ".br")
        if not br.exists() or br.stat().st_mtime < target.stat().st_mtime:
            subprocess.run([args.brotli, "--force", "--best", "-o", str(br), str(target)],
                           check=True)


if __name__ == "__main__":
    main()
