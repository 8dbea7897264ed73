#!/usr/bin/env python3
"""Growth of vantrel --xml on the hostile shapes of the DOCTYPE, each at N and 4N, beside Python's
expat on the same bytes: a linear reader takes about 4x as long at 4N, a quadratic one 16x.

Usage: python3 bench/xmlgrowth.py VANTREL [N_SCALE]   (N_SCALE multiplies every N, default 1)

Shapes:
- declared+given: an ATTLIST declaring N attributes and a tag giving N others;
- defaults: N ATTLIST declarations of defaults on one element;
- entity chain: c_i = "&c_{i-1};", the last referenced once in content;
- attribute chain: the same chain, referenced in an attribute value;
- parameter chain: %p_i; = "&#37;p_{i-1};", the last referenced in the internal subset;
- default amplification: one 60 KB default on N empty elements (refused past the expansion bound;
  the time to refuse is what is shown).
Prints one line per shape and size: bytes, vantrel's time and exit status, expat's time and
verdict (expat runs in a child process: it recurses on entity chains, and a long one crashes it).
"""

import os
import subprocess
import sys
import tempfile
import time
import xml.parsers.expat



def declared_and_given(n):
    declared = "".join(f" d{i} CDATA #IMPLIED" for i in range(n))
    given = "".join(f" g{i}='v'" for i in range(n))
    return f"<!DOCTYPE a [<!ATTLIST a{declared}>]><a{given}/>"


def defaults(n):
    return "<!DOCTYPE a [" + "".join(f"<!ATTLIST a d{i} CDATA 'v'>" for i in range(n)) + "]><a/>"


def entity_chain(n, where):
    chain = "<!ENTITY c0 'x'>" + "".join(f"<!ENTITY c{i} '&c{i - 1};'>" for i in range(1, n))
    body = f"<a>&c{n - 1};</a>" if where == "content" else f"<a b='&c{n - 1};'/>"
    return f"<!DOCTYPE a [{chain}]>{body}"


def parameter_chain(n):
    chain = "<!ENTITY % p0 '<!ENTITY e \"x\">'>" + "".join(f"<!ENTITY % p{i} '&#37;p{i - 1};'>" for i in range(1, n))
    return f"<!DOCTYPE a [{chain}%p{n - 1};]><a>&e;</a>"


def default_amplification(n):
    return "<!DOCTYPE a [<!ATTLIST b d CDATA '" + "x" * 60000 + "'>]><a>" + "<b/>" * n + "</a>"


SHAPES = [
    ("declared+given", declared_and_given, 20000),
    ("defaults", defaults, 25000),
    ("entity chain", lambda n: entity_chain(n, "content"), 40000),
    ("attribute chain", lambda n: entity_chain(n, "attribute"), 40000),
    ("parameter chain", parameter_chain, 40000),
    ("default amplification", default_amplification, 25000),
]


def expat_in_child(path):
    """Run as a child (expat recurses on entity chains and may crash): prints seconds and verdict."""
    with open(path, "rb") as f:
        data = f.read()
    parser = xml.parsers.expat.ParserCreate()
    parser.SetParamEntityParsing(xml.parsers.expat.XML_PARAM_ENTITY_PARSING_ALWAYS)
    start = time.perf_counter()
    try:
        parser.Parse(data, True)
        verdict = "read"
    except xml.parsers.expat.ExpatError as error:
        verdict = f"refused ({error})"
    print(f"{time.perf_counter() - start} {verdict}")


def expat_seconds(path):
    result = subprocess.run([sys.executable, __file__, "--expat", path], capture_output=True, text=True)
    if result.returncode != 0:
        return float("nan"), f"crashed (exit {result.returncode})"
    seconds, verdict = result.stdout.split(" ", 1)
    return float(seconds), verdict.strip()


if sys.argv[1] == "--expat":
    expat_in_child(sys.argv[2])
    sys.exit(0)

VANTREL = sys.argv[1]
SCALE = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
with tempfile.TemporaryDirectory() as scratch:
    source, target = os.path.join(scratch, "in.xml"), os.path.join(scratch, "out.abx")
    print(f"{'shape':22} {'N':>8} {'bytes':>10} {'vantrel s':>10} {'exit':>4} {'expat s':>8}  expat")
    for name, make, base in SHAPES:
        for n in (int(base * SCALE), int(4 * base * SCALE)):
            data = make(n).encode()
            with open(source, "wb") as f:
                f.write(data)
            start = time.perf_counter()
            result = subprocess.run([VANTREL, "--xml", source, target], capture_output=True)
            seconds = time.perf_counter() - start
            expat, verdict = expat_seconds(source)
            print(f"{name:22} {n:>8} {len(data):>10} {seconds:>10.3f} {result.returncode:>4} {expat:>8.3f}  {verdict[:40]}")
