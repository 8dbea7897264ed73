// The second of pelorin's two passes: the checked stream read again, each element handed on as
// soon as its start tag is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "AbxFormat.h"
#include "XMLByteClasses.h"
#include "CheckedDocument.h"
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

// Hands the document to `receiver` in document order: receiver.start(ElementStart) for every
// element, and receiver.end(name, depth) after the children of each element that has any. An
// element's attributes and text are gathered up to its first child or its END_TAG, or were
// gathered by the first pass (CheckedDocument::late), so nothing else is held.
template <typename Receiver>
void walkDocument(CheckedDocument& document, Receiver& receiver) {
    using abx::DataType;
    using abx::TokenKind;

    struct Open {
        std::uint32_t name;  // ElementStart::WRAPPER_NAME for the wrapper
        bool late;       // its content was gathered by the first pass
        bool started;    // its start tag has been handed on
    };
    AbxReader& reader = document.reader;
    reader.seek(document.body);
    std::vector<Open> open;
    ElementAttributes attributes;  // of the innermost element, while its start tag is still to come
    JoinedText text;
    Ordinal nextOrdinal = 0;
    auto nextLate = document.late.begin();

    // Opens the next element; a late one is handed on at once, the others once gathered.
    const auto push = [&](std::uint32_t name, std::string_view nameText) {
        const bool late = nextLate != document.late.end() && nextLate->ordinal == nextOrdinal;
        ++nextOrdinal;
        open.push_back({name, late, late});
        if (late) {
            receiver.start(ElementStart{nameText, name, nextLate->attributes.attributes(), nextLate->text.view(), true, open.size() - 1});
            ++nextLate;
        } else {
            attributes.clear();
            text.clear();
        }
    };
    const auto startPending = [&](std::string_view nameText, bool hasChildren) {
        open.back().started = true;
        receiver.start(ElementStart{nameText, open.back().name, attributes.attributes(), text.text(), hasChildren, open.size() - 1});
    };
    const auto nameOf = [&](const Open& element) {
        return document.multiRoot && open.size() == 1 ? std::string_view("root") : document.name(element.name);
    };
    const auto close = [&] {
        const Open& element = open.back();
        if (element.started)
            receiver.end(nameOf(element), open.size() - 1);
        else
            startPending(nameOf(element), false);
        open.pop_back();
    };

    if (document.multiRoot) push(ElementStart::WRAPPER_NAME, "root");
    for (;;) {
        const std::uint8_t token = reader.readByte();
        const DataType type = abx::dataType(token);
        switch (abx::tokenKind(token)) {
        case TokenKind::START_DOCUMENT: break;
        case TokenKind::END_DOCUMENT:
            if (document.multiRoot) close();
            return;
        case TokenKind::START_TAG: {
            const std::uint32_t name = reader.readInternedIndex();
            if (!open.empty() && !open.back().started) startPending(nameOf(open.back()), true);
            push(name, document.name(name));
            break;
        }
        case TokenKind::END_TAG:
            reader.readInternedIndex();  // checked against the open element's name in the first pass
            close();
            break;
        case TokenKind::TEXT: {
            const std::string_view piece = reader.readString();
            if (!open.empty() && !open.back().late && !abx::isBlank(piece)) text.add(piece);
            break;
        }
        case TokenKind::ATTRIBUTE: {
            const std::uint32_t name = reader.readInternedIndex();
            const std::string_view value = reader.readAttributeValue(type);
            if (!open.back().late) attributes.set({reader.offsetOf(value), name, static_cast<std::uint16_t>(value.size()), type});
            break;
        }
        default: reader.skipPayload(type);
        }
    }
}

}  // namespace pelorin
