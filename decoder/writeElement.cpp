#include "writeElement.h"

#include <cstring>
#include <string_view>

#include "XMLByteClasses.h"
#include "escapeXml.h"
#include "renderValue.h"

namespace pelorin {

namespace {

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

void writeAttribute(std::string_view name, abx::DataType type, std::string_view value, bool xml, TextOutput& out) {
    // One reservation per attribute: a name and a rendered value always fit in the buffer.
    char* p = out.reserve(name.size() + renderedSize(type, value) + 4);
    *p++ = ' ';
    p = put(p, name);
    *p++ = '=';
    // Rendered values of the other types never hold a quote.
    const bool isString = type == abx::DataType::STRING || type == abx::DataType::INTERNED_STRING;
    const char quote = isString && !xml ? quoteFor(value) : '"';
    *p++ = quote;
    if (isString && xml) {
        out.commit(p);
        appendEscapedValue(value, out);
        out.append("\"");
        return;
    }
    p = isString ? put(p, value) : renderValue(type, value, p);
    *p++ = quote;
    out.commit(p);
}

}  // namespace

// Writes the start tag, and for an element without children the whole element.
void ElementWriter::start(const ElementStart& element) {
    out.appendSpaces(2 * element.depth);
    out.append("<");
    out.append(element.name);
    for (const Attribute& attribute : element.attributes)
        writeAttribute(document.name(attribute.name), attribute.type, document.value(attribute), xmlMode, out);
    // An element without a name is never written as "</>", which would read as an end tag.
    if (!element.hasChildren && element.text.empty() && !element.name.empty()) {
        out.append("/>\n");
        return;
    }
    out.append(">");
    if (xmlMode)
        appendEscapedText(element.text, out);
    else
        writeText(element.text, out);
    if (!element.hasChildren) {
        out.append("</");
        out.append(element.name);
        out.append(">\n");
        return;
    }
    out.append("\n");
}

void ElementWriter::end(std::string_view name, std::size_t depth) {
    out.appendSpaces(2 * depth);
    out.append("</");
    out.append(name);
    out.append(">\n");
}

}  // namespace pelorin
