"""Android Binary XML to indented XML text and back, as the tools pelorin and vantrel convert."""

from typing import Union

from typing_extensions import Buffer

__version__: str

class DecodeError(ValueError):
    """A binary stream that is not a valid document; the message is pelorin's."""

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

def from_xml(text: Union[str, Buffer], *, xml: bool = False) -> bytes:
    """Converts XML text (a str, as UTF-8, or bytes-like) to an Android Binary XML stream, as
    vantrel writes it.

    Kept: every element, attribute name and value and text, byte for byte, CDATA as text.
    Dropped: the XML declaration, comments, whitespace around and whitespace-only text; every
    value is written as a string. xml=True reads the text as an XML 1.0 parser does (vantrel
    --xml). Raises ParseError, with its line, column and offset."""
