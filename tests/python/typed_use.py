"""Uses every public name of abx with the types its stubs give: test_package.py runs it, and runs
mypy --strict on it, which must find the installed package's stubs and accept every line."""

import copy
import mmap
import pickle
import tempfile
import xml.etree.ElementTree as ET
from typing import Dict, Iterator, List, Optional

import abx


def main() -> None:
    version: str = abx.__version__
    stream: bytes = abx.from_xml(b'<settings><setting name="volume" value="3"/>note</settings>')
    assert abx.is_abx(stream) and abx.is_abx(bytearray(stream)) and version
    text: bytes = abx.to_xml(memoryview(stream), xml=True)
    with tempfile.TemporaryFile() as f:
        f.write(stream)
        f.flush()
        with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
            assert abx.to_xml(mapped) == abx.to_xml(stream, False)
    assert abx.from_xml(text.decode(), xml=True, types_from=stream) == stream

    root: abx.Element = abx.parse(stream)
    setting: Optional[abx.Element] = root.find("setting")
    assert setting is not None and setting.tail == "note" and root.text is None
    setting.set("value", 11, type="INT")
    attrib: abx.Attributes = setting.attrib
    types: abx.Types = setting.types
    kind: abx.TypeName = types["value"]
    value: abx.Value = attrib.pop("value")
    attrib.setdefault("value", value)
    values: Dict[str, abx.Value] = attrib.copy()
    assert kind == "INT" and values == {"name": "volume", "value": 11}

    child = abx.SubElement(root, "setting", {"name": "dark"}, value=True)
    extra = root.makeelement("extra", {})
    root.extend([extra])
    root.insert(0, abx.Element("first", text="x"))
    root[0] = abx.Element("first", {"n": 1}, "y")
    texts: List[str] = list(root.itertext())
    found: Iterator[abx.Element] = root.iterfind("setting")
    walk: abx.ElementIterator = root.iter("setting")
    assert [e.get("name") for e in walk] == ["volume", "dark"] and len(list(found)) == 2
    assert texts == ["y", "note"] and root.findtext("missing", "") == "" and root.findtext("first") == "y"
    root.remove(extra)
    del root[0]
    assert child in root.findall("setting") and len(root) == 2 and root[-1] is child

    tree: ET.Element = abx.to_etree(root)
    back: abx.Element = abx.from_etree(tree, types_from=abx.serialize(root))
    assert abx.serialize(back) == abx.serialize(root)
    for made in (copy.copy(root), copy.deepcopy(root), pickle.loads(pickle.dumps(root))):
        assert abx.serialize(made) == abx.serialize(root)
    try:
        root.append(root)
    except ValueError:
        pass
    for broken, error in ((b"", abx.DecodeError), (b"<a>", abx.ParseError)):
        try:
            abx.parse(broken) if error is abx.DecodeError else abx.from_xml(broken)
        except abx.DecodeError as decode:
            assert decode.offset == 0
        except abx.ParseError as parse:
            assert parse.line == 1 and parse.column > 0 and parse.offset >= 0


if __name__ == "__main__":
    main()
