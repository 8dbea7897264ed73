#include "writeElement.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "XMLByteClasses.h"
#include "escapeXml.h"
#include "renderValue.h"

namespace pelorin {

namespace {

// An element whose children are being written, with the next child to write (NONE when done).
struct Frame {
    RecordIndex element;
    RecordIndex nextChild;
    std::size_t indentation;
};

char* put(char* out, std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());  // an empty view may hold a null pointer
    return out + bytes.size();
}

// Everything is written unescaped, in forms that vantrel reads back byte for byte where it can.
// A value is quoted with apostrophes when it holds a double quote and no apostrophe; one that
// holds both cannot be written unescaped and keeps double quotes.
char quoteFor(std::string_view value) {
    return value.find('"') != std::string_view::npos && value.find('\'') == std::string_view::npos ? '\'' : '"';
}

// Text that vantrel would cut at a '<' or trim goes into CDATA sections, a "]]>" in it split
// between two of them ("]]" ending one, ">" starting the next); any other text is written as it is.
void writeText(std::string_view text, TextOutput& out) {
    if (text.empty() || (!abx::isSpace(text.front()) && !abx::isSpace(text.back()) && text.find('<') == std::string_view::npos)) {
        out.append(text);
        return;
    }
    out.append("<![CDATA[");
    for (std::size_t end; (end = text.find("]]>")) != std::string_view::npos; text.remove_prefix(end + 2)) {
        out.append(text.substr(0, end + 2));
        out.append("]]><![CDATA[");
    }
    out.append(text);
    out.append("]]>");
}

// Writes the start tag (and, for an element without children, the whole element); returns
// whether the element's children and end tag are still to come.
bool writeStart(const ElementTree& tree, RecordIndex index, const XMLElement& element, std::size_t indentation,
                bool xml, TextOutput& out) {
    out.appendSpaces(indentation);
    out.append("<");
    out.append(tree.elementName(element));
    tree.forEachAttribute(element, index, [&](RecordIndex a) {
        const XMLAttribute& attribute = tree.attribute(a);
        const std::string_view name = tree.attributeName(a);
        // One reservation per attribute: a name and a rendered value always fit in the buffer.
        char* p = out.reserve(name.size() + renderedSize(attribute.type, attribute.value()) + 4);
        *p++ = ' ';
        p = put(p, name);
        *p++ = '=';
        // Rendered values of the other types never hold a quote.
        const bool isString = attribute.type == abx::DataType::STRING || attribute.type == abx::DataType::INTERNED_STRING;
        const char quote = isString && !xml ? quoteFor(attribute.value()) : '"';
        *p++ = quote;
        if (isString && xml) {
            out.commit(p);
            appendEscapedValue(attribute.value(), out);
            out.append("\"");
            return;
        }
        p = isString ? put(p, attribute.value()) : renderValue(attribute.type, attribute.value(), p);
        *p++ = quote;
        out.commit(p);
    });
    // An element without a name is never written as "</>", which would read as an end tag.
    if (element.firstChild == NONE && element.text == NONE && !tree.elementName(element).empty()) {
        out.append("/>\n");
        return false;
    }
    out.append(">");
    if (xml)
        appendEscapedText(tree.text(element), out);
    else
        writeText(tree.text(element), out);
    if (element.firstChild == NONE) {
        out.append("</");
        out.append(tree.elementName(element));
        out.append(">\n");
        return false;
    }
    out.append("\n");
    return true;
}

void writeEnd(const ElementTree& tree, const XMLElement& element, std::size_t indentation, TextOutput& out) {
    out.appendSpaces(indentation);
    out.append("</");
    out.append(tree.elementName(element));
    out.append(">\n");
}

}  // namespace

void writeElement(const ElementTree& tree, TextOutput& out, bool xml) {
    std::vector<Frame> frames;  // elements whose end tag is still to be written, innermost last
    const XMLElement& root = tree.element(ROOT);
    if (writeStart(tree, ROOT, root, 0, xml, out)) frames.push_back({ROOT, root.firstChild, 0});
    while (!frames.empty()) {
        Frame& top = frames.back();  // invalid once a frame is pushed
        if (top.nextChild != NONE) {
            const RecordIndex child = top.nextChild;
            const XMLElement& record = tree.element(child);
            const std::size_t childIndentation = top.indentation + 2;
            top.nextChild = record.nextSibling;
            if (writeStart(tree, child, record, childIndentation, xml, out)) frames.push_back({child, record.firstChild, childIndentation});
        } else {
            writeEnd(tree, tree.element(top.element), top.indentation, out);
            frames.pop_back();
        }
    }
}

}  // namespace pelorin
