#!/usr/bin/env python3
"""Times the module's typed view on the benchmark's store, side by side in one process with
xml.etree.ElementTree reading pelorin's text of the same stream, and measures the memory each
holds for the parsed document:

    parse        abx.parse(stream)              ET.fromstring(text)      (goal: at most 1.5x abx.to_xml)
    full walk    parse, then dict(e.attrib) for every e of root.iter()   (goal: at most 0.25x ET's)
    serialize    abx.serialize(root)            ET.tostring(root)        (abx must give back the stream)
    memory       what the process grows by while it parses, per element  (goal: no more than ET's)

Usage: typed_view.py [STORE.abx]   (default bench/data/store.abx, which bench/run.sh writes);
the package abx must be importable (pip install ., or PYTHONPATH=build/python).
    typed_view.py --json [STORE.abx]          the same figures as JSON, for bench/report.py
    typed_view.py --memory abx|et STORE.abx   prints one memory figure (run in a process of its own)
"""

import gc
import json
import os
import statistics
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

import abx


def resident():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def memory(kind, path):
    """Bytes the process grows by while it parses the store, and the number of elements."""
    with open(path, "rb") as f:
        stream = f.read()
    text = abx.to_xml(stream) if kind == "et" else None
    gc.collect()
    before = resident()
    root = abx.parse(stream) if kind == "abx" else ET.fromstring(text)
    grown = resident() - before
    print(grown, sum(1 for _ in root.iter()))


def seconds(work, runs):
    """The median time of work(); what it returns is released after the clock stops."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        kept = work()
        times.append(time.perf_counter() - start)
        del kept
    return statistics.median(times)


def walk(root):
    for element in root.iter():
        dict(element.attrib)
    return root


def main(argv):
    if argv[:1] == ["--memory"]:
        return memory(argv[1], argv[2])
    as_json = argv[:1] == ["--json"]  # the figures for bench/report.py
    if as_json:
        argv = argv[1:]
    path = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "store.abx")
    with open(path, "rb") as f:
        stream = f.read()
    text = abx.to_xml(stream)
    if abx.serialize(abx.parse(stream)) != stream:
        sys.exit("abx.serialize(abx.parse(store)) differs from the store")
    to_xml = seconds(lambda: abx.to_xml(stream), 7)
    ours = {"parse": seconds(lambda: abx.parse(stream), 7), "full walk": seconds(lambda: walk(abx.parse(stream)), 5)}
    root = abx.parse(stream)
    ours["serialize"] = seconds(lambda: abx.serialize(root), 7)
    theirs = {"parse": seconds(lambda: ET.fromstring(text), 3), "full walk": seconds(lambda: walk(ET.fromstring(text)), 3)}
    tree = ET.fromstring(text)
    theirs["serialize"] = seconds(lambda: ET.tostring(tree), 3)
    grown = {}
    for kind in ("abx", "et"):
        done = subprocess.run([sys.executable, __file__, "--memory", kind, path], check=True, capture_output=True, text=True)
        grown[kind] = [int(n) for n in done.stdout.split()]
    elements = grown["abx"][1]
    if as_json:
        print(json.dumps({"to_xml": to_xml, "abx": ours, "et": theirs, "memory": {"abx": grown["abx"][0],
                          "et": grown["et"][0]}, "elements": elements}))
        return
    print(f"{path}: {len(stream) / 1e6:.1f} MB, {elements} elements; medians, ms")
    print(f"{'':12} {'abx':>8} {'ET':>8} {'abx/ET':>7} {'abx/to_xml':>10}")
    print(f"{'to_xml':12} {1000 * to_xml:8.0f}")
    for row in ours:
        print(f"{row:12} {1000 * ours[row]:8.0f} {1000 * theirs[row]:8.0f} {ours[row] / theirs[row]:7.2f} {ours[row] / to_xml:10.2f}")
    print(f"{'memory MB':12} {grown['abx'][0] / 1e6:8.0f} {grown['et'][0] / 1e6:8.0f} {grown['abx'][0] / grown['et'][0]:7.2f}"
          f"   bytes per element: {grown['abx'][0] / elements:.0f} and {grown['et'][0] / elements:.0f}")
    print(f"goals: parse <= 1.5x to_xml: {'yes' if ours['parse'] <= 1.5 * to_xml else 'no'}; "
          f"full walk <= 0.25x ET's: {'yes' if ours['full walk'] <= 0.25 * theirs['full walk'] else 'no'}; "
          f"memory <= ET's: {'yes' if grown['abx'][0] <= grown['et'][0] else 'no'}")


if __name__ == "__main__":
    main(sys.argv[1:])
