"""Trees of XML documents as Python's expat reads them, and of binary XML streams as the format
defines them, in one shape, so that what vantrel --xml writes can be compared with what a real
XML parser reads.

A tree is (name, attributes, content): attributes a dict, content a list of elements and text
pieces (str). Text is cut into pieces at every piece of markup; a piece is trimmed of the
whitespace that stands in the text itself (whitespace that a reference or an entity gives is
kept) and dropped when empty; a CDATA section is a piece of its own, kept exactly.
"""

import struct
import xml.parsers.expat

SPACE = " \t\n\r"


def expat_tree(data):
    """The tree expat reads from the bytes; raises xml.parsers.expat.ExpatError."""
    parser = xml.parsers.expat.ParserCreate()
    parser.SetParamEntityParsing(xml.parsers.expat.XML_PARAM_ENTITY_PARSING_ALWAYS)
    stack, root, run, cdata = [], [], [], []
    state = {"in_cdata": False}

    def flush():
        chars = [(c, kept) for piece, kept in run for c in piece]
        run.clear()
        while chars and not chars[0][1] and chars[0][0] in SPACE:
            chars.pop(0)
        while chars and not chars[-1][1] and chars[-1][0] in SPACE:
            chars.pop()
        if chars and stack:
            stack[-1][2].append("".join(c for c, _ in chars))

    def start(name, attributes):
        flush()
        element = (name, dict(attributes), [])
        (stack[-1][2] if stack else root).append(element)
        stack.append(element)

    def end(name):
        flush()
        stack.pop()

    def characters(text):
        if state["in_cdata"]:
            cdata.append(text)
            return
        at = parser.CurrentByteIndex
        run.append((text, data[at:at + 1] == b"&"))  # from a reference or an entity

    def start_cdata():
        flush()
        state["in_cdata"] = True

    def end_cdata():
        state["in_cdata"] = False
        if cdata and stack:
            stack[-1][2].append("".join(cdata))
        cdata.clear()

    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = characters
    parser.StartCdataSectionHandler = start_cdata
    parser.EndCdataSectionHandler = end_cdata
    parser.CommentHandler = lambda text: flush()
    parser.ProcessingInstructionHandler = lambda target, text: flush()
    parser.Parse(data, True)
    return root[0]


def abx_tree(stream, joined=False):
    """The tree of a binary XML stream with string values only. With joined, as pelorin shows it:
    each element's non-blank text pieces joined in front of its children."""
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
            stack[-1][2].append(string())
        elif kind == 15:
            name = interned()
            stack[-1][1][name] = string() if kind_type == 2 else interned()
    tree = root[0]
    return join(tree) if joined else tree


def join(tree):
    """The tree with each element's non-blank pieces joined in front of its children."""
    name, attributes, content = tree
    text = "".join(p for p in content if isinstance(p, str) and p.strip(SPACE + "\v\f"))
    children = [join(c) for c in content if not isinstance(c, str)]
    return (name, attributes, ([text] if text else []) + children)
