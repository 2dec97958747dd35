#!/usr/bin/env python3
"""The catalogue check refuses each fault planted in tests/texts/planted."""
import subprocess
import sys
from pathlib import Path

here = Path(__file__).resolve().parent
run = subprocess.run([sys.executable, str(here / "check_catalogues.py"), "--root", str(here / "planted")],
                     capture_output=True, text=True)
expected = [
    "marked in the sources but not in po/nimbrel.pot: 'A text nobody extracted'",
    "views/settings.js:10: 'Quit Nimbrel' is shown without tr()",
    "a format specification for argument 1 doesn't exist in 'msgstr'",
    "its header names the language fr, not de",
    "fuzzy: 'Save'",
    "'Run Nimbrel from $INSTDIR' must keep ['$INSTDIR'], not []",
]
missing = [line for line in expected if line not in run.stdout]
if run.returncode != 1 or missing:
    print(run.stdout)
    print(f"exit {run.returncode}; not reported: {missing}")
    sys.exit(1)
print(f"all {len(expected)} planted faults reported")
