#!/usr/bin/env bash
# Release artifacts: for each target one statically linked, stripped pelorin, vantrel and keltis,
# named pelorin-<version>-<target>, vantrel-<version>-<target> and keltis-<version>-<target>, and the
# Python module's wheel for the
# host's Debian interpreter (abx_tools-<version>-*.whl), in out/<version>/ with SHA256SUMS.
#
#   scripts/release.sh [target...]
#
# Targets: x86_64 aarch64 armhf i686 (the default), s390x and windows, or by the Android ABI
# name that `getprop ro.product.cpu.abi` prints: arm64-v8a (aarch64), armeabi-v7a (armhf), x86
# (i686), x86_64. windows gives pelorin-<version>-windows-x86_64.exe and the vantrel and keltis ones, run
# under Wine, which must also give the host's bytes on the benchmark's store. Artifacts of targets not named stay in out/<version>/, and SHA256SUMS covers every
# artifact there. The version is project(VERSION) of CMakeLists.txt, as the build generates it.
#
# Each target is built in build-release-<target> (Release, ABX_STATIC=ON, no tests: the test
# presets cover the same sources and flags), the host's reference in build-release-host. Each
# stripped artifact must carry its version string and convert the bundled example both ways (and
# keltis edit it), through its emulator, to the host build's bytes, and the wheel must install with pip into a fresh
# virtual environment and pass the module's tests there; only then does it replace the one in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# target -> canonical name, toolchain file (empty for the host), triplet, qemu user-mode emulator
canonical() {
    case $1 in
    x86_64 | aarch64 | armhf | i686 | s390x | windows) echo "$1" ;;
    arm64-v8a) echo aarch64 ;; armeabi-v7a) echo armhf ;; x86) echo i686 ;;
    *) echo "unknown target: $1 (x86_64, aarch64 or arm64-v8a, armhf or armeabi-v7a, i686 or x86, s390x, windows)" >&2
       exit 1 ;;
    esac
}
toolchain() { case $1 in x86_64) echo "" ;; *) echo "$root/cmake/$1.cmake" ;; esac; }
triplet() {
    case $1 in
    x86_64) echo x86_64-linux-gnu ;; aarch64) echo aarch64-linux-gnu ;; armhf) echo arm-linux-gnueabihf ;;
    i686) echo i686-linux-gnu ;; s390x) echo s390x-linux-gnu ;; windows) echo x86_64-w64-mingw32 ;;
    esac
}
emulator() {
    case $1 in
    x86_64) if [ "$(uname -m)" != x86_64 ]; then echo qemu-x86_64-static; fi ;; aarch64) echo qemu-aarch64-static ;;
    armhf) echo qemu-arm-static ;; i686) echo qemu-i386-static ;; s390x) echo qemu-s390x-static ;;
    windows) echo "env LC_ALL=C.UTF-8 WINEPREFIX=$root/build-release-windows/wine-prefix WINEDEBUG=-all /usr/lib/wine/wine64" ;;
    esac
}
# tool target -> the artifact's name
artifact() { case $2 in windows) echo "$1-$version-windows-x86_64.exe" ;; *) echo "$1-$version-$2" ;; esac; }

[ $# -gt 0 ] || set -- x86_64 aarch64 armhf i686
targets=()
for name in "$@"; do
    target=$(canonical "$name")
    [[ " ${targets[*]} " == *" $target "* ]] || targets+=("$target")
done
declare -A dirOf=([pelorin]=decoder [vantrel]=encoder [keltis]=keltis)
tools=(pelorin vantrel keltis)

# build DIR [TOOLCHAIN]: a static Release build of the tools
build() {
    local args=(-S . -B "$1" -G Ninja --fresh -DCMAKE_BUILD_TYPE=Release -DABX_STATIC=ON -DBUILD_TESTING=OFF
                -DABX_WARNINGS_AS_ERRORS=ON)
    [ -z "${2:-}" ] || args+=(--toolchain "$2")
    cmake "${args[@]}" >/dev/null
    cmake --build "$1" --target "${tools[@]}"
}

echo "== host reference"
build build-release-host
version=$(sed -n 's/^#define ABX_VERSION "\(.*\)"$/\1/p' build-release-host/version/abxVersion.h)
out=out/$version
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
build-release-host/encoder/vantrel examples/settings.xml "$staged/example.abx" >/dev/null

for target in "${targets[@]}"; do
    echo "== $target"
    dir=build-release-$target
    build "$dir" "$(toolchain "$target")"
    strip=$(triplet "$target")-strip
    command -v "$strip" >/dev/null || strip=strip
    emu=$(emulator "$target")
    suffix=
    [ "$target" != windows ] || suffix=.exe
    for tool in "${tools[@]}"; do
        file=$staged/$(artifact $tool "$target")
        "$strip" -o "$file" "$dir/${dirOf[$tool]}/$tool$suffix"
        grep -q -a -F "$tool $version" "$file" || { echo "$file lacks \"$tool $version\"" >&2; exit 1; }
    done
    # compare SOURCE_NAME REFERENCE_STREAM: the artifacts' outputs against the host build's
    compare() {
        ${emu:+$emu} "$staged/$(artifact vantrel "$target")" "$1" "$staged/$target.abx" >/dev/null
        ${emu:+$emu} "$staged/$(artifact pelorin "$target")" "$2" "$staged/$target.xml" 2>/dev/null
        build-release-host/encoder/vantrel "$1" "$staged/host.abx" >/dev/null
        build-release-host/decoder/pelorin "$2" "$staged/host.xml" 2>/dev/null
        cmp "$staged/host.abx" "$staged/$target.abx"
        cmp "$staged/host.xml" "$staged/$target.xml"
        local edit=(set "//setting[@name='wifi_on']/@value" 0 add . setting id=99:INT delete "setting[1]")
        ${emu:+$emu} "$staged/$(artifact keltis "$target")" "$2" -o "$staged/$target.edited.abx" "${edit[@]}"
        build-release-host/keltis/keltis "$2" -o "$staged/host.edited.abx" "${edit[@]}"
        cmp "$staged/host.edited.abx" "$staged/$target.edited.abx"
    }
    compare examples/settings.xml "$staged/example.abx"
    if [ "$target" = windows ]; then
        python3 bench/gen.py "$staged/bench" >/dev/null
        compare "$staged/bench/store.xml" "$staged/bench/store.abx"
        echo "== the Windows artifacts convert the benchmark's store to the host build's bytes"
    fi
done
echo "== every artifact carries its version and converts (and edits) the example to the host build's bytes"

echo "== the Python module's wheel"
ABX_CMAKE_ARGS=-DABX_WARNINGS_AS_ERRORS=ON /usr/bin/python3 -m pip wheel -q --no-build-isolation --no-deps -w "$staged" .
wheel=$(echo "$staged"/abx_tools-"$version"-*.whl)
bash tests/python/installed.sh "$staged/venv" build-release-host "$wheel"
echo "== the wheel installs into a fresh virtual environment and passes the module's tests there"

mkdir -p "$out"
for target in "${targets[@]}"; do
    for tool in "${tools[@]}"; do mv -f "$staged/$(artifact "$tool" "$target")" "$out/"; done
done
mv -f "$wheel" "$out/"
(cd "$out" && sha256sum pelorin-"$version"-* vantrel-"$version"-* keltis-"$version"-* abx_tools-"$version"-*.whl >SHA256SUMS)
echo "== $out, from $(git describe --always --dirty 2>/dev/null || echo "an unknown revision")"
(cd "$out" && file pelorin-* vantrel-* keltis-* abx_tools-* && cat SHA256SUMS)
