#!/usr/bin/env python3
"""The code shown in README.md and docs/*.md runs.

Every sh, cpp, python and powershell block there is either an example file of examples/, shown
verbatim (the line before the block is <!-- example: examples/NAME -->), or says why it is not
run (<!-- not run: WHY -->). This checks the marks and that each block is its file, then runs the
examples of the kinds asked for, on a typed settings store, with an `adb` that pulls from and
pushes to a directory standing for the device:
  examples.py SOURCE-DIR [--tools DIR...] [--cpp PROGRAM] [--python]
--tools runs the shell examples with the tools of these directories first on PATH, --cpp runs the
built C++ example, --python the Python examples with this interpreter (the module installed).
Exits with 77 (skipped) when a shell example needed a command that is not installed (the others
still run).
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

KINDS = {"sh", "cpp", "python", "powershell"}
MARK = re.compile(r"<!-- (example: (?P<file>\S+)|not run: .+) -->")


def blocks(path):
    """(kind, text, mark) of each fenced block of a Markdown file."""
    lines = path.read_text().split("\n")
    found = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("```") and lines[i] != "```":
            kind = lines[i][3:].strip()
            end = lines.index("```", i + 1)
            mark = MARK.fullmatch(lines[i - 1]) if i > 0 else None
            found.append((kind, "\n".join(lines[i + 1:end]) + "\n", mark, i + 1))
            i = end
        i += 1
    return found


def shown_examples(source):
    """The example files the documents show; fails on a block without a mark or unlike its file."""
    faults, shown = [], set()
    for doc in [source / "README.md", *sorted((source / "docs").glob("*.md"))]:
        for kind, text, mark, line in blocks(doc):
            where = f"{doc.relative_to(source)}:{line}"
            if kind not in KINDS:
                continue
            if mark is None:
                faults.append(f"{where}: a {kind} block without <!-- example: FILE --> or <!-- not run: WHY -->")
            elif mark.group("file"):
                file = source / mark.group("file")
                if not file.is_file() or file.read_text() != text:
                    faults.append(f"{where}: the block is not {mark.group('file')} as it stands")
                shown.add(mark.group("file"))
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        sys.exit(1)
    return shown


def sized(text):
    return struct.pack(">H", len(text)) + text.encode()


def typed_store():
    """A settings store as a device writes it: INT, BOOLEAN and interned values, names in a table."""
    table = []

    def name(text):  # an interned string: defined at its first use, then its index
        if text in table:
            return struct.pack(">H", table.index(text))
        table.append(text)
        return b"\xff\xff" + sized(text)

    out = b"ABX\x00\x10" + b"\x32" + name("settings") + b"\x6f" + name("version") + struct.pack(">i", 1)
    for number, setting, value in [(1, "airplane_mode_on", 0), (2, "screen_off_timeout", 30000)]:
        out += b"\x32" + name("setting") + b"\x6f" + name("id") + struct.pack(">i", number)
        out += b"\x2f" + name("name") + sized(setting) + b"\x6f" + name("value") + struct.pack(">i", value)
        out += b"\x3f" + name("package") + name("android") + b"\xcf" + name("defaultSysSet")
        out += b"\x33" + name("setting")
    return out + b"\x33" + name("settings") + b"\x11"


ADB = """#!/bin/sh
# adb pull DEVICE-PATH LOCAL, adb push LOCAL DEVICE-PATH, on the directory $ABX_DEVICE.
case $1 in
pull) cp "$ABX_DEVICE$2" "$3" ;;
push) cp "$2" "$ABX_DEVICE$3" ;;
*) echo "adb: $1 is not supported here" >&2; exit 1 ;;
esac
"""

STORE = "/data/system/users/0/settings_secure.xml"


def run(command, cwd, env=None):
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True)
    if done.returncode != 0:
        print(f"{command} in {cwd} failed with {done.returncode}:\n{done.stdout}{done.stderr}", file=sys.stderr)
        sys.exit(1)
    return done.stdout


def run_shell(source, shown, tools, work):
    """Each shell example in a directory of its own; what it leaves is checked where it matters."""
    bin_dir = work / "bin"
    bin_dir.mkdir()
    (bin_dir / "adb").write_text(ADB)
    (bin_dir / "adb").chmod(0o755)
    env = dict(os.environ, PATH=os.pathsep.join([*tools, str(bin_dir), os.environ["PATH"]]))
    store = typed_store()
    skipped = False
    for example in sorted(name for name in shown if name.endswith(".sh")):
        script = (source / example).read_text()
        missing = [tool for tool in ["xmlstarlet"] if tool in script and shutil.which(tool) is None]
        if missing:
            print(f"{example}: skipped, {' '.join(missing)} is not installed")
            skipped = True
            continue
        here = work / Path(example).stem
        device = here / "device"
        (device / Path(STORE).parent.relative_to("/")).mkdir(parents=True)
        (device / STORE.lstrip("/")).write_bytes(store)
        (here / "s.abx").write_bytes(store)
        (here / "backup" / "0").mkdir(parents=True)
        (here / "backup" / "0" / "settings_secure.xml").write_bytes(store)
        printed = run(["sh", "-e", "-c", script], here, dict(env, ABX_DEVICE=str(device)))
        print(f"{example}: ran")
        results = {
            # The edited store is on the device, its INT still an INT: the same length, two bytes changed.
            "examples/edit-a-store.sh": (device / STORE.lstrip("/"), printed.split()[-1:] == ["2"]),
            "examples/edit-many.sh": (here / "backup" / "0" / "settings_secure.xml",
                                      not (here / "backup" / "0" / "settings_secure.xml.txt").exists()),
            "examples/xml-tools.sh": (here / "back.abx", True),
            "examples/keltis.sh": (device / STORE.lstrip("/"), printed.split("\n")[:2] == ["30000", "INT"]),
        }
        if example in results:
            path, ok = results[example]
            edited = path.read_bytes()
            if not ok or len(edited) != len(store) or edited == store or \
                    edited.replace(struct.pack(">i", 60000), struct.pack(">i", 30000)) != store:
                print(f"{example}: {path} is not the store with 30000 edited to 60000 as an INT", file=sys.stderr)
                sys.exit(1)
    return skipped


def main():
    source = Path(sys.argv[1]).resolve()
    args = sys.argv[2:]
    shown = shown_examples(source)
    tools = []
    skipped = False
    while args:
        option = args.pop(0)
        with tempfile.TemporaryDirectory() as scratch:
            work = Path(scratch)
            if option == "--tools":
                while args and not args[0].startswith("--"):
                    tools.append(str(Path(args.pop(0)).resolve()))
                skipped = run_shell(source, shown, tools, work) or skipped
            elif option == "--cpp":
                (work / "s.abx").write_bytes(typed_store())
                printed = run([str(Path(args.pop(0)).resolve()), "s.abx"], work)
                if printed != "same bytes\nline 2, column 6: Mismatched closing tag\n":
                    print(f"examples/convert.cpp printed {printed!r}", file=sys.stderr)
                    sys.exit(1)
                print("examples/convert.cpp: ran")
            elif option == "--python":
                for example in sorted(name for name in shown if name.endswith(".py")):
                    (work / "settings_secure.xml").write_bytes(typed_store())
                    run([sys.executable, str(source / example)], work)
                    print(f"{example}: ran")
            else:
                sys.exit(f"unknown option {option}")
    print(f"{len(shown)} examples shown; every block of code is marked")
    if skipped:
        sys.exit(77)


if __name__ == "__main__":
    main()
