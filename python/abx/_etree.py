"""The parts of abx's ElementTree shape that are written in Python: SubElement, the conversions to
and from xml.etree.ElementTree, and what pickle calls to read an element back."""

import itertools
import xml.etree.ElementTree as ET
from typing import Any, Iterator, List, Mapping, Optional, Tuple

from . import _abx
from ._abx import Element, from_xml, parse, serialize, to_xml


def SubElement(parent: Element, tag: str, attrib: Optional[Mapping[str, Any]] = None, **extra: Any) -> Element:
    """A new element with the tag and the attributes of attrib and extra, appended to parent."""
    element = parent.makeelement(tag, {**(attrib or {}), **extra})
    parent.append(element)
    return element


def _restore(stream: bytes, tail: Optional[str]) -> Element:
    """A pickled element again: its stream, read, and its tail."""
    element = parse(stream)
    element.tail = tail
    return element


def to_etree(element: Element) -> ET.Element:
    """The element and everything below it as xml.etree.ElementTree elements: attribute values as
    pelorin renders them (str), text and tails where they stand. An element held at several places
    becomes one ElementTree element held at the same places."""
    made = {}
    top = ET.Element(element.tag, _abx._rendered_attributes(element))
    top.text, top.tail = element.text, element.tail
    pending: List[Tuple[Element, ET.Element]] = [(element, top)]
    while pending:
        ours, theirs = pending.pop()
        for child in ours:
            known = made.get(id(child))
            if known is not None:
                theirs.append(known[1])
                continue
            copy = ET.SubElement(theirs, child.tag, _abx._rendered_attributes(child))
            copy.text, copy.tail = child.text, child.tail
            made[id(child)] = (child, copy)  # the child is kept alive, so that its id stays its own
            pending.append((child, copy))
    return top


def from_etree(element: ET.Element, types_from: Optional[Any] = None) -> Element:
    """An xml.etree.ElementTree element and everything below it as an Element: attribute values as
    strings, text and tails where they stand; comments and processing instructions are left out
    (their tails kept). With types_from, a stream (bytes-like) the tree was made from, attributes
    take its types by the rules of abx.from_xml(..., types_from=...): a value that reads back
    exactly in the original's type keeps that type. A tree that holds an element inside itself
    raises ValueError."""
    def converted(source: ET.Element) -> Element:
        if not isinstance(source.tag, str):
            raise TypeError(f"the top element's tag must be a str, not {type(source.tag).__name__}")
        made = Element(source.tag, dict(source.attrib))
        made.text = source.text
        return made

    top = converted(element)
    top.tail = element.tail
    # Frames of (ElementTree element, its Element, its children still to convert); the elements
    # on the way down are the open ones, and one met again among them is inside itself.
    open_ids = {id(element)}
    frames: List[Tuple[ET.Element, Element, Iterator[ET.Element]]] = [(element, top, iter(element))]
    while frames:
        source, ours, children = frames[-1]
        child = next(children, None)
        if child is None:
            open_ids.discard(id(source))
            frames.pop()
            continue
        if not isinstance(child.tag, str):  # a comment or processing instruction: its tail stays
            if child.tail:
                if len(ours):
                    ours[-1].tail = (ours[-1].tail or "") + child.tail
                else:
                    ours.text = (ours.text or "") + child.tail
            continue
        if id(child) in open_ids:
            raise ValueError("the ElementTree element holds itself")
        made = converted(child)
        made.tail = child.tail
        ours.append(made)
        open_ids.add(id(child))
        frames.append((child, made, iter(child)))
    if types_from is not None:
        typed = parse(from_xml(to_xml(serialize(top), xml=True), xml=True, types_from=types_from))
        # The text conversions keep every element in its place: the two walks meet element by element.
        for plain, with_types in itertools.zip_longest(top.iter(), typed.iter()):
            if plain is None or with_types is None or plain.tag != with_types.tag:
                raise RuntimeError("the typed conversion of the tree did not keep its elements")
            _abx._adopt_attributes(plain, with_types)
    return top
