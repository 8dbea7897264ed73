#!/bin/sh
# Installs the build into a scratch prefix and builds a project of its own against it, once with
# find_package(abx) and once with pkg-config; each must convert the example to the tools' bytes
# and print the release.
#   ConsumerTest.sh BUILD_DIR LIBDIR SCRATCH CXX VERSION EXAMPLE VANTREL PELORIN
set -eu
build=$1 libdir=$2 work=$3 cxx=$4 version=$5 example=$6 vantrel=$7 pelorin=$8
source=$(dirname "$0")/consumer
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
"$vantrel" "$example" "$work/tool.abx" >/dev/null
"$pelorin" "$work/tool.abx" "$work/tool.xml" 2>/dev/null

check() {  # consumer program, name of its outputs
    printed=$(LD_LIBRARY_PATH="$work/prefix/$libdir" "$1" "$example" "$work/$2.abx" "$work/$2.xml")
    [ "$printed" = "$version" ] || { echo "$2: printed '$printed', not '$version'" >&2; exit 1; }
    cmp "$work/tool.abx" "$work/$2.abx"
    cmp "$work/tool.xml" "$work/$2.xml"
    echo "$2: the tools' bytes"
}

cmake -S "$source" -B "$work/cmake" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
check "$work/cmake/consumer" find_package

if ! command -v pkg-config >/dev/null; then
    echo "pkg-config is missing: the second consumer is not built" >&2
    exit 77
fi
flags=$(PKG_CONFIG_PATH="$work/prefix/$libdir/pkgconfig" pkg-config --cflags --libs abx)
echo "pkg-config --cflags --libs abx: $flags"
# shellcheck disable=SC2086 # the flags are words
"$cxx" -std=c++20 -o "$work/pkg-config-consumer" "$source/main.cpp" $flags
check "$work/pkg-config-consumer" pkg-config
