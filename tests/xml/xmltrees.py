"""Trees of XML documents as Python's expat reads them, and of binary XML streams as the format
defines them, in one shape, so that what vantrel --xml writes can be compared with what a real
XML parser reads.

A tree is (name, attributes, content): attributes a dict, content a list of elements and runs of
text (str) in document order. A run is all the character data between two tags, exactly as the
parser reports it: comments, processing instructions and CDATA sections do not cut it. Layout is
dropped: the whitespace-only runs of an element that has child elements and no other text, unless
xml:space="preserve" is in force; an element's only text stays, whitespace or not.
"""

import struct
import xml.parsers.expat

SPACE = " \t\n\r"


def less_layout(tree, preserve=False):
    """The tree without its layout."""
    name, attributes, content = tree
    space = attributes.get("xml:space")
    preserve = True if space == "preserve" else False if space == "default" else preserve
    children = [less_layout(c, preserve) if isinstance(c, tuple) else c for c in content]
    has_child = any(isinstance(c, tuple) for c in children)
    layout = has_child and not preserve and all(isinstance(c, tuple) or not c.strip(SPACE) for c in children)
    return (name, attributes, [c for c in children if isinstance(c, tuple) or (c and not layout)])


def expat_tree(data):
    """The tree expat reads from the bytes, less layout; raises xml.parsers.expat.ExpatError."""
    parser = xml.parsers.expat.ParserCreate()
    parser.SetParamEntityParsing(xml.parsers.expat.XML_PARAM_ENTITY_PARSING_ALWAYS)
    stack, root, run = [], [], []

    def flush():
        if run and stack:
            stack[-1][2].append("".join(run))
        run.clear()

    def start(name, attributes):
        flush()
        element = (name, dict(attributes), [])
        (stack[-1][2] if stack else root).append(element)
        stack.append(element)

    def end(name):
        flush()
        stack.pop()

    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = run.append
    parser.Parse(data, True)
    return less_layout(root[0])


def abx_tree(stream):
    """The tree of a binary XML stream with string values only, adjacent TEXT tokens one run,
    less layout."""
    assert stream[:4] == b"ABX\0"
    at, table, stack, root = 4, [], [], []

    def short():
        nonlocal at
        at += 2
        return struct.unpack(">H", stream[at - 2:at])[0]

    def string():
        nonlocal at
        size = short()
        at += size
        return stream[at - size:at].decode("utf-8")

    def interned():
        index = short()
        if index != 0xFFFF:
            return table[index]
        table.append(string())
        return table[-1]

    while True:
        token = stream[at]
        at += 1
        kind, kind_type = token & 0x0F, token >> 4
        if kind == 1:
            break
        if kind == 2:
            element = (interned(), {}, [])
            (stack[-1][2] if stack else root).append(element)
            stack.append(element)
        elif kind == 3:
            interned()
            stack.pop()
        elif kind == 4:
            content = stack[-1][2]
            piece = string()
            if content and isinstance(content[-1], str):
                content[-1] += piece
            else:
                content.append(piece)
        elif kind == 15:
            name = interned()
            stack[-1][1][name] = string() if kind_type == 2 else interned()
    return less_layout(root[0])
