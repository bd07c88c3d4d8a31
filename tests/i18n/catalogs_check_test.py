#!/usr/bin/env python3
"""catalogs.py check fails, naming the text and the language, on a text of the scenes or the
sources missing from the template or from a language's catalog, and on a fuzzy translation or one
that drops a placeholder; a complete set passes.

    catalogs_check_test.py CATALOGS_PY
"""
import json
import pathlib
import subprocess
import sys
import tempfile

script = sys.argv[1]
failures = []


def run(root, action):
    return subprocess.run([sys.executable, script, "--assets", str(root / "assets"), "--sources",
                           str(root / "src"), "--po", str(root / "po"), action],
                          capture_output=True, text=True)


def fixture(de_entries):
    root = pathlib.Path(tempfile.mkdtemp())
    for d in ("assets/scenes", "src", "po"):
        (root / d).mkdir(parents=True)
    scene = {"objects": [{"components": [{"type": "Text", "text": "Play"},
                                         {"type": "Text", "text": "12"},
                                         {"type": "RankTitle", "Titles": ["Perfect!"]}]}]}
    (root / "assets/scenes/menu.json").write_text(json.dumps(scene), encoding="utf-8")
    (root / "src/note.cpp").write_text(
        'note.text = tr("Win level {n} first", {{"n", std::to_string(n)}});\n'
        'log("a debug line stays English");\n', encoding="utf-8")
    (root / "po/de.po").write_text(
        "\n\n".join(de_entries) + "\n", encoding="utf-8")
    return root


good = ['msgid "Play"\nmsgstr "Spielen"', 'msgid "Perfect!"\nmsgstr "Perfekt!"',
        '#, python-brace-format\nmsgid "Win level {n} first"\nmsgstr "Gewinne zuerst Level {n}"']

root = fixture(good)
if run(root, "check").returncode == 0:
    failures.append("a missing template passed")
done = run(root, "update")
if done.returncode != 0:
    failures.append(f"update failed: {done.stderr}")
pot = (root / "po/echoband.pot").read_text(encoding="utf-8")
for text in ("Play", "Perfect!", "Win level {n} first"):
    if f'msgid "{text}"' not in pot:
        failures.append(f"the template lacks {text!r}")
for text in ("12", "a debug line stays English"):
    if text in pot:
        failures.append(f"the template holds {text!r}, which is no player's text")
done = run(root, "check")
if done.returncode != 0:
    failures.append(f"a complete set failed: {done.stderr}")

cases = [
    ("a text missing from a language", good[1:], "no translation of 'Play'"),
    ("a fuzzy translation", ['#, fuzzy\nmsgid "Play"\nmsgstr "Spiel"'] + good[1:],
     "no translation of 'Play'"),
    ("a dropped placeholder", good[:2] + [
        '#, python-brace-format\nmsgid "Win level {n} first"\nmsgstr "Gewinne zuerst"'],
     "does not keep the placeholders"),
]
for what, entries, says in cases:
    root = fixture(entries)
    run(root, "update")
    # update merges; write the case's catalog again over what msgmerge made of it
    (root / "po/de.po").write_text("\n\n".join(entries) + "\n", encoding="utf-8")
    done = run(root, "check")
    if done.returncode == 0 or says not in done.stderr or "de.po" not in done.stderr:
        failures.append(f"{what}: {done.returncode} {done.stderr!r}")

# A text added to a scene after the catalogs were made fails until they are updated.
root = fixture(good)
run(root, "update")
scene = json.loads((root / "assets/scenes/menu.json").read_text())
scene["objects"][0]["components"].append({"type": "Text", "text": "Colour-safe"})
(root / "assets/scenes/menu.json").write_text(json.dumps(scene), encoding="utf-8")
done = run(root, "check")
if done.returncode == 0 or "echoband.pot" not in done.stderr:
    failures.append(f"a new scene text passed: {done.stderr!r}")

if failures:
    sys.exit("\n".join(failures))
print("ok")
