"""Android Binary XML to indented XML text and back, as the tools pelorin and vantrel convert, and
a typed view of a stream in the manner of xml.etree.ElementTree."""

from ._abx import (DecodeError, Element, ElementIterator, ParseError, Types, __version__, from_xml, is_abx, parse,
                   serialize, to_xml)
from ._attributes import Attributes
from ._etree import SubElement, _restore, from_etree, to_etree

__all__ = ["Attributes", "DecodeError", "Element", "ElementIterator", "ParseError", "SubElement", "Types",
           "__version__", "from_etree", "from_xml", "is_abx", "parse", "serialize", "to_etree", "to_xml"]

for _type in (Attributes, DecodeError, Element, ElementIterator, ParseError, Types):
    _type.__module__ = __name__
del _type
