#!/usr/bin/env bash
# Installs with apt-get (Debian, Ubuntu) what is missing, and nothing when everything is there:
#   scripts/install-deps.sh tools    what building the tools needs: cmake, ninja-build, g++, make
#   scripts/install-deps.sh python   what the Python module and its tests need (Debian's python3)
#   scripts/install-deps.sh suite    that, and what every step of tests/run.sh needs
#   scripts/install-deps.sh --list tools|python|suite
#                                    prints the packages, one a line, and installs nothing
# apt-get runs as root, through sudo for another user. Everything else that the steps call comes
# with every Debian and Ubuntu system (its essential packages: bash, coreutils, diffutils, ...).
set -euo pipefail

# make: GCC's link-time optimisation (the Python module's build) runs its jobs in parallel through
# it; without it GCC runs them one by one and warns, which fails the python step.
tools=(cmake ninja-build g++ make)
# The host tests (GoogleTest; locales for the decimal-point test, which compiles a German locale;
# file for the magic file's test; python3 and xmllint, from libxml2-utils, for the XML mode's
# differential test; xmlstarlet for the documents' example of an XML tool); clang for its step and, with the compiler runtime of its
# version, for the fuzz targets; Debian's cross compilers and qemu's user-mode emulators for the
# device builds and their tests; MinGW-w64 and Wine for the Windows build and its tests;
# pkg-config for the test of a project built against the installed library; pybind11, the
# Python headers, pytest, mypy for the test of its stubs, and venv, pip, setuptools and wheel to
# install it as pip does, for the Python module.
python=(pybind11-dev python3-dev python3-pytest python3-venv python3-pip python3-setuptools python3-wheel mypy)
suite=(libgtest-dev locales file clang qemu-user-static pkg-config "${python[@]}"
       g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu g++-s390x-linux-gnu
       g++-mingw-w64-x86-64 wine64 python3 libxml2-utils xmlstarlet)
list=no
if [ "${1:-}" = --list ]; then
    list=yes
    shift
fi
case ${1:-} in
tools) wanted=("${tools[@]}") ;;
python) wanted=("${tools[@]}" "${python[@]}") ;;
suite) wanted=("${tools[@]}" "${suite[@]}") ;;
*) echo "usage: scripts/install-deps.sh [--list] tools|python|suite" >&2; exit 2 ;;
esac

asRoot() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "install-deps.sh: run it as root to install $*" >&2
        exit 1
    fi
}
updated=no
install() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "installing ${missing[*]}"
    if [ $updated = no ]; then
        asRoot apt-get update -qq
        updated=yes
    fi
    asRoot env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

if [ $list = yes ]; then
    printf '%s\n' "${wanted[@]}"
    # The fuzz step's compiler runtime, of the version of the clang that the suite installs.
    [ "$1" != suite ] || echo "libclang-rt-VERSION-dev"
    exit 0
fi
install "${wanted[@]}"
if [ "$1" = suite ]; then
    install "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
fi
