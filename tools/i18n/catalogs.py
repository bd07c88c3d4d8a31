#!/usr/bin/env python3
"""The game's message catalogs: the texts a player reads, gathered from the scene and template
files (the text fields of the components below) and from the sources (the English argument of
every tr("...") call), into po/echoband.pot; and the checks that every po/<language>.po
translates each of them.

    catalogs.py --assets DIR --sources DIR --po DIR update   # rewrite the template, merge the .po files
    catalogs.py --assets DIR --sources DIR --po DIR check    # fail on a stale template or a gap
"""
import argparse
import json
import pathlib
import re
import subprocess
import sys

# The component fields of the scene files that hold a player's text (a string or a list of them).
# A new component with such a field is named here and translates it in its translateTexts().
TEXT_FIELDS = {
    "Text": ["text"],
    "RankTitle": ["Titles"],
    "FirstHint": ["Watch", "Repeat"],
    "KeyHint": ["Hint"],
    "PreferenceSwitch": ["On", "Off"],
}
# tr("English") and tr("English {n}", {...}) in the sources; the English is one plain literal.
TR_CALL = re.compile(r'\btr\(\s*"((?:[^"\\\n]|\\.)*)"')
PLACEHOLDER = re.compile(r"\{[a-z]+\}")
HEADER = ('# The texts of Echo Band a player reads. Made by tools/i18n/catalogs.py update from the\n'
          '# scene files and the sources; do not edit by hand.\n'
          'msgid ""\nmsgstr ""\n"Project-Id-Version: echoband\\n"\n"MIME-Version: 1.0\\n"\n'
          '"Content-Type: text/plain; charset=UTF-8\\n"\n"Content-Transfer-Encoding: 8bit\\n"')


def unescape_c(s):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), s)


def is_text(s):
    """A text worth translating has a letter; numbers and signs ("0", "+", "−") read the same."""
    return any(c.isalpha() for c in s)


def json_texts(assets):
    for path in sorted(assets.rglob("*.json")):
        rel = path.relative_to(assets).as_posix()
        stack = [json.loads(path.read_text(encoding="utf-8"))]
        while stack:
            node = stack.pop()
            if isinstance(node, dict):
                fields = TEXT_FIELDS.get(node.get("type"), [])
                for field in fields:
                    value = node.get(field)
                    for text in value if isinstance(value, list) else [value]:
                        if isinstance(text, str) and is_text(text):
                            yield rel, text
                # An override names the component type as its key.
                for kind, over in node.items():
                    if kind in TEXT_FIELDS and isinstance(over, dict):
                        stack.append(dict(over, type=kind))
                stack.extend(v for k, v in node.items() if k not in TEXT_FIELDS)
            elif isinstance(node, list):
                stack.extend(node)


def source_texts(sources):
    for path in sorted(list(sources.rglob("*.cpp")) + list(sources.rglob("*.h"))):
        rel = "src/" + path.relative_to(sources).as_posix()
        for line in path.read_text(encoding="utf-8").splitlines():
            if line.lstrip().startswith("//"):
                continue
            for m in TR_CALL.finditer(line):
                yield rel, unescape_c(m.group(1))


def game_texts(assets, sources):
    """Each text once, in a stable order, with the files it comes from."""
    where = {}
    for rel, text in list(json_texts(assets)) + list(source_texts(sources)):
        where.setdefault(text, [])
        if rel not in where[text]:
            where[text].append(rel)
    return dict(sorted(where.items(), key=lambda kv: (kv[1][0], kv[0])))


def po_quote(s):
    s = s.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
    lines = s.split("\n")
    if len(lines) == 1:
        return f'"{s}"'
    parts = [line + "\\n" for line in lines[:-1]] + ([lines[-1]] if lines[-1] else [])
    return '""\n' + "\n".join(f'"{p}"' for p in parts)


def po_unquote(s):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), s)


def read_po(path):
    """{msgid: (msgstr, fuzzy)} of a .po file, the header left out."""
    entries, fuzzy, key, parts = {}, False, None, {}

    def finish():
        nonlocal fuzzy, key, parts
        if "msgid" in parts and parts["msgid"]:
            entries[parts["msgid"]] = (parts.get("msgstr", ""), fuzzy)
        fuzzy, key, parts = False, None, {}

    for line in path.read_text(encoding="utf-8").splitlines() + [""]:
        line = line.strip()
        if not line:
            finish()
        elif line.startswith("#,"):
            fuzzy = fuzzy or "fuzzy" in line
        elif line.startswith("#"):
            continue
        elif line.startswith(("msgid ", "msgstr ")):
            key, rest = line.split(" ", 1)
            if key == "msgid" and "msgstr" in parts:
                finish()
                key = "msgid"
            parts[key] = po_unquote(rest.strip()[1:-1])
        elif line.startswith('"') and key:
            parts[key] += po_unquote(line[1:-1])
    return entries


def template_text(texts):
    out = [HEADER]
    for text, files in texts.items():
        out.append("")
        out.append("#: " + " ".join(files))
        if PLACEHOLDER.search(text):
            out.append("#, python-brace-format")
        out.append("msgid " + po_quote(text))
        out.append('msgstr ""')
    return "\n".join(out) + "\n"


def languages(po_dir):
    return sorted(p for p in po_dir.glob("*.po"))


def check(texts, po_dir, pot):
    problems = []
    if not pot.exists() or pot.read_text(encoding="utf-8") != template_text(texts):
        problems.append(f"{pot} is not the game's texts: run `make catalogs` (tools/i18n/catalogs.py "
                        "update) and translate what it adds")
    for po in languages(po_dir):
        entries = read_po(po)
        for text in texts:
            got, fuzzy = entries.get(text, ("", False))
            if not got or fuzzy:
                problems.append(f"{po.name}: no translation of {text!r}")
            elif sorted(PLACEHOLDER.findall(got)) != sorted(PLACEHOLDER.findall(text)):
                problems.append(f"{po.name}: {got!r} does not keep the placeholders of {text!r}")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", required=True, type=pathlib.Path)
    ap.add_argument("--sources", required=True, type=pathlib.Path)
    ap.add_argument("--po", required=True, type=pathlib.Path)
    ap.add_argument("action", choices=["update", "check"])
    args = ap.parse_args()
    texts = game_texts(args.assets, args.sources)
    pot = args.po / "echoband.pot"
    if args.action == "update":
        pot.write_text(template_text(texts), encoding="utf-8")
        for po in languages(args.po):
            # New texts arrive untranslated, changed ones fuzzy; the check names both.
            subprocess.run(["msgmerge", "--quiet", "--update", "--backup=none", "--no-wrap",
                            str(po), str(pot)], check=True)
        return
    problems = check(texts, args.po, pot)
    if problems:
        sys.exit("catalogs.py: " + "\n".join(problems))


if __name__ == "__main__":
    main()
