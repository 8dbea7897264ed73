#!/usr/bin/env bash
# The two modes of vantrel on real XML: the files that Debian's docbook-xsl, docbook-xml, xkb-data,
# shared-mime-info and libgirepository1.0-dev install, and the POMs of /usr/share/maven-repo, that
# expat reads. Counts how many each mode converts to the tree expat reads (tests/xml/xmltrees.py:
# in document order, exactly, less layout), and of those that --xml converts, how many pelorin
# --xml writes as text that expat reads as the same tree and that vantrel --xml gives back as the
# same stream; lists the others with their message, and times both modes of each tool on the
# benchmark's store (bench/gen.py) with hyperfine.
#   bash bench/xmlcorpus.sh [build-dir]      (default build; installs the packages with apt-get)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
packages=(docbook-xsl docbook-xml xkb-data shared-mime-info libgirepository1.0-dev)
dpkg -s "${packages[@]}" >/dev/null 2>&1 || DEBIAN_FRONTEND=noninteractive apt-get install -y "${packages[@]}" >/dev/null
[ -f bench/data/store.xml ] || python3 bench/gen.py bench/data >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -L "${packages[@]}" | sort -u | while read -r f; do
    if [ -f "$f" ] && head -c 400 "$f" | grep -q "<"; then case "$f" in *.gz | *.png | *.svg | *.html | *.htm) ;; *) echo "$f" ;; esac; fi
done > "$scratch/files"
[ -d /usr/share/maven-repo ] && find /usr/share/maven-repo -name '*.pom' -type f >> "$scratch/files"
PYTHONPATH=tests/xml python3 - "$build" "$scratch" <<'PY'
import subprocess, sys, xml.parsers.expat
from xmltrees import abx_tree, expat_tree
build, scratch = sys.argv[1:3]
files = [f for f in open(f"{scratch}/files").read().split("\n") if f]
accepted, converted, refused = [], {"--xml": 0, "default": 0}, {"--xml": [], "default": []}
back = {"read as the same tree": 0, "the same stream again": 0}
for f in files:
    data = open(f, "rb").read()
    try:
        expected = expat_tree(data)
    except xml.parsers.expat.ExpatError:
        continue
    accepted.append(f)
    for mode in converted:
        args = [f"{build}/encoder/vantrel"] + (["--xml"] if mode == "--xml" else []) + [f, f"{scratch}/out.abx"]
        result = subprocess.run(args, capture_output=True)
        message = result.stderr.decode("utf-8", "replace").strip()
        if result.returncode == 0:
            try:
                same = abx_tree(open(f"{scratch}/out.abx", "rb").read()) == expected
            except Exception:
                same = False
            message = "" if same else "converted to another tree"
        if message:
            refused[mode].append(f"{f}: {message}")
            continue
        converted[mode] += 1
        if mode != "--xml":
            continue
        stream = open(f"{scratch}/out.abx", "rb").read()
        subprocess.run([f"{build}/decoder/pelorin", "--xml", f"{scratch}/out.abx", f"{scratch}/back.xml"], check=True,
                       capture_output=True)
        text = open(f"{scratch}/back.xml", "rb").read()
        if expat_tree(text) != expected:
            refused["--xml"].append(f"{f}: pelorin --xml wrote another tree")
            continue
        back["read as the same tree"] += 1
        subprocess.run([f"{build}/encoder/vantrel", "--xml", f"{scratch}/back.xml", f"{scratch}/again.abx"], check=True,
                       capture_output=True)
        if open(f"{scratch}/again.abx", "rb").read() != stream:
            refused["--xml"].append(f"{f}: the pair did not give the stream back")
            continue
        back["the same stream again"] += 1
print(f"{len(files)} files that look like XML, {len(accepted)} of them read by expat")
for mode in converted:
    print(f"vantrel {mode}: {converted[mode]} of {len(accepted)} give the tree expat reads")
for what, count in back.items():
    print(f"pelorin --xml's text of those: {count} {what}")
for f in refused["--xml"]:
    print(f"  --xml: {f}")
PY
command -v hyperfine >/dev/null || { echo "hyperfine is not installed: no timings"; exit 0; }
# Medians of 30 runs each, the two modes of a tool in turn (hyperfine, as bench/run.sh uses).
compare() {
    hyperfine -N -w 3 -r 30 --export-json "$scratch/times.json" "$1" "$2" >/dev/null 2>&1
    python3 - "$scratch/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
default, xml = (r["median"] * 1000 for r in results)
print(f"{results[0]['command']}: {default:.1f} ms; with --xml {xml:.1f} ms: {xml / default:.2f}x")
PY
}
compare "$build/encoder/vantrel bench/data/store.xml /dev/shm/xmlcorpus.abx" "$build/encoder/vantrel --xml bench/data/store.xml /dev/shm/xmlcorpus.abx"
compare "$build/decoder/pelorin bench/data/store.abx /dev/shm/xmlcorpus.xml" "$build/decoder/pelorin --xml bench/data/store.abx /dev/shm/xmlcorpus.xml"
rm -f /dev/shm/xmlcorpus.abx /dev/shm/xmlcorpus.xml
