// The second of pelorin's two passes: the checked stream read again, each element handed on as
// its tokens are read, or as a whole once its start tag is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "AbxFormat.h"
#include "XMLByteClasses.h"
#include "CheckedDocument.h"
#include "NamesAhead.h"
#include "ElementContent.h"

namespace pelorin {

// One element as its start tag needs it.
struct ElementStart {
    // The index of the element name in the reader's table, WRAPPER_NAME for multi-root mode's "root".
    static constexpr std::uint32_t WRAPPER_NAME = UINT32_MAX;

    std::string_view name;
    std::uint32_t nameIndex;
    const std::vector<Attribute>& attributes;  // see CheckedDocument::name and value
    std::string_view text;  // all its non-blank character data, joined; empty for none
    bool hasChildren;
    std::size_t depth;  // 0 for the root
};

// Hands the document to `receiver` in document order, element by element:
//   receiver.startTag(name, nameIndex, depth)   an element begins (depth 0 for the root)
//   receiver.attribute(nameIndex, type, value)  each of its attributes, in order of first
//       appearance, each name once with its last value (a payload as readPayload gives it)
//   receiver.startTagEnd(name, text, hasChildren, depth)   its start tag is complete: `text` is
//       all its non-blank character data, joined (empty for none)
//   receiver.endTag(name, depth)   after the children of an element that has any
// Attributes go to the receiver as they are read; those of an element whose names repeat are
// gathered up to its first child or its END_TAG, and those of an element whose content comes
// after its first child were gathered by the first pass (CheckedDocument::late). Only the views
// of an element's text pieces are held until its start tag is complete.
//
// With IN_PLACE, every piece of text stands where it is among the children instead:
//   receiver.startTagEnd(name, text, hasChildren, depth, hasOtherText)   `text` is the pieces
//       before its first child, whitespace too; hasOtherText whether any piece of the element,
//       before or after its children, is not all whitespace
//   receiver.text(piece)   each piece after the start tag is complete, in order
template <typename Receiver, bool IN_PLACE = false>
void streamDocument(CheckedDocument& document, Receiver& receiver) {
    using abx::DataType;
    using abx::TokenKind;

    struct Open {
        std::uint32_t name;  // ElementStart::WRAPPER_NAME for the wrapper
        std::string_view nameText;
        bool late;      // its content was gathered by the first pass
        bool gathered;  // its attributes are gathered before they are handed on
        bool started;   // its start tag is complete
    };
    AbxReader& reader = document.reader;
    reader.seek(document.body);
    NamesAhead ahead(reader);
    std::vector<Open> open;
    ElementAttributes attributes;  // of the innermost element while it is gathered
    JoinedText text;  // of the innermost element while its start tag is still to come
    bool otherText = false;  // with IN_PLACE: a piece of it is not all whitespace
    Ordinal nextOrdinal = 0;
    auto nextLate = document.late.begin();
    auto nextRepeating = document.repeating.begin();

    const auto handAttribute = [&](const Attribute& attribute) {
        receiver.attribute(attribute.name, attribute.type, document.value(attribute));
    };
    // Opens the next element; a late one is handed on whole at once.
    const auto push = [&](std::uint32_t name, std::string_view nameText) {
        const Ordinal ordinal = nextOrdinal++;
        const bool late = nextLate != document.late.end() && nextLate->ordinal == ordinal;
        const bool repeats = nextRepeating != document.repeating.end() && *nextRepeating == ordinal;
        if (repeats) ++nextRepeating;
        const std::size_t depth = open.size();
        open.push_back({name, nameText, late, repeats && !late, late});
        receiver.startTag(nameText, name, depth);
        if (late) {
            for (const Attribute& attribute : nextLate->attributes.attributes()) handAttribute(attribute);
            // The first pass joined the pieces that are not all whitespace; in place, they come later.
            if constexpr (IN_PLACE)
                receiver.startTagEnd(nameText, {}, true, depth, nextLate->text.size() > 0);
            else
                receiver.startTagEnd(nameText, nextLate->text.view(), true, depth);
            ++nextLate;
            return;
        }
        text.clear();
        if constexpr (IN_PLACE) otherText = false;
        if (repeats) attributes.clear();
    };
    const auto completeStart = [&](std::string_view nameText, bool hasChildren) {
        Open& element = open.back();
        element.started = true;
        if (element.gathered)
            for (const Attribute& attribute : attributes.attributes()) handAttribute(attribute);
        if constexpr (IN_PLACE)
            receiver.startTagEnd(nameText, text.text(), hasChildren, open.size() - 1, otherText);
        else
            receiver.startTagEnd(nameText, text.text(), hasChildren, open.size() - 1);
    };
    // The first pass found the stream whole, so every END_TAG and ATTRIBUTE has an element to
    // belong to, unless the bytes have changed since (another process wrote to the file): then
    // those without one are passed over.
    const auto close = [&] {
        if (open.empty()) return;
        const Open& element = open.back();
        if (element.started)
            receiver.endTag(element.nameText, open.size() - 1);
        else
            completeStart(element.nameText, false);
        open.pop_back();
    };

    // Most tokens are attributes, taken first: their reads leave the checks out where the reader
    // holds the longest token (see AbxReader::holdsLongestToken).
    const auto attribute = [&](abx::DataType type, auto checked) {
        constexpr bool CHECKED = decltype(checked)::value;
        const std::uint32_t name = reader.readInternedIndex<CHECKED>();
        const std::string_view value = reader.readAttributeValue<CHECKED>(type);
        if (open.empty()) return;  // see close
        const Open& element = open.back();
        if (element.late) return;
        if (element.gathered)
            attributes.set(attributeAt(reader, name, type, value));
        else
            receiver.attribute(name, type, value);
    };

    if (document.multiRoot) push(ElementStart::WRAPPER_NAME, "root");
    for (;;) {
        const bool checked = !reader.holdsLongestToken();
        const std::uint8_t token = reader.readByte();
        const DataType type = abx::dataType(token);
        if (abx::tokenKind(token) == TokenKind::ATTRIBUTE) {
            if (checked)
                attribute(type, std::true_type{});
            else
                attribute(type, std::false_type{});
            continue;
        }
        switch (abx::tokenKind(token)) {
        case TokenKind::START_DOCUMENT: break;
        case TokenKind::END_DOCUMENT:
            if (document.multiRoot) close();
            return;
        case TokenKind::START_TAG: {
            const AbxReader::InternedName name = reader.readInternedName();
            ahead.passStartTag();
            if (!open.empty() && !open.back().started) completeStart(open.back().nameText, true);
            push(name.index, name.text);
            break;
        }
        case TokenKind::END_TAG:
            reader.readInternedIndex();  // checked against the open element's name in the first pass
            close();
            break;
        case TokenKind::TEXT: {
            const std::string_view piece = reader.readString();
            if constexpr (IN_PLACE) {
                if (open.empty()) break;  // whitespace outside the root
                if (open.back().started) {
                    receiver.text(piece);
                } else {
                    text.add(piece);
                    if (!abx::isBlank(piece)) otherText = true;
                }
            } else if (!open.empty() && !open.back().started && !abx::isBlank(piece)) {
                text.add(piece);
            }
            break;
        }
        default: reader.skipPayload(type);
        }
    }
}

// The same walk for a receiver that takes each element whole: receiver.start(ElementStart) for
// every element, and receiver.end(name, depth) after the children of each element that has any.
template <typename Receiver>
void walkDocument(CheckedDocument& document, Receiver& receiver) {
    class Starts {
    public:
        Starts(const AbxReader& source, Receiver& to) : reader(source), receiver(to) {}
        void startTag(std::string_view, std::uint32_t nameIndex, std::size_t) {
            name = nameIndex;
            attributes.clear();
        }
        void attribute(std::uint32_t nameIndex, abx::DataType type, std::string_view value) {
            attributes.push_back(attributeAt(reader, nameIndex, type, value));
        }
        void startTagEnd(std::string_view nameText, std::string_view text, bool hasChildren, std::size_t depth) {
            receiver.start(ElementStart{nameText, name, attributes, text, hasChildren, depth});
        }
        void endTag(std::string_view nameText, std::size_t depth) { receiver.end(nameText, depth); }

    private:
        const AbxReader& reader;
        Receiver& receiver;
        std::uint32_t name = 0;
        std::vector<Attribute> attributes;
    };
    Starts starts(document.reader, receiver);
    streamDocument(document, starts);
}

}  // namespace pelorin
