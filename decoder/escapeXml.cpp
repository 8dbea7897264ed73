#include "escapeXml.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ByteScan.h"
#include "XMLCharacters.h"
#include "walkDocument.h"
#include "writeElement.h"
#include "abxErrors.h"

namespace pelorin {

namespace {

// The name as a message shows it: bytes outside printable ASCII as \xHH.
std::string shown(std::string_view name) {
    std::string result;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            result += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            result += hex;
        }
    }
    return result;
}

[[noreturn]] void refuse(const std::string& what) {
    throw abx::DecodeError(what + ", which XML 1.0 cannot carry (convert without --xml)");
}

bool carriesText(std::string_view bytes) {
    std::size_t bad = 0;
    return abx::isXmlText(bytes, bad);
}

// What a byte is written as, or nullptr for a byte written as it is.
template <bool VALUE>
constexpr std::array<const char*, 256> makeEscapes() {
    std::array<const char*, 256> escapes{};
    escapes['&'] = "&amp;";
    escapes['<'] = "&lt;";
    escapes['\r'] = "&#xD;";
    if (VALUE) {
        escapes['"'] = "&quot;";
        escapes['\t'] = "&#x9;";
        escapes['\n'] = "&#xA;";
    } else {
        escapes['>'] = "&gt;";
    }
    return escapes;
}
constexpr std::array<const char*, 256> VALUE_ESCAPES = makeEscapes<true>();
constexpr std::array<const char*, 256> TEXT_ESCAPES = makeEscapes<false>();

// `marked`: the three bytes besides control bytes that may need an escape; a scan passes over
// everything else.
void appendEscaped(std::string_view bytes, const std::array<const char*, 256>& escapes, const char (&marked)[4],
                   TextOutput& out) {
    const char* const end = bytes.data() + bytes.size();
    const char* start = bytes.data();
    for (const char* p = start; p != end; ++p) {
        p = abx::scan::findMarked<false>(p, end, marked[0], marked[1], marked[2], marked[2]);
        if (p == end) break;
        const char* escape = escapes[static_cast<unsigned char>(*p)];
        if (escape == nullptr) continue;
        out.append({start, static_cast<std::size_t>(p - start)});
        out.append(escape);
        start = p + 1;
    }
    out.append({start, static_cast<std::size_t>(end - start)});
}

void appendSpaceReferences(std::string_view spaces, TextOutput& out) {
    for (const char c : spaces) out.append(c == ' ' ? "&#x20;" : c == '\t' ? "&#x9;" : c == '\n' ? "&#xA;" : "&#xD;");
}

}  // namespace

namespace {

// Receives the elements of walkDocument and refuses the first name, value or text that XML 1.0
// cannot carry.
class XmlCarriesCheck {
public:
    explicit XmlCarriesCheck(const CheckedDocument& source) : document(source) {}

    void start(const ElementStart& element) {
        if (!isName(element.nameIndex, element.name)) refuse("Element name '" + shown(element.name) + "' is not an XML name");
        for (const Attribute& attribute : element.attributes) {
            const std::string_view attributeName = document.name(attribute.name);
            if (!isName(attribute.name, attributeName))
                refuse("Attribute name '" + shown(attributeName) + "' of element '" + shown(element.name) + "' is not an XML name");
            const bool isString = attribute.type == abx::DataType::STRING || attribute.type == abx::DataType::INTERNED_STRING;
            if (isString && !carriesText(document.value(attribute)))
                refuse("Attribute '" + shown(attributeName) + "' of element '" + shown(element.name) + "' holds a byte");
        }
        refuseUncarried(element.name, element.text);
    }
    void end(std::string_view, std::size_t) {}

private:
    // Names are checked once each, by their index in the table.
    bool isName(std::uint32_t index, std::string_view name) {
        if (index == ElementStart::WRAPPER_NAME) return true;
        if (index >= checked.size()) checked.resize(index + 1);
        if (!checked[index]) checked[index] = abx::isName(name) ? 1 : 2;
        return checked[index] == 1;
    }

    const CheckedDocument& document;
    std::vector<std::uint8_t> checked;  // per name index: 0 not yet, 1 a name, 2 not one
};

}  // namespace

void checkXmlCarries(CheckedDocument& document) {
    XmlCarriesCheck check(document);
    walkDocument(document, check);
    // Whitespace is written or dropped as the writer decides, and text among children is written
    // in runs: the writer refuses what it would write.
    TextOutput nowhere([](std::string_view) {});
    writeElements(document, nowhere, true, {});
}

void refuseUncarried(std::string_view element, std::string_view text) {
    if (!carriesText(text)) refuse("The text of element '" + shown(element) + "' holds a byte");
}

void appendEscapedValue(std::string_view value, TextOutput& out, bool escapes) {
    if (escapes)
        appendEscaped(value, VALUE_ESCAPES, "&<\"", out);
    else
        out.append(value);
}

void appendEscapedRun(std::string_view run, TextOutput& out, bool escapes) {
    if (escapes)
        appendEscaped(run, TEXT_ESCAPES, "&<>", out);
    else
        out.append(run);
}

void appendEscapedText(std::string_view text, TextOutput& out, bool escapes) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && abx::isXmlSpace(text[begin])) ++begin;
    while (end > begin && abx::isXmlSpace(text[end - 1])) --end;
    appendSpaceReferences(text.substr(0, begin), out);
    appendEscapedRun(text.substr(begin, end - begin), out, escapes);
    appendSpaceReferences(text.substr(end), out);
}

}  // namespace pelorin
