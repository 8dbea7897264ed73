#include "writeElement.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "ByteBuffer.h"
#include "XMLByteClasses.h"
#include "escapeXml.h"
#include "renderValue.h"
#include "walkDocument.h"

namespace pelorin {

namespace {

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

static_assert(abx::MAX_STRING_LENGTH + renderedBound(abx::MAX_STRING_LENGTH) + 4 <= TextOutput::BUFFER_SIZE);

// With XML, `escapes` false: no value needs an escape (CheckedDocument::xmlEscapes).
template <bool XML>
void writeAttribute(std::string_view name, abx::DataType type, std::string_view value, bool escapes, TextOutput& out) {
    // One reservation per attribute: a name and a rendered value always fit in the buffer.
    char* p = out.reserve(name.size() + renderedBound(value.size()) + 4);
    *p++ = ' ';
    p = abx::putBytes(p, name);
    *p++ = '=';
    // Rendered values of the other types never hold a quote.
    const bool isString = type == abx::DataType::STRING || type == abx::DataType::INTERNED_STRING;
    const char quote = isString && !XML ? quoteFor(value) : '"';
    *p++ = quote;
    if (XML && isString && escapes) {
        out.commit(p);
        appendEscapedValue(value, out);
        out.append("\"");
        return;
    }
    p = isString ? abx::putBytes(p, value) : renderValue(type, value, p);
    *p++ = quote;
    out.commit(p);
}

// Receives the elements of streamDocument and writes them; with XML, as the XML mode does.
template <bool XML>
class ElementWriter {
public:
    ElementWriter(const CheckedDocument& source, TextOutput& destination, const ReleaseBefore& release)
        : document(source), out(destination), escapes(XML && source.xmlEscapes), releaseBefore(release) {}

    void startTag(std::string_view name, std::uint32_t nameIndex, std::size_t depth);
    void attribute(std::uint32_t nameIndex, abx::DataType type, std::string_view value) {
        writeAttribute<XML>(document.name(nameIndex), type, value, escapes, out);
    }
    void startTagEnd(std::string_view name, std::string_view text, bool hasChildren, std::size_t depth);
    void endTag(std::string_view name, std::size_t depth);

    // Everything before the start tag about to be written has been written; what is still ahead
    // is read from here on.
    void release() {
        if (const std::size_t offset = document.reader.offset(); offset >= nextRelease && releaseBefore) {
            releaseBefore(offset);
            nextRelease = offset + RELEASE_STEP;
        }
    }

private:
    static constexpr std::size_t RELEASE_STEP = std::size_t{4} << 20;

    const CheckedDocument& document;
    TextOutput& out;
    bool escapes;  // with XML: a value or text may need an escape
    const ReleaseBefore& releaseBefore;
    std::size_t nextRelease = RELEASE_STEP;  // the offset from which releaseBefore is called next
};

template <bool XML>
void ElementWriter<XML>::startTag(std::string_view name, std::uint32_t, std::size_t depth) {
    release();
    out.appendIndented(2 * depth, "<", name, {});
}

// Ends the start tag, and for an element without children the whole element.
template <bool XML>
void ElementWriter<XML>::startTagEnd(std::string_view name, std::string_view text, bool hasChildren, std::size_t) {
    // An element without a name is never written as "</>", which would read as an end tag.
    if (!hasChildren && text.empty() && !name.empty()) {
        out.append("/>\n");
        return;
    }
    out.append(">");
    if constexpr (XML)
        appendEscapedText(text, out, escapes);
    else
        writeText(text, out);
    if (!hasChildren) {
        out.appendIndented(0, "</", name, ">\n");
        return;
    }
    out.append("\n");
}

template <bool XML>
void ElementWriter<XML>::endTag(std::string_view name, std::size_t depth) {
    out.appendIndented(2 * depth, "</", name, ">\n");
}

// The attribute whose value says whether an element's whitespace is kept.
constexpr std::string_view SPACE = "xml:space";

// Receives the elements of streamDocument with their text in place and writes them in the XML
// mode: an element with text among its children, and all inside it, as it stands, with no line
// ends or indentation added; any other element as ElementWriter writes it.
// WITH_SPACE: the table holds "xml:space", whose values are followed.
template <bool WITH_SPACE>
class MixedContentWriter {
public:
    // The stream has been read whole, so its table holds every name.
    MixedContentWriter(ElementWriter<true>& writer, const CheckedDocument& source, TextOutput& destination)
        : elements(writer),
          out(destination),
          escapes(source.xmlEscapes),
          checksText(source.xmlDoubtful),
          spaceName(source.reader.internedStrings.find(SPACE).index) {}

    void startTag(std::string_view name, std::uint32_t, std::size_t depth) {
        endRun();
        elements.release();
        out.appendIndented(inlineFrom == NOT_INLINE ? 2 * depth : 0, "<", name, {});
        space = Space::INHERITED;
    }
    void attribute(std::uint32_t nameIndex, abx::DataType type, std::string_view value) {
        elements.attribute(nameIndex, type, value);
        if constexpr (WITH_SPACE)
            if (nameIndex == spaceName) noteSpace(value);
    }
    void startTagEnd(std::string_view name, std::string_view text, bool hasChildren, std::size_t depth, bool hasOtherText);
    void text(std::string_view piece) {
        if (!open.back().keepsText) return;  // whitespace between elements: layout
        if (checksText) run.append(piece);
        appendEscapedRun(piece, out, escapes);
    }
    void endTag(std::string_view name, std::size_t depth);

private:
    static constexpr std::size_t NOT_INLINE = SIZE_MAX;
    enum class Space : std::uint8_t { INHERITED, DEFAULT, PRESERVE };
    void noteSpace(std::string_view value) {
        space = value == "preserve" ? Space::PRESERVE : value == "default" ? Space::DEFAULT : Space::INHERITED;
    }

    struct Open {
        bool preserve;   // xml:space="preserve" holds
        bool keepsText;  // it has text other than whitespace, or preserves it
    };

    // Text about to be written, where it may hold what XML 1.0 cannot carry as it is written: as
    // whitespace, or split by a child between pieces that only joined are carried (checkXmlCarries
    // writes the document nowhere first to find it).
    void refuseControls(std::string_view name, std::string_view text) const {
        if (checksText) refuseUncarried(name, text);
    }
    // The pieces of text written one after another among the children of the innermost element
    // end where a tag is written: they are checked as one.
    void endRun() {
        if (!checksText || run.size() == 0) return;
        refuseUncarried(names.back(), run.view());
        run.clear();
    }

    ElementWriter<true>& elements;
    TextOutput& out;
    const bool escapes;  // a value or text may need an escape
    const bool checksText;  // text may hold what XML 1.0 cannot carry as it is written
    const std::uint32_t spaceName;  // the index of "xml:space" in the table; InternedStrings::NOT_FOUND for none
    std::size_t inlineFrom = NOT_INLINE;  // the depth of the outermost element written as it stands
    Space space = Space::INHERITED;       // the xml:space attribute of the start tag being written
    std::vector<Open> open;               // the open elements that have children, innermost last
    std::vector<std::string_view> names;  // with checksText, their names
    abx::ByteBuffer run;  // with checksText, the pieces of text written since the last tag
};

template <bool WITH_SPACE>
void MixedContentWriter<WITH_SPACE>::startTagEnd(std::string_view name, std::string_view text, bool hasChildren, std::size_t depth,
                                     bool hasOtherText) {
    const bool inside = inlineFrom != NOT_INLINE;
    if (!hasChildren) {
        refuseControls(name, text);
        if (!inside) {
            elements.startTagEnd(name, text, false, depth);
        } else if (text.empty()) {
            out.append("/>");
        } else {
            out.append(">");
            appendEscapedText(text, out, escapes);
            out.appendIndented(0, "</", name, ">");
        }
        return;
    }
    const bool preserve = space == Space::PRESERVE || (space == Space::INHERITED && !open.empty() && open.back().preserve);
    const bool keepsText = hasOtherText || preserve;
    open.push_back({preserve, keepsText});
    if (checksText) names.push_back(name);
    out.append(">");
    if (keepsText) {
        refuseControls(name, text);
        if (!inside) inlineFrom = depth;
        appendEscapedRun(text, out, escapes);
    } else if (!inside) {
        out.append("\n");  // only elements and layout inside
    }
}

template <bool WITH_SPACE>
void MixedContentWriter<WITH_SPACE>::endTag(std::string_view name, std::size_t depth) {
    open.pop_back();
    endRun();
    if (checksText) names.pop_back();
    const bool inside = inlineFrom != NOT_INLINE && depth != inlineFrom;
    out.appendIndented(inlineFrom == NOT_INLINE ? 2 * depth : 0, "</", name, inside ? ">" : ">\n");
    if (depth == inlineFrom) inlineFrom = NOT_INLINE;
}

}  // namespace

// Flattened: the walk and the writer's calls for each token are one loop.
[[gnu::flatten]] void writeElements(CheckedDocument& document, TextOutput& out, bool xml,
                                    const ReleaseBefore& releaseBefore) {
    if (xml) {
        ElementWriter<true> writer(document, out, releaseBefore);
        if (document.reader.internedStrings.find(SPACE).index == abx::InternedStrings::NOT_FOUND) {
            MixedContentWriter<false> mixed(writer, document, out);
            streamDocument<MixedContentWriter<false>, true>(document, mixed);
        } else {
            MixedContentWriter<true> mixed(writer, document, out);
            streamDocument<MixedContentWriter<true>, true>(document, mixed);
        }
        return;
    }
    ElementWriter<false> writer(document, out, releaseBefore);
    streamDocument(document, writer);
}

}  // namespace pelorin
