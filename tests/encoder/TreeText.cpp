/*
 * Writes a finished node tree as one line of text, with names, attributes and content quoted and
 * escaped. The walk is depth first and keeps its own stack of frames, so deep nesting does not use
 * up the call stack. appendHead() writes a node up to its opening brace and reports whether it
 * wrote one; treeText() pushes a frame in just that case and writes the closing brace when the
 * frame is popped, which keeps the braces paired.
 */
#include "TreeText.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace vantreltest {

namespace {

using vantrel::XMLNode;
using vantrel::XMLNodeKind;

void appendQuoted(std::string& out, std::string_view bytes) {
    out += '"';
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == '"' || c == '\\') (out += '\\') += c;
        else if (byte < 0x20 || byte > 0x7E) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else out += c;
    }
    out += '"';
}

// Writes the node's own part; returns true when an element's child list was opened.
bool appendHead(std::string& out, const XMLNode& node) {
    switch (node.kind) {
    case XMLNodeKind::Text: out += 'T'; break;
    case XMLNodeKind::CData: out += 'C'; break;
    case XMLNodeKind::Comment: out += '#'; break;
    case XMLNodeKind::Element: break;
    }
    // Text, CDATA and comment nodes end here: their name, attributes and children are not looked
    // at.
    if (node.kind != XMLNodeKind::Element) {
        appendQuoted(out, node.text);
        return false;
    }
    appendQuoted(out, node.name);
    if (!node.attributes.empty()) {
        out += '[';
        for (std::size_t i = 0; i < node.attributes.size(); ++i) {
            if (i > 0) out += ' ';
            appendQuoted(out, node.attributes[i].name);
            out += '=';
            appendQuoted(out, node.attributes[i].value);
        }
        out += ']';
    }
    // A childless element gets no braces, and false keeps it off the caller's stack.
    if (node.children.empty()) return false;
    out += '{';
    return true;
}

}  // namespace

std::string treeText(const XMLNode& root) {
    struct Frame {
        const XMLNode* element;
        std::size_t nextChild;
    };
    std::string out;
    std::vector<Frame> frames;
    if (appendHead(out, root)) frames.push_back({&root, 0});
    while (!frames.empty()) {
        Frame& top = frames.back();  // invalid once a frame is pushed
        if (top.nextChild == top.element->children.size()) {
            out += '}';
            frames.pop_back();
            continue;
        }
        if (top.nextChild > 0) out += ' ';
        // The index moves on before the push, which may reallocate the stack and leave top
        // dangling. The child reference stays good, as it points into the tree. When the loop
        // returns to this frame, it goes on with the next sibling.
        const XMLNode& child = top.element->children[top.nextChild++];
        if (appendHead(out, child)) frames.push_back({&child, 0});
    }
    return out;
}

}  // namespace vantreltest
