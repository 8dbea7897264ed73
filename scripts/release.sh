#!/usr/bin/env bash
# Release artifacts: for each target one statically linked, stripped pelorin and vantrel, named
# by target, with their SHA-256 sums, in out/<version>/.
#
#   scripts/release.sh [target...]     targets: x86_64 aarch64 armhf i686 (the default), s390x, windows
#
# windows gives pelorin-<version>-windows-x86_64.exe and vantrel-<version>-windows-x86_64.exe,
# run under Wine; besides the example, they must give the host's bytes on the benchmark's store.
#
# VERSION overrides the version taken from CMakeLists.txt; an empty VERSION writes to out/.
# Each target is built in build-release-<target> (Release, ABX_STATIC=ON, no tests: the test
# presets cover the same sources and flags). Each stripped artifact then converts the bundled
# example both ways, through its emulator, and must give the host build's bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(x86_64 aarch64 armhf i686)
if [ -z "${VERSION+set}" ]; then
    VERSION=$(sed -n 's/^project([^)]*VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
fi
out=out${VERSION:+/$VERSION}

# target -> toolchain file (empty for the host), strip program, qemu user-mode emulator
toolchain() { case $1 in x86_64) echo "";; *) echo "$root/cmake/$1.cmake";; esac; }
artifact() { case $2 in windows) echo "$1-${VERSION:-dev}-windows-x86_64.exe";; *) echo "$1-$2";; esac; }
triplet() {
    case $1 in
    x86_64) echo x86_64-linux-gnu;; aarch64) echo aarch64-linux-gnu;; armhf) echo arm-linux-gnueabihf;;
    i686) echo i686-linux-gnu;; s390x) echo s390x-linux-gnu;; windows) echo x86_64-w64-mingw32;;
    *) echo "unknown target: $1 (x86_64, aarch64, armhf, i686, s390x, windows)" >&2; exit 1;;
    esac
}
emulator() {
    case $1 in
    x86_64) if [ "$(uname -m)" != x86_64 ]; then echo qemu-x86_64-static; fi;; aarch64) echo qemu-aarch64-static;;
    armhf) echo qemu-arm-static;; i686) echo qemu-i386-static;; s390x) echo qemu-s390x-static;;
    windows) echo "env WINEPREFIX=$root/build-release-windows/wine-prefix WINEDEBUG=-all /usr/lib/wine/wine64";;
    esac
}

for target in "${targets[@]}"; do triplet "$target" >/dev/null; done
mkdir -p "$out"
rm -f "$out"/pelorin-* "$out"/vantrel-* "$out"/SHA256SUMS
smoke=$(mktemp -d)
trap 'rm -rf "$smoke"' EXIT

for target in "${targets[@]}"; do
    echo "== $target"
    build=build-release-$target
    args=(-S . -B "$build" -G Ninja --fresh -DCMAKE_BUILD_TYPE=Release -DABX_STATIC=ON -DABX_BUILD_TESTS=OFF
          -DABX_WARNINGS_AS_ERRORS=ON)
    file=$(toolchain "$target")
    [ -z "$file" ] || args+=(--toolchain "$file")
    cmake "${args[@]}" >/dev/null
    cmake --build "$build" --target pelorin vantrel
    strip=$(triplet "$target")-strip
    command -v "$strip" >/dev/null || strip=strip
    for tool in pelorin vantrel; do
        dir=decoder
        [ $tool = pelorin ] || dir=encoder
        suffix=
        [ "$target" != windows ] || suffix=.exe
        "$strip" -o "$out/$(artifact $tool "$target")" "$build/$dir/$tool$suffix"
    done
done

# Every artifact against the first target's output for the bundled example, both directions.
run() {
    local target=$1 tool=$2
    shift 2
    local emu
    emu=$(emulator "$target")
    ${emu:+$emu} "$out/$(artifact "$tool" "$target")" "$@"
}
reference=${targets[0]}
run "$reference" vantrel examples/settings.xml "$smoke/ref.abx" >/dev/null
run "$reference" pelorin "$smoke/ref.abx" "$smoke/ref.xml" 2>/dev/null
for target in "${targets[@]}"; do
    run "$target" vantrel examples/settings.xml "$smoke/$target.abx" >/dev/null
    run "$target" pelorin "$smoke/ref.abx" "$smoke/$target.xml" 2>/dev/null
    cmp "$smoke/ref.abx" "$smoke/$target.abx"
    cmp "$smoke/ref.xml" "$smoke/$target.xml"
done
echo "== every artifact converts the example to the same bytes"
for target in "${targets[@]}"; do
    [ "$target" = windows ] || continue
    python3 bench/gen.py "$smoke/bench" >/dev/null
    run "$reference" vantrel "$smoke/bench/store.xml" "$smoke/ref-store.abx" >/dev/null
    run "$reference" pelorin "$smoke/bench/store.abx" "$smoke/ref-store.xml" 2>/dev/null
    run windows vantrel "$smoke/bench/store.xml" "$smoke/windows-store.abx" >/dev/null
    run windows pelorin "$smoke/bench/store.abx" "$smoke/windows-store.xml" 2>/dev/null
    cmp "$smoke/ref-store.abx" "$smoke/windows-store.abx"
    cmp "$smoke/ref-store.xml" "$smoke/windows-store.xml"
    echo "== the Windows artifacts convert the benchmark's store to the host's bytes"
done

(cd "$out" && sha256sum pelorin-* vantrel-* > SHA256SUMS)
echo "== $out, from $(git describe --always --dirty 2>/dev/null || echo "an unknown revision")"
(cd "$out" && file pelorin-* vantrel-* && cat SHA256SUMS)
