#include "writeElement.h"

#include <vector>

namespace pelorin {

namespace {

// An element whose children are being written, with the next child to write (NONE when done).
struct Frame {
    RecordIndex element;
    RecordIndex nextChild;
    std::size_t indentation;
};

// Writes the start tag (and, for an element without children, the whole element); returns
// whether the element's children and end tag are still to come.
bool writeStart(const ElementTree& tree, const XMLElement& element, std::size_t indentation, TextOutput& out) {
    out.appendSpaces(indentation);
    out.append("<");
    out.append(*element.name);
    for (RecordIndex a = element.firstAttribute; a != NONE;) {
        const XMLAttribute& attribute = tree.attribute(a);
        out.append(" ");
        out.append(*attribute.name);
        out.append("=\"");
        out.append(attribute.value);
        out.append("\"");
        a = attribute.next;
    }
    if (element.firstChild == NONE && element.text.empty()) {
        out.append("/>\n");
        return false;
    }
    out.append(">");
    out.append(element.text);
    if (element.firstChild == NONE) {
        out.append("</");
        out.append(*element.name);
        out.append(">\n");
        return false;
    }
    out.append("\n");
    return true;
}

void writeEnd(const XMLElement& element, std::size_t indentation, TextOutput& out) {
    out.appendSpaces(indentation);
    out.append("</");
    out.append(*element.name);
    out.append(">\n");
}

}  // namespace

void writeElement(const ElementTree& tree, RecordIndex element, std::size_t indentation, TextOutput& out) {
    std::vector<Frame> frames;  // elements whose end tag is still to be written, innermost last
    const XMLElement& first = tree.element(element);
    if (writeStart(tree, first, indentation, out)) frames.push_back({element, first.firstChild, indentation});
    while (!frames.empty()) {
        Frame& top = frames.back();  // invalid once a frame is pushed
        if (top.nextChild != NONE) {
            const RecordIndex child = top.nextChild;
            const XMLElement& record = tree.element(child);
            const std::size_t childIndentation = top.indentation + 2;
            top.nextChild = record.nextSibling;
            if (writeStart(tree, record, childIndentation, out)) frames.push_back({child, record.firstChild, childIndentation});
        } else {
            writeEnd(tree.element(top.element), top.indentation, out);
            frames.pop_back();
        }
    }
}

}  // namespace pelorin
