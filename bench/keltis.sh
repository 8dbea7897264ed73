#!/usr/bin/env bash
# keltis's set of one attribute on the benchmark's package store, beside a plain pelorin run of the
# same store (medians of whole-process wall times; each keltis run edits a fresh copy), and the
# sizes of the three tools.
#   bench/keltis.sh [build directory, default build-host] [data directory, default bench/data]
#   ABX_BENCH_RUNS  runs per command (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-host}
data=${2:-bench/data}
cmake --build "$build" --target pelorin vantrel keltis >/dev/null
[ -f "$data/store.abx" ] || python3 bench/gen.py "$data" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 - "$build" "$data/store.abx" "$scratch" "${ABX_BENCH_RUNS:-20}" <<'PY'
import os, shutil, statistics, subprocess, sys, time
build, store, scratch, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
copy = os.path.join(scratch, "store.abx")
pelorin, keltis = os.path.join(build, "decoder/pelorin"), os.path.join(build, "keltis/keltis")
commands = [
    ("pelorin store.abx", [pelorin, store, os.path.join(scratch, "store.xml")]),
    ("keltis set package[1]/@version", [keltis, copy, "set", "package[1]/@version", "7"]),
    ("keltis set package[@name=...]/@version", [keltis, copy, "set", "package[@name='com.contoso.photos0']/@version", "7"]),
    ("keltis set --all //cert[@index=...]/@index", [keltis, copy, "set", "--all", "//cert[@index='1671']/@index", "1672"]),
]
medians = []
for name, argv in commands:
    times = []
    for _ in range(runs + 2):  # the first two warm the caches
        shutil.copyfile(store, copy)
        start = time.perf_counter()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    medians.append(statistics.median(times[2:]))
    print(f"{name:45} {medians[-1] * 1000:7.1f} ms  {medians[-1] / medians[0]:5.2f}x pelorin")
PY
ls -l "$build/decoder/pelorin" "$build/encoder/vantrel" "$build/keltis/keltis" | awk '{print $5, $9}'
