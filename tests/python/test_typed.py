"""abx.parse and abx.serialize: seeded random typed streams come back byte for byte, edits made
through the API give streams that pelorin decodes to the edited document, and the rules and
errors of assigned values."""

import ast
import base64
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import threading
import xml.etree.ElementTree as ET
from concurrent.futures import ThreadPoolExecutor

import pytest

import abx

# The stream's numbers for token kinds and data types, and the module's names of the types.
START_DOCUMENT, END_DOCUMENT, START_TAG, END_TAG, TEXT, ATTRIBUTE = 0, 1, 2, 3, 4, 15
TYPES = {"NULL": 1, "STRING": 2, "INTERNED_STRING": 3, "BYTES_HEX": 4, "BYTES_BASE64": 5, "INT": 6,
         "INT_HEX": 7, "LONG": 8, "LONG_HEX": 9, "FLOAT": 10, "DOUBLE": 11}
TRUE, FALSE = 12, 13
INTEGER_RANGES = {"INT": (-2**31, 2**31 - 1), "INT_HEX": (-2**31, 2**32 - 1),
                  "LONG": (-2**63, 2**63 - 1), "LONG_HEX": (-2**63, 2**64 - 1)}


class Stream:
    """Writes a stream as vantrel does: one table for names and interned values, in order of
    first appearance."""

    def __init__(self):
        self.out = bytearray(b"ABX\0" + bytes([START_DOCUMENT | 1 << 4]))
        self.table = {}

    def string(self, data):
        self.out += struct.pack(">H", len(data)) + data

    def interned(self, data):
        if data in self.table:
            self.out += struct.pack(">H", self.table[data])
        else:
            self.out += b"\xff\xff"
            self.string(data)
            self.table[data] = len(self.table)

    def element(self, node):
        """Writes node and everything below it."""
        pending = [(node, False)]
        while pending:
            node, done = pending.pop()
            tag = node.tag.encode()
            if done:
                self.out.append(END_TAG | 3 << 4)
                self.interned(tag)
                continue
            self.out.append(START_TAG | 3 << 4)
            self.interned(tag)
            for name, (kind, value) in node.attrib.items():
                self.attribute(name.encode(), kind, value)
            if node.text:
                self.out.append(TEXT | 2 << 4)
                self.string(node.text.encode())
            pending.append((node, True))
            pending.extend((child, False) for child in reversed(node.children))

    def attribute(self, name, kind, value):
        number = TYPES.get(kind, TRUE if value else FALSE)
        self.out.append(ATTRIBUTE | number << 4)
        self.interned(name)
        if kind == "STRING":
            self.string(value.encode())
        elif kind == "INTERNED_STRING":
            self.interned(value.encode())
        elif kind in ("BYTES_HEX", "BYTES_BASE64"):
            self.string(value)
        elif kind in ("INT", "INT_HEX"):
            self.out += struct.pack(">I", value & 0xFFFFFFFF)
        elif kind in ("LONG", "LONG_HEX"):
            self.out += struct.pack(">Q", value & 0xFFFFFFFFFFFFFFFF)
        elif kind == "FLOAT":
            self.out += struct.pack(">f", value)
        elif kind == "DOUBLE":
            self.out += struct.pack(">d", value)

    def finish(self):
        return bytes(self.out) + bytes([END_DOCUMENT | 1 << 4])


class Node:
    """The test's own model of an element: attrib maps names to (type name, Python value)."""

    def __init__(self, tag, attrib=None, text=None, children=None):
        self.tag, self.attrib, self.text, self.children = tag, attrib or {}, text, children or []


def stream_of(root):
    stream = Stream()
    stream.element(root)
    return stream.finish()


WORDS = ["item", "setting", "package", "perms", "é", "名前", "a", "b"]
LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789 .:/-_éß中"


def random_text(rng):
    text = "".join(rng.choice(LETTERS) for _ in range(rng.randint(1, 12))).strip()
    return text or "x"


def random_value(rng, kind):
    """A value of the type as the stream holds it and abx.parse gives it back."""
    if kind in INTEGER_RANGES:
        low, high = INTEGER_RANGES[kind]
        value = rng.randint(low, high)
        if kind == "INT_HEX":
            return value & 0xFFFFFFFF
        return value & 0xFFFFFFFFFFFFFFFF if kind == "LONG_HEX" else value
    if kind == "FLOAT":  # every bit pattern, NaNs included
        return struct.unpack(">f", rng.randbytes(4))[0]
    if kind == "DOUBLE":
        return struct.unpack(">d", rng.randbytes(8))[0]
    if kind in ("STRING", "INTERNED_STRING"):
        return rng.choice([random_text(rng), rng.choice(WORDS), ""])
    if kind in ("BYTES_HEX", "BYTES_BASE64"):
        return rng.randbytes(rng.randint(0, 20))
    if kind == "BOOLEAN":
        return rng.random() < 0.5
    return None


ALL_TYPES = list(TYPES) + ["BOOLEAN"]


def random_document(rng, size):
    """A tree of about size elements, names repeated across them, every type among the values."""
    root = Node(rng.choice(WORDS))
    elements = [root]
    for _ in range(size):
        parent = rng.choice(elements)
        child = Node(rng.choice(WORDS))
        parent.children.append(child)
        elements.append(child)
    for node in elements:
        for _ in range(rng.randint(0, 6)):
            kind = rng.choice(ALL_TYPES)
            node.attrib[rng.choice(WORDS + ["id", "flags", "value"])] = (kind, random_value(rng, kind))
        if rng.random() < 0.4:
            node.text = random_text(rng)
    return root


def same_value(kind, got, expected):
    if kind in ("FLOAT", "DOUBLE"):  # bit for bit, NaNs too
        return type(got) is float and struct.pack(">d", got) == struct.pack(">d", expected)
    return type(got) is type(expected) and got == expected


def check_model(element, node):
    """abx's element against the test's model, everything below included."""
    pending = [(element, node)]
    while pending:
        element, node = pending.pop()
        assert element.tag == node.tag and element.text == node.text
        assert list(element.attrib) == list(node.attrib)
        assert dict(element.types) == {name: kind for name, (kind, _) in node.attrib.items()}
        for name, (kind, value) in node.attrib.items():
            assert same_value(kind, element.attrib[name], value), (name, kind, element.attrib[name], value)
        assert len(element) == len(node.children)
        pending.extend(zip(element, node.children))


@pytest.mark.parametrize("seed", range(30))
def test_a_random_typed_stream_comes_back_byte_for_byte(seed):
    rng = random.Random(seed)
    root = random_document(rng, rng.randint(0, 60))
    stream = stream_of(root)
    parsed = abx.parse(stream)
    check_model(parsed, root)
    assert abx.serialize(parsed) == stream


def rendered(kind, value):
    """pelorin's text of a value."""
    if kind in ("STRING", "INTERNED_STRING"):
        return value
    if kind == "BYTES_HEX":
        return value.hex()
    if kind == "BYTES_BASE64":
        return base64.b64encode(value).decode()
    if kind in ("INT_HEX", "LONG_HEX"):
        return format(value & (0xFFFFFFFF if kind == "INT_HEX" else 0xFFFFFFFFFFFFFFFF), "x")
    if kind in ("FLOAT", "DOUBLE"):
        return "%f" % value
    if kind == "BOOLEAN":
        return "true" if value else "false"
    return "null" if value is None else str(value)


def check_text(text, node):
    """pelorin's text, read with ElementTree, against the test's model."""
    pending = [(ET.fromstring(text), node)]
    while pending:
        element, node = pending.pop()
        assert element.tag == node.tag
        assert (element.text or "").strip() == (node.text or "")
        assert element.attrib == {name: rendered(kind, value) for name, (kind, value) in node.attrib.items()}
        assert len(element) == len(node.children)
        pending.extend(zip(element, node.children))


def expected_type(old, value, forced=None):
    """The type that an assigned value takes: the module's documented table."""
    if forced:
        return forced
    takes = {type(None): ["NULL"], bool: ["BOOLEAN"], int: list(INTEGER_RANGES) + ["FLOAT", "DOUBLE"],
             float: ["FLOAT", "DOUBLE"], str: ["STRING", "INTERNED_STRING"], bytes: ["BYTES_HEX", "BYTES_BASE64"]}
    if old in takes[type(value)]:
        return old
    if type(value) is int:
        return "INT" if -2**31 <= value < 2**31 else "LONG"
    return {type(None): "NULL", bool: "BOOLEAN", float: "DOUBLE", str: "STRING", bytes: "BYTES_BASE64"}[type(value)]


def stored(kind, value):
    """The value as abx.parse gives it back once written in that type."""
    if kind == "FLOAT":
        return struct.unpack(">f", struct.pack(">f", value))[0]
    if kind == "DOUBLE":
        return float(value)
    if kind in ("INT_HEX", "LONG_HEX"):
        return value & (0xFFFFFFFF if kind == "INT_HEX" else 0xFFFFFFFFFFFFFFFF)
    return value


def finite(rng, kind):
    """A value of the kind that pelorin's text and ElementTree render alike (no NaN)."""
    value = random_value(rng, kind)
    return 0.25 if isinstance(value, float) and not math.isfinite(value) else value


def assign(rng, element, node, name, value, forced=None):
    """Sets the value through the API (element.set, or the live view attrib), and the type and
    value that the model expects; a number out of the range of the type it takes is refused."""
    def set_value():
        if forced or rng.random() < 0.5:
            element.set(name, value, type=forced)
        else:
            element.attrib[name] = value
    kind = expected_type(node.attrib.get(name, (None,))[0], value, forced)
    low, high = INTEGER_RANGES.get(kind, (-3.4e38, 3.4e38) if kind == "FLOAT" else (-math.inf, math.inf))
    number = isinstance(value, (int, float)) and not isinstance(value, bool)
    if number and (not low <= value <= high or kind == "FLOAT" and value != 0 and stored(kind, value) == 0):
        with pytest.raises(ValueError, match=f"attribute '{name}'"):
            set_value()
        return
    set_value()
    node.attrib[name] = (kind, stored(kind, value))


def random_edit(rng, element, node):
    """One edit through the API, made to the test's model too."""
    choice = rng.randrange(6)
    if choice == 0 and node.attrib:  # a new value of the same type, or of another
        name = rng.choice(list(node.attrib))
        old = node.attrib[name][0]
        assign(rng, element, node, name, finite(rng, old if rng.random() < 0.5 else rng.choice(ALL_TYPES)))
    elif choice == 1:  # a new attribute, or one of a named type
        kind = rng.choice(ALL_TYPES)
        assign(rng, element, node, rng.choice(WORDS) + "_new", finite(rng, kind), kind if rng.random() < 0.5 else None)
    elif choice == 2 and node.attrib:
        name = rng.choice(list(node.attrib))
        del element.attrib[name]
        del node.attrib[name]
    elif choice == 3:
        at = rng.randint(0, len(node.children))
        tag, text = rng.choice(WORDS), random_text(rng)
        element.insert(at, abx.Element(tag, {"n": at}, text))
        node.children.insert(at, Node(tag, {"n": ("INT", at)}, text))
    elif choice == 4 and node.children:
        at = rng.randrange(len(node.children))
        del element[at]
        del node.children[at]
    else:
        element.text = node.text = random_text(rng) if rng.random() < 0.7 else None


@pytest.mark.parametrize("seed", range(20))
def test_edits_give_the_edited_document(seed):
    rng = random.Random(seed)
    root = random_document(rng, rng.randint(1, 40))
    for node in nodes(root):
        for name, (kind, value) in node.attrib.items():
            if isinstance(value, float) and not math.isfinite(value):
                node.attrib[name] = (kind, 0.5)
    parsed = abx.parse(stream_of(root))
    pairs = list(zip(parsed.iter(), nodes(root)))
    for _ in range(40):
        element, node = rng.choice(pairs)
        random_edit(rng, element, node)
    edited = abx.serialize(parsed)
    check_model(abx.parse(edited), root)
    check_text(abx.to_xml(edited), root)
    assert abx.serialize(abx.parse(edited)) == edited


def nodes(root):
    """The model's elements in document order."""
    pending = [root]
    while pending:
        node = pending.pop()
        yield node
        pending.extend(reversed(node.children))


def test_pelorin_decodes_an_edited_store_to_the_edited_text():
    root = Node("settings", children=[Node("setting", {"name": ("STRING", "volume"), "value": ("INT", 3)}),
                                      Node("setting", {"name": ("STRING", "dark"), "value": ("BOOLEAN", False)})])
    document = abx.parse(stream_of(root))
    document.find("setting").attrib["value"] = 11
    document[1].attrib["value"] = True
    with tempfile.TemporaryDirectory() as scratch:
        stream, text = os.path.join(scratch, "s.abx"), os.path.join(scratch, "s.xml")
        with open(stream, "wb") as f:
            f.write(abx.serialize(document))
        subprocess.run([os.environ["ABX_PELORIN"], stream, text], check=True, capture_output=True)
        with open(text, "rb") as f:
            assert f.read() == (b'<settings>\n  <setting name="volume" value="11"/>\n'
                                b'  <setting name="dark" value="true"/>\n</settings>\n')
    assert document.find("setting").types["value"] == "INT" and document[1].types["value"] == "BOOLEAN"


@pytest.mark.parametrize("kind, value, stays", [
    ("INT", 7, "INT"), ("INT", -5, "INT"), ("INT", 2.5, "DOUBLE"), ("INT", "7", "STRING"),
    ("INT_HEX", 2**32 - 1, "INT_HEX"), ("LONG", 1, "LONG"), ("LONG_HEX", 2**64 - 1, "LONG_HEX"),
    ("FLOAT", 3, "FLOAT"), ("FLOAT", 0.1, "FLOAT"), ("DOUBLE", 2, "DOUBLE"), ("STRING", 5, "INT"),
    ("STRING", 2**40, "LONG"), ("INTERNED_STRING", "x", "INTERNED_STRING"), ("STRING", b"\0", "BYTES_BASE64"),
    ("BYTES_HEX", bytearray(b"\1"), "BYTES_HEX"), ("BYTES_BASE64", "text", "STRING"), ("BOOLEAN", False, "BOOLEAN"),
    ("INT", True, "BOOLEAN"), ("NULL", None, "NULL"), ("STRING", None, "NULL"), ("NULL", 1.0, "DOUBLE"),
])
def test_an_assigned_value_keeps_the_type_that_takes_it(kind, value, stays):
    element = abx.parse(stream_of(Node("a", {"v": (kind, random_value(random.Random(1), kind))})))
    element.attrib["v"] = value
    assert element.types["v"] == stays
    again = abx.parse(abx.serialize(element))
    assert again.types["v"] == stays
    expected = stored(stays, bytes(value) if isinstance(value, bytearray) else value)
    assert same_value(stays, again.attrib["v"], expected)


@pytest.mark.parametrize("kind, value", [
    ("INT", 2**31), ("INT", -2**31 - 1), ("INT_HEX", 2**32), ("INT_HEX", -2**31 - 1), ("LONG", 2**63),
    ("LONG", -2**63 - 1), ("LONG_HEX", 2**64), ("LONG_HEX", -2**63 - 1), ("FLOAT", 1e39), ("FLOAT", 2**200),
    ("DOUBLE", 2**1024), ("STRING", "x" * 65536), ("BYTES_HEX", b"x" * 65536), ("FLOAT", 1e-46), ("FLOAT", -1e-46),
    ("FLOAT", 5e-324), ("FLOAT", 10**400),
])
def test_a_value_out_of_range_is_refused_naming_the_attribute(kind, value):
    element = abx.parse(stream_of(Node("a", {"flags": (kind, random_value(random.Random(2), kind))})))
    before = abx.serialize(element)
    with pytest.raises(ValueError, match="attribute 'flags'"):
        element.attrib["flags"] = value
    with pytest.raises(ValueError, match="attribute 'flags'"):
        element.set("flags", value, type=kind)
    assert abx.serialize(element) == before


@pytest.mark.parametrize("kind", INTEGER_RANGES)
def test_the_ends_of_an_integer_range_are_taken(kind):
    element = abx.Element("a")
    for value in INTEGER_RANGES[kind]:
        element.set("v", value, type=kind)
        assert abx.parse(abx.serialize(element)).attrib["v"] == stored(kind, value)


@pytest.mark.parametrize("kind, value", [
    (None, object()), (None, [1]), ("INT", "1"), ("INT", 1.0), ("STRING", 1), ("BOOLEAN", 1), ("NULL", 0),
    ("BYTES_HEX", "00"), ("FLOAT", "1.0"),
])
def test_a_value_of_the_wrong_kind_is_a_type_error(kind, value):
    element = abx.Element("a")
    with pytest.raises(TypeError, match="attribute 'v'"):
        element.set("v", value, type=kind)
    assert "v" not in element.attrib


def test_wrong_arguments():
    element = abx.Element("a")
    with pytest.raises(TypeError):
        element.attrib[1] = "x"
    with pytest.raises(TypeError):
        element.tag = b"a"
    with pytest.raises(ValueError, match="no such type: HEX_INT"):
        element.set("v", 1, type="HEX_INT")
    with pytest.raises(TypeError):
        element.append("child")
    with pytest.raises(TypeError):
        abx.parse("ABX\0")
    with pytest.raises(KeyError):
        element.attrib["missing"]
    with pytest.raises(IndexError):
        element[0]
    with pytest.raises(TypeError):
        abx.serialize(None)


def test_the_smallest_floats_that_float_holds_are_taken():
    element = abx.Element("a")
    for value in (1e-45, -1e-45, 1.2e-38, 0.0, -0.0, 3.4e38):
        element.set("v", value, type="FLOAT")
        got = abx.parse(abx.serialize(element)).attrib["v"]
        assert got == stored("FLOAT", value) and (got != 0) == (value != 0)


def chain(depth):
    """An element with one child, which has one child, and so on: the top and the innermost."""
    top = innermost = abx.Element("e0")
    for i in range(1, depth):
        innermost = abx.SubElement(innermost, f"e{i}")
    return top, innermost


# Each way to place an element: as the child of `parent`, given `child`.
PLACINGS = {
    "append": lambda parent, child: parent.append(child),
    "insert": lambda parent, child: parent.insert(0, child),
    "extend": lambda parent, child: parent.extend([abx.Element("ok"), child]),
    "setitem": lambda parent, child: parent.__setitem__(0, child),
}


@pytest.mark.parametrize("placing", PLACINGS)
@pytest.mark.parametrize("depth", [1, 2, 50])
def test_an_element_placed_inside_itself_is_refused_at_once(placing, depth):
    top, innermost = chain(depth)
    abx.SubElement(innermost, "leaf")
    shared = abx.Element("shared")  # held twice below top: visited once by the check
    top.extend([shared, shared]) if depth == 1 else innermost.extend([shared, shared])
    before = abx.serialize(top)
    for parent in {id(e): e for e in (innermost, shared, top)}.values():
        with pytest.raises(ValueError, match="inside itself"):
            PLACINGS[placing](parent, top)
    assert abx.serialize(top) == before  # nothing placed, not even extend's first element
    assert sum(1 for _ in top.iter()) == depth + 3


def test_placing_an_element_where_it_does_not_close_a_loop_is_taken():
    top, innermost = chain(3)
    other = abx.Element("other")
    innermost.append(other)
    top.append(other)  # held twice, no loop
    top[0] = abx.Element("replaced")  # replacing the child that held innermost
    innermost.append(top)  # innermost is no longer below top
    assert [e.tag for e in innermost.iter()] == ["e2", "other", "e0", "replaced", "other"]


def test_serialize_writes_the_tree_as_it_stood_while_other_threads_edit_it():
    root = abx.Element("root")
    for i in range(2000):
        abx.SubElement(root, "child", {"n": i, "note": "x" * (i % 50)})
    done = threading.Event()

    def shuffle():  # moves children about and edits them while the main thread writes
        rng = random.Random(3)
        while not done.is_set():
            child = root[rng.randrange(len(root))]
            root.remove(child)
            child.attrib.pop("note")
            child.attrib["note"] = "y" * rng.randrange(60)
            root.insert(rng.randrange(len(root) + 1), child)

    editor = threading.Thread(target=shuffle)
    editor.start()
    try:
        streams = [abx.serialize(root) for _ in range(100)]
    finally:
        done.set()
        editor.join()
    for stream in streams:  # each the tree between two of the editor's steps: one child may be out
        numbers = sorted(child.get("n") for child in abx.parse(stream))
        assert len(numbers) >= 1999 and len(set(numbers)) == len(numbers) and set(numbers) <= set(range(2000))


@pytest.mark.parametrize("stream, message, offset", [
    ("", "Invalid magic number", 0),
    ("41425801 10 11", "Invalid magic number", 0),
    ("41425800", "Could not read byte", 4),
    ("41425800 10 32ffff000161 330000", "Could not read byte", 14),
    ("41425800 10 32ffff000161 32ffff000162 330000", "Mismatched END_TAG", 20),
    ("41425800 10 32ffff000161 efffff000178", "Unexpected attribute data type", 17),
    ("41425800 10 32ffff000161 6fffff000178 0000", "Could not read int", 17),
    ("41425800 10 32ffff000161 330000 32ffff000162 330001 11", "Multiple root elements found (use -mr to keep them all)", 20),
])
def test_a_broken_stream_names_where_it_broke(stream, message, offset):
    with pytest.raises(abx.DecodeError) as error:
        abx.parse(bytes.fromhex(stream))
    assert str(error.value) == message and error.value.offset == offset
    with pytest.raises(abx.DecodeError) as error:  # the same message as pelorin's conversion
        abx.to_xml(bytes.fromhex(stream))
    assert str(error.value) == message and error.value.offset == offset


def test_find_findall_and_iter_select_as_elementtree_does():
    rng = random.Random(7)
    root = random_document(rng, 80)
    for i, node in enumerate(nodes(root)):
        node.attrib = {"id": ("INT", i)}
    ours = abx.parse(stream_of(root))
    theirs = ET.fromstring(abx.to_xml(stream_of(root)))
    for path in ["a", "*", "b/a", "*/*", "./item", ".//é", ".//*", "item//a", "*//b", ".", "名前/*", "a[1]", "*[last()]",
                 ".//*[@id='5']", "*[a]"]:
        assert [e.get("id") for e in ours.findall(path)] == [int(e.get("id")) for e in theirs.findall(path)], path
        found, expected = ours.find(path), theirs.find(path)
        assert (found is None) == (expected is None)
        assert found is None or found.get("id") == int(expected.get("id"))
        assert ours.findtext(path) == (None if expected is None else (expected.text or "").strip())
    for tag in [None, "a", "*", "nothing"]:
        assert [e.get("id") for e in ours.iter(tag)] == [int(e.get("id")) for e in theirs.iter(tag)]


def test_children_as_a_list():
    root = abx.Element("r")
    children = [abx.Element(f"c{i}") for i in range(5)]
    root.extend(children[1:4])
    root.insert(0, children[0])
    root.append(children[4])
    assert [c.tag for c in root] == ["c0", "c1", "c2", "c3", "c4"] and len(root) == 5
    assert root[-1] is children[4] and [c.tag for c in root[1:4:2]] == ["c1", "c3"]
    root.remove(children[2])
    root[0] = abx.Element("first")
    del root[-1]
    assert [c.tag for c in root] == ["first", "c1", "c3"]
    assert bool(abx.Element("leaf"))
    with pytest.raises(ValueError):
        root.remove(children[2])


def test_bytes_that_are_not_utf8_travel_unchanged():
    stream = bytes.fromhex("41425800 10 32ffff0002c3a9 2fffff0001ff 0002fe41 2400028081 330000 11")
    element = abx.parse(stream)
    assert element.tag == "é" and element.attrib["\udcff"] == "\udcfeA" and element.text == "\udc80\udc81"
    assert abx.serialize(element) == stream


def test_a_deep_document_needs_no_recursion():
    depth = 200_000
    stream = b"ABX\0\x10\x32\xff\xff\x00\x01d" + b"\x32\x00\x00" * (depth - 1) + b"\x33\x00\x00" * depth + b"\x11"
    root = abx.parse(stream)
    assert sum(1 for _ in root.iter()) == depth
    assert len(root.findall(".//d")) == depth - 1 and root.find(".//d[@x]") is None
    assert len(root.findall(".//*[last()]")) == depth - 1
    assert abx.serialize(root) == stream
    innermost = list(root.iter())[-1]
    del root  # the tree goes from the top down, but for what Python holds
    assert innermost.tag == "d" and len(innermost) == 0


def test_a_store_of_the_benchmark_comes_back_byte_for_byte():
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "bench"))
    try:
        import gen
    finally:
        del sys.path[0]
    xml, stream = gen.XmlOut(), gen.AbxOut()
    gen.write_tree(gen.store(random.Random(5), 2000), xml, stream)
    stream = stream.finish()
    assert abx.serialize(abx.parse(stream)) == stream


def test_threads_parse_and_serialize_at_once():
    streams = [stream_of(random_document(random.Random(seed), 3000)) for seed in range(8)]
    with ThreadPoolExecutor(max_workers=4) as pool:
        assert list(pool.map(lambda s: abx.serialize(abx.parse(s)), streams)) == streams
