#!/usr/bin/env bash
# Builds and runs the whole test suite, step by step:
#   host      the tools and tests, warnings as errors (the host preset, build-host)
#   clang     the same with clang (the clang preset, build-clang)
#   sanitize  the same suite under AddressSanitizer, UndefinedBehaviorSanitizer and leak checking
#   python    the Python module installed with pip into a fresh virtual environment, and its
#             pytest tests there (installs what they need with scripts/install-deps.sh python)
#   fuzz      a bounded run of every fuzz target (clang with libFuzzer)
#   aarch64 armhf i686 s390x
#             static cross builds, their tests run under qemu user-mode emulation
#   windows   static 64-bit Windows build (MinGW-w64), its tests run under Wine
# With no arguments every step runs; name steps to run only those (bash tests/run.sh host).
# Each step is the preset of its name in CMakePresets.json (configure, build, test); JOBS=N sets
# how many compile and test jobs run at once (all processors by default).
# A step whose compiler or emulator is missing is skipped with a note; CI installs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(host clang sanitize python fuzz aarch64 armhf i686 s390x windows)

declare -A triplet=([aarch64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf [i686]=i686-linux-gnu
                    [s390x]=s390x-linux-gnu)
declare -A qemu=([aarch64]=aarch64 [armhf]=arm [i686]=i386 [s390x]=s390x)

preset() {
    cmake --preset "$1"
    cmake --build --preset "$1" -j "$jobs"
    ctest --preset "$1" -j "$jobs"
}

skipped=()
for step in "${steps[@]}"; do
    echo "=== $step"
    case "$step" in
    host)
        preset host
        ;;
    clang)
        if command -v clang++ >/dev/null; then
            preset clang
        else
            skipped+=("clang (needs clang)")
        fi
        ;;
    sanitize)
        preset sanitize
        ;;
    python)
        # Debian's pybind11 and pytest belong to Debian's interpreter, which need not be the
        # python3 that comes first on PATH. Never skipped: what is missing is installed. The
        # preset builds the tools that the tests compare with; pip builds the module.
        bash scripts/install-deps.sh python
        cmake --preset python
        cmake --build --preset python -j "$jobs"
        ABX_CMAKE_ARGS=-DABX_WARNINGS_AS_ERRORS=ON CMAKE_BUILD_PARALLEL_LEVEL=$jobs \
            bash tests/python/installed.sh build-python/venv build-python
        ;;
    fuzz)
        if command -v clang++ >/dev/null && echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' |
            clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
            bash fuzz/run.sh
        else
            skipped+=("fuzz (needs clang and libclang-rt-14-dev)")
        fi
        ;;
    aarch64 | armhf | i686 | s390x)
        if command -v "${triplet[$step]}-g++" >/dev/null && command -v "qemu-${qemu[$step]}-static" >/dev/null; then
            # The static test programs link GoogleTest, whose streaming listener calls getaddrinfo;
            # the linker warns about that call, in GoogleTest's code, for every test program. The
            # tests never stream, and dynamically linked test programs hang under qemu-i386 when
            # they fork, so the two lines of each such warning are left out of the log.
            preset "$step" 2>&1 | grep -v -e "Using 'getaddrinfo' in statically linked" -e "SocketWriter::MakeConnection()':$"
        else
            skipped+=("$step (needs g++-${triplet[$step]} and qemu-user-static)")
        fi
        ;;
    windows)
        if command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x /usr/lib/wine/wine64 ]; then
            preset windows
        else
            skipped+=("windows (needs g++-mingw-w64-x86-64 and wine64)")
        fi
        ;;
    *)
        echo "unknown step: $step" >&2
        exit 2
        ;;
    esac
done

for note in "${skipped[@]}"; do echo "skipped: $note"; done
echo "all steps passed"
