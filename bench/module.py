#!/usr/bin/env python3
"""The Python module abx on one file, for bench/report.py (the module is found on PYTHONPATH):

    module.py to_xml|from_xml INPUT OUTPUT     reads INPUT, converts it, writes OUTPUT, as the tools do
    module.py --time to_xml|from_xml INPUT N   prints the median of N timings of the call alone, in seconds
"""

import mmap
import statistics
import sys
import time

import abx


def main(argv):
    timing = argv[0] == "--time"
    if timing:
        argv = argv[1:]
    convert = getattr(abx, argv[0])
    # Mapped, as the tools map their input: the module reads the mapping where it is.
    with open(argv[1], "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as data:
        if not timing:
            with open(argv[2], "wb") as out:
                out.write(convert(data))
            return
        times = []
        for _ in range(int(argv[2])):
            start = time.perf_counter()
            convert(data)
            times.append(time.perf_counter() - start)
    print(statistics.median(times))


if __name__ == "__main__":
    main(sys.argv[1:])
