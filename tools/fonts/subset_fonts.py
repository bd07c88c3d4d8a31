#!/usr/bin/env python3
"""Cuts the game's fonts down to the characters its texts use, for a smaller download.

The texts are every string of the scene and template files, every string literal of the game's
sources (texts made in code: level numbers, the popup's lines, the languages' own names), every
translation of the message catalogs (po/*.po) and printable ASCII (digits and whatever code puts
together from them). A text that needs a character the font lacks fails the
build, naming the file and the text, since it would draw as an empty box.

    subset_fonts.py --assets DIR --sources DIR --catalogs DIR --out DIR FONT...
"""
import argparse
import json
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "i18n"))
import catalogs  # noqa: E402  (tools/i18n, beside this folder)

from fontTools import subset
from fontTools.ttLib import TTFont

# A C++ string literal, escapes included; raw strings are not used for texts.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def json_texts(assets):
    for path in sorted(assets.rglob("*.json")):
        stack = [json.loads(path.read_text(encoding="utf-8"))]
        while stack:
            node = stack.pop()
            if isinstance(node, dict):
                stack.extend(node.values())
            elif isinstance(node, list):
                stack.extend(node)
            elif isinstance(node, str):
                yield path, node


def source_texts(sources):
    for path in sorted(list(sources.rglob("*.cpp")) + list(sources.rglob("*.h"))):
        for line in path.read_text(encoding="utf-8").splitlines():
            if line.lstrip().startswith(("#include", "//")):
                continue
            for m in LITERAL.finditer(line):
                # Escapes stand for ASCII here, which every subset keeps anyway.
                yield path, re.sub(r"\\.", "", m.group(1))


def catalog_texts(po_dir):
    for po in sorted(po_dir.glob("*.po")):
        for text, (translated, _) in catalogs.read_po(po).items():
            yield po, translated


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", required=True, type=pathlib.Path)
    ap.add_argument("--sources", required=True, type=pathlib.Path)
    ap.add_argument("--catalogs", type=pathlib.Path)
    ap.add_argument("--out", required=True, type=pathlib.Path)
    ap.add_argument("fonts", nargs="+", type=pathlib.Path)
    args = ap.parse_args()

    texts = list(json_texts(args.assets)) + list(source_texts(args.sources))
    if args.catalogs:
        texts += list(catalog_texts(args.catalogs))
    wanted = {chr(c) for c in range(0x20, 0x7F)}
    for _, text in texts:
        wanted.update(c for c in text if c.isprintable())

    args.out.mkdir(parents=True, exist_ok=True)
    missing = []
    for font_path in args.fonts:
        font = TTFont(font_path)
        cmap = font.getBestCmap()
        for where, text in texts:
            lacking = sorted({c for c in text if c.isprintable() and ord(c) not in cmap})
            if lacking:
                names = ", ".join(f"U+{ord(c):04X} {c}" for c in lacking)
                missing.append(f"{where}: the text {text!r} needs {names}, which "
                               f"{font_path.name} lacks")
        options = subset.Options()
        options.layout_features = ["*"]  # kerning and ligatures stay as the full font has them
        options.name_IDs = ["*"]         # the licence and the font's names stay with it
        options.notdef_outline = True
        options.drop_tables += ["FFTM"]  # a font editor's timestamps, which the subsetter cannot cut
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=sorted(ord(c) for c in wanted if ord(c) in cmap))
        subsetter.subset(font)
        font.save(args.out / font_path.name)
    if missing:
        sys.exit("subset_fonts.py: " + "\n".join(sorted(set(missing))))


if __name__ == "__main__":
    main()
