#!/usr/bin/env python3
"""Writes the benchmark inputs: XML text for vantrel and binary XML for pelorin.

Usage: gen.py [directory] [--seed N]

Every document is built once as a tree of typed values and then written twice: as XML text
(values spelled as pelorin renders them) and as a binary XML stream whose attributes carry
their types (INT, LONG, HEX_INT, TRUE/FALSE, INTERNED_STRING for repeated values, BASE64_BYTES
and HEX_BYTES for blobs). The same seed gives the same bytes.

Files written (x = xml or abx):
  store.x              about 50 MB of XML: a package store of 115,000 records
  small.x              about 20 KB of the same shape
  names-{1,4}.x        15,000 (60,000) distinct element names, each used twice
  attrs-{1,4}.x        one element with 25,000 (100,000) attributes
  deep-{1,4}.x         one chain of nested elements (see DEEP_* below)
  text-{1,4}.x         one element whose text comes in 100,000 (400,000) pieces
The suffix 1 is the size N, 4 is 4N. 4N stays within the 65,535 entries of the interned-string
table, so both sizes have the same shape.
"""

import base64
import os
import random
import struct
import sys

# Token bytes: kind in the low four bits, data type in the high four.
START_DOCUMENT, END_DOCUMENT, START_TAG, END_TAG, TEXT, ATTRIBUTE = 0, 1, 2, 3, 4, 15
NULL, STRING, INTERNED, HEX_BYTES, BASE64_BYTES, INT, HEX_INT, LONG, HEX_LONG = range(1, 10)
TRUE, FALSE = 12, 13
NEW_STRING = 0xFFFF
TABLE_LIMIT = 0xFFFF  # indices 0 to 0xFFFE can be referred to

# Depth of the deep chain at N. The XML text of pelorin's output indents every level by two
# more spaces, so its size grows with the square of the depth; vantrel's does not.
DEEP_XML = 25_000
DEEP_ABX = 1_000


def render(kind, value):
    """The text pelorin writes for a typed value."""
    if kind in (STRING, INTERNED):
        return value
    if kind in (INT, LONG):
        return str(value)
    if kind == HEX_INT:
        return format(value & 0xFFFFFFFF, "x")
    if kind == HEX_LONG:
        return format(value & 0xFFFFFFFFFFFFFFFF, "x")
    if kind == TRUE:
        return "true"
    if kind == FALSE:
        return "false"
    if kind == NULL:
        return "null"
    if kind == HEX_BYTES:
        return value.hex()
    if kind == BASE64_BYTES:
        return base64.b64encode(value).decode("ascii")
    raise ValueError(kind)


class AbxOut:
    """Writes a binary XML stream: magic, tokens, and the interned-string table."""

    def __init__(self):
        self.out = bytearray(b"ABX\0")
        self.table = {}
        self.out.append(START_DOCUMENT | NULL << 4)

    def string(self, s):
        b = s.encode("utf-8") if isinstance(s, str) else s
        if len(b) > 0xFFFF:
            raise ValueError("string too long")
        self.out += struct.pack(">H", len(b))
        self.out += b

    def interned(self, s):
        index = self.table.get(s)
        if index is not None:
            self.out += struct.pack(">H", index)
            return
        self.out += b"\xff\xff"
        self.string(s)
        if len(self.table) < TABLE_LIMIT:
            self.table[s] = len(self.table)

    def start(self, name):
        self.out.append(START_TAG | INTERNED << 4)
        self.interned(name)

    def end(self, name):
        self.out.append(END_TAG | INTERNED << 4)
        self.interned(name)

    def text(self, s):
        self.out.append(TEXT | STRING << 4)
        self.string(s)

    def attribute(self, name, kind, value):
        self.out.append(ATTRIBUTE | kind << 4)
        self.interned(name)
        if kind == STRING:
            self.string(value)
        elif kind == INTERNED:
            self.interned(value)
        elif kind in (HEX_BYTES, BASE64_BYTES):
            self.out += struct.pack(">H", len(value))
            self.out += value
        elif kind in (INT, HEX_INT):
            self.out += struct.pack(">I", value & 0xFFFFFFFF)
        elif kind in (LONG, HEX_LONG):
            self.out += struct.pack(">Q", value & 0xFFFFFFFFFFFFFFFF)
        elif kind not in (TRUE, FALSE, NULL):
            raise ValueError(kind)

    def finish(self):
        self.out.append(END_DOCUMENT | NULL << 4)
        return bytes(self.out)


class XmlOut:
    """Writes XML text, indented by two spaces per level when `indent` is set."""

    def __init__(self, indent=True):
        self.parts = ['<?xml version="1.0" encoding="utf-8" standalone="yes" ?>\n']
        self.indent = indent

    def pad(self, depth):
        return "  " * depth if self.indent else ""

    def element(self, depth, name, attrs, closed):
        attr_text = "".join(f' {n}="{render(k, v)}"' for n, k, v in attrs)
        nl = "\n" if self.indent else ""
        self.parts.append(f"{self.pad(depth)}<{name}{attr_text}{'/>' if closed else '>'}{nl}")

    def end(self, depth, name):
        self.parts.append(f"{self.pad(depth)}</{name}>{chr(10) if self.indent else ''}")

    def raw(self, s):
        self.parts.append(s)

    def finish(self):
        return "".join(self.parts).encode("utf-8")


def write_tree(root, xml, abx):
    """Writes a tree of (name, attrs, children) tuples to both outputs without recursion."""
    stack = [(root, 0, False)]
    while stack:
        (name, attrs, children), depth, closing = stack.pop()
        if closing:
            xml.end(depth, name)
            abx.end(name)
            continue
        xml.element(depth, name, attrs, not children)
        abx.start(name)
        for n, k, v in attrs:
            abx.attribute(n, k, v)
        if not children:
            abx.end(name)
            continue
        stack.append(((name, attrs, children), depth, True))
        for child in reversed(children):
            stack.append((child, depth + 1, False))


PERMISSIONS = [
    "android.permission." + p
    for p in (
        "INTERNET ACCESS_NETWORK_STATE WAKE_LOCK RECEIVE_BOOT_COMPLETED VIBRATE FOREGROUND_SERVICE "
        "POST_NOTIFICATIONS CAMERA RECORD_AUDIO READ_CONTACTS ACCESS_FINE_LOCATION "
        "ACCESS_COARSE_LOCATION BLUETOOTH_CONNECT READ_MEDIA_IMAGES USE_BIOMETRIC NFC"
    ).split()
]
INSTALLERS = ["com.android.vending", "com.android.packageinstaller", "com.google.android.packageinstaller",
              "org.fdroid.fdroid", "com.amazon.venezia"]
ABIS = ["arm64-v8a", "armeabi-v7a", "x86_64", "x86"]
VENDORS = ["google", "samsung", "example", "acme", "contoso", "android", "fabrikam", "initech", "umbrella"]
WORDS = ["mail", "maps", "camera", "notes", "music", "player", "wallet", "browser", "clock", "weather",
         "calendar", "photos", "gallery", "launcher", "keyboard", "settings", "files", "chat", "news"]


def package(rng, i):
    vendor = rng.choice(VENDORS)
    name = f"com.{vendor}.{rng.choice(WORDS)}{i}"
    suffix = base64.urlsafe_b64encode(rng.randbytes(6)).decode("ascii")
    code_path = f"/data/app/~~{suffix}/{name}-{rng.randint(1, 3)}"
    stamp = 1_600_000_000_000 + rng.randrange(200_000_000_000)
    attrs = [
        ("name", STRING, name),
        ("codePath", STRING, code_path),
        ("publicFlags", HEX_INT, rng.getrandbits(32) - (1 << 31)),
        ("ft", HEX_LONG, stamp),
        ("version", INT, rng.randrange(1, 2_000_000_000)),
        ("userId", INT, 10_000 + i),
        ("installer", INTERNED, rng.choice(INSTALLERS)),
    ]
    optional = [
        ("nativeLibraryPath", STRING, f"/data/app-lib/{name}"),
        ("primaryCpuAbi", INTERNED, rng.choice(ABIS)),
        ("privateFlags", HEX_INT, rng.getrandbits(16)),
        ("it", LONG, stamp - rng.randrange(10_000_000)),
        ("ut", LONG, stamp + rng.randrange(10_000_000)),
        ("versionName", STRING, f"{rng.randint(1, 30)}.{rng.randint(0, 99)}.{rng.randint(0, 999)}"),
        ("isOrphaned", TRUE if rng.random() < 0.1 else FALSE, None),
        ("uidError", FALSE, None),
    ]
    attrs += rng.sample(optional, round(rng.triangular(1, len(optional), 1)))  # 8 to 15 attributes, mostly few
    children = [
        ("sigs", [("schemeVersion", INT, rng.randint(1, 3))],
         [("cert", [("index", INT, rng.randrange(4000)), ("key", BASE64_BYTES, rng.randbytes(rng.randint(12, 24)))],
           [])]),
    ]
    if rng.random() < 0.3:
        children.append(("proper-signing-keyset", [("identifier", LONG, rng.randrange(1, 1 << 40)),
                                                   ("digest", HEX_BYTES, rng.randbytes(16))], []))
    if rng.random() < 0.3:
        items = [("item", [("name", INTERNED, p), ("granted", TRUE if rng.random() < 0.8 else FALSE, None),
                           ("flags", HEX_INT, rng.getrandbits(8))], [])
                 for p in rng.sample(PERMISSIONS, rng.randint(1, 2))]
        children.append(("perms", [], items))
    return ("package", attrs, children)


def store(rng, records):
    packages = [package(rng, i) for i in range(records)]
    return ("packages", [("version", INT, 3), ("fingerprint", STRING, "vendor/device/1.0:user/release-keys")],
            packages)


def emit(directory, stem, tree=None, xml=None, abx=None):
    if tree is not None:
        xml, abx = XmlOut(), AbxOut()
        write_tree(tree, xml, abx)
    with open(os.path.join(directory, stem + ".xml"), "wb") as f:
        f.write(xml.finish())
    with open(os.path.join(directory, stem + ".abx"), "wb") as f:
        f.write(abx.finish())


def names_shape(rng, count):
    prefix = "com.example.a.rather.long.common.prefix.for.every.name.n"
    names = [f"{prefix}{i:07d}" for i in range(count)]
    again = names[:]
    rng.shuffle(again)
    return ("names", [], [(n, [], []) for n in names + again])


def attrs_shape(rng, count):
    kinds = [(INT, lambda: rng.randrange(1 << 31)), (STRING, lambda: f"v{rng.randrange(1 << 20)}"),
             (TRUE, lambda: None), (HEX_INT, lambda: rng.getrandbits(32))]
    attrs = []
    for i in range(count):
        kind, make = kinds[i % len(kinds)]
        attrs.append((f"attr{i:07d}", kind, make()))
    return ("wide", attrs, [])


def deep_shape(directory, stem, xml_depth, abx_depth):
    # XML without indentation: indenting would make the input itself grow with the square of the depth.
    xml = XmlOut(indent=False)
    xml.raw("<d>" * xml_depth + "</d>" * xml_depth)
    abx = AbxOut()
    for _ in range(abx_depth):
        abx.start("d")
    for _ in range(abx_depth):
        abx.end("d")
    emit(directory, stem, xml=xml, abx=abx)


def text_shape(rng, directory, stem, pieces):
    words = [rng.choice(WORDS) for _ in range(64)]
    chunks = [" ".join(words[j % 64] for j in range(i, i + 8)) for i in range(pieces)]
    xml = XmlOut(indent=False)
    # Comments cut the character data into separate runs, each its own TEXT token.
    xml.raw("<t>" + "<!---->".join(chunks) + "</t>")
    abx = AbxOut()
    abx.start("t")
    for c in chunks:
        abx.text(c)
    abx.end("t")
    emit(directory, stem, xml=xml, abx=abx)


def main(argv):
    directory = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
    seed = 5
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--seed":
            seed = int(args.pop(0))
        else:
            directory = a
    os.makedirs(directory, exist_ok=True)
    rng = random.Random(seed)
    emit(directory, "store", store(rng, 115_000))
    emit(directory, "small", store(rng, 42))
    for factor in (1, 4):
        emit(directory, f"names-{factor}", names_shape(rng, 15_000 * factor))
        emit(directory, f"attrs-{factor}", attrs_shape(rng, 25_000 * factor))
        deep_shape(directory, f"deep-{factor}", DEEP_XML * factor, DEEP_ABX * factor)
        text_shape(rng, directory, f"text-{factor}", 100_000 * factor)


if __name__ == "__main__":
    main(sys.argv[1:])
