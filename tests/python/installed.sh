#!/usr/bin/env bash
# Installs the module with pip into a fresh virtual environment of Debian's interpreter, without
# the package index (Debian's setuptools, wheel, pybind11 and pytest, seen through
# --system-site-packages), and runs the module's tests there against a build tree's tools.
#   tests/python/installed.sh VENV BUILD-DIR [WHEEL]
# Without WHEEL pip builds the source tree; a warning in its build log fails the run.
set -euo pipefail
venv=$(realpath -m "$1")
build=$(realpath "$2")
package=$(realpath "${3:-$(dirname "$0")/../..}")
cd "$(dirname "$0")/../.."
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
# The warning of distutils that PYTHONDONTWRITEBYTECODE is set is about the caller's environment.
"$venv/bin/pip" install -q --no-build-isolation --log "$venv/pip.log" "$package"
if grep -i "warning" "$venv/pip.log" | grep -v "byte-compiling is disabled"; then
    echo "the module's build warns (the whole log: $venv/pip.log)" >&2
    exit 1
fi
# From another directory, so that nothing of the source tree can stand in for the installed module.
cd "$venv"
ABX_EXAMPLE=$OLDPWD/examples/settings.xml ABX_VANTREL=$build/encoder/vantrel ABX_PELORIN=$build/decoder/pelorin \
    ABX_KELTIS=$build/keltis/keltis bin/python -m pytest -q -p no:cacheprovider "$OLDPWD/tests/python" "$OLDPWD/tests/keltis"
