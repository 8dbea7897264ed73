"""Android Binary XML to indented XML text and back, as the tools pelorin and vantrel convert, and
a typed view of a stream in the manner of xml.etree.ElementTree."""

import xml.etree.ElementTree as ET
from mmap import mmap
from typing import (Any, Dict, ItemsView, Iterable, Iterator, KeysView, List, Literal, Mapping, Optional, Tuple, Union,
                    overload)

__version__: str

# What the conversions read in place: any object with the buffer protocol; these are its usual kinds.
Buffer = Union[bytes, bytearray, memoryview, mmap]

class DecodeError(ValueError):
    """A binary stream that is not a valid document; the message is pelorin's."""

    offset: int
    """How many bytes of the stream had been read when the fault was found (0 for a stream that
    does not begin with the magic); of the original for an "Original stream: " message."""

class ParseError(ValueError):
    """XML text that cannot be converted; the message is vantrel's, line, column and offset say where."""

    line: int
    column: int
    offset: int

def to_xml(data: Buffer, multi_root: bool = False, *, xml: bool = False) -> bytes:
    """Converts an Android Binary XML stream to indented XML text, as pelorin writes it.

    Kept: every element, attribute name and value and non-blank text, byte for byte. Dropped:
    attribute types (values come back as text), whitespace-only text, and the place of text among
    an element's children (joined in front of them). Several top-level elements need
    multi_root=True, which wraps them in one element named root. xml=True writes well-formed,
    escaped XML 1.0 (pelorin --xml). Raises DecodeError."""

def from_xml(text: Union[str, Buffer], *, xml: bool = False, types_from: Optional[Buffer] = None) -> bytes:
    """Converts XML text (a str, as UTF-8, or bytes-like) to an Android Binary XML stream, as
    vantrel writes it.

    Kept: every element, attribute name and value and text, byte for byte, CDATA as text.
    Dropped: the XML declaration, comments, whitespace around and whitespace-only text; every
    value is written as a string, unless types_from names the stream the text came from: then
    attributes keep its types and payloads where their values allow, and an unedited text gives
    back its very bytes (vantrel --types-from). xml=True reads the text as an XML 1.0 parser does
    (vantrel --xml). Raises ParseError, with its line, column and offset, and DecodeError
    ("Original stream: ...") for an original that is not a valid stream."""

def is_abx(data: Buffer) -> bool:
    """True when data begins with the magic of an Android Binary XML stream, b"ABX\\0"; nothing
    after it is looked at. file(1) makes the same test with abx.magic."""

TypeName = Literal["NULL", "STRING", "INTERNED_STRING", "BYTES_HEX", "BYTES_BASE64", "INT", "INT_HEX",
                   "LONG", "LONG_HEX", "FLOAT", "DOUBLE", "BOOLEAN"]
Value = Union[None, str, bytes, int, float, bool]
# What an attribute may be given: a Value, or any bytes-like object for the byte types.
Assigned = Union[Value, Buffer]

class Attributes(Dict[str, Value]):
    """The live view of an element's attribute values (Element.attrib), in the stream's order: a
    dict, made once and kept with the element, whose changes are made to the element. An assigned
    value keeps the attribute's type where that type takes it, else it takes the natural type of
    the value (see Element); the dict then holds the value as the element holds it."""

    def __setitem__(self, key: str, value: Assigned) -> None: ...  # type: ignore[override]
    def copy(self) -> Dict[str, Value]:
        """A plain dict of the values."""

class Types(Mapping[str, TypeName]):
    """The live view of an element's attribute types (Element.types), read only."""

    def __getitem__(self, key: str) -> TypeName: ...
    def __iter__(self) -> Iterator[str]: ...
    def __len__(self) -> int: ...

class ElementIterator(Iterator["Element"]):
    """The elements that Element.iter walks, one at a time."""

    def __next__(self) -> "Element": ...

class Element:
    """An element of a stream with typed attribute values, in the manner of
    xml.etree.ElementTree.Element.

    Values by type: NULL None; STRING, INTERNED_STRING str; BYTES_HEX, BYTES_BASE64 bytes; INT,
    LONG int; INT_HEX, LONG_HEX int (the unsigned bit pattern); FLOAT, DOUBLE float (every bit);
    BOOLEAN bool. An assigned value keeps the attribute's type where that type takes it (an int:
    any integer type, FLOAT, DOUBLE; a float: FLOAT, DOUBLE; a str: both string types; bytes: both
    byte types), else it takes its natural type: None NULL, bool BOOLEAN, int INT (LONG beyond 32
    bits), float DOUBLE, str STRING, bytes BYTES_BASE64. TypeError for a value of no such kind,
    ValueError naming the attribute for a number out of the type's range (a FLOAT too small to be
    held other than as zero too) or more than 65535 bytes. Names, values and text that are not
    UTF-8 come as lone surrogates (surrogateescape). Placing an element inside itself raises
    ValueError."""

    tag: str
    text: Optional[str]
    """The character data before the first child; None for none."""
    tail: Optional[str]
    """The character data after this element inside its parent, up to the next sibling."""

    def __init__(self, tag: str, attrib: Optional[Mapping[str, Assigned]] = None, text: Optional[str] = None,
                 **extra: Assigned) -> None: ...
    @property
    def attrib(self) -> Attributes: ...
    @attrib.setter
    def attrib(self, values: Mapping[str, Assigned]) -> None: ...
    @property
    def types(self) -> Types: ...
    def get(self, key: str, default: Value = None) -> Value:
        """The attribute's value, or default."""
    def set(self, key: str, value: Assigned, type: Optional[TypeName] = None) -> None:
        """Sets an attribute: in the named type when given, else as element.attrib[key] = value."""
    def keys(self) -> KeysView[str]: ...
    def items(self) -> ItemsView[str, Value]: ...
    def makeelement(self, tag: str, attrib: Mapping[str, Assigned]) -> "Element":
        """A new element with the tag and attributes, in no parent."""
    def clear(self) -> None:
        """Removes the attributes, the children, the text and the tail."""
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> "Element": ...
    @overload
    def __getitem__(self, index: slice) -> List["Element"]: ...
    def __setitem__(self, index: int, child: "Element") -> None: ...
    def __delitem__(self, index: int) -> None: ...
    def __iter__(self) -> Iterator["Element"]: ...
    def append(self, child: "Element") -> None: ...
    def extend(self, children: Iterable["Element"]) -> None: ...
    def insert(self, index: int, child: "Element") -> None: ...
    def remove(self, child: "Element") -> None: ...
    def find(self, path: str) -> Optional["Element"]:
        """The first element that path names, or None. A path is ElementTree's: steps separated
        by "/" (a tag, "*" for any element, "." for this one, "//" for any depth below), each with
        predicates [@name], [@name='value'] (the value as pelorin renders it), [tag], [N],
        [last()], [last()-N]. Another form, or a path that begins with "/", raises SyntaxError."""
    def findall(self, path: str) -> List["Element"]:
        """Every element that path names, in ElementTree's order (document order from one element)."""
    def iterfind(self, path: str) -> Iterator["Element"]:
        """An iterator over every element that path names, in the order of findall."""
    # The text of the first element that path names ("" when it has none), or default.
    @overload
    def findtext(self, path: str) -> Optional[str]: ...
    @overload
    def findtext(self, path: str, default: str) -> str: ...
    @overload
    def findtext(self, path: str, default: None) -> Optional[str]: ...
    def iter(self, tag: Optional[str] = None) -> ElementIterator:
        """This element and every one below it, in document order; with a tag ("*": any), those
        of that tag."""
    def itertext(self) -> Iterator[str]:
        """The texts of this element and of every one below it with their tails, in document order."""
    def __copy__(self) -> "Element": ...
    def __deepcopy__(self, memo: Any) -> "Element": ...
    def __reduce__(self) -> Tuple[Any, ...]: ...

def SubElement(parent: Element, tag: str, attrib: Optional[Mapping[str, Assigned]] = None,
               **extra: Assigned) -> Element:
    """A new element with the tag and the attributes of attrib and extra, appended to parent."""

def parse(data: Buffer) -> Element:
    """Reads an Android Binary XML stream into Elements with typed attribute values, as pelorin
    decodes it (with the GIL released): text and tails where they stand. serialize(parse(s)) == s
    for every stream with one table of strings in order of first appearance, no name twice on an
    element, at most one non-blank TEXT token in each place, and nothing else. Raises DecodeError
    with its offset."""

def serialize(element: Element) -> bytes:
    """Writes an Element and everything below it as a stream, each attribute in its type: tags,
    attributes in order, text and each child's tail where they stand; names and INTERNED_STRING
    values in one table, as vantrel writes it. The tree is written as it stood: other threads wait."""

def to_etree(element: Element) -> ET.Element:
    """The element and everything below it as xml.etree.ElementTree elements, values as pelorin
    renders them."""

def from_etree(element: ET.Element, types_from: Optional[Buffer] = None) -> Element:
    """An xml.etree.ElementTree element and everything below it as an Element: values as strings,
    or in the types of the stream types_from by the rules of from_xml(..., types_from=...)."""
