#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each one for a bounded time:
#   bash fuzz/run.sh [seconds per target, default 60] [target ...; default all]
# Seeds are written here and converted by the freshly built vantrel; what a run finds is kept in
# build-fuzz/fuzz-corpus/<target>. The exit status is non-zero when any target reports a crash,
# a leak, a timeout or running out of memory; the input that did it is saved in
# build-fuzz/fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
targets=(decode encode roundtrip typesfrom xmlmode)
[ $# -gt 1 ] && targets=("${@:2}")

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DABX_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_decode fuzz_encode fuzz_roundtrip fuzz_typesfrom fuzz_xmlmode vantrel

seeds=$build/fuzz-seeds
bash fuzz/seeds.sh "$seeds" "$build/encoder/vantrel"

corpus=$build/fuzz-corpus
findings=$build/fuzz-findings
logs=$build/fuzz-logs
mkdir -p "$findings" "$logs"
declare -A seedsOf=([decode]=abx [encode]=xml [roundtrip]=xml [typesfrom]=abx [xmlmode]=dtd)
declare -A dictOf=([decode]=abx.dict [encode]=xml.dict [roundtrip]=xml.dict [typesfrom]=abx.dict [xmlmode]=dtd.dict)
export UBSAN_OPTIONS=print_stacktrace=1

run() {
    local target=$1
    mkdir -p "$corpus/$target"
    local status=0
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -dict="fuzz/${dictOf[$target]}" -artifact_prefix="$findings/$target-" \
        "$corpus/$target" "$seeds/${seedsOf[$target]}" >"$logs/$target.log" 2>&1 || status=$?
    echo "$status" >"$logs/$target.status"
}

# Each target is one process, and all of them run side by side for the same time: with fewer cores
# than targets each gets its share of them, so the step takes that time on any machine.
for target in "${targets[@]}"; do
    echo "fuzzing $target for ${seconds}s"
    run "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
    status=$(cat "$logs/$target.status")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$target.log")
    time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$logs/$target.log")
    echo "$target: ${runs:-?} executions in ${time:-?}s, $(find "$corpus/$target" -type f | wc -l) corpus files, exit $status"
    if [ "$status" -ne 0 ]; then
        failed=1
        tail -n 40 "$logs/$target.log"
    fi
done
if [ "$failed" -ne 0 ]; then
    echo "fuzzing found a problem; inputs are in $findings" >&2
    exit 1
fi
