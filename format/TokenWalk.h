// The grammar of a binary XML stream: which token may stand where, walked once for any reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AbxFormat.h"
#include "XMLByteClasses.h"
#include "abxErrors.h"

namespace abx {

// START_DOCUMENT and END_DOCUMENT carry NULL_VALUE; START_TAG and END_TAG an interned name.
constexpr bool isDocumentType(DataType type) { return type == DataType::NULL_VALUE; }
constexpr bool isTagType(DataType type) { return type == DataType::INTERNED_STRING; }

// Passes over the tokens ahead of the first START_DOCUMENT (their payloads by data type alone),
// leaving its token byte as the next to read. `reader` provides readByte(), unreadByte() and
// skipPayload(type).
template <typename Reader>
void skipToStartDocument(Reader& reader) {
    for (;;) {
        const std::uint8_t token = reader.readByte();
        if (tokenKind(token) == TokenKind::START_DOCUMENT) {
            reader.unreadByte();
            return;
        }
        reader.skipPayload(dataType(token));
    }
}

// One pass over the tokens from the first START_DOCUMENT through END_DOCUMENT, checking their
// order: each fault throws DecodeError with its one message. What the tokens hold is the
// handler's: it reads names and attributes itself (the interned-string table is its own), and
// learns of each token once the walk has found it in its place:
//   startDocument()                     every START_DOCUMENT, the first one included
//   Name readStartTag<CHECKED>()        the name of a START_TAG, read; then, in its place,
//   startTag(Name)
//   Name readEndTag<CHECKED>()          the name of an END_TAG, read; then
//   bool closes(const Name&)            whether it is the innermost open element's; then
//   endTag()
//   text(token, piece, blank)           a TEXT; a non-blank one stands inside an element
//   attribute<CHECKED>(type)            an ATTRIBUTE inside an element: reads its name and value
//   unnamed(token, payload)             a token of kind 5 to 14
//   MULTIPLE_ROOTS                      the message for a second top-level element
// With multiRoot, elements may follow each other at the top level, and the text between them
// belongs to the document. `reader` provides readByte(), readString<CHECKED>() and readPayload().
template <typename Reader, typename Handler>
class TokenWalk {
public:
    TokenWalk(Reader& source, Handler& receiver, bool multiRootMode = false)
        : reader(source), handler(receiver), multiRoot(multiRootMode) {}

    // Reads and handles the next token; false once it was END_DOCUMENT.
    bool next() { return handle<true>(reader.readByte()); }

    // Handles the token whose byte has just been read; false for END_DOCUMENT, which ends the
    // document. CHECKED false: the reader may leave out its bounds checks for this token.
    template <bool CHECKED>
    bool handle(std::uint8_t token) {
        const DataType type = dataType(token);
        if (tokenKind(token) == TokenKind::ATTRIBUTE) {  // most tokens
            if (depth == 0) throw DecodeError("Unexpected ATTRIBUTE");
            handler.template attribute<CHECKED>(type);
            return true;
        }
        switch (tokenKind(token)) {
        case TokenKind::START_DOCUMENT:
            if (!isDocumentType(type)) throw DecodeError("Invalid START_DOCUMENT data type");
            handler.startDocument();
            return true;
        case TokenKind::END_DOCUMENT:
            if (!isDocumentType(type)) throw DecodeError("Invalid END_DOCUMENT data type");
            if (depth != 0) throw DecodeError("Unclosed elements at END_DOCUMENT");
            if (!multiRoot && !sawRoot) throw DecodeError("No root element found");
            return false;
        case TokenKind::START_TAG: {
            if (!isTagType(type)) throw DecodeError("Invalid START_TAG data type");
            const auto name = handler.template readStartTag<CHECKED>();
            if (depth == 0 && sawRoot && !multiRoot) throw DecodeError(Handler::MULTIPLE_ROOTS);
            sawRoot = true;
            ++depth;
            handler.startTag(name);
            return true;
        }
        case TokenKind::END_TAG: {
            if (!isTagType(type)) throw DecodeError("Invalid END_TAG data type");
            if (depth == 0) throw DecodeError("Unexpected END_TAG");
            if (!handler.closes(handler.template readEndTag<CHECKED>())) throw DecodeError("Mismatched END_TAG");
            --depth;
            handler.endTag();
            return true;
        }
        case TokenKind::TEXT: {
            const std::string_view piece = reader.template readString<CHECKED>();
            const bool blank = isBlank(piece);
            if (!blank && depth == 0 && !multiRoot) throw DecodeError("Unexpected TEXT outside of element");
            handler.text(token, piece, blank);
            return true;
        }
        default:  // kinds 5 to 14
            if (!isUnnamedKindType(type)) throw DecodeError("Unexpected XML type");
            handler.unnamed(token, reader.readPayload(type));
            return true;
        }
    }

    // How many elements are open.
    std::size_t openElements() const { return depth; }

private:
    Reader& reader;
    Handler& handler;
    const bool multiRoot;
    std::size_t depth = 0;  // open elements of the stream
    bool sawRoot = false;
};

}  // namespace abx
