#!/usr/bin/env python3
"""vantrel --xml against Python's expat, and pelorin --xml against xmllint.

Usage: differential.py VANTREL PELORIN FIXTURES_DIR

- Every fixture, and seeded random documents in the shapes that editors and XML tools write
  (declaration, byte-order mark, DOCTYPE with entities and attribute defaults, processing
  instructions, comments, CDATA, references, wrapped tags, CR LF, mixed content), also in UTF-16
  and ISO-8859-1: vantrel --xml writes the tree that expat reads, in document order and exactly,
  less layout (see xmltrees.py). A fixture named refused-*.xml is refused instead, with its line
  and column.
- Seeded random streams whose bytes XML can carry, text and children mixed: xmllint --noout
  accepts what pelorin --xml writes, expat reads it as the stream's tree, vantrel --xml reads it
  back to the same tree, and the text is a fixed point of the pair.
"""

import os
import random
import struct
import subprocess
import sys
import tempfile
import xml.parsers.expat

from xmltrees import abx_tree, expat_tree

VANTREL, PELORIN, FIXTURES = sys.argv[1:4]
CASES = 150
failures = []


def run(tool, *args):
    return subprocess.run([tool, *args], capture_output=True)


def convert(scratch, tool, data, *options):
    source, target = os.path.join(scratch, "in"), os.path.join(scratch, "out")
    with open(source, "wb") as f:
        f.write(data)
    result = run(tool, *options, source, target)
    if result.returncode != 0:
        return None, result.stderr.decode("utf-8", "replace")
    with open(target, "rb") as f:
        return f.read(), ""


def check_document(scratch, title, data):
    expected = expat_tree(data)
    stream, error = convert(scratch, VANTREL, data, "--xml")
    if stream is None:
        failures.append(f"{title}: vantrel --xml refused it: {error}")
    elif abx_tree(stream) != expected:
        failures.append(f"{title}: trees differ\n  expat:   {expected}\n  vantrel: {abx_tree(stream)}")
    else:
        # pelorin --xml's text: expat reads the same tree, and vantrel --xml gives the stream back.
        text, error = convert(scratch, PELORIN, stream, "--xml")
        if text is None:
            failures.append(f"{title}: pelorin --xml refused the stream: {error}")
        elif expat_tree(text) != expected:
            failures.append(f"{title}: expat reads pelorin's text as another tree\n  {expected}\n  {expat_tree(text)}")
        elif convert(scratch, VANTREL, text, "--xml")[0] != stream:
            failures.append(f"{title}: the pair does not give the stream back: {text!r}")


# Pieces of generated documents.
NAMES = ["a", "item", "x-y", "n.1", "ns:el", "\u00e9t\u00e9", "_k"]
TEXT = ["x", "y z", " ", "\t", "\n", "\r\n", "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#233;", "&#x20;",
        "&#10;", "&e;", "&m;", "]]", "\u20ac", "'", '"', ">"]
VALUE = ["v", " ", "\t", "\n", "\r\n", "&amp;", "&lt;", "&#x9;", "&#10;", "&#13;", "&e;", ">", "\u00e9"]
DOCTYPE = ('<!DOCTYPE {root} [\n  <!ENTITY e "E&#233;">\n  <!ENTITY m "<m k=\'1\'>&e;</m>">\n'
           '  <!ATTLIST a d CDATA "dflt" t NMTOKENS "  p   q ">\n]>\n')


def document(rng):
    root = rng.choice(NAMES[:4])
    out = []
    if rng.random() < 0.2:
        out.append("\ufeff")
    if rng.random() < 0.5:
        out.append("<?xml version='1.0' encoding='UTF-8'?>\n")
    out.append(DOCTYPE.format(root=root))
    if rng.random() < 0.3:
        out.append("<?pi before?>\n<!-- c -->\n")
    budget = [rng.randint(1, 20)]

    def element(name, depth):
        budget[0] -= 1
        out.append("<" + name)
        used = set()
        for _ in range(rng.randint(0, 3)):
            attribute = rng.choice(NAMES)
            if attribute in used:
                continue
            used.add(attribute)
            quote = rng.choice("\"'")
            pieces = [p for p in rng.choices(VALUE, k=rng.randint(0, 4)) if p != quote]
            out.append(rng.choice([" ", "\n    ", "\t", "\r\n  "]) + attribute + rng.choice(["=", " = "]) + quote +
                       "".join(pieces).replace("<", "&lt;") + quote)
        out.append(rng.choice(["", " ", "\n"]))
        if rng.random() < 0.3:
            out.append("/>")
            return
        out.append(">")
        for _ in range(rng.randint(0, 4)):
            choice = rng.random()
            if choice < 0.4:
                out.append("".join(rng.choices(TEXT, k=rng.randint(1, 4))).replace("]]>", "]] >"))
            elif choice < 0.5:
                out.append("<![CDATA[" + rng.choice(["", " x ", "<a>&amp;", "\r\n"]) + "]]>")
            elif choice < 0.6:
                out.append(rng.choice(["<!-- note -->", "<?pi data?>"]))
            elif depth < 5 and budget[0] > 0:
                element(rng.choice(NAMES), depth + 1)
        out.append("</" + name + rng.choice(["", " ", "\n"]) + ">")

    element(root, 0)
    out.append(rng.choice(["", "\n", "\n<!-- end -->\n", "<?tail?>"]))
    return "".join(out).replace("\r\n", rng.choice(["\r\n", "\n"])).encode("utf-8")


def stream(rng):
    """A binary XML stream of string values and text that XML 1.0 can carry."""
    chars = "ab1 \t\n\r\"'<>&=/]!-?\u00e9\u20ac"
    out = bytearray(b"ABX\0\x10")

    def string(s):
        data = s.encode("utf-8")
        out.extend(struct.pack(">H", len(data)) + data)

    def new_name(s):
        out.extend(b"\xff\xff")
        string(s)

    def element(depth):
        name = rng.choice(["a", "item", "n-1", "x.y", "\u00e9"])
        out.append(0x32)
        new_name(name)
        for attribute in rng.sample(["v", "w", "z_", "q"], rng.randint(0, 3)):
            out.append(0x2F)
            new_name(attribute)
            string("".join(rng.choices(chars, k=rng.randint(0, 8))))
        for _ in range(rng.randint(0, 3)):
            if rng.random() < 0.5:
                out.append(0x24)
                string("".join(rng.choices(chars, k=rng.randint(1, 8))))
            elif depth < 4:
                element(depth + 1)
        out.append(0x33)
        new_name(name)

    element(0)
    out.append(0x11)
    return bytes(out)


with tempfile.TemporaryDirectory() as scratch:
    for name in sorted(os.listdir(FIXTURES)):
        with open(os.path.join(FIXTURES, name), "rb") as f:
            data = f.read()
        if name.startswith("refused-"):
            result, error = convert(scratch, VANTREL, data, "--xml")
            if result is not None or not error.startswith("Error: ") or " at line " not in error:
                failures.append(f"{name}: not refused with a position: {error!r}")
        else:
            check_document(scratch, name, data)

    # Bytes that XML does not count as white space (vertical tab, form feed) where the DOCTYPE
    # wants white space: expat refuses these, and so must vantrel --xml.
    for data in (b"<!DOCTYPE\x0broot><root/>", b"<!DOCTYPE root\x0c><root/>",
                 b'<!DOCTYPE root [\x0b<!ENTITY e "x">]><root/>', b'<!DOCTYPE root SYSTEM\x0c"r.dtd"><root/>'):
        try:
            expat_tree(data)
            failures.append(f"{data!r}: expat reads it")
        except xml.parsers.expat.ExpatError:
            pass
        result, error = convert(scratch, VANTREL, data, "--xml")
        if result is not None or not error.startswith("Error: ") or " at line " not in error:
            failures.append(f"{data!r}: not refused with a position: {error!r}")

    rng = random.Random(20261220)
    for i in range(CASES):
        data = document(rng)
        check_document(scratch, f"document {i}: {data!r}", data)
        # The same document in UTF-16 of either byte order and, where it can be, in ISO-8859-1.
        text = data.decode("utf-8").lstrip("\ufeff")
        if i % 3 == 0:
            declared = text.replace("encoding='UTF-8'", "encoding='UTF-16'")
            encoded = declared.encode("utf-16-be" if i % 2 else "utf-16-le")
            if declared == text or i % 2:
                encoded = (b"\xfe\xff" if i % 2 else b"\xff\xfe") + encoded
            check_document(scratch, f"document {i} in UTF-16: {encoded!r}", encoded)
        elif i % 3 == 1 and "encoding='UTF-8'" in text and all(ord(c) < 256 for c in text):
            encoded = text.replace("encoding='UTF-8'", "encoding='ISO-8859-1'").encode("latin-1")
            check_document(scratch, f"document {i} in ISO-8859-1: {encoded!r}", encoded)

    have_xmllint = subprocess.run(["sh", "-c", "command -v xmllint"], capture_output=True).returncode == 0
    for i in range(CASES):
        original = stream(rng)
        title = f"stream {i}: {original!r}"
        text, error = convert(scratch, PELORIN, original, "--xml")
        if text is None:
            failures.append(f"{title}: pelorin --xml refused it: {error}")
            continue
        if have_xmllint:
            lint = subprocess.run(["xmllint", "--noout", "-"], input=text, capture_output=True)
            if lint.returncode != 0:
                failures.append(f"{title}: xmllint refused {text!r}: {lint.stderr!r}")
        back, error = convert(scratch, VANTREL, text, "--xml")
        if back is None:
            failures.append(f"{title}: vantrel --xml refused {text!r}: {error}")
            continue
        if expat_tree(text) != abx_tree(original):
            failures.append(f"{title}: expat reads another tree\n  {abx_tree(original)}\n  {expat_tree(text)}")
        if abx_tree(back) != abx_tree(original):
            failures.append(f"{title}: not read back\n  {abx_tree(original)}\n  {abx_tree(back)}")
        again, _ = convert(scratch, PELORIN, back, "--xml")
        if again != text:
            failures.append(f"{title}: not a fixed point\n  {text!r}\n  {again!r}")

for failure in failures[:20]:
    print(failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
