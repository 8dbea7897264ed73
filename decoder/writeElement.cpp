#include "writeElement.h"

#include <vector>

namespace pelorin {

namespace {

struct Frame {
    const XMLElement* element;
    std::size_t indentation;
    std::size_t nextChild = 0;
};

// Writes the start tag (and, for an element without children, the whole element); returns
// whether the element's children and end tag are still to come.
bool writeStart(const XMLElement& element, std::size_t indentation, TextOutput& out) {
    out.appendSpaces(indentation);
    out.append("<");
    out.append(element.name);
    for (const auto& [name, value] : element.attributes) {
        out.append(" ");
        out.append(name);
        out.append("=\"");
        out.append(value);
        out.append("\"");
    }
    if (element.children.empty() && element.text.empty()) {
        out.append("/>\n");
        return false;
    }
    out.append(">");
    out.append(element.text);
    if (element.children.empty()) {
        out.append("</");
        out.append(element.name);
        out.append(">\n");
        return false;
    }
    out.append("\n");
    return true;
}

void writeEnd(const XMLElement& element, std::size_t indentation, TextOutput& out) {
    out.appendSpaces(indentation);
    out.append("</");
    out.append(element.name);
    out.append(">\n");
}

}  // namespace

void writeElement(const XMLElement& element, std::size_t indentation, TextOutput& out) {
    std::vector<Frame> frames;  // elements whose end tag is still to be written, innermost last
    if (writeStart(element, indentation, out)) frames.push_back({&element, indentation});
    while (!frames.empty()) {
        Frame& top = frames.back();  // invalid once a frame is pushed
        if (top.nextChild < top.element->children.size()) {
            const XMLElement& child = *top.element->children[top.nextChild++];
            const std::size_t childIndentation = top.indentation + 2;
            if (writeStart(child, childIndentation, out)) frames.push_back({&child, childIndentation});
        } else {
            writeEnd(*top.element, top.indentation, out);
            frames.pop_back();
        }
    }
}

}  // namespace pelorin
