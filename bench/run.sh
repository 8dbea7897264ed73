#!/usr/bin/env bash
# Builds the tools and the reference programs (Release, statically linked), writes the inputs
# with gen.py unless they are up to date, and prints the table of whole-process timings
# (hyperfine medians, ratios against the references, peak memory, growth of the adversarial
# shapes), and the Python module against the tools when pybind11-dev and python3-dev are there (a
# dynamically linked build of the module for /usr/bin/python3). With --throughput it also runs the
# in-process Google Benchmark program, which needs a second, dynamically linked build.
#   ABX_BENCH_BUILD  build directory (default build-perf)
#   ABX_BENCH_DATA   where the inputs go (default bench/data)
#   ABX_BENCH_RUNS   runs per command (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ABX_BENCH_BUILD:-build-perf}
data=${ABX_BENCH_DATA:-bench/data}
runs=${ABX_BENCH_RUNS:-20}

for tool in hyperfine xmllint python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "run.sh needs $tool" >&2; exit 2; }
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DABX_STATIC=ON -DBUILD_TESTING=OFF \
    -DABX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" >/dev/null

stamp=$(sha256sum bench/gen.py | cut -d' ' -f1)
if [ "$(cat "$data/.stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "generating inputs in $data" >&2
    python3 bench/gen.py "$data"
    echo "$stamp" >"$data/.stamp"
fi

if cmake -S . -B "$build-python" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DABX_PYTHON=ON \
    -DPython_EXECUTABLE=/usr/bin/python3 >/dev/null 2>&1 && cmake --build "$build-python" --target abx_python >/dev/null; then
    export ABX_BENCH_MODULE=$build-python/python
else
    echo "the Python module could not be built (pybind11-dev, python3-dev): its rows are left out" >&2
fi

python3 bench/report.py "$build" "$data" "$runs"

if [ "${1:-}" = --throughput ]; then
    cmake -S . -B "$build-dynamic" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DABX_BUILD_BENCH=ON >/dev/null
    cmake --build "$build-dynamic" >/dev/null
    echo
    ABX_BENCH_DATA="$data" "$build-dynamic/bench/abx_throughput" --benchmark_min_time=0.5
fi
