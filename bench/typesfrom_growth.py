#!/usr/bin/env python3
"""Growth of vantrel --types-from on the shapes that once took quadratic time or memory.

Usage: typesfrom_growth.py [build directory]   (default build-host)

Each shape is built at N and 4N: an original stream (the plain conversion of one text) and an
edited text of the same root, converted back with --types-from. Printed per shape and size: the
time of the run with the original, the time of a plain run of the same text, their ratio, and
the peak memory of both; then t(4N)/t(N), which stays near 4 for linear work.
"""

import os
import subprocess
import sys
import tempfile
import time


def siblings_renamed(n):
    """n siblings, none of whose names the original has."""
    original = "<r>" + "".join(f'<o{i} x="1"/>' for i in range(n)) + "</r>"
    text = "<r>" + "".join(f'<t{i} x="1"/>' for i in range(n)) + "</r>"
    return original, text


def siblings_unrelated(n):
    """n siblings of one name, sharing no attribute name with the original's."""
    original = "<r>" + "".join(f'<e a="{i}"/>' for i in range(n)) + "</r>"
    text = "<r>" + "".join(f'<e b="{i}"/>' for i in range(n)) + "</r>"
    return original, text


def deep_edited(n):
    """n levels, each value edited, so that the matching runs."""
    original = "".join(f'<d v="{i}">' for i in range(n)) + "</d>" * n
    text = "".join(f'<d v="x{i}">' for i in range(n)) + "</d>" * n
    return original, text


SHAPES = [
    ("siblings renamed", siblings_renamed, [12_500, 50_000, 200_000]),
    ("siblings unrelated", siblings_unrelated, [12_500, 50_000, 200_000]),
    ("deep, edited", deep_edited, [250_000, 1_000_000]),
]


def run(command):
    """Seconds and peak kilobytes of one run, which must succeed."""
    started = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, capture_output=True, text=True)
    elapsed = time.perf_counter() - started
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed: {result.stderr}")
    return elapsed, int(result.stderr.strip().splitlines()[-1])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-host"
    vantrel = os.path.join(build, "encoder", "vantrel")
    print("| shape | N | with original (s) | plain (s) | ratio | memory with / plain (MB) |")
    print("|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for name, make, sizes in SHAPES:
            times = []
            for n in sizes:
                original_text, text = make(n)
                paths = {k: os.path.join(work, k) for k in ("o.xml", "o.abx", "t.xml", "t.abx", "p.abx")}
                with open(paths["o.xml"], "w") as f:
                    f.write(original_text)
                with open(paths["t.xml"], "w") as f:
                    f.write(text)
                run([vantrel, paths["o.xml"], paths["o.abx"]])
                typed, typed_memory = run([vantrel, "--types-from", paths["o.abx"], paths["t.xml"], paths["t.abx"]])
                plain, plain_memory = run([vantrel, paths["t.xml"], paths["p.abx"]])
                times.append(typed)
                print(f"| {name} | {n:,} | {typed:.3f} | {plain:.3f} | {typed / plain:.1f} | "
                      f"{typed_memory / 1024:.0f} / {plain_memory / 1024:.0f} |")
            for (a, ta), (b, tb) in zip(zip(sizes, times), zip(sizes[1:], times[1:])):
                print(f"| {name}: t({b:,})/t({a:,}) | | | | {tb / ta:.1f} (size x{b // a}) | |")


if __name__ == "__main__":
    main()
