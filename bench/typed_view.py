#!/usr/bin/env python3
"""Times the module's typed view on the benchmark's store: abx.parse against abx.to_xml of the same
stream (goal: at most 3x), and against xml.etree.ElementTree parsing pelorin's text of it (goal:
abx.parse faster); abx.serialize too, which must give back the stream's bytes.

Usage: typed_view.py [STORE.abx]   (default bench/data/store.abx, which bench/run.sh writes);
the module abx must be importable (pip install ., or PYTHONPATH=build/python).
"""

import os
import statistics
import sys
import time
import xml.etree.ElementTree as ET

import abx


def median_ms(work, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return 1000 * statistics.median(times)


def main(argv):
    path = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "store.abx")
    with open(path, "rb") as f:
        stream = f.read()
    text = abx.to_xml(stream)
    root = abx.parse(stream)
    if abx.serialize(root) != stream:
        sys.exit("abx.serialize(abx.parse(store)) differs from the store")
    to_xml = median_ms(lambda: abx.to_xml(stream), 11)
    parse = median_ms(lambda: abx.parse(stream), 11)
    serialize = median_ms(lambda: abx.serialize(root), 11)
    etree = median_ms(lambda: ET.fromstring(text), 5)
    print(f"{path}: {len(stream) / 1e6:.1f} MB, {sum(1 for _ in root.iter())} elements; medians")
    print(f"abx.to_xml             {to_xml:8.1f} ms  1.00")
    print(f"abx.parse              {parse:8.1f} ms  {parse / to_xml:4.2f}  goal <= 3.00: {'yes' if parse <= 3 * to_xml else 'no'}")
    print(f"ET.fromstring(text)    {etree:8.1f} ms  {etree / to_xml:4.2f}  abx.parse {etree / parse:.1f}x faster: "
          f"{'yes' if parse < etree else 'no'}")
    print(f"abx.serialize          {serialize:8.1f} ms  {serialize / to_xml:4.2f}  (gives back the store's bytes)")


if __name__ == "__main__":
    main(sys.argv[1:])
