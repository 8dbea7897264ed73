#!/usr/bin/env python3
"""Every command that a step of tests/run.sh calls is installed by scripts/install-deps.sh suite or
comes with every Debian and Ubuntu system, so that a fresh machine runs every step.
  StepDependenciesTest.py SOURCE-DIR
The scripts that the steps run are read for the commands they call; each must be in PROVIDED, and
its package in the script's list or in BASE. A new command fails here until it is placed.
"""

import re
import subprocess
import sys
from pathlib import Path

# What a minimal Debian 12 (debootstrap --variant=minbase) or Ubuntu 22.04 has: the essential
# packages and apt.
BASE = {"apt", "bash", "coreutils", "dash", "debianutils", "diffutils", "dpkg", "findutils", "grep",
        "gzip", "mawk", "sed", "tar", "util-linux"}

# Command to the package that provides it.
PROVIDED = {
    **{c: "coreutils" for c in ["basename", "cat", "chmod", "cp", "cut", "dirname", "env", "head", "id",
                                "ls", "mkdir", "mktemp", "mv", "nproc", "realpath", "rm", "sort", "tail",
                                "touch", "tr", "wc"]},
    "bash": "bash", "sh": "dash", "cmp": "diffutils", "find": "findutils", "grep": "grep", "sed": "sed",
    "dpkg-query": "dpkg", "apt-get": "apt",
    "sudo": None,  # used only where it is there (command -v), for a user who is not root
    "cmake": "cmake", "ctest": "cmake", "ninja": "ninja-build", "make": "make", "g++": "g++",
    "clang": "clang", "clang++": "clang", "python3": "python3", "file": "file", "localedef": "locales",
    "pkg-config": "pkg-config", "xmllint": "libxml2-utils", "xmlstarlet": "xmlstarlet",
    "x86_64-w64-mingw32-g++-posix": "g++-mingw-w64-x86-64", "wine64": "wine64",
    "aarch64-linux-gnu-g++": "g++-aarch64-linux-gnu", "arm-linux-gnueabihf-g++": "g++-arm-linux-gnueabihf",
    "i686-linux-gnu-g++": "g++-i686-linux-gnu", "s390x-linux-gnu-g++": "g++-s390x-linux-gnu",
    "qemu-aarch64-static": "qemu-user-static", "qemu-arm-static": "qemu-user-static",
    "qemu-i386-static": "qemu-user-static", "qemu-s390x-static": "qemu-user-static",
    "adb": None,  # the documents' examples run with a stand-in of their own
    "pelorin": None, "vantrel": None, "keltis": None,  # built by the suite
}

# Called from elsewhere than a script's command position: the cross and Windows steps name their
# compilers and emulators through variables; tests call localedef, xmllint and python3 from C++
# and Python; the Python module links with GCC's parallel link-time optimisation (make); the fuzz
# step needs clang's libFuzzer runtime.
ALSO_CALLED = ["aarch64-linux-gnu-g++", "arm-linux-gnueabihf-g++", "i686-linux-gnu-g++",
               "s390x-linux-gnu-g++", "qemu-aarch64-static", "qemu-arm-static", "qemu-i386-static",
               "qemu-s390x-static", "x86_64-w64-mingw32-g++-posix", "wine64", "localedef", "xmllint",
               "python3", "file", "pkg-config", "make", "ninja"]
ALSO_NEEDED = ["libgtest-dev", "libclang-rt-VERSION-dev", "pybind11-dev", "python3-dev", "python3-pytest",
               "python3-venv", "python3-pip", "python3-setuptools", "python3-wheel"]

KEYWORDS = {"if", "then", "else", "elif", "fi", "for", "while", "until", "do", "done", "case", "esac", "in",
            "function", "!", "{", "}", "[", "[[", "]]", "time"}
BUILTINS = {"cd", "echo", "printf", "set", "export", "local", "read", "shift", "exit", "return", "declare",
            "wait", "true", "false", "command", "eval", "exec", "test", "source", ".", "trap", "unset",
            "break", "continue", "kill", "type", "umask", ":"}


def scripts(source):
    found = [source / "tests/run.sh", source / "scripts/install-deps.sh", source / "tests/python/installed.sh",
             *sorted(source.glob("fuzz/*.sh")), *sorted(source.glob("tests/*.sh")),
             *sorted(source.glob("tests/*/*.sh")), *sorted(source.glob("examples/*.sh"))]
    return [path for path in found if path.is_file()]


def code(text):
    """The text with comments and quoted data left out: the contents of '...' and "...", but for
    the commands that "$(...)" runs inside the latter."""
    out = []
    stack = ["code"]  # "code", "single", "double" or "sub" (the code of a $( ), with its depth of parens)
    depth = []
    i = 0
    while i < len(text):
        c, state = text[i], stack[-1]
        if c == "\n":
            out.append(c)
        elif state == "single":
            if c == "'":
                stack.pop()
        elif c == "\\":
            i += 1
        elif state == "double" and c == '"':
            stack.pop()
        elif text.startswith("$((", i):  # arithmetic
            i = text.index("))", i) + 1
            out.append("_")
        elif text.startswith("$(", i):
            out.append(" $(")
            stack.append("sub")
            depth.append(0)
            i += 1
        elif state == "double":
            pass
        elif c == "#" and (i == 0 or text[i - 1] in " \t\n"):  # a comment, to the end of its line
            while i + 1 < len(text) and text[i + 1] != "\n":
                i += 1
        elif c == "'":  # a quoted word stays a word, "_", which names no command
            stack.append("single")
            out.append("_")
        elif c == '"':
            stack.append("double")
            out.append("_")
        elif state == "sub" and c == "(":
            depth[-1] += 1
            out.append(c)
        elif state == "sub" and c == ")":
            if depth[-1] == 0:
                stack.pop()
                depth.pop()
                out.append(";")
            else:
                depth[-1] -= 1
                out.append(c)
        else:
            out.append(c)
        i += 1
    return "".join(out)


def called(script):
    """The words that stand where a command does, and those named by command -v."""
    raw = script.read_text().replace("\\\n", " ")
    words = set(re.findall(r"command -v ([\w.+-]+)", raw))
    text = code(raw)
    functions = set(re.findall(r"^\s*([\w-]+)\(\)", text, re.MULTILINE))
    text = re.sub(r"\w+=\([^)]*\)", "", text)       # arrays
    for line in text.split("\n"):
        line = re.sub(r"^\s*[\w*.+|\s-]+\)", "", line)  # a case label
        for segment in re.split(r"\|\||&&|[|;&()]|`", line):
            tokens = segment.split()
            while tokens and (tokens[0] in KEYWORDS or re.fullmatch(r"\w+=\S*", tokens[0])):
                tokens.pop(0)
            if not tokens or segment.split()[0] == "for":
                continue
            word = tokens[0]
            if re.fullmatch(r"[A-Za-z][\w.+-]*", word) and word not in BUILTINS and word not in functions:
                words.add(word)
    return words


def main():
    source = Path(sys.argv[1]).resolve()
    listed = set(subprocess.run(["bash", str(source / "scripts/install-deps.sh"), "--list", "suite"],
                                capture_output=True, text=True, check=True).stdout.split())
    faults = []
    commands = {}
    for script in scripts(source):
        for word in called(script):
            commands.setdefault(word, script.relative_to(source))
    for word in ALSO_CALLED:
        commands.setdefault(word, "a test or a step")
    for word, where in sorted(commands.items()):
        if word not in PROVIDED:
            faults.append(f"{where} calls {word}: say which package provides it (PROVIDED), and install it")
        elif PROVIDED[word] is not None and PROVIDED[word] not in listed | BASE:
            faults.append(f"{where} calls {word}, from {PROVIDED[word]}, which install-deps.sh suite does not install")
    faults += [f"install-deps.sh suite does not install {package}" for package in ALSO_NEEDED if package not in listed]
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"{len(commands)} commands of {len(scripts(source))} scripts, each installed or always there")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
