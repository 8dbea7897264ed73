#include "ParsedText.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vantreltest {

namespace {

void appendQuoted(std::string& out, std::string_view bytes) {
    out += '"';
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xC3 is negative; unconverted it would fail the
        // range test below and print as more than two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == '"' || c == '\\') (out += '\\') += c;
        else if (byte < 0x20 || byte > 0x7E) {
            // Backslash, x, two digits and the terminating null fill the five bytes exactly.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else out += c;
    }
    out += '"';
}

// Writes the events as they come; `open` holds what is still to be closed for each open element.
class TextSink {
public:
    std::uint32_t startElement(std::string_view name) {
        // Must run before the push, so that it sees the parent's state and not that of the new
        // element.
        beforeContent();
        appendQuoted(out, name);
        open.push_back({});
        return 0;
    }
    void attribute(std::string_view name, std::string_view value) {
        out += open.back().inAttributes ? ' ' : '[';
        open.back().inAttributes = true;
        appendQuoted(out, name);
        out += '=';
        appendQuoted(out, value);
    }
    void endElement(std::string_view, std::uint32_t) {
        // For a k='v' element, ] is written here if it stayed empty; with content, beforeContent()
        // has already written ] and cleared the flag, so } is all that is left. An element with
        // neither gets no closing mark.
        if (open.back().inAttributes) out += ']';
        if (open.back().hasContent) out += '}';
        open.pop_back();
    }
    void text(std::string_view run) { leaf('T', run); }
    void cdata(std::string_view content) { leaf('C', content); }
    void comment(std::string_view content) { leaf('#', content); }

    std::string out;

private:
    struct Open {
        bool inAttributes = false;
        bool hasContent = false;
    };

    void leaf(char kind, std::string_view bytes) {
        beforeContent();
        out += kind;
        appendQuoted(out, bytes);
    }
    // Writes what separates a new node from what came before it. In <a k='v'><b/>t</a>, b closes
    // the attributes and opens the list with ]{ and the text then adds a space, which gives
    // "a"["k"="v"]{"b" T"t"}. The root has no parent and gets nothing.
    void beforeContent() {
        if (open.empty()) return;
        Open& parent = open.back();
        if (parent.inAttributes) out += ']';
        parent.inAttributes = false;
        out += parent.hasContent ? ' ' : '{';
        parent.hasContent = true;
    }

    std::vector<Open> open;
};

}  // namespace

std::string parsedText(vantrel::XMLParser& parser) {
    TextSink sink;
    parser.parseInto(sink);
    return sink.out;
}

std::string parsedXmlModeText(std::string_view input) {
    vantrel::XMLModeParser parser(input);
    TextSink sink;
    parser.parseInto(sink);
    if (parser.textAfterLayout().empty()) return sink.out;
    // Whitespace that was dropped as layout is text: read again with every run in its place.
    vantrel::XMLModeParser again(input, parser.textAfterLayout());
    TextSink complete;
    again.parseInto(complete);
    return complete.out;
}

}  // namespace vantreltest
