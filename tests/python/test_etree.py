"""The typed view in ElementTree's shape: text and tails where they stand, the mapping of
attributes, copies and pickles that keep every type and payload, and the conversions to and from
xml.etree.ElementTree, each checked against ElementTree itself."""

import copy
import math
import pickle
import random
import re
import struct
import weakref
import xml.etree.ElementTree as ET

import pytest

import abx
from test_typed import random_document, stream_of


def shape(elements):
    return [(e.tag, e.text, e.tail) for e in elements]


@pytest.mark.parametrize("text", [
    "<a>x<b/>y<c>z</c>w</a>",
    "<a><b>t</b>tail only</a>",
    "<a>only text</a>",
    "<a><b/><c/></a>",
    "<r>é<s a='1'>名</s>中<t/></r>",
    "<a>1<b>2<c>3</c>4</b>5<d/>6</a>",
])
def test_mixed_content_keeps_its_places_as_elementtree_has_them(text):
    theirs = ET.fromstring(text)
    stream = abx.serialize(abx.from_etree(theirs))
    ours = abx.parse(stream)
    assert shape(ours.iter()) == shape(theirs.iter())
    assert list(ours.itertext()) == list(theirs.itertext())
    assert ET.tostring(abx.to_etree(ours)) == ET.tostring(theirs)
    assert abx.serialize(ours) == stream
    for path in ["b", "*", ".//c", "missing"]:
        assert ours.findtext(path) == theirs.findtext(path)
        assert ours.findtext(path, "none") == theirs.findtext(path, "none")


@pytest.mark.parametrize("path", ["package", ".//package", "*[@name='p1']", ".//*[@enabled='false']", "./package/."])
def test_an_element_held_twice_is_found_at_both_places_as_in_elementtree(path):
    test_paths_select_what_elementtree_selects(path, shared=True)


def test_text_and_tail_are_none_when_absent_and_empty_ones_are_not_written():
    element = abx.Element("a")
    assert element.text is None and element.tail is None
    child = abx.SubElement(element, "b")
    element.text, child.tail = "", ""
    assert element.text == "" and child.tail == ""
    again = abx.parse(abx.serialize(element))
    assert again.text is None and again[0].tail is None
    element.tail = "the root's tail is not written"
    assert abx.serialize(element) == abx.serialize(again)


# Each operation on a mapping, made on a dict and on Element.attrib alike.
OPERATIONS = [
    lambda m: m.pop("a"),
    lambda m: m.pop("missing", "default"),
    lambda m: m.popitem(),
    lambda m: m.setdefault("a", 7),
    lambda m: m.setdefault("new", 7),
    lambda m: m.update({"a": 2, "z": "zz"}),
    lambda m: m.update([("p", 1.5), ["a", None]]),
    lambda m: m.update(k=True),
    lambda m: m.clear(),
    lambda m: dict(m.copy()),
    lambda m: ("a" in m, 1 in m, len(m), list(m), m.get("b"), m == {"a": 1, "b": "two", "c": b"3"}),
    lambda m: (list(m.keys()), list(m.values()), list(m.items())),
]


@pytest.mark.parametrize("operation", range(len(OPERATIONS)))
def test_attrib_is_a_full_mutable_mapping(operation):
    plain = {"a": 1, "b": "two", "c": b"3"}
    element = abx.Element("e", plain)
    assert OPERATIONS[operation](element.attrib) == OPERATIONS[operation](plain)
    assert dict(element.attrib) == plain and list(element.attrib) == list(plain)
    assert type(element.attrib.copy()) is dict
    with pytest.raises(KeyError):
        element.attrib.pop("missing")
    element.attrib.clear()
    with pytest.raises(KeyError):
        element.attrib.popitem()


def test_attrib_assigned_whole_and_elementtree_constructors():
    assert dict(abx.Element("e", [("a", 1), ["b", 2]]).attrib) == {"a": 1, "b": 2}
    element = abx.Element("e", {"a": 1}, b="x")
    assert dict(element.attrib) == {"a": 1, "b": "x"} and dict(element.types) == {"a": "INT", "b": "STRING"}
    element.attrib = {"c": 2**40}
    assert dict(element.types) == {"c": "LONG"}
    with pytest.raises(TypeError):
        element.attrib = {"d": object()}
    assert dict(element.attrib) == {"c": 2**40}  # a refused mapping changes nothing
    made = element.makeelement("m", {"k": 1})
    assert made.tag == "m" and dict(made.attrib) == {"k": 1} and len(element) == 0
    child = abx.SubElement(element, "s", {"k": 1}, j=2)
    assert element[0] is child and dict(child.attrib) == {"k": 1, "j": 2}
    assert re.fullmatch(r"<Element 's' at 0x[0-9a-f]+>", repr(child))
    child.tail, child.text = "t", "x"
    child.clear()
    assert (child.text, child.tail, len(child.attrib), len(child)) == (None, None, 0, 0)


def same_everything(a, b):
    """The same stream, and the same tails, element by element."""
    return abx.serialize(a) == abx.serialize(b) and [e.tail for e in a.iter()] == [e.tail for e in b.iter()]


@pytest.mark.parametrize("seed", range(5))
def test_copies_and_pickles_keep_every_type_and_payload(seed):
    original = abx.parse(stream_of(random_document(random.Random(seed), 200)))
    for i, element in enumerate(original.iter()):
        element.tail = f"tail {i}" if i % 3 else None
    original.set("nan", struct.unpack(">f", b"\x7f\xa0\x00\x01")[0], type="FLOAT")  # a NaN with a payload
    deep, pickled = copy.deepcopy(original), pickle.loads(pickle.dumps(original, protocol=pickle.HIGHEST_PROTOCOL))
    assert same_everything(deep, original) and same_everything(pickled, original)
    assert all(a is not b for a, b in zip(deep.iter(), original.iter()))
    assert math.isnan(pickled.get("nan")) and pickled.types["nan"] == "FLOAT"
    shallow = copy.copy(original)
    assert same_everything(shallow, original) and all(a is b for a, b in zip(shallow, original))
    shallow.attrib["added"] = 1
    shallow.text = "changed"
    assert "added" not in original.attrib and original.text != "changed"


def test_a_deep_copy_keeps_an_element_held_twice_as_one():
    root, shared = abx.Element("r"), abx.Element("s", {"n": 1})
    root.extend([shared, abx.Element("x"), shared])
    deep = copy.deepcopy(root)
    assert deep[0] is deep[2] and deep[0] is not shared and deep[0].get("n") == 1


def test_a_deep_tree_copies_pickles_and_converts_without_recursion():
    depth = 100_000
    top = innermost = abx.Element("d")
    for _ in range(depth - 1):
        innermost = abx.SubElement(innermost, "d")
    innermost.text = "bottom"
    for made in (copy.deepcopy(top), pickle.loads(pickle.dumps(top)), abx.from_etree(abx.to_etree(top))):
        assert sum(1 for _ in made.iter()) == depth and list(made.itertext()) == ["bottom"]


@pytest.mark.parametrize("seed", range(5))
def test_to_etree_renders_as_pelorin_and_from_etree_takes_the_types_back(seed):
    stream = stream_of(random_document(random.Random(seed), 150))
    ours = abx.parse(stream)
    theirs = abx.to_etree(ours)
    pelorin = ET.fromstring(abx.to_xml(stream))
    assert [e.attrib for e in theirs.iter()] == [e.attrib for e in pelorin.iter()]
    assert shape(theirs.iter()) == shape(ours.iter())
    assert abx.serialize(abx.from_etree(theirs, types_from=stream)) == stream
    plain = abx.from_etree(theirs)
    assert all(kind == "STRING" for e in plain.iter() for kind in e.types.values())
    assert [dict(e.attrib) for e in plain.iter()] == [e.attrib for e in pelorin.iter()]


def test_from_etree_leaves_comments_out_keeping_their_tails_and_refuses_a_loop():
    theirs = ET.fromstring("<a>x<!--c-->y<b/><!--d-->z</a>", parser=ET.XMLParser(target=ET.TreeBuilder(insert_comments=True)))
    ours = abx.from_etree(theirs)
    assert shape(ours.iter()) == [("a", "xy", None), ("b", None, "z")]
    looped = ET.Element("a")
    ET.SubElement(looped, "b").append(looped)
    with pytest.raises(ValueError, match="holds itself"):
        abx.from_etree(looped)


def test_iter_is_an_iterator_that_survives_edits():
    root = abx.parse(stream_of(random_document(random.Random(9), 50)))
    walk = root.iter()
    assert iter(walk) is walk and next(walk) is root
    count = 1
    for element in walk:
        count += 1
        element.clear()  # what it held is not visited, as in ElementTree
    assert count == len(root) + 1


def test_attrib_is_one_dict_that_follows_every_change_of_the_element():
    root = abx.parse(abx.from_xml('<r><s a="1" b="2"/></r>'))
    held = root[0].attrib
    assert held is root[0].attrib and isinstance(held, dict)
    child = root[0]
    del child  # the next wrapper of the same element gives the same dict
    root[0].set("a", 5, type="LONG")
    root[0].attrib["c"] = bytearray(b"\x01")  # kept as the element holds it: bytes
    assert held == {"a": 5, "b": "2", "c": b"\x01"} and root[0].types["c"] == "BYTES_BASE64"
    del held["a"]
    held.update(held, a=1)
    held |= {"b": 3}
    assert list(held.items()) == [("b", 3), ("c", b"\x01"), ("a", 1)] and list(root[0].types) == list(held)
    assert abx.parse(abx.serialize(root))[0].attrib == held
    root[0].attrib = {"z": None}
    assert held == {"z": None}
    abx.from_etree(ET.fromstring('<r><s q="1"/></r>'))  # a tree whose dicts go with it
    root[0].clear()
    assert held == {} and len(root[0].attrib) == 0


def test_attrib_outliving_its_element_is_a_plain_dict():
    held = abx.parse(abx.from_xml('<r a="1"/>')).attrib  # the tree goes at once
    held["x"] = [held]  # any value now, as a dict takes it; the cycle is collected
    del held["a"]
    assert list(held) == ["x"]
    held.clear()


def test_a_value_whose_conversion_changes_the_element_is_set_on_what_the_element_holds_then():
    element = abx.Element("e", {"a": 1, "b": 2})

    class Meddling:
        def __index__(self):  # runs while the value is made: the attributes move in memory
            element.attrib.clear()
            element.attrib.update({f"n{i}": i for i in range(100)})
            return 7

    element.set("a", Meddling(), type="INT")
    assert list(element.attrib)[-1] == "a" and element.attrib["a"] == 7 and len(element.attrib) == 101
    assert abx.parse(abx.serialize(element)).attrib == element.attrib


def test_extend_checks_what_its_iterable_gave_after_the_iteration_has_run():
    element, other = abx.Element("e"), abx.Element("o")

    def children():
        yield other
        other.append(element)  # other now holds element: placing it inside element closes a loop

    with pytest.raises(ValueError, match="inside itself"):
        element.extend(children())
    assert len(element) == 0


def path_store(shared=False):
    """A small store with typed values and repeated names at several depths; with shared, its
    second package is held a second time at its end."""
    root = abx.Element("packages", version=3)
    for i in range(6):
        package = abx.SubElement(root, "package", name=f"p{i}", code=i * 10, enabled=i % 2 == 0)
        package.text = f"t{i}"
        if i % 3 == 0:
            abx.SubElement(package, "perms").set("flags", 255 + i, type="INT_HEX")
            abx.SubElement(package, "package", name=f"inner{i}")
        if i == 4:
            package.set("code", None)
    abx.SubElement(root, "shared-user", name="p0")
    if shared:
        root.append(root[1])
    return root


@pytest.mark.parametrize("path", [
    "package", "*", ".", "package/perms", "*/package", ".//package", ".//*", "package//perms", "package/",
    "package[@enabled]", "package[@enabled='true']", "package[@enabled=\"false\"]", "*[@name='p0']",
    "package[@code='20']", "package[@code='']", ".//perms[@flags='102']", ".//*[@flags]", "package[perms]",
    "package[1]", "package[3]", "package[last()]", "package[last()-1]", "package[last()-9]",
    "*[2]", ".//package[1]", ".//package[2]", "package[@enabled='true'][2]", "package[2][@enabled='true']",
    "package[perms]/package[1]", "./package[@name='p3']/.", ".[1]", "missing", "", "package[9]",
])
def test_paths_select_what_elementtree_selects(path, shared=False):
    ours = path_store(shared)
    theirs = abx.to_etree(ours)
    place = {id(e): i for i, e in enumerate(theirs.iter())}  # the same walk holds the same elements
    walk = list(ours.iter())
    expected = [walk[place[id(e)]] for e in theirs.findall(path)]
    found = ours.findall(path)
    assert [id(e) for e in found] == [id(e) for e in expected], [abx.to_etree(e).attrib for e in found]
    assert [id(e) for e in ours.iterfind(path)] == [id(e) for e in expected]
    assert ours.find(path) is (expected[0] if expected else None)
    assert ours.findtext(path) == theirs.findtext(path)
    assert ours.findtext(path, "none") == theirs.findtext(path, "none")


@pytest.mark.parametrize("path", ["/package", "//package", "package[", "package[@name='p0'", "package[0x]",
                                  "package/../perms", "..", "package[.='t0']", "package[perms='x']",
                                  "package[0]", "package[-1]", "package[@a][-2]"])
def test_paths_that_elementtree_refuses_or_the_view_does_not_read_are_syntax_errors(path):
    with pytest.raises(SyntaxError):
        path_store().findall(path)


def test_an_element_is_one_object_while_python_holds_it_and_its_type_is_subclassed_as_elementtree_s():
    root = abx.Element("r", {"a": 1}, "x", b=2)
    child = abx.SubElement(root, "c")
    assert root[0] is child and next(iter(root)) is child and list(root.iter())[1] is child and root.find("c") is child
    assert (root.tag, root.text, root.attrib) == ("r", "x", {"a": 1, "b": 2})
    held = weakref.ref(child)
    del child
    assert held() is None and root[0].tag == "c"  # the element stays in the tree, its object went

    class Setting(abx.Element):
        def name(self):
            return self.get("name")

    setting = Setting("setting", name="n")
    setting.note = "kept"
    root.append(setting)
    assert root[1] is setting and setting.name() == "n" and setting.note == "kept" and isinstance(setting, abx.Element)
    assert abx.parse(abx.serialize(root))[1].attrib == {"name": "n"}


@pytest.mark.parametrize("make, error", [
    (lambda: abx.Element(), TypeError),
    (lambda: abx.Element("a", tag="b"), TypeError),
    (lambda: abx.Element("a", None, None, None), TypeError),
    (lambda: abx.Element(b"a"), TypeError),
    (lambda: abx.ElementIterator(), TypeError),
    (lambda: abx.Element("a").append("b"), TypeError),
    (lambda: delattr(abx.Element("a"), "tag"), AttributeError),
    (lambda: delattr(abx.Element("a"), "attrib"), AttributeError),
])
def test_what_the_element_type_refuses(make, error):
    with pytest.raises(error):
        make()
