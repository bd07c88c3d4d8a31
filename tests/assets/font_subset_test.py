#!/usr/bin/env python3
"""The font cutter keeps every character the game's texts use and fails, naming the file and the
text, when a text needs one the font lacks.

    font_subset_test.py SUBSET_FONTS_PY FONT
"""
import json
import pathlib
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

script, font = sys.argv[1], pathlib.Path(sys.argv[2])
failures = []


def run(texts, code, translation=None):
    root = pathlib.Path(tempfile.mkdtemp())
    (root / "assets").mkdir()
    (root / "src").mkdir()
    (root / "po").mkdir()
    if translation:
        (root / "po" / "ru.po").write_text(f'msgid "Level"\nmsgstr "{translation}"\n',
                                           encoding="utf-8")
    (root / "assets" / "scene.json").write_text(json.dumps({"objects": [{"text": t} for t in texts]}),
                                                encoding="utf-8")
    (root / "src" / "code.cpp").write_text(code, encoding="utf-8")
    done = subprocess.run([sys.executable, script, "--assets", str(root / "assets"), "--sources",
                           str(root / "src"), "--catalogs", str(root / "po"), "--out", str(root / "out"), str(font)],
                          capture_output=True, text=True)
    return done, root / "out" / font.name


# Texts from the scene files and from code are kept, with printable ASCII; others are cut.
done, cut = run(["Watch and listen…", "−"], 'label.text = "Level " + std::to_string(n) + " ×";\n')
if done.returncode != 0:
    failures.append(f"a font with every character failed: {done.stderr}")
else:
    cmap = TTFont(cut).getBestCmap()
    for c in "…−×0123456789 AZaz~":
        if ord(c) not in cmap:
            failures.append(f"the cut font lacks {c!r}")
    if ord("Ω") in cmap:
        failures.append("the cut font kept a character no text uses (Ω)")

# A character the font lacks fails the build, naming the file, the text and the character.
done, _ = run(["Play", "Drums 🥁 on"], "")
if done.returncode == 0:
    failures.append("a text the font cannot draw passed")
elif not all(s in done.stderr for s in ("scene.json", "'Drums 🥁 on'", "U+1F941", font.name)):
    failures.append(f"the failure does not name the file, text, character and font: {done.stderr}")
done, _ = run([], 'popup.text = "Encore 音";\n')
if done.returncode == 0 or "code.cpp" not in done.stderr or "U+97F3" not in done.stderr:
    failures.append(f"a text made in code that the font cannot draw passed: {done.stderr}")

# The catalogs' translations are texts too: a Cyrillic word keeps its letters, and one the font
# cannot draw names the catalog.
done, cut = run(["Level"], "", translation="Уровень")
if done.returncode != 0:
    failures.append(f"a translation the font can draw failed: {done.stderr}")
elif not all(ord(c) in TTFont(cut).getBestCmap() for c in "Уровень"):
    failures.append("the cut font lacks a letter of a translation")
done, _ = run(["Level"], "", translation="レベル")
if done.returncode == 0 or "ru.po" not in done.stderr or "U+30EC" not in done.stderr:
    failures.append(f"a translation the font cannot draw passed: {done.stderr}")

if failures:
    sys.exit("\n".join(failures))
print("ok")
