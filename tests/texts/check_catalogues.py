#!/usr/bin/env python3
"""Checks the catalogues of po/ and the sources they are made from.

Every language of LINGUAS must be complete and valid: msgfmt --check passes (its format
checks compare the c-format and javascript-format slots of each translation with its
msgid), nothing is fuzzy or empty, every msgid of nimbrel.pot is there, the header
names the file's language, and the installer's NSIS variables survive translation.
The template itself must be current: extracting the sources again gives the same texts.
And no text for people may escape the catalogue where that shows mechanically: a
capitalised phrase in the page's modules or the core's sources outside tr().

    check_catalogues.py [--root DIR]    (the repository by default)
"""
import argparse
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# Phrases that read like texts but are never shown to a person, with the reason.
NOT_FOR_PEOPLE = {
    ("views/bridge.js", "No host"): "the rejection of a page outside Nimbrel, which shows nothing",
    ("views/item-icon.js", "No icon"): "caught at once; the item shows its letter",
    ("src/bridge/protocol.cpp", "Calls are accepted only from the program's own page"): "answers a foreign page",
    ("src/bridge/protocol.cpp", "Calls are accepted only from the window's top document"): "answers a frame",
    ("src/bridge/protocol.cpp", "Unknown request "): "answers a request the page never makes",
    ("src/bridge/protocol.cpp", "An invoke needs a cmd"): "answers a request the page never makes",
    ("src/bridge/protocol.cpp", "Unknown autostart action "): "answers a request the page never makes",
    ("src/bridge/commands.cpp", "Command "): "answers a command the page never calls",
}
CORE_LAYERS = ["config", "state", "shell", "placement", "hubs", "bridge", "host"]
# The installer's own variables ($INSTDIR, ${RUNTIME_DOWNLOAD}, $R1) must stay as written.
NSIS_VARIABLE = re.compile(r"\$\{\w+\}|\$\w+")


def read_po(path):
    """The entries of a .po file: msgid, msgid_plural, msgstr forms, flags."""
    entries, entry, field = [], None, None

    def finish():
        if entry is not None and "msgid" in entry:
            entries.append(entry)

    for raw in Path(path).read_text(encoding="utf-8").splitlines():
        line = raw.strip()
        if line.startswith("#,"):
            finish()
            entry, field = {"flags": {f.strip() for f in line[2:].split(",")}, "msgstr": {}}, None
            continue
        if line.startswith("#") or not line:
            continue
        found = re.match(r'^(msgid|msgid_plural|msgstr(?:\[(\d+)\])?|msgctxt)\s+"(.*)"$', line)
        if found:
            key = found.group(1)
            if key == "msgid" and (entry is None or "msgid" in entry):
                finish()
                entry = {"flags": set(), "msgstr": {}}
            if entry is None:
                entry = {"flags": set(), "msgstr": {}}
            if key.startswith("msgstr"):
                field = ("msgstr", int(found.group(2) or 0))
                entry["msgstr"][field[1]] = unquote(found.group(3))
            else:
                field = (key, None)
                entry[key] = unquote(found.group(3))
        elif line.startswith('"') and field:
            if field[0] == "msgstr":
                entry["msgstr"][field[1]] += unquote(line[1:-1])
            else:
                entry[field[0]] += unquote(line[1:-1])
    finish()
    return entries


def unquote(text):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


def languages(po):
    lines = (po / "LINGUAS").read_text(encoding="utf-8").splitlines()
    return [line.split("#")[0].strip() for line in lines if line.split("#")[0].strip()]


def check_language(po, language, template_ids):
    problems = []
    path = po / f"{language}.po"
    run = subprocess.run(["msgfmt", "--check", "--statistics", "-o", "/dev/null", str(path)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        problems.append(f"msgfmt --check refuses it:\n{run.stderr.strip()}")
    elif re.search(r"fuzzy|untranslated", run.stderr):
        problems.append(f"incomplete: {run.stderr.strip()}")
    entries = read_po(path)
    header = next((e for e in entries if e["msgid"] == ""), None)
    named = re.search(r"^Language: (.*)$", header["msgstr"].get(0, ""), re.M) if header else None
    if not named or named.group(1).strip() != language:
        problems.append(f"its header names the language {named.group(1) if named else 'nowhere'}, not {language}")
    ids = {e["msgid"] for e in entries if e["msgid"]}
    for missing in sorted(template_ids - ids):
        problems.append(f"no entry for {missing!r}")
    for e in entries:
        if not e["msgid"]:
            continue
        forms = [e["msgstr"][i] for i in sorted(e["msgstr"])]
        if "fuzzy" in e["flags"]:
            problems.append(f"fuzzy: {e['msgid']!r}")
        if not forms or any(not form for form in forms):
            problems.append(f"empty: {e['msgid']!r}")
        if "c-format" not in e["flags"] and "javascript-format" not in e["flags"]:
            wanted = sorted(NSIS_VARIABLE.findall(e["msgid"]))
            for form in forms:
                if sorted(NSIS_VARIABLE.findall(form)) != wanted:
                    problems.append(f"{e['msgid']!r} must keep {wanted}, not {sorted(NSIS_VARIABLE.findall(form))}")
        if e["msgid"].endswith(";") and e["msgid"].count(";") > 1:  # a desktop entry's list
            problems.extend(f"the list {e['msgid']!r} must end in ';'" for form in forms if not form.endswith(";"))
    return problems


def template_ids(path):
    return {e["msgid"] for e in read_po(path) if e["msgid"]}


def check_template(root):
    """The committed template against a fresh extraction of the sources."""
    with tempfile.TemporaryDirectory() as scratch:
        fresh = Path(scratch) / "nimbrel.pot"
        run = subprocess.run(["bash", str(root / "po" / "update.sh"), "pot", str(fresh)], capture_output=True, text=True)
        if run.returncode != 0:
            return [f"po/update.sh could not extract the texts:\n{run.stderr.strip()}"]
        committed, extracted = template_ids(root / "po" / "nimbrel.pot"), template_ids(fresh)
    problems = [f"marked in the sources but not in po/nimbrel.pot: {t!r}" for t in sorted(extracted - committed)]
    problems += [f"in po/nimbrel.pot but no longer in the sources: {t!r}" for t in sorted(committed - extracted)]
    return problems + ([] if not problems else ["run po/update.sh, translate, and commit po/"])


def phrases(path, text, quotes, marks):
    """Capitalised phrases of a source outside the marking calls, comments dropped."""
    text = re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), text)
    literal = "|".join(f"{q}(?:[^{q}\\\\\\n]|\\\\.)*{q}" for q in quotes)
    # Adjacent literals are one text in C++.
    run_of_literals = re.compile(f"(?:{literal})(?:\\s*(?:{literal}))*")
    for match in run_of_literals.finditer(text):
        before = text[max(0, match.start() - 600):match.start()]
        calls = r"\b(?:" + "|".join(marks) + r")\(\s*"
        if re.search(calls + "$", before):
            continue
        if re.search(calls + f"(?:{literal})(?:\\s*(?:{literal}))*\\s*,\\s*$", before):  # a plural's second text
            continue
        pieces = re.findall(literal, match.group(0))
        body = "".join(p[1:-1] for p in pieces)
        words = re.sub(r"\$\{[^}]*\}", " ", body)
        if re.match(r"\s*[A-Z][a-z]", words) and " " in words.strip():
            yield text[:match.start()].count("\n") + 1, body


def check_sources(root):
    problems = []
    views = sorted(p for p in (root / "views").glob("*.js") if p.name not in ("texts.js", "catalogues.js"))
    for path in views:
        name = path.relative_to(root).as_posix()
        for line, body in phrases(path, path.read_text(encoding="utf-8"), ("'", "`"), ["tr", "trN"]):
            if (name, body) not in NOT_FOR_PEOPLE:
                problems.append(f"{name}:{line}: {body!r} is shown without tr()")
    for layer in CORE_LAYERS:
        for path in sorted((root / "src" / layer).glob("*.[ch]pp")):
            name = path.relative_to(root).as_posix()
            for line, body in phrases(path, path.read_text(encoding="utf-8"), ('"',), ["tr", "tr_n", "tr_noop"]):
                if (name, body) not in NOT_FOR_PEOPLE:
                    problems.append(f"{name}:{line}: {body!r} reaches people without tr()")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[2])
    args = parser.parse_args()
    root = args.root.resolve()
    po = root / "po"
    report = {"the template": check_template(root), "the sources": check_sources(root)}
    ids = template_ids(po / "nimbrel.pot")
    for language in languages(po):
        report[f"po/{language}.po"] = check_language(po, language, ids)
    failed = False
    for what, problems in report.items():
        for problem in problems:
            failed = True
            print(f"{what}: {problem}")
    if not failed:
        print(f"{len(report) - 2} catalogues complete and valid, {len(ids)} texts each; no text escapes them")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
